// The render lists of a full level: SortAndDraw of the global model list at
// its 750 instances (a third of them translucent, each draw recorded rather
// than rasterised) beside the same tests, keys and recorded draws over a
// plain array sorted with std::sort; and SelectLights of the full list of
// 32 lights for 750 spheres beside the same tests over a plain array.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/support/ModelFile.h"
#include "bench/support/SmallView.h"
#include "render/frame/Frame.h"
#include "render/model/Model.h"
#include "render/view/View.h"
#include "worldfx/view/LightList.h"
#include "worldfx/view/SortedDrawList.h"

namespace {

using benchmodel::Bytes;
constexpr int kInstances = SortedDrawList::kGlobalCapacity;

// A model file of one untextured triangle of the mesh flags (4: blended).
Bytes TriangleModel(uint32_t meshFlags) {
  const std::vector<benchmodel::Vertex> corners = {
      {{0, 0, 0}, {0, 0, -1}, 0xFFFFFFFFu}, {{1, 0, 0}, {0, 0, -1}, 0xFFFFFFFFu}, {{0, 1, 0}, {0, 0, -1}, 0xFFFFFFFFu}};
  return benchmodel::UntexturedMesh({0, 1, 2}, corners, meshFlags);
}

struct Recorded {
  ModelInstance* instance;
  uint32_t flags;
};
Recorded gRecorded[3 * kInstances];
int gRecordedCount = 0;
int32_t Record(ModelInstance* instance, uint32_t flags) {
  if (gRecordedCount < 3 * kInstances) gRecorded[gRecordedCount++] = {instance, flags};
  return 1;
}

// 750 instances ahead of the camera, every third translucent, some out of
// view.
struct ListScene {
  benchframe::SmallView view;
  cModel opaque, blended;
  std::vector<std::unique_ptr<ModelInstance>> instances;
  SortedDrawList list{kInstances};

  ListScene() {
    Load(opaque, "opaque.rom", 0);
    Load(blended, "blended.rom", 4);
    uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < kInstances; ++i) {
      instances.push_back(std::make_unique<ModelInstance>());
      ModelInstance& m = *instances.back();
      m.SetModel(i % 3 == 0 ? &blended : &opaque);
      m.mMatrix = kMatrix33Identity;
      m.mPosition = cVector3(next() * 400.0f - 200.0f, next() * 100.0f - 50.0f, next() * 450.0f + 2.0f);
      list.Add(&m);
    }
    list.SetDrawFunction(&Record);
  }
  ~ListScene() {
    list.Clear();
    instances.clear();
    opaque.Free();
    blended.Free();
  }
  static void Load(cModel& model, const char* name, uint32_t meshFlags) {
    Bytes file = TriangleModel(meshFlags);
    uint8_t* buffers[1] = {file.data()};
    const size_t sizes[1] = {file.size()};
    model.LoadFromMemory(name, buffers, sizes, 1, 0, 0, nullptr);
  }
};

void BM_SortAndDraw750(benchmark::State& state) {
  ListScene scene;
  for (auto _ : state) {
    gRecordedCount = 0;
    scene.list.SortAndDraw(false, true);
    scene.list.DrawTranslucent();
    benchmark::DoNotOptimize(gRecordedCount);
  }
  state.counters["draws"] = double(gRecordedCount);
  state.SetItemsProcessed(int64_t(state.iterations()) * kInstances);
}
BENCHMARK(BM_SortAndDraw750);

// The same frustum tests, keys and recorded draws over a plain array, with
// the translucent entries sorted by std::sort.
void BM_SortAndDraw750StdSortBaseline(benchmark::State& state) {
  ListScene scene;
  std::vector<ModelInstance*> array;
  for (const auto& m : scene.instances) array.push_back(m.get());
  std::reverse(array.begin(), array.end());  // the list's order: newest first
  std::vector<SortedDrawList::Entry> entries(kInstances);
  for (auto _ : state) {
    gRecordedCount = 0;
    int count = 0;
    for (ModelInstance* m : array) {
      const float radius = m->mpModel->GetBoundingRadius() * m->mScale;
      float depth = 0.0f;
      const int32_t test = IsSphereInView(m->mPosition, radius, &depth);
      if (test == kFrustumOutside) continue;
      const uint32_t flags = (m->mRenderFlags & ~1u) | (test == 2 ? 2u : 0u) | (test == 3 ? 4u : 0u);
      if (m->mpModel->GetAlphaMeshCount() == 0) {
        Record(m, flags);
        continue;
      }
      entries[size_t(count++)] = {-(depth + radius), flags, m};
    }
    std::sort(entries.begin(), entries.begin() + count,
              [](const SortedDrawList::Entry& a, const SortedDrawList::Entry& b) { return a.mKey < b.mKey; });
    for (int i = 0; i < count; ++i) Record(entries[size_t(i)].mpInstance, entries[size_t(i)].mFlags | 0x4000);
    for (int i = 0; i < count; ++i) Record(entries[size_t(i)].mpInstance, entries[size_t(i)].mFlags | 0x2000);
    benchmark::DoNotOptimize(gRecordedCount);
  }
  state.counters["draws"] = double(gRecordedCount);
  state.SetItemsProcessed(int64_t(state.iterations()) * kInstances);
}
BENCHMARK(BM_SortAndDraw750StdSortBaseline);

