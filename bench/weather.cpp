// Weather and water against baselines doing the same work in the same run:
// WeatherManager::Render at full rain (100 streaks with their box update)
// beside one sprite batch of the same 100 streak quads fed directly; and
// WaterManager::Update of 32 emitters over 8 water boxes beside a bare loop
// of the same footprint tests.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/ContentFrame.h"
#include "render/device/Device.h"
#include "render/sprite/Sprite.h"
#include "render/view/View.h"
#include "world/LocatorLights.h"
#include "worldfx/effects/Water.h"
#include "worldfx/effects/Weather.h"

namespace {

using namespace benchframe;

constexpr float kStep = 1.0f / 60.0f;

ModelLocator Box(const char* name, const cVector3& centre, const cVector3& size) {
  ModelLocator r{};
  std::strncpy(r.mName, name, sizeof r.mName - 1);
  r.mPosition = centre;
  r.mSize = size;
  r.mAxes = cMatrix33(cVector3(1, 0, 0), cVector3(0, 1, 0), cVector3(0, 0, 1));
  return r;
}

RenderCamera Camera() {
  RenderCamera camera;
  camera.mFocalLength = 1.0f;
  camera.mNear = 1.0f;
  return camera;
}

void BM_WeatherRenderFullRain(benchmark::State& state) {
  ContentFrame frame;
  const ModelLocator box = Box("GlobalWeather Rain 1", {0, 0, 0}, {1, 1, 1});
  WeatherManager weather(1, &box, 1, nullptr, "Sprites/Particles2", nullptr, nullptr);
  const RenderCamera camera = Camera();
  // Full: every streak live before timing.
  for (int i = 0; i < 400; ++i) weather.Render(0, camera, kStep);
  for (auto _ : state) weather.Render(0, camera, kStep);
  state.SetItemsProcessed(int64_t(state.iterations()) * weather.GetRainSystem(0)->GetLiveCount());
}
BENCHMARK(BM_WeatherRenderFullRain);

// Baseline: the same 100 quads in one sprite batch, positions made up front.
void BM_SpriteBatchOfStreaks(benchmark::State& state) {
  ContentFrame frame;
  std::vector<cVector3> corners;
  for (int i = 0; i < 100; ++i) {
    const float x = std::sin(float(i)) * 0.8f, y = std::cos(float(i) * 1.3f) * 0.8f;
    corners.insert(
        corners.end(),
        {{x - 0.01f, y, 0.5f}, {x + 0.01f, y, 0.5f}, {x - 0.01f, y - 0.1f, 0.5f}, {x + 0.01f, y - 0.1f, 0.5f}});
  }
  const cVector2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  RenderState::EnableAlphaBlend();
  Renderer::DisableZWrite();
  for (auto _ : state) {
    SpriteBatch::Begin(400);
    for (int i = 0; i < 100; ++i) SpriteBatch::AddSprite(&corners[size_t(i) * 4], uv, 4, 0xA0666666u, nullptr, nullptr);
    SpriteBatch::Flush(true);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(BM_SpriteBatchOfStreaks);

struct Ponds {
  std::vector<ModelLocator> boxes;
  WaterManager water;
  std::vector<std::unique_ptr<WaterSplashEmitter>> emitters;
  Ponds() {
    for (int b = 0; b < 8; ++b) boxes.push_back(Box("WaterBox Reflect", {b * 12.0f, -0.5f, 0}, {10, 1, 10}));
    water.LoadSettings(boxes.data(), 8, "SplashBox", "RippleBox", nullptr);
    for (int e = 0; e < WaterManager::kMaxEmitters; ++e)
      emitters.push_back(std::make_unique<WaterSplashEmitter>(4, 2, &water));
  }
  ~Ponds() {
    for (auto& e : emitters) water.RemoveEmitter(e.get());
  }
  void Place(int frame) {
    const float radii[2] = {0.3f, 0.3f};
    for (size_t e = 0; e < emitters.size(); ++e) {
      const float x = float(e) * 3.0f, y = 0.5f * std::sin(float(frame + int(e)) * 0.1f);
      const cVector3 wheels[2] = {{x - 0.7f, y - 0.4f, 0}, {x + 0.7f, y - 0.4f, 0}};
      emitters[e]->SetSpheres({x, y, 0}, 1.0f, wheels, radii, 2);
    }
  }
};

void BM_WaterUpdate32Emitters8Boxes(benchmark::State& state) {
  Ponds ponds;
  int frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ponds.Place(frame++);
    state.ResumeTiming();
    ponds.water.Update(kStep);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 32 * 8);
}
BENCHMARK(BM_WaterUpdate32Emitters8Boxes);

// Baseline: the same footprint and height tests of the 32 spheres and their
// wheels over the 8 boxes, in a bare loop.
void BM_FootprintLoop(benchmark::State& state) {
  Ponds ponds;
  ponds.Place(0);
  const WaterVolume* boxes = ponds.water.GetBoxes();
  for (auto _ : state) {
    float sum = 0.0f;
    for (const auto& e : ponds.emitters) {
      for (int b = 0; b < 8; ++b) {
        const float sphere[4] = {e->mPosition.x, e->mPosition.y, e->mPosition.z, e->mSize};
        float h = 0.0f;
        sum += float(boxes[b].TestSphere(sphere, 0.0f, &h)) + h;
        for (int w = 0; w < 2; ++w) {
          const SplashContact& c = e->mpContacts[w];
          const float wheel[4] = {c.mPosition.x, c.mPosition.y, c.mPosition.z, c.mRadius};
          sum += float(boxes[b].TestSphere(wheel, 0.0f, &h));
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 32 * 8);
}
BENCHMARK(BM_FootprintLoop);

}  // namespace
