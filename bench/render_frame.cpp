// Frames through the renderer: textured, vertex-coloured triangles per second
// with the renderer's states, and a whole 640 x 480 frame of a few hundred
// triangles as the game draws one (reset states, a background screen quad, a
// textured scene, blended sprites, present), beside the raw device numbers
// of bench/rasteriser.cpp. Also what the render-state cache costs per setter
// when the value does not change, against writing the device every time.
#include <benchmark/benchmark.h>

#include <vector>

#include "Platform/GraphicsDevice.h"
#include "Platform/System.h"
#include "Platform/Video.h"
#include "bench/support/FrameScene.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/image/Image.h"
#include "render/immediate/Immediate.h"

namespace {

using namespace benchframe;
// The device's state numbers; RenderState alone names the renderer's blending.
using DeviceState = Platform::RenderState;

// The game's start-up on a headless device, with a checked 256 x 256
// texture made through the renderer.
struct Renderer640 {
  cTexture texture;
  uint32_t screenShader = 0, worldShader = 0;
  GraphicsDevice* device = nullptr;

  Renderer640() {
    SetDebugEcho(false);
    SetVideoOverride(kVideoStandardNtscM, 0);
    GraphicsStartup("Zorvex Rampage", 2, float(kWidth), float(kHeight), 32);
    RendererStartup();
    device = Renderer::GetDevice();
    texture.CreateInVRAM(cTexture::kModeRenderTarget, 256, 256, kImageFormatARGB8888, false);
    LockedRect lr;
    texture.GetDeviceTexture()->LockRect(0, &lr);
    for (uint32_t y = 0; y < 256; ++y)
      for (uint32_t x = 0; x < 256; ++x) static_cast<uint32_t*>(lr.bits)[y * 256 + x] = CheckerTexel(x, y);
    CreateFrameShaders(device, &screenShader, &worldShader);
  }
  ~Renderer640() {
    texture.Free();
    GraphicsShutdown();
    ClearVideoOverride();
  }
};

void BM_RendererTexturedTriangles(benchmark::State& state) {
  Renderer640 r;
  Renderer::ResetRenderStates();
  Renderer::SetTexture(0, &r.texture);
  Renderer::SetZFunc(0, kCmpAlways);  // every triangle draws all its pixels
  r.device->SetVertexShader(r.screenShader);
  const std::vector<ScreenVertex> tris = ScatteredTriangles(float(state.range(0)));
  int64_t triangles = 0;
  for (auto _ : state) {
    Renderer::SetTexture(0, &r.texture);
    Renderer::SetZFunc(0, kCmpAlways);
    r.device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(tris.size()), tris.data(), sizeof(ScreenVertex));
    triangles += int64_t(tris.size() / 3);
  }
  state.SetItemsProcessed(triangles);
}
BENCHMARK(BM_RendererTexturedTriangles)->Arg(16)->Arg(64);

void BM_RendererFrame640x480(benchmark::State& state) {
  Renderer640 r;
  GraphicsDevice* device = r.device;
  const FrameGeometry geometry(device, uint32_t(state.range(0)));
  device->SetTransform(TransformType::Projection, Projection());
  for (auto _ : state) {
    Renderer::ResetRenderStates();
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0xFF000000u, 1.0f, 0);
    Renderer::SetTexture(0, &r.texture);
    Renderer::SetTextureAddress(0, kAddressWrap, kAddressWrap, kAddressWrap);
    Renderer::DrawScreenQuad(-1.0f, -1.0f, 2.0f, 2.0f, 0.0f, 0.0f, 4.0f, 3.0f, 0xFF406080u, 0.998f);
    geometry.DrawScene(r.worldShader);
    ::RenderState::EnableAlphaBlend();
    Renderer::DisableZWrite();
    geometry.DrawSprites(r.screenShader);
    Renderer::CallFrameHook();
    Renderer::Present();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RendererFrame640x480)->Arg(300)->Unit(benchmark::kMillisecond);

// A draw's worth of state setters whose values are already current.
void BM_CachedSettersUnchanged(benchmark::State& state) {
  Renderer640 r;
  Renderer::ResetRenderStates();
  ::RenderState::EnableAlphaBlend();
  Renderer::SetTexture(0, &r.texture);
  for (auto _ : state) {
    ::RenderState::EnableAlphaBlend();
    Renderer::DisableZWrite();
    Renderer::SetZFunc(0, kCmpLessEqual);
    Renderer::SetCullMode(kCullNone);
    Renderer::SetTexture(0, &r.texture);
    Renderer::SetColorOp(0, kTopModulate);
    Renderer::SetAlphaOp(0, kTopModulate);
    Renderer::DisableSpecular();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}
BENCHMARK(BM_CachedSettersUnchanged);

// Baseline: the same states written to the device every time.
void BM_DeviceSettersEveryTime(benchmark::State& state) {
  Renderer640 r;
  GraphicsDevice* d = r.device;
  for (auto _ : state) {
    d->SetRenderState(DeviceState::AlphaBlendEnable, kTrue);
    d->SetRenderState(DeviceState::ZWriteEnable, kFalse);
    d->SetRenderState(DeviceState::ZFunc, kCmpLessEqual);
    d->SetRenderState(DeviceState::CullMode, kCullNone);
    d->SetTexture(0, r.texture.GetDeviceTexture());
    d->SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
    d->SetTextureStageState(0, TextureStageState::AlphaOp, kTopModulate);
    d->SetRenderState(DeviceState::SpecularEnable, kFalse);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 8);
}
BENCHMARK(BM_DeviceSettersEveryTime);

}  // namespace
