// Split screen: a frame of four quarter viewports, each drawing the scene from
// its own camera, beside one full-screen viewport drawing the same four
// cameras in turn (what the quarters save: a quarter of the pixels per
// camera, the same triangles).
#include <benchmark/benchmark.h>

#include "Platform/GraphicsDevice.h"
#include "Platform/System.h"
#include "Platform/Video.h"
#include "bench/support/FrameScene.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"

namespace {

using namespace benchframe;

constexpr int kCameras = 4;

struct SplitRenderer {
  uint32_t screenShader = 0, worldShader = 0;
  GraphicsDevice* device = nullptr;

  SplitRenderer() {
    SetDebugEcho(false);
    SetVideoOverride(kVideoStandardNtscM, 0);
    GraphicsStartup("Zorvex Rampage", 2, float(kWidth), float(kHeight), 32);
    RendererStartup();
    device = Renderer::GetDevice();
    CreateFrameShaders(device, &screenShader, &worldShader);
  }
  ~SplitRenderer() {
    GraphicsShutdown();
    ClearVideoOverride();
  }
};

// Camera i looks at the scene from a step to the side of the last.
Matrix4 CameraView(int i) {
  Matrix4 view;
  view.m[3][0] = -6.0f + 4.0f * float(i);
  view.m[3][1] = 1.0f - 0.5f * float(i);
  return view;
}

void DrawCamera(SplitRenderer& r, const FrameGeometry& geometry, const Viewport& rect, int camera) {
  r.device->SetViewport(rect);
  r.device->SetTransform(TransformType::View, CameraView(camera));
  Renderer::ResetRenderStates();
  geometry.DrawScene(r.worldShader);
}

void BM_FourQuarterViewports(benchmark::State& state) {
  SplitRenderer r;
  const FrameGeometry geometry(r.device, uint32_t(state.range(0)));
  r.device->SetTransform(TransformType::Projection, Projection());
  const uint32_t w = uint32_t(kWidth) / 2, h = uint32_t(kHeight) / 2;
  for (auto _ : state) {
    r.device->SetViewport(Viewport{0, 0, uint32_t(kWidth), uint32_t(kHeight), 0.0f, 1.0f});
    r.device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
    for (int i = 0; i < kCameras; ++i) {
      DrawCamera(r, geometry, Viewport{(i % 2) * w, (i / 2) * h, w, h, 0.0f, 1.0f}, i);
    }
    Renderer::Present();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FourQuarterViewports)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_OneViewportFourCamerasInTurn(benchmark::State& state) {
  SplitRenderer r;
  const FrameGeometry geometry(r.device, uint32_t(state.range(0)));
  r.device->SetTransform(TransformType::Projection, Projection());
  const Viewport whole{0, 0, uint32_t(kWidth), uint32_t(kHeight), 0.0f, 1.0f};
  for (auto _ : state) {
    for (int i = 0; i < kCameras; ++i) {
      r.device->SetViewport(whole);
      r.device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
      DrawCamera(r, geometry, whole, i);
      Renderer::Present();
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_OneViewportFourCamerasInTurn)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
