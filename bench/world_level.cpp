// The level's per-frame questions. SelectCamBox over a registry of 256
// camera boxes followed by the visibility tests of 200 objects, beside a
// bare loop that tests the same boxes for the point, keeps the cheapest and
// reads the same bits from plain arrays. And a path follower's Step with its
// position and orientation on a looping path, beside a bare Hermite
// evaluation of the same segment's point and look-ahead point.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "Kiln/cOBBox.h"
#include "Kiln/cRandom.h"
#include "Platform/System.h"
#include "render/model/Model.h"
#include "world/Path.h"
#include "world/PathFollower.h"
#include "world/WorldRegistry.h"

namespace {

// Times two level queries, each against a hand-written loop over matching data. One Scene, built
// on first use and shared by the first two benchmarks, holds the registry next to plain copies of
// its boxes, costs and bits, so both sides answer for the same input. The path benchmarks each
// build their own loop; the follower advances along it while the baseline stays on one segment.
constexpr int kBoxes = WorldRegistry::kMaxCameraBoxes;
constexpr int kPositions = 64;
constexpr int kObjects = 200;

struct Scene {
  Scene() {
    Platform::SetDebugEcho(false);
    cRandom random;
    auto range = [&](float low, float high) { return low + random.GetFloat(high - low); };
    for (int i = 0; i < kBoxes; ++i) {
      const cVector3 centre(range(-500, 500), range(-20, 20), range(-500, 500));
      const cVector3 half(range(20, 120), range(10, 40), range(20, 120));
      const cOBBox box(centre, cMatrix33::RotationY(range(0, 3)), half);
      const float cost = range(0, 10);
      CameraBox* added = registry.AddCamBox(box, cost);
      // Repeated draws hit the same bit, so a box hides at most 60 instances. The clears must come
      // before the copy into bits, or the baseline would miss them.
      for (int k = 0; k < 60; ++k) added->mInstanceBits.Set(static_cast<int32_t>(random.GetInt(kObjects)), false);
      boxes.push_back(box);
      costs.push_back(cost);
      bits.emplace_back(added->mInstanceBits.mpBitfield, added->mInstanceBits.mpBitfield + 32);
    }
    for (int i = 0; i < kPositions; ++i) positions.emplace_back(range(-500, 500), range(-10, 10), range(-500, 500));
    for (int i = 0; i < kObjects; ++i) registry.RegisterInstance(&instances[i]);
  }
  WorldRegistry registry;
  std::vector<cOBBox> boxes;
  std::vector<float> costs;
  std::vector<std::vector<int32_t>> bits;
  std::vector<cVector3> positions;
  ModelInstance instances[kObjects];
};

Scene& GetScene() {
  static Scene scene;
  return scene;
}

void BM_SelectCamBoxAndVisibility(benchmark::State& state) {
  Scene& scene = GetScene();
  int i = 0;
  for (auto _ : state) {
    scene.registry.SelectCamBox(scene.positions[i++ % kPositions]);
    int visible = 0;
    for (const ModelInstance& instance : scene.instances) visible += scene.registry.IsInstanceVisible(&instance);
    benchmark::DoNotOptimize(visible);
  }
}
BENCHMARK(BM_SelectCamBoxAndVisibility);

void BM_BareContainmentLoop(benchmark::State& state) {
  Scene& scene = GetScene();
  int i = 0;
  for (auto _ : state) {
    const cVector3& p = scene.positions[i++ % kPositions];
    int best = -1;
    // A box of equal cost replaces the earlier choice, so the last of several cheapest boxes wins;
    // best stays -1 when no box holds the point.
    for (int b = 0; b < kBoxes; ++b)
      if (scene.boxes[b].ContainsPoint(p) && (best < 0 || scene.costs[b] <= scene.costs[best])) best = b;
    int visible = 0;
    // Ids start at 1, and with no box chosen all 200 count as visible. Otherwise id 37 reads word
    // 1, bit 5.
    for (int id = 1; id <= kObjects; ++id)
      visible += best < 0 || ((static_cast<uint32_t>(scene.bits[best][id / 32]) >> (id % 32)) & 1u);
    benchmark::DoNotOptimize(visible);
  }
}
BENCHMARK(BM_BareContainmentLoop);

std::unique_ptr<Path> LoopPath() {
  constexpr int kNodes = 20;
  auto path = std::make_unique<Path>(kNodes, 0);
  // The height makes three waves per lap: node 5, a quarter turn round, sits at about (0, -5,
  // 100).
  for (int i = 0; i < kNodes; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kNodes;
    path->SetNode(i, {100.0f * std::cos(a), 5.0f * std::sin(3.0f * a), 100.0f * std::sin(a)}, 0, 0, 0, 1.0f);
  }
  path->Build();
  return path;
}

void BM_FollowerStepAndPose(benchmark::State& state) {
  // Declared before the follower, which gets only a raw pointer, so the path outlives it.
  const std::unique_ptr<Path> path = LoopPath();
  PathFollower follower(1.0f);
  follower.SetPath(path.get());
  cVector3 position;
  cMatrix33 orientation;
  for (auto _ : state) {
    follower.Step(0.5f);
    follower.GetPositionAndOrientation(&position, &orientation);
    benchmark::DoNotOptimize(position);
    benchmark::DoNotOptimize(orientation);
  }
}
BENCHMARK(BM_FollowerStepAndPose);

void BM_BareHermite(benchmark::State& state) {
  const std::unique_ptr<Path> path = LoopPath();
  const PathNode& a = path->GetNode(3);
  const PathNode& b = path->GetNode(4);
  // At u = 0 this gives a's position and at u = 1 b's; u = 0.5 gives half of each, plus an eighth
  // of a's out tangent, minus an eighth of b's in tangent.
  auto hermite = [&](float u) {
    const float u2 = u * u, u3 = u2 * u;
    return a.mPosition * (2 * u3 - 3 * u2 + 1) + a.mOutTangent * (u3 - 2 * u2 + u) + b.mPosition * (3 * u2 - 2 * u3) +
           b.mInTangent * (u3 - u2);
  };
  float u = 0.0f;
  for (auto _ : state) {
    // Wraps to 0 before u reaches 0.9, so the look-ahead at u + 0.1 stays within the segment.
    u = u + 0.01f < 0.9f ? u + 0.01f : 0.0f;
    const cVector3 position = hermite(u);
    const cVector3 ahead = hermite(u + 0.1f);
    benchmark::DoNotOptimize(position);
    benchmark::DoNotOptimize(ahead);
  }
}
BENCHMARK(BM_BareHermite);

}  // namespace
