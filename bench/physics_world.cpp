// A full world substep (cSimWorld::Step with the broadphase, the grid, the
// mesh generators and the body passes) with 10, 100 and 400 balls resting
// on the synthetic skin, to show how its cost grows with the entity count.
// The baseline is the same number of balls stepped by the bare body stepper
// of PhysicsScene.h (skin contacts only, no lists, grid or pair search).
#include <benchmark/benchmark.h>

#include "tests/physics/PhysicsScene.h"
#include "tests/physics/SimWorldScene.h"

namespace {

// N balls on a grid two units apart, resting on the floor, kept awake.
void AddBalls(sim_scene::World& world, int n) {
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i % 20) * 2.0f - 19.0f;
    const float z = static_cast<float>(i / 20) * 2.0f - 21.0f;
    auto& ball = world.AddBall({x, 0.495f, z}, 0.5f);
    ball.mBody.mNoMovementDeactivationTime = 9e30f;
  }
}

void WorldSubstep(benchmark::State& state) {
  sim_scene::World world;
  const int n = static_cast<int>(state.range(0));
  AddBalls(world, n);
  for (int i = 0; i < 30; ++i) world.mSim.Step(1.0f / 60.0f, 0);  // settle
  for (auto _ : state) world.mSim.Step(1.0f / 60.0f, 0);
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(WorldSubstep)->Arg(10)->Arg(100)->Arg(400);

// Touching neighbours: balls one unit apart, so that every ball has grid
// pairs to test as well.
void WorldSubstepCrowded(benchmark::State& state) {
  sim_scene::World world;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i % 20) * 0.99f - 9.5f;
    const float z = static_cast<float>(i / 20) * 0.99f - 30.0f;
    auto& ball = world.AddBall({x, 0.495f, z}, 0.5f);
    ball.mBody.mNoMovementDeactivationTime = 9e30f;
  }
  for (int i = 0; i < 30; ++i) world.mSim.Step(1.0f / 60.0f, 0);
  for (auto _ : state) world.mSim.Step(1.0f / 60.0f, 0);
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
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
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BareBodySubstep)->Arg(10)->Arg(100)->Arg(400);

}  // namespace
