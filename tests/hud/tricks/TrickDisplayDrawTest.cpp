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

#include "game/controls/Controls.h"
#include "game/setup/Setup.h"
#include "gui/GuiDrawSupport.h"
#include "hud/frame/Frame.h"
#include "hud/layout/Layout.h"
#include "hud/tricks/Tricks.h"
#include "support/GoldenImage.h"
#include "tests/hud/HudDrawFixture.h"
#include "tests/hud/HudTestSupport.h"
#include "tests/hud/tricks/TrickDisplayFixture.h"
#include "worldfx/view/Viewport.h"

namespace {

constexpr uint32_t kGrey = 0xFF406080u;

class TrickDisplayDrawTest : public hudtest::HudDrawFixture {
 protected:
  void SetUp() override {
    HudDrawFixture::SetUp();
    if (HasFatalFailure()) return;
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
    HudDrawFixture::TearDown();
  }
  void Open(int32_t ring, int32_t points, int32_t kind, int32_t spins, int32_t flips) {
    player->Combo().mbComboActive = 1;
    player->Combo().mComboCurrent = ring;
    player->Combo().mComboLast = ring;
    ComboEntry& entry = player->Combo().EntryAt(ring);
    entry.mScore = points;
    entry.mKind = kind;
    entry.mTrickId = kind == 0 ? 20 : 0;
    entry.mSpins = spins;
    entry.mFlips = flips;
  }
  void Draw(const char* golden) {
    // Steps of no time, so that every shown object is on without anything moving.
    mRoot->mDisplayState = cDisplayObjectBase::ACTIVE;
    for (int i = 0; i < 4; ++i) mRoot->Update(0.0f);
    Fill(kGrey);
    mRoot->Render(mManager->GetRootContext());
    ExpectGolden(golden);
  }

  trickstest::FakeQueries queries;
  std::unique_ptr<Player> player;
  std::unique_ptr<Viewport> viewport;
  cDisplayObject* mRoot = new cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "ROOT");
  int64_t mRiderToken = 0;
};

TEST_F(TrickDisplayDrawTest, GoldenThreeRowsAndTheSubtotal) {
  cHudTrickDisplay* display = new cHudTrickDisplay(0);
  ASSERT_TRUE(mRoot->AddChild(display, 0));
  display->SetVisible(true);
  player->Combo().mComboTotal = 1325;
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
  player->Crash().mBailDistance = 27.0f;
  player->Crash().mBailRise = 6.0f;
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
