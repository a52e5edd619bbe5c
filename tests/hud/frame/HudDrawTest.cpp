// The HUD drawn on the software device: the screen fade's quad and states,
// and golden images of fixed HUD states (640 x 480) with the demo content's
// atlases: a single view with the cinema bars in, the countdown with two
// bars out, the fade at half and the row-0 bars; two stacked viewports with
// halved countdowns; a warning sign with both skulls.
//
// The golden images are uncompressed 32-bit Targa files in golden/ beside
// this folder. ZORVEX_UPDATE_GOLDEN=1 writes them anew instead of comparing
// (look at them before committing them).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/HudHooks.h"
#include "game/controls/Player.h"
#include "game/session/GameSetup.h"
#include "game/session/InGame.h"
#include "gui/GuiDrawSupport.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "hud/frame/Frame.h"
#include "hud/layout/Layout.h"
#include "support/GoldenImage.h"
#include "tests/hud/HudTestSupport.h"
#include "worldfx/view/Viewport.h"

namespace {

constexpr float kFrame = 1.0f / 64.0f;
constexpr int kTolerance = 2;

std::filesystem::path Source() { return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")); }

class HudDrawTest : public guitest::GuiDrawTest {
 protected:
  void SetUp() override {
    mScreenWidth = 640.0f;
    mScreenHeight = 480.0f;
    GuiDrawTest::SetUp();
    if (HasFatalFailure()) return;
    // The demo content's GUI pictures.
    std::filesystem::copy(Source() / "Content" / "gui", mTop / "gui",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    SetWorldRenderHost(&host);
    GameSetup& setup = GetGameSetup();
    mSaved[0] = setup.mMissionType;
    mSaved[1] = setup.mPlayerCount;
    mSaved[2] = int32_t(setup.mHorizontalSplit);
    setup.mMissionType = 1;
    setup.mPlayerCount = 1;
    setup.mHorizontalSplit = 1;
    GetHudSwitches() = HudSwitches();
    HudMessageSlot::Create();
  }
  void TearDown() override {
    for (cDisplayObject* object : mOwned) delete object;
    mOwned.clear();
    mText.SetFontRegister(nullptr, 1);
    mDigits.Unload();
    HudMessageSlot::Destroy();
    GetHudSwitches() = HudSwitches();
    GameSetup& setup = GetGameSetup();
    setup.mMissionType = mSaved[0];
    setup.mPlayerCount = mSaved[1];
    setup.mHorizontalSplit = uint32_t(mSaved[2]);
    SetWorldRenderHost(nullptr);
    GuiDrawTest::TearDown();
  }
  template <typename T>
  T* Own(T* object) {
    mOwned.push_back(object);
    return object;
  }
  std::vector<uint32_t> Screen() const {
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < screenHeight; ++y)
      for (uint32_t x = 0; x < screenWidth; ++x) pixels.push_back(Pixel(x, y) | 0xFF000000u);
    return pixels;
  }
  void ExpectGolden(const char* name) {
    const std::filesystem::path path = Source() / "tests/hud/golden" / name;
    const std::vector<uint32_t> pixels = Screen();
    if (std::getenv("ZORVEX_UPDATE_GOLDEN") != nullptr) {
      ASSERT_TRUE(goldenimage::WriteTarga(path, screenWidth, screenHeight, pixels)) << path;
      return;
    }
    std::vector<uint32_t> golden;
    ASSERT_TRUE(goldenimage::ReadTarga(path, screenWidth, screenHeight, &golden)) << path;
    int off = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      for (int shift : {0, 8, 16}) {
        if (std::abs(int((pixels[i] >> shift) & 0xFF) - int((golden[i] >> shift) & 0xFF)) > kTolerance) {
          ++off;
          break;
        }
      }
    }
    EXPECT_EQ(off, 0) << name;
  }
  // A full-screen object owned by the test that the scene is drawn through,
  // so that each child is drawn in its own rectangle.
  cDisplayObject* Root() { return Own(new cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "ROOT")); }
  // Steps of no time, so that every shown object is on without anything
  // moving.
  static void Settle(cDisplayObject* object) {
    object->mDisplayState = cDisplayObjectBase::ACTIVE;
    for (int i = 0; i < 4; ++i) object->Update(0.0f);
  }
  static void Step(cDisplayObject* object, float seconds) {
    for (float t = 0.0f; t < seconds - 1e-6f; t += kFrame) object->Update(kFrame);
  }

