// One player's combo step a frame (Player::UpdateCombo) in the air with a
// held ground trick open and a flipped air entry, over a 4 x 4 region grid
// with its area counters: the tier recount, the open entry's rescoring, the
// air entry's rescoring and the jump measures. Beside it a bare loop over
// the same data: the largest of the same four counters and the same two
// scores worked out straight from the trick record, with no ring, no hooks
// and no events.
#include <cmath>
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "tests/vehicles/VehicleDoubles.h"
#include "vehicles/GameplayFeatureFlags.h"
#include "vehicles/TrickTable.h"
#include "world/ObjectList.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

Vehicle* MakeBike(Player& player, uint8_t, const char*, const cVector3& position, const cMatrix33& orientation) {
  auto* vehicle = new vehicles_test::ScriptedVehicle(&player, nullptr);
  vehicle->Model().mPosition = position;
  vehicle->Model().mRotation = orientation;
  vehicle->Model().InAir();
  return vehicle;
}

struct Setup {
  Setup() {
    ObjectList::InitDefaults();
    TrickTable::Create();
    ResetFeatureFlags();
    const float bounds[6] = {0.0f, 0.0f, 0.0f, 120.0f, 10.0f, 120.0f};
    GetGameSession().BuildRegionGrid(bounds);
    SetPlayerVehicleMaker(Player::kClassMotorbike, &MakeBike);
    player = std::make_unique<Player>();
    player->Init("QX_Dirt_1", Player::kClassMotorbike, VehiclePlayer::kControllerNone, 0, 0,
                 cVector3(40.0f, 0.0f, 40.0f), kMatrix33Identity);
    player->Combo().AllocAreaCounters(GetGameSession().GetRegionCellCount());
    for (int32_t cell = 0; cell < player->Combo().mAreaCount; ++cell)
      player->Combo().SetAreaCounter(cell, static_cast<int16_t>(cell));
    player->OnTakeOff();
    player->BeginTrick(kTrickWheelie);
    player->UpdateGroundTrick();
  }
  ~Setup() {
    Vehicle* vehicle = player->GetVehicle();
    player.reset();
    delete static_cast<vehicles_test::ScriptedVehicle*>(vehicle);
    SetPlayerVehicleMaker(Player::kClassMotorbike, nullptr);
    const float none[6] = {};
    GetGameSession().BuildRegionGrid(none);
    TrickTable::Destroy();
    ObjectList::Shutdown();
  }
  std::unique_ptr<Player> player;
};

void UpdateCombo(benchmark::State& state) {
  Setup setup;
  Player& player = *setup.player;
  for (auto _ : state) {
    player.Combo().Update(kFrame);
    // A ten-second hold, then the trick starts again, so the scores stay
    // in their usual range.
    if (player.Combo().GetEntry(player.Combo().mComboCurrent).mHoldTime > 10.0f) {
      player.Combo().EntryAt(player.Combo().mComboCurrent).mHoldTime = 0.0f;
    }
    benchmark::DoNotOptimize(player.Combo().mComboTotal);
  }
}
BENCHMARK(UpdateCombo);

void BareComboLoop(benchmark::State& state) {
  Setup setup;
  Player& player = *setup.player;
  const TrickTable& table = *TrickTable::Get();
  const TrickRecord& r = *table.GetTrick(kTrickWheelie);
  int32_t cells[4] = {};
  const cVector3 position = player.GetVehicle()->mpModel->mPosition;
  const int32_t count = GetGameSession().GetRegionCells(position, cells);
  float hold = 0.0f;
  int32_t quarters = 0;
  int32_t base = 0;
  int32_t total = 0;
  for (auto _ : state) {
    int32_t largest = 0;
    for (int32_t i = 0; i < count; ++i) {
      const int16_t value = player.Combo().GetAreaCounter(cells[i]);
      if (value > largest) largest = value;
    }
    hold += kFrame;
    if (hold > 10.0f) hold = 0.0f;
    const int32_t q = static_cast<int32_t>((hold - r.mMinHoldingTime) * 4.0f);
    const int32_t now = q > 0 ? q : 0;
    const int32_t d = static_cast<int32_t>(table.mMinGTHoldingScore * static_cast<float>(now - quarters) * 2.0f);
    quarters = now;
    base += d;
    total = base + table.mXRotScore + largest;
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BareComboLoop);

}  // namespace
