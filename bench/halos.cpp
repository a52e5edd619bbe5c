// The halo flares of 200 halos (visibility, glows with their probes, flares)
// beside a bare projected-sprite batch of the same sprites; the skid marks of
// 40 full strips beside drawing the same vertices as one strip.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/ContentFrame.h"
#include "bench/support/FrameScene.h"
#include "render/camera/Camera.h"
#include "render/immediate/Immediate.h"
#include "render/sprite/Sprite.h"
#include "render/view/View.h"
#include "worldfx/effects/SkidMarkManager.h"
#include "worldfx/halos/Halos.h"

namespace {

using namespace benchframe;

constexpr int kHalos = 200;

// Halos scattered in front of the eye (which looks along +z), facing it.
struct HaloScene {
  HaloScene() {
    Lcg lcg;
    for (int i = 0; i < kHalos; ++i) {
      halos.push_back(std::make_unique<cHalo>());
      cHalo& h = *halos.back();
      h.SetPosition({lcg.Next() * 40.0f - 20.0f, lcg.Next() * 30.0f - 15.0f, 10.0f + lcg.Next() * 80.0f});
      h.SetNormal({0.0f, 0.0f, -1.0f});
      h.mFlareType = 1;
      manager.AddHalo(&h);
    }
  }
  ~HaloScene() {
    for (auto& h : halos) manager.RemoveHalo(h.get());
  }
  HaloManager manager;
  std::vector<std::unique_ptr<cHalo>> halos;
};

void BM_HaloRenderFlares(benchmark::State& state) {
  ContentFrame frame;
  HaloScene scene;
  const HaloView view = HaloView::FromCamera(Renderer::GetCurrentCamera());
  for (auto _ : state) {
    scene.manager.UpdateVisibility(view);
    scene.manager.RenderFlares(view, 7);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kHalos);
}
BENCHMARK(BM_HaloRenderFlares);

// Baseline: the glow batch's sprites, added with no visibility, probe or
// flare work.
void BM_BareSpriteBatch(benchmark::State& state) {
  ContentFrame frame;
  HaloScene scene;
  FaceMeSprite sprite{};
  sprite.mHalfWidth = sprite.mHalfHeight = 0.3f;
  sprite.mColour = 0x80FFFFFFu;
  sprite.mFlags = kFaceMeSizeByDistance | kFaceMeScale;
  sprite.mScale = -1.0f;
  for (auto _ : state) {
    Renderer::BeginProjectedSprites(HaloManager::kMaxGlowSprites);
    for (uint32_t i = 0; i < HaloManager::kMaxGlowSprites; ++i)
      Renderer::AddProjectedSprite(scene.halos[i % kHalos]->mPosition, sprite);
    Renderer::FlushProjectedSprites();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kHalos);
}
BENCHMARK(BM_BareSpriteBatch);

// 40 strips of 16 points each, laid side by side in front of the eye.
struct SkidScene {
  SkidScene() {
    skids.Init(SkidMarkManager::kStrips, SkidMarkManager::kPointsPerStrip);
    skids.LoadTexture("none", SkidMarkManager::kKinds);
    skids.ResetAll();
    for (int s = 0; s < SkidMarkManager::kStrips - 1; ++s) {
      SkidStrip* strip = nullptr;
      for (int p = 0; p < SkidMarkManager::kPointsPerStrip; ++p)
        strip = skids.AddPoint(strip, {float(s) - 20.0f, -2.0f, 5.0f + 2.5f * float(p)}, {0.0f, 1.0f, 0.0f}, 0,
                               0xFF404040u, 0.3f);
      skids.ReleaseStrip(strip);
    }
  }
  SkidMarkManager skids;
};

void BM_SkidMarksRender(benchmark::State& state) {
  ContentFrame frame;
  SkidScene scene;
  for (auto _ : state) benchmark::DoNotOptimize(scene.skids.Render());
}
BENCHMARK(BM_SkidMarksRender);

// Baseline: every vertex of the shared array drawn once as one strip.
void BM_SkidVerticesOnce(benchmark::State& state) {
  ContentFrame frame;
  SkidScene scene;
  const uint32_t n = SkidMarkManager::kStrips * SkidMarkManager::kPointsPerStrip * 2;
  const ImmediateVertex* v = scene.skids.GetVertices();
  scene.skids.Render();  // writes the vertices
  for (auto _ : state) {
    StripBatch batch;
    batch.Begin(n);
    for (uint32_t i = 0; i < n; ++i)
      batch.AddVertex(v[i].mPosition, cVector2(v[i].mUV[0][0], v[i].mUV[0][1]), v[i].mColour);
    batch.Flush();
  }
}
BENCHMARK(BM_SkidVerticesOnce);

}  // namespace
