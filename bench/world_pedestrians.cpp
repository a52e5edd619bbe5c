// The per-frame cost of the level's people and pickups: one frame of 200
// pedestrians (their camera scans, the thinking of those holding one of the
// 6 bodies, the manager's lending and speaker choice), and one frame of 250
// pickups' Update with one player riding among them. Each has a baseline: a
// bare loop of the same distance tests over plain positions.
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/world/WorldFakes.h"
#include "world/ObjectList.h"
#include "world/Pickup.h"
#include "world/pedestrians/Pedestrians.h"

namespace {

constexpr int kPedestrians = 200;
constexpr int kBodies = 6;
constexpr int kPickups = 250;
constexpr float kFrame = 1.0f / 30.0f;
const cVector3 kEye{0.0f, 2.0f, -40.0f};
const cVector3 kForward{0.0f, 0.0f, 1.0f};

// The hooks, the lists and a manager with one model and its areas.
struct PedestrianScene {
  PedestrianScene() {
    ObjectList::InitDefaults();
    ResetPedestrianRandom();
    hooks.mViewports.mCameras = {{kEye, kForward}};
    manager = std::make_unique<PedestrianManager>();
    manager->AddModel(nullptr, 0, false);
    manager->CreatePedestrians(kBodies);
    // Four areas of 50 spread over 100 x 100 units round the camera.
    for (int a = 0; a < 4; ++a) {
      const cOBBox box{
          {a % 2 == 0 ? -25.0f : 25.0f, 1.0f, a < 2 ? -25.0f : 25.0f}, kMatrix33Identity, {25.0f, 1.0f, 25.0f}};
      manager->AddArea(box, kPedestrians / 4);
    }
  }
  // The manager takes its bodies back before the pedestrians go.
  ~PedestrianScene() {
    manager.reset();
    ObjectList::DeleteAutoDeleteEntities();
  }

  world_fakes::HookScope hooks;
  std::unique_ptr<PedestrianManager> manager;
};

void BM_PedestrianManagerFrame(benchmark::State& state) {
  PedestrianScene scene;
  PedestrianManager& manager = *scene.manager;
  for (auto _ : state) {
    for (int32_t a = 0; a < manager.GetAreaCount(); ++a) {
      const PedestrianArea& area = *manager.GetArea(a);
      for (int32_t i = 0; i < area.GetCount(); ++i) area.GetPedestrian(i)->Update(kFrame);
    }
    manager.Update();
  }
  state.counters["pedestrians"] = kPedestrians;
}
BENCHMARK(BM_PedestrianManagerFrame);

// The same camera tests and lending scores over plain positions.
void BM_PedestrianDistanceBaseline(benchmark::State& state) {
  std::vector<cVector3> positions;
  cRandom random;
  for (int i = 0; i < kPedestrians; ++i)
    positions.push_back({random.RandomPlusMinus(50.0f), 0.0f, random.RandomPlusMinus(50.0f)});
  std::vector<float> distances(positions.size());
  for (auto _ : state) {
    for (size_t i = 0; i < positions.size(); ++i) {
      const cVector3 d = positions[i] - kEye;
      const bool behind = !(d.Dot(kForward) > 0.0f);
      const float squared = d.LengthSquared();
      distances[i] = squared < 3600.0f ? std::sqrt(squared) : 99999.0f;
      if (behind) distances[i] += 5.0f;
    }
    float best = 10.0f;
    for (float distance : distances) {
      const float score = distance - 50.0f;
      if (score > 0.0f && score < best) best = score;
    }
    benchmark::DoNotOptimize(best);
  }
  state.counters["pedestrians"] = kPedestrians;
}
BENCHMARK(BM_PedestrianDistanceBaseline);

void BM_PickupsUpdate(benchmark::State& state) {
  ObjectList::InitDefaults();
  world_fakes::HookScope hooks;
  cPhysicsBody bike;
  bike.mPosition = {0.3f, 0.5f, 0.2f};
  world_fakes::PlayerFake::Slot& rider = hooks.mPlayers.Add(0, PlayerHooks::kControllerPad, &bike);
  rider.mbHasRider = true;
  rider.mRiderPosition = bike.mPosition;
  std::vector<Pickup*> pickups;
  for (int i = 0; i < kPickups; ++i) {
    Pickup* pickup = Pickup::Create(
        Pickup::kRidingPoints, {static_cast<float>(i % 25) * 4.0f + 10.0f, 1.0f, static_cast<float>(i / 25) * 4.0f});
    if (pickup != nullptr) pickups.push_back(pickup);
  }
  uint32_t frame = 0;
  for (auto _ : state) {
    hooks.mSession.mFrame = ++frame;
    hooks.mSession.mFrameTime = kFrame;
    for (Pickup* pickup : pickups) pickup->Update();
  }
  state.counters["pickups"] = static_cast<double>(pickups.size());
  ObjectList::DeleteAutoDeleteEntities();
}
BENCHMARK(BM_PickupsUpdate);

// The collection test of every pickup against one rider, bare.
void BM_PickupDistanceBaseline(benchmark::State& state) {
  std::vector<cVector3> positions;
  for (int i = 0; i < kPickups; ++i)
    positions.push_back({static_cast<float>(i % 25) * 4.0f + 10.0f, 1.0f, static_cast<float>(i / 25) * 4.0f});
  const cVector3 rider{0.3f, 0.5f, 0.2f};
  for (auto _ : state) {
    int collected = 0;
    for (const cVector3& p : positions) collected += (p - rider).LengthSquared() < Pickup::kCollectRadiusSquared;
    benchmark::DoNotOptimize(collected);
  }
  state.counters["pickups"] = kPickups;
}
BENCHMARK(BM_PickupDistanceBaseline);

}  // namespace