// 32 lights over a 200-unit square (half dynamic, a quarter spots) and 750
// spheres among them.
struct LightScene {
  std::vector<WorldLight> lights = std::vector<WorldLight>(LightList::CLIGHT_MAX);
  LightList list;
  std::vector<cVector3> centres;
  float radius = 2.0f;

  LightScene() {
    uint32_t seed = 777;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) / float(1u << 24);
    };
    for (size_t i = 0; i < lights.size(); ++i) {
      WorldLight& l = lights[i];
      l.mSource = i % 2 ? WorldLight::kSourceWorld : WorldLight::kSourceDynamic;
      l.mKind = i % 4 == 1 ? WorldLight::kKindSpot : 0;
      l.mPosition = cVector3(next() * 200.0f - 100.0f, next() * 10.0f, next() * 200.0f - 100.0f);
      l.mDirection = cVector3(0.0f, -0.6f, 0.8f);
      l.mRadius = 15.0f + next() * 25.0f;
      l.mConeAngle = l.mKind == WorldLight::kKindSpot ? 1.0f : WorldLight::kWorldCone;
      l.UpdateBounds();
      list.AddLight(&l);
    }
    for (int i = 0; i < kInstances; ++i)
      centres.push_back(cVector3(next() * 200.0f - 100.0f, next() * 5.0f, next() * 200.0f - 100.0f));
  }
};

void BM_SelectLights32For750(benchmark::State& state) {
  LightScene scene;
  int64_t selected = 0;
  for (auto _ : state) {
    for (const cVector3& c : scene.centres) selected += scene.list.SelectLights(c, scene.radius, 3, 4);
    benchmark::DoNotOptimize(selected);
  }
  state.counters["lights_per_sphere"] = double(selected) / double(state.iterations() * kInstances);
  state.SetItemsProcessed(int64_t(state.iterations()) * kInstances);
}
BENCHMARK(BM_SelectLights32For750);

// The same tests over a plain array in the list's order.
void BM_SelectLights32For750ArrayBaseline(benchmark::State& state) {
  LightScene scene;
  std::vector<const WorldLight*> array;
  for (const PooledListNode* n = scene.list.GetList().Head(); n; n = n->mpNext)
    array.push_back(PayloadOf<const WorldLight>(n));
  const WorldLight* chosen[4];
  int64_t selected = 0;
  // The radius is read from the scene, not folded in as a constant, as the
  // selection receives it.
  benchmark::ClobberMemory();
  const float radius = scene.radius;
  for (auto _ : state) {
    for (const cVector3& c : scene.centres) {
      int count = 0;
      for (const WorldLight* l : array) {
        if (!l->mBounds.IntersectsSphere(c, radius)) continue;
        const cVector3 d = c - l->mPosition;
        const float reach = radius + l->mRadius, d2 = d.Dot(d);
        if (!(d2 <= reach * reach)) continue;
        if (l->mKind == WorldLight::kKindSpot) {
          const float distance = std::sqrt(d2);
          if (distance > radius) {
            const float inverse = 1.0f / distance;
            const float factor = 1.0f / (radius * inverse + l->mConeAngle * 0.31830987f);
            if (!(factor * (d.Dot(l->mDirection) * inverse - 1.0f) + 1.0f > 0.0f)) continue;
          }
        }
        chosen[count++] = l;
        if (count == 4) break;
      }
      benchmark::DoNotOptimize(chosen[0]);
      selected += count;
    }
  }
  state.counters["lights_per_sphere"] = double(selected) / double(state.iterations() * kInstances);
  state.SetItemsProcessed(int64_t(state.iterations()) * kInstances);
}
BENCHMARK(BM_SelectLights32For750ArrayBaseline);

}  // namespace