  // Register 1 (the bars' numbers): solid blocks for the digits and a blank.
  void UseDigitFont() {
    std::vector<guitest::BoxSpec> boxes{{"", 0, 12, 0, 0}, {"32", 60, 0, 3, 16, 0}};
    for (int d = 0; d < 10; ++d) boxes.push_back({std::to_string(48 + d), d * 6, 0, 5, 16 - d, 0});
    PutFont("Fonts/Digits", boxes);
    ASSERT_TRUE(mDigits.Load("Fonts\\Digits"));
    mText.SetFontRegister(&mDigits, 1);
  }

  cFont mDigits;
  hudtest::SessionHost host;
  std::vector<cDisplayObject*> mOwned;
  int32_t mSaved[3] = {};
};

constexpr uint32_t kGrey = 0xFF406080u;

TEST_F(HudDrawTest, FadeDarkensTheViewportAndRunsItsActionOnceWhenDark) {
  cHudScreenFade fade(0);
  fade.SetVisible(true);
  fade.FadeOut(HudHooks::kFadeActionAcknowledge);
  int frames = 0;
  while (fade.mState == cHudScreenFade::kFadingOut && frames < 200) {
    fade.Update(kFrame);
    fade.Render(mManager->GetRootContext());
    ++frames;
  }
  // 0.5 s to full darkness (32 frames), the action on the frame after.
  EXPECT_EQ(frames, 33);
  EXPECT_EQ(fade.mFollowUpsRun, 1);
  EXPECT_FLOAT_EQ(fade.mLevel, 1.0f);
  // Held dark draws black at the maximum; a half maximum half darkens.
  Fill(kGrey);
  fade.mMaximum = 0.5f;
  fade.Render(mManager->GetRootContext());
  const uint32_t half = At(0.0f, 0.0f);
  EXPECT_NEAR(int((half >> 8) & 0xFF), 0x30, kTolerance);
  EXPECT_EQ(fade.mFollowUpsRun, 1);
  // Fading in goes back to idle and draws nothing more.
  fade.mMaximum = 1.0f;
  fade.FadeIn();
  for (int i = 0; i < 40; ++i) {
    fade.Update(kFrame);
    fade.Render(mManager->GetRootContext());
  }
  EXPECT_EQ(fade.mState, cHudScreenFade::kIdle);
  Fill(kGrey);
  fade.Render(mManager->GetRootContext());
  EXPECT_EQ(At(0.0f, 0.0f), kGrey);
}

TEST_F(HudDrawTest, AnInstantFadeJumpsToItsEndWithoutDrawing) {
  cHudScreenFade fade(0);
  fade.mInstant = 1;
  fade.mMaximum = 0.5f;
  fade.FadeOut(HudHooks::kFadeActionNone);
  Fill(kGrey);
  fade.Update(kFrame);
  fade.Render(mManager->GetRootContext());
  EXPECT_EQ(At(0.0f, 0.0f), kGrey);
  EXPECT_FLOAT_EQ(fade.mLevel, 0.5f);
  fade.Render(mManager->GetRootContext());
  fade.Render(mManager->GetRootContext());
  // Action 0 just holds the screen dark.
  EXPECT_EQ(fade.mState, cHudScreenFade::kHeldDark);
  EXPECT_EQ(fade.mFollowUpsRun, 1);
}

TEST_F(HudDrawTest, GoldenSingleView) {
  UseDigitFont();
  GetHudSwitches().mScoreWatcher = 1;
  GetHudSwitches().mRushScore = 1;
  cDisplayObject* root = Root();
  Hud* hud = Hud::Create(0);
  ASSERT_NE(hud, nullptr);
  ASSERT_TRUE(root->AddChild(hud, 0));
  hud->SetVisible(true);
  hud->ShowElement(kHudTopCinemaBar, true);
  hud->ShowElement(kHudBottomCinemaBar, true);
  hud->ShowElement(kHudScoreWatcherBar, true);
  hud->GetElementAs<cHudScoreWatcherBar>(kHudScoreWatcherBar)->SetScore(250);
  cHudItemCollectBar* items = hud->GetElementAs<cHudItemCollectBar>(kHudItemCollectBar);
  std::snprintf(items->mCountText, sizeof items->mCountText, "7");
  cHudCountdown* countdown = hud->GetElementAs<cHudCountdown>(kHudCountdown);
  countdown->Trigger();
  while (countdown->mCuesPlayed < 2) countdown->Update(kFrame);
  cHudScreenFade* fade = hud->GetElementAs<cHudScreenFade>(kHudScreenFade);
  fade->FadeOut(HudHooks::kFadeActionNone);
  fade->mLevel = 0.5f;
  Settle(root);
  Fill(kGrey);
  root->Render(mManager->GetRootContext());
  ExpectGolden("hud_single_view.tga");
}

