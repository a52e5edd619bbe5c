// One light physics step with 1, 4 and 16 ragdolls lying on the collision
// skin after a bail (ten parts, nine joints and their 36 constraints each),
// beside the rigid-body substep of as many balls as the ragdolls have parts,
// resting on the same skin (the existing body-substep workload).
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "anim/Ragdoll.h"
#include "tests/anim/JigScene.h"
#include "tests/physics/PhysicsScene.h"

namespace {

void StepRagdolls(benchmark::State& state) {
  jig_scene::Scene scene;
  const int n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<Ragdoll>> ragdolls;
  for (int i = 0; i < n; ++i) {
    ragdolls.push_back(std::make_unique<Ragdoll>(scene.mPhysics));
    Ragdoll& r = *ragdolls.back();
    r.Activate();
    r.MoveTo({static_cast<float>(i % 4) * 3.0f - 6.0f, 2.0f, static_cast<float>(i / 4) * 3.0f - 6.0f});
    r.SetLinearVelocity({2.0f, 1.0f, 0.0f});
  }
  scene.Run(1.5f);  // landed, still flailing
  for (auto _ : state) scene.Step();
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(StepRagdolls)->Arg(1)->Arg(4)->Arg(16);

// Baseline: the rigid-body substep of 10 × N resting balls.
void SubstepRestingBalls(benchmark::State& state) {
  physics_scene::Scene scene;
  scene.mCollidePairs = false;
  const int n = static_cast<int>(state.range(0)) * Ragdoll::kPartCount;
  for (int i = 0; i < n; ++i) {
    auto& ball = scene.AddBall(
        {static_cast<float>(i % 20) * 2.0f - 20.0f, 0.495f, static_cast<float>(i / 20) * 2.0f - 20.0f}, 0.5f);
    ball.body.mNoMovementDeactivationTime = 9e30f;
  }
  scene.Run(0.5f);
  for (auto _ : state) scene.Step();
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(SubstepRestingBalls)->Arg(1)->Arg(4)->Arg(16);

}  // namespace
