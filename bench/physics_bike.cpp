// One world substep (cSimWorld::Step: the broadphase, the vehicle and body
// contact generators, and every hook of the stunt bikes) with 1, 8 and 32
// stunt bikes on the bike test skin, each with a plain ball resting beside
// it; "per_bike" is the substep's time divided by the bikes. The bikes are
// held on their brakes and kept awake, so every substep runs their whole
// ground step. A run whose bikes crash or leave the floor reports an error
// instead of a time.
// The baseline is the same world with the bikes' places taken by balls: as
// many bodies, stepped as plain bodies.
#include <benchmark/benchmark.h>

#include "tests/physics/BikeScene.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

cVector3 Place(int i) {
  return {static_cast<float>(i % 8) * 10.0f - 35.0f, 0.0f, static_cast<float>(i / 8) * 20.0f - 60.0f};
}

void Report(benchmark::State& state, int n, bool sound) {
  if (!sound) {
    state.SkipWithError("a bike crashed or left the floor");
    return;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  state.counters["per_bike"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BikeSubstep(benchmark::State& state) {
  bike_scene::BikeWorld world;
  EnableDeactivation = 0;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    const cVector3 at = Place(i);
    world.AddBike(at + cVector3(0, bike_scene::kRideHeight, 0));
    world.AddBall(at + cVector3(2.0f, 0.495f, 0), 0.5f).mBody.mNoMovementDeactivationTime = 9e30f;
  }
  world.Run(0.5f);  // settle into steady contact
  for (auto _ : state) world.mSim.Step(kStep, 0);
  bool sound = true;
  for (const auto& bike : world.mBikes) sound = sound && bike->mBike.mbCrashed == 0 && bike->mBike.mGroundContacts == 2;
  Report(state, n, sound);
}
BENCHMARK(BikeSubstep)->Arg(1)->Arg(8)->Arg(32);

// Baseline: the same places, two balls each.
void BallSubstepBaseline(benchmark::State& state) {
  bike_scene::BikeWorld world;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    const cVector3 at = Place(i);
    world.AddBall(at + cVector3(0, 0.495f, 0), 0.5f).mBody.mNoMovementDeactivationTime = 9e30f;
    world.AddBall(at + cVector3(2.0f, 0.495f, 0), 0.5f).mBody.mNoMovementDeactivationTime = 9e30f;
  }
  world.Run(0.5f);
  for (auto _ : state) world.mSim.Step(kStep, 0);
  Report(state, n, true);
}
BENCHMARK(BallSubstepBaseline)->Arg(1)->Arg(8)->Arg(32);

}  // namespace
