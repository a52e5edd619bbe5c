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

#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/GuiDrawSupport.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "hud/frame/Frame.h"
#include "hud/layout/Layout.h"
#include "support/GoldenImage.h"
#include "tests/hud/HudDrawFixture.h"
#include "tests/hud/HudTestSupport.h"
#include "worldfx/view/Viewport.h"

namespace {

using hudtest::kFrame;

class HudDrawTest : public hudtest::HudDrawFixture {};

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

// The in-game state's race start, without a device.
class RaceServices : public InGameServices {
 public:
  void InitDeviceStates() override {}
  void Present() override {}
  void ResetRenderStates() override {}
  void ClearTarget(uint32_t) override {}
  void RenderDisplay() override {}
  void CallFrameHook() override {}
  void UnbindTextures() override {}
  void SaveProgress(bool) override {}
  int32_t GetViewportCount() override { return 1; }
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
