// AI traffic: the manager's frame over 50 driving cars and six players (the
// 1225 car pairs and 300 car-player tests) beside a bare loop over the same
// pairs that only compares distances; and the substep's speed work of 50
// cars beside bare speed updates.
#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "game/traffic/Traffic.h"
#include "physics/body/cPhysicsBody.h"
#include "world/ObjectList.h"

namespace {

// Six players standing round the origin.
class SixPlayers : public TrafficWorld {
 public:
  SixPlayers() {
    for (int i = 0; i < kPlayerSlots; ++i) mBodies[i].mPosition = cVector3(3.0f * i, 0.0f, 5.0f);
  }
  bool GetPlayer(int32_t slot, TrafficPlayer& player) override {
    player.mpBody = &mBodies[slot];
    player.mpVolume = nullptr;
    player.mbCrashed = false;
    return true;
  }
  int32_t GetViewportCount() override { return 0; }
  bool IsReplayPlaying() override { return false; }

  cPhysicsBody mBodies[kPlayerSlots];
};

// Fifty cars (no files, no road: every pair shares the missing road).
struct Fleet {
  Fleet() {
    ObjectList::InitDefaults();
    SetTrafficWorld(&mPlayers);
    mManager.AddCars("NoSuchCar", TrafficManager::kMaxCars);
    for (int i = 0; i < mManager.GetCount(); ++i) mManager.GetCar(i)->mDistance = 7.0f * i;
  }
  ~Fleet() {
    mManager.RemoveAll();
    SetTrafficWorld(nullptr);
    ObjectList::Shutdown();
  }
  SixPlayers mPlayers;
  TrafficManager mManager;
};

void ManagerUpdate(benchmark::State& state) {
  Fleet fleet;
  for (auto _ : state) {
    fleet.mManager.Update();
    benchmark::DoNotOptimize(fleet.mManager.GetCar(0)->mpDriver->mTargetSpeed);
  }
}
BENCHMARK(ManagerUpdate);

void BarePairs(benchmark::State& state) {
  float distances[TrafficManager::kMaxCars];
  float targets[TrafficManager::kMaxCars];
  for (int i = 0; i < TrafficManager::kMaxCars; ++i) distances[i] = 7.0f * i;
  for (auto _ : state) {
    for (float& t : targets) t = 99999.0f;
    for (int i = 0; i < TrafficManager::kMaxCars; ++i)
      for (int j = i + 1; j < TrafficManager::kMaxCars; ++j) {
        const float gap = std::fabs(distances[i] - distances[j]);
        float& rear = targets[distances[i] < distances[j] ? i : j];
        rear = std::fmin(rear, gap);
      }
    benchmark::DoNotOptimize(targets);
  }
}
BENCHMARK(BarePairs);

void ManagerStep(benchmark::State& state) {
  Fleet fleet;
  for (auto _ : state) {
    fleet.mManager.Step(1.0f / 60.0f);
    benchmark::DoNotOptimize(fleet.mManager.GetCar(0)->mpDriver->mSpeed);
  }
}
BENCHMARK(ManagerStep);

void BareSpeeds(benchmark::State& state) {
  float speeds[TrafficManager::kMaxCars] = {};
  for (auto _ : state) {
    for (float& speed : speeds) speed += (13.408334f - speed) * (1.0f / 60.0f);
    benchmark::DoNotOptimize(speeds);
  }
}
BENCHMARK(BareSpeeds);

}  // namespace
