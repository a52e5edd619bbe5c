// One world substep of N bodies on a collision skin, resting and moving, for
// N up to the contact pool's 400 records, to show how the cost grows. The
// baseline is a bare semi-implicit Euler step of N point masses.
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/physics/PhysicsScene.h"

namespace {

using physics_scene::Scene;

// N balls on a grid two units apart, resting on the floor, kept awake.
void AddRestingBalls(Scene& scene, int n) {
  scene.mCollidePairs = false;
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i % 20) * 2.0f - 20.0f;
    const float z = static_cast<float>(i / 20) * 2.0f - 20.0f;
    auto& ball = scene.AddBall({x, 0.495f, z}, 0.5f);
    ball.body.mNoMovementDeactivationTime = 9e30f;
  }
}

void SubstepResting(benchmark::State& state) {
  Scene scene;
  AddRestingBalls(scene, static_cast<int>(state.range(0)));
  scene.Run(0.5f);  // settle into steady contact
  for (auto _ : state) scene.Step();
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(SubstepResting)->Arg(25)->Arg(100)->Arg(400);

// N balls sliding without friction across the floor, each substep from the
// same saved start so that they never run out of floor.
void SubstepMoving(benchmark::State& state) {
  Scene scene;
  const int n = static_cast<int>(state.range(0));
  AddRestingBalls(scene, n);
  for (auto& b : scene.mBodies) {
    b->body.mFriction = 0.0f;
    b->body.SetVelocity({3.0f, 0.0f, 1.0f}, {0, 0, 0});
  }
  scene.Step();
  const std::vector<uint8_t> start = scene.States();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < n; ++i) {
      auto& b = *scene.mBodies[static_cast<size_t>(i)];
      b.body.RestoreState(&start[static_cast<size_t>(i) * cPhysicsBody::kStateSize]);
      b.spheres.SetTransform(b.body.mPosition, b.body.mRotation);
    }
    state.ResumeTiming();
    scene.Step();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(SubstepMoving)->Arg(25)->Arg(100)->Arg(400);

// Baseline: gravity and a semi-implicit Euler step of N point masses.
void PointMassBaseline(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<cVector3> position(static_cast<size_t>(n), cVector3(0, 10, 0));
  std::vector<cVector3> velocity(static_cast<size_t>(n), cVector3(1, 0, 0));
  const float dt = 1.0f / 60.0f;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      velocity[i] += dt * kDefaultGravity;
      position[i] += dt * velocity[i];
    }
    benchmark::DoNotOptimize(position.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(PointMassBaseline)->Arg(25)->Arg(100)->Arg(400);

}  // namespace
