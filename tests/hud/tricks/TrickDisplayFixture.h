// The trick display's fixture: the HUD session of HudTestSupport with one
// player followed by viewport 0, and queries that answer for its rider, the
// replay and the screen droplets as the test sets them.
#pragma once

#include <memory>

#include "game/controls/Controls.h"
#include "hud/tricks/Tricks.h"
#include "tests/hud/HudTestSupport.h"
#include "worldfx/view/Viewport.h"

namespace trickstest {

class FakeQueries : public TrickDisplayQueries {
 public:
  bool IsRiderDown(const Player* player) override { return player != nullptr && down; }
  bool IsRiderSettled(const Player* player) override { return player != nullptr && down && settled; }
  bool IsVehicleCrashed(const Player* player) override { return player != nullptr && crashed; }
  bool TakeBloodLoss(Player*, float* amount) override {
    if (loss <= 0.0f) return false;
    *amount = loss;
    loss = 0.0f;
    return true;
  }
  float GetDropletAmount() override { return droplets; }
  bool AreDropletsActive() override { return droplets > 0.0f; }
  bool IsReplayPlaying() override { return replay; }
  bool IsReplayInitialised() override { return replayReady; }
  bool down = false, settled = false, crashed = false, replay = false, replayReady = false;
  float loss = 0.0f, droplets = 0.0f;
};

class TrickDisplayTest : public hudtest::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    SetTrickDisplayQueries(&queries);
    player = std::make_unique<Player>();
    player->mPlayerNumber = 0;
    viewport = std::make_unique<Viewport>(player.get(), 0);
    host.viewports = {viewport.get()};
    cHudTrickDisplay::SharedStartDelay() = cHudTrickDisplay::kStartDelay;
  }
  void TearDown() override {
    display.reset();
    host.viewports.clear();
    viewport.reset();
    if (player != nullptr) player->mpRider = nullptr;
    player.reset();
    SetTrickDisplayQueries(nullptr);
    HudTest::TearDown();
  }
  cHudTrickDisplay& Make() {
    display = std::make_unique<cHudTrickDisplay>(0);
    display->SetVisible(true);
    return *display;
  }
  // A rider the queries answer for; never dereferenced.
  void GiveRider() { player->mpRider = reinterpret_cast<Rider*>(&mRiderToken); }
  // Opens ring entry `ring` of a running combo with these total points (an
  // opened entry is the newest too).
  void Open(int32_t ring, int32_t points, int32_t kind = 0) {
    player->Combo().mbComboActive = 1;
    player->Combo().mComboCurrent = ring;
    player->Combo().mComboLast = ring;
    ComboEntry& entry = player->Combo().EntryAt(ring);
    entry.mScore = points;
    entry.mKind = kind;
  }
  void Frames(int32_t n, float dt = hudtest::kFrame) {
    for (int32_t i = 0; i < n; ++i) display->Update(dt);
  }

  FakeQueries queries;
  std::unique_ptr<Player> player;
  std::unique_ptr<Viewport> viewport;
  std::unique_ptr<cHudTrickDisplay> display;

 private:
  int64_t mRiderToken = 0;
};

}  // namespace trickstest
