// The trick display drawn on the software device (640 x 480) with the demo
// content's pictures: three rows and the subtotal on a ride, and the bail
// view after a crash with the cinema bars, both readouts, two x-rays, a
// half-drained bag and the skid meter. The goldens are in tests/hud/golden;
// ZORVEX_UPDATE_GOLDEN=1 writes them anew (look at them before committing).
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/controls/Player.h"
#include "game/session/GameSetup.h"
#include "gui/GuiDrawSupport.h"
#include "hud/frame/Frame.h"
#include "hud/layout/Layout.h"
#include "hud/tricks/Tricks.h"
#include "support/GoldenImage.h"
#include "tests/hud/HudTestSupport.h"
#include "tests/hud/tricks/TrickDisplayFixture.h"
#include "worldfx/view/Viewport.h"

namespace {

constexpr float kFrame = 1.0f / 64.0f;
constexpr int kTolerance = 2;
constexpr uint32_t kGrey = 0xFF406080u;

std::filesystem::path Source() { return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")); }

class TrickDisplayDrawTest : public guitest::GuiDrawTest {
 protected:
  void SetUp() override {
    mScreenWidth = 640.0f;
    mScreenHeight = 480.0f;
    GuiDrawTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::copy(Source() / "Content" / "gui", mTop / "gui",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    SetWorldRenderHost(&host);
    GameSetup& setup = GetGameSetup();
    mSaved[0] = setup.mMissionType;
    mSaved[1] = setup.mPlayerCount;
    setup.mMissionType = 1;
    setup.mPlayerCount = 1;
    GetHudSwitches() = HudSwitches();
    HudMessageSlot::Create();
    InstallHudHooks();
    SetTrickDisplayQueries(&queries);
    cHudTrickDisplay::SharedStartDelay() = cHudTrickDisplay::kStartDelay;
    player = std::make_unique<Player>();
    player->mPlayerNumber = 0;
    viewport = std::make_unique<Viewport>(player.get(), 0);
    host.viewports = {viewport.get()};
    UseDigitFont();
  }
  void TearDown() override {
    delete mRoot;
    host.viewports.clear();
    viewport.reset();
    if (player != nullptr) player->mpRider = nullptr;
    player.reset();
    SetTrickDisplayQueries(nullptr);
    RemoveHudHooks();
    mText.SetFontRegister(nullptr, 1);
    mDigits.Unload();
    HudMessageSlot::Destroy();
    GetHudSwitches() = HudSwitches();
    GetGameSetup().mMissionType = mSaved[0];
    GetGameSetup().mPlayerCount = mSaved[1];
    SetWorldRenderHost(nullptr);
    GuiDrawTest::TearDown();
  }
  void UseDigitFont() {
    std::vector<guitest::BoxSpec> boxes{{"", 0, 12, 0, 0}, {"32", 60, 0, 3, 16, 0}};
    for (int d = 0; d < 10; ++d) boxes.push_back({std::to_string(48 + d), d * 6, 0, 5, 16 - d, 0});
    PutFont("Fonts/Digits", boxes);
    ASSERT_TRUE(mDigits.Load("Fonts\\Digits"));
    mText.SetFontRegister(&mDigits, 1);
  }
  void ExpectGolden(const char* name) {
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < screenHeight; ++y)
      for (uint32_t x = 0; x < screenWidth; ++x) pixels.push_back(Pixel(x, y) | 0xFF000000u);
    const std::filesystem::path path = Source() / "tests/hud/golden" / name;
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
  void Open(int32_t ring, int32_t points, int32_t kind, int32_t spins, int32_t flips) {
    player->mbComboActive = 1;
    player->mComboCurrent = ring;
    ComboEntry& entry = player->ComboEntryAt(ring);
    entry.mScore = points;
    entry.mKind = kind;
    entry.mTrickId = kind == 0 ? 20 : 0;
    entry.mSpins = spins;
    entry.mFlips = flips;
  }
  static void Step(cDisplayObject* object, float seconds) {
    for (float t = 0.0f; t < seconds - 1e-6f; t += kFrame) object->Update(kFrame);
  }
  void Draw(const char* golden) {
    // Steps of no time, so that every shown object is on without anything moving.
    mRoot->mDisplayState = cDisplayObjectBase::ACTIVE;
    for (int i = 0; i < 4; ++i) mRoot->Update(0.0f);
    Fill(kGrey);
    mRoot->Render(mManager->GetRootContext());
    ExpectGolden(golden);
  }

  cFont mDigits;
  hudtest::SessionHost host;
  trickstest::FakeQueries queries;
  std::unique_ptr<Player> player;
  std::unique_ptr<Viewport> viewport;
  cDisplayObject* mRoot = new cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "ROOT");
  int64_t mRiderToken = 0;
  int32_t mSaved[2] = {};
};

TEST_F(TrickDisplayDrawTest, GoldenThreeRowsAndTheSubtotal) {
  cHudTrickDisplay* display = new cHudTrickDisplay(0);
  ASSERT_TRUE(mRoot->AddChild(display, 0));
  display->SetVisible(true);
  player->mComboTotal = 1325;
  Open(5, 100, 0, 3, 0);
  Step(display, 0.5f);
  Open(6, 250, 0, 2, 2);
  Step(display, 0.5f);
  Open(7, 975, 0, 0, 1);
  Step(display, 1.0f);
  Draw("tricks_three_rows.tga");
}

TEST_F(TrickDisplayDrawTest, GoldenTheBailViewAfterACrash) {
  Hud* hud = Hud::Create(0);
  ASSERT_NE(hud, nullptr);
  ASSERT_TRUE(mRoot->AddChild(hud, 0));
  hud->SetVisible(true);
  cHudTrickDisplay* display = hud->GetElementAs<cHudTrickDisplay>(kHudTrickDisplay);
  ASSERT_NE(display, nullptr);
  player->mpRider = reinterpret_cast<Rider*>(&mRiderToken);
  queries.down = queries.settled = true;
  queries.droplets = 1.0f;
  player->mBailDistance = 27.0f;
  player->mBailRise = 6.0f;
  display->mSkidLength = 5;
  Open(1, 40, 12, 0, 0);  // a broken left arm
  Step(hud, 0.1f);
  Open(2, 40, 17, 0, 0);  // a fractured right leg
  Step(hud, 2.5f);
  // The bag half drained: 40 of its 80 units.
  display->mDrained = 39;
  display->UpdateBlood(0.0f);
  Step(hud, 0.0f);
  Draw("tricks_bail_view.tga");
}

}  // namespace
