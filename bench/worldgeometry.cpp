// World geometry: a view of a generated world of 3000 meshes in 750 leaves
// (a third translucent, some out of view; each draw recorded rather than
// rasterised) through WorldGeometry::Render and both translucent passes,
// beside the same frustum tests, keys and recorded draws over a plain array
// sorted with std::sort; the mesh list's own sort beside std::sort of the
// same keys; and the ".row" load beside a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/support/SmallView.h"
#include "render/frame/Frame.h"
#include "render/view/View.h"
#include "tools/level/writers/RowWriter.h"
#include "worldfx/geometry/WorldGeometry.h"

namespace {

constexpr int kLeaves = 750;
constexpr int kMeshesPerLeaf = 4;
constexpr int kMeshes = kLeaves * kMeshesPerLeaf;

struct Recorded {
  WorldMesh* mesh;
  int32_t pass;
};
Recorded gRecorded[3 * kMeshes];
int gRecordedCount = 0;
void Record(WorldNode*, WorldMesh* mesh, int32_t pass) {
  if (gRecordedCount < 3 * kMeshes) gRecorded[gRecordedCount++] = {mesh, pass};
}

// Leaves of four small quads scattered ahead of the camera (and some beside
// and behind it), every third mesh translucent, three textures.
LevelBytes GeneratedWorld() {
  RowWriter writer;
  for (const char* name : {"a", "b", "c"}) writer.AddTexture(name, false, true, true, 0, 0);
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  std::vector<std::vector<RowMesh>> leaves;
  int mesh = 0;
  for (int l = 0; l < kLeaves; ++l) {
    const float x = next() * 400.0f - 200.0f, y = next() * 60.0f - 30.0f, z = next() * 450.0f - 20.0f;
    std::vector<RowMesh> leaf;
    for (int m = 0; m < kMeshesPerLeaf; ++m, ++mesh) {
      const float cx = x + float(m) * 2.0f, h = 0.8f;
      leaf.push_back(RowMesh::Quad({cx - h, y - h, z}, {cx - h, y + h, z}, {cx + h, y + h, z}, {cx + h, y - h, z},
                                   0xFFFFFFFFu, uint32_t(mesh % 3), mesh % 3 == 0 ? 0x4u : 0u));
    }
    leaves.push_back(std::move(leaf));
  }
  writer.BuildTree(leaves);
  return writer.Build();
}

struct Scene {
  benchframe::SmallView view;
  LevelBytes bytes = GeneratedWorld();
  WorldGeometry world;

  Scene() {
    world.LoadFromMemory(bytes.Data(), bytes.Size(), "bench.row");
    world.SetMeshDrawFunction(&Record);
  }
  ~Scene() { world.Free(); }
};

void BM_WorldRender3000(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    gRecordedCount = 0;
    scene.world.Render(false);
    scene.world.RenderAlpha(false);
    scene.world.RenderAlpha(true);
    benchmark::DoNotOptimize(gRecordedCount);
  }
  state.counters["listed"] = double(scene.world.GetMeshListCount());
  state.counters["draws"] = double(gRecordedCount);
  state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes);
}
BENCHMARK(BM_WorldRender3000);