TEST_F(HudDrawTest, GoldenTwoStackedViewports) {
  GetGameSetup().mPlayerCount = 2;
  host.count = 2;
  cDisplayObject* root = Root();
  for (int32_t v = 0; v < 2; ++v) {
    // A stand-in for the viewport: the half of the screen the HUD lives in.
    cDisplayObject* view = new cDisplayObject(cRect(-1.0f, v == 0 ? 0.0f : -1.0f, 2.0f, 1.0f), "VIEW");
    ASSERT_TRUE(root->AddChild(view, 0));
    Hud* hud = Hud::Create(v);
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(view->AddChild(hud, 0));
    hud->SetVisible(true);
    cHudCountdown* countdown = hud->GetElementAs<cHudCountdown>(kHudCountdown);
    countdown->Trigger();
    while (countdown->mCuesPlayed < 1 + v) countdown->Update(kFrame);
  }
  Settle(root);
  Fill(kGrey);
  root->Render(mManager->GetRootContext());
  ExpectGolden("hud_two_viewports.tga");
}

TEST_F(HudDrawTest, GoldenSignWithBothSkulls) {
  cRect rect(288.0f, 200.0f, 64.0f, 52.0f);
  PixelRectToScreenRect(&rect, kLayoutWidth, kLayoutHeight);
  cDisplayObject* root = Root();
  cHudWarningSign* sign = new cHudWarningSign(rect, 0);
  ASSERT_TRUE(root->AddChild(sign, 0));
  sign->Show(3, 4);
  while (sign->mState != cHudWarningSign::kActive) sign->Update(kFrame);
  Step(sign, 0.5f);
  Settle(root);
  Fill(kGrey);
  root->Render(mManager->GetRootContext());
  ExpectGolden("hud_warning_sign.tga");
}

class CountingQueries : public HudPlayerQueries {
 public:
  int32_t GetCollectedItems(const Player* player) override { return player != nullptr ? items : -1; }
  bool IsRagdollAirborne(const Player*) override { return true; }
  int32_t items = 0;
};

TEST_F(HudDrawTest, TheItemCountFollowsTheViewportsPlayerEveryFrame) {
  CountingQueries queries;
  SetHudPlayerQueries(&queries);
  Player player;
  Viewport viewport(&player, 0);
  host.viewports = {&viewport};
  cHudItemCollectBar bar(0);
  for (int32_t items : {7, 8, 12345}) {
    queries.items = items;
    bar.Update(kFrame);
    EXPECT_EQ(std::string(bar.mCountText), std::to_string(items));
  }
  // A player without a driver shows no arrows, even in the air.
  cHudAftertouchIcon icon(0);
  icon.Update(kFrame);
  for (cDOWidget* arrow : icon.mpArrows) EXPECT_FALSE(arrow->IsVisible());
  host.viewports.clear();
  SetHudPlayerQueries(nullptr);
}

// The in-game state's race start with only the HUD's calls carried out.
class RaceServices : public InGameServices {
 public:
  void Run(InGameCall call, float seconds, int32_t index) override {
    calls.push_back(call);
    if (call == InGameCall::kTriggerCountdowns || call == InGameCall::kShowAllHud) {
      InGameServices::Run(call, seconds, index);
    }
  }
  int32_t GetViewportCount() override { return 1; }
  std::vector<InGameCall> calls;
};

TEST_F(HudDrawTest, ARaceStartRunsTheCountdownOverTheViewAndStartsAtGo) {
  InstallHudHooks();
  Viewport viewport(nullptr, 0);
  viewport.SetRect(cRect(-1.0f, -1.0f, 2.0f, 2.0f));
  host.viewports = {&viewport};
  ASSERT_TRUE(viewport.AddHud());
  Hud* hud = GetViewportHud(0);
  ASSERT_NE(hud, nullptr);
  cHudCountdown* countdown = hud->GetElementAs<cHudCountdown>(kHudCountdown);
  RaceServices services;
  {
    cInGame game(&services);
    game.BeginRaceStart();
    EXPECT_EQ(game.GetSubState(), kInGameRaceStart);
    EXPECT_TRUE(countdown->IsStarted());
    int32_t cuesAtStart = -1;
    for (int i = 0; i < 64 * 6 && countdown->IsStarted(); ++i) {
      viewport.Update(kFrame);
      if (cuesAtStart < 0 && game.GetSubState() == kInGameRunning) cuesAtStart = countdown->mCuesPlayed;
    }
    // The mission starts as "go" lights, with the fifth cue.
    EXPECT_EQ(cuesAtStart, 5);
    EXPECT_EQ(countdown->mCuesPlayed, 5);
  }
  viewport.RemoveChild(hud, cDisplayObjectList::kRemoveDestroy);
  host.viewports.clear();
  RemoveHudHooks();
}

}  // namespace
