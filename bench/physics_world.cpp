// A full world substep (cSimWorld::Step with the broadphase, the grid, the
// mesh generators and the body passes) with 10, 100 and 400 balls resting
// on the synthetic skin, to show how its cost grows with the entity count;
// "per_body" is the time of one substep divided by the balls stepped. The
// pools are sized as the start-up sizes them, and a run whose balls do not
// all stay on the floor reports an error instead of a time: a ball that
// sinks stops making contacts and would make the step look cheaper.
// The baseline is the same number of balls stepped by the bare body stepper
// of PhysicsScene.h (skin contacts only, no lists, grid or pair search).
#include <benchmark/benchmark.h>

#include "tests/physics/PhysicsScene.h"
#include "tests/physics/SimWorldScene.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
// Below this a ball of radius 0.5 has sunk into the floor.
constexpr float kSunkHeight = 0.45f;

// N balls on a grid `spacing` apart, resting on the floor, kept awake.
void AddBalls(sim_scene::World& world, int n, float spacing, float firstZ) {
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i % 20) * spacing - 19.0f;
    const float z = static_cast<float>(i / 20) * spacing + firstZ;
    auto& ball = world.AddBall({x, 0.495f, z}, 0.5f);
    ball.mBody.mNoMovementDeactivationTime = 9e30f;
  }
}

void Report(benchmark::State& state, int n, int sunk) {
  if (sunk > 0) {
    state.SkipWithError("balls sank through the floor");
    return;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  state.counters["per_body"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

int CountSunk(const sim_scene::World& world) {
  int sunk = 0;
  for (const auto& ball : world.mBalls)
    if (ball->mBody.mPosition.y < kSunkHeight) ++sunk;
  return sunk;
}

void RunWorld(benchmark::State& state, float spacing, float firstZ) {
  sim_scene::World world;
  const int n = static_cast<int>(state.range(0));
  AddBalls(world, n, spacing, firstZ);
  for (int i = 0; i < 30; ++i) world.mSim.Step(kStep, 0);  // settle
  for (auto _ : state) world.mSim.Step(kStep, 0);
  Report(state, n, CountSunk(world));
}

void WorldSubstep(benchmark::State& state) { RunWorld(state, 2.0f, -21.0f); }
BENCHMARK(WorldSubstep)->Arg(10)->Arg(100)->Arg(400);

// Touching neighbours: balls 0.99 apart, so that every ball has grid pairs
// to test and pair contacts as well.
void WorldSubstepCrowded(benchmark::State& state) { RunWorld(state, 0.99f, -30.0f); }
BENCHMARK(WorldSubstepCrowded)->Arg(10)->Arg(100)->Arg(400);

// Baseline: the bare body stepper on the same skin.
void BareBodySubstep(benchmark::State& state) {
  physics_scene::Scene scene;
  scene.mCollidePairs = false;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i % 20) * 2.0f - 19.0f;
    const float z = static_cast<float>(i / 20) * 2.0f - 21.0f;
    scene.AddBall({x, 0.495f, z}, 0.5f).body.mNoMovementDeactivationTime = 9e30f;
  }
  scene.Run(0.5f);
  for (auto _ : state) scene.Step();
  int sunk = 0;
  for (const auto& b : scene.mBodies)
    if (b->body.mPosition.y < kSunkHeight) ++sunk;
  Report(state, n, sunk);
}
BENCHMARK(BareBodySubstep)->Arg(10)->Arg(100)->Arg(400);

}  // namespace