// The same leaf and mesh tests, keys and recorded draws over a plain array
// of the meshes in leaf order, sorted with std::sort.
void BM_WorldRender3000StdSortBaseline(benchmark::State& state) {
  Scene scene;
  std::vector<WorldNode*> leaves;
  std::vector<WorldNode*> stack{scene.world.GetRoot()};
  while (!stack.empty()) {
    WorldNode* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->mMeshCount != 0) {
      leaves.push_back(n);
      continue;
    }
    stack.push_back(n->mpChildren[1]);
    stack.push_back(n->mpChildren[0]);
  }
  std::vector<WorldMeshEntry> entries(kMeshes);
  const Frustum& frustum = Renderer::GetCurrentFrustum();
  for (auto _ : state) {
    gRecordedCount = 0;
    int count = 0, translucent = 0;
    for (WorldNode* leaf : leaves) {
      float depth = 0.0f;
      const int32_t test = frustum.TestSphere(leaf->mCentre, leaf->mRadius, &depth);
      if (test == kFrustumOutside) continue;
      for (uint32_t m = 0; m < leaf->mMeshCount; ++m) {
        WorldMesh& mesh = leaf->mpMeshes[m];
        float d = 0.0f;
        if (test != kFrustumInside) {
          if (frustum.TestSphere(mesh.GetSphereCentre(), mesh.GetSphereRadius(), &d) == kFrustumOutside) continue;
        } else if (mesh.GetFlags() & WorldGeometry::kMeshTranslucent) {
          d = Renderer::ViewDepth(mesh.GetSphereCentre(), 0);
        }
        float key = mesh.GetSortKey();
        if (mesh.GetFlags() & WorldGeometry::kMeshTranslucent) {
          key = WorldGeometry::kTranslucentKeyBase - (d + mesh.GetSphereRadius()) * WorldGeometry::kTranslucentKeyScale;
          ++translucent;
        }
        entries[size_t(count++)] = {key, leaf, &mesh};
      }
    }
    std::sort(entries.begin(), entries.begin() + count,
              [](const WorldMeshEntry& a, const WorldMeshEntry& b) { return a.mKey < b.mKey; });
    for (int i = 0; i < count - translucent; ++i) Record(entries[size_t(i)].mpLeaf, entries[size_t(i)].mpMesh, 0);
    for (int pass = 1; pass <= 2; ++pass)
      for (int i = count - translucent; i < count; ++i)
        Record(entries[size_t(i)].mpLeaf, entries[size_t(i)].mpMesh, pass);
    benchmark::DoNotOptimize(gRecordedCount);
  }
  state.counters["draws"] = double(gRecordedCount);
  state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes);
}
BENCHMARK(BM_WorldRender3000StdSortBaseline);

// The list of one view, unsorted as it is built, sorted again each time.
std::vector<WorldMeshEntry> ViewList() {
  Scene scene;
  scene.world.Render(false);
  std::vector<WorldMeshEntry> list(scene.world.GetMeshList(),
                                   scene.world.GetMeshList() + scene.world.GetMeshListCount());
  // Back to the walk's order: keys in leaf order with the translucent ones
  // interleaved, as the list is built.
  uint32_t seed = 99;
  for (size_t i = list.size(); i > 1; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(list[i - 1], list[seed % i]);
  }
  return list;
}

void BM_MeshListShellSort(benchmark::State& state) {
  const std::vector<WorldMeshEntry> source = ViewList();
  std::vector<WorldMeshEntry> list(source.size());
  for (auto _ : state) {
    std::memcpy(list.data(), source.data(), source.size() * sizeof(WorldMeshEntry));
    WorldGeometry::SortMeshList(list.data(), int32_t(list.size()));
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_MeshListShellSort);

void BM_MeshListStdSortBaseline(benchmark::State& state) {
  const std::vector<WorldMeshEntry> source = ViewList();
  std::vector<WorldMeshEntry> list(source.size());
  for (auto _ : state) {
    std::memcpy(list.data(), source.data(), source.size() * sizeof(WorldMeshEntry));
    std::sort(list.begin(), list.end(),
              [](const WorldMeshEntry& a, const WorldMeshEntry& b) { return a.mKey < b.mKey; });
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_MeshListStdSortBaseline);

void BM_RowLoad(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    WorldGeometry world;
    benchmark::DoNotOptimize(world.LoadFromMemory(scene.bytes.Data(), scene.bytes.Size(), "bench.row"));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.bytes.Size()));
}
BENCHMARK(BM_RowLoad);

// A plain copy of the same bytes into a new buffer.
void BM_RowLoadCopyBaseline(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    std::vector<uint8_t> copy(scene.bytes.Data(), scene.bytes.Data() + scene.bytes.Size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.bytes.Size()));
}
BENCHMARK(BM_RowLoadCopyBaseline);

}  // namespace
