// Frames through the renderer: textured, vertex-coloured triangles per second
// with the renderer's states, and a whole 640 x 480 frame of a few hundred
// triangles as the game draws one (reset states, a background screen quad, a
// textured scene, blended sprites, present), beside the raw device numbers
// of bench/rasteriser.cpp. Also what the render-state cache costs per setter
// when the value does not change, against writing the device every time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/GraphicsDevice.h"
#include "Platform/System.h"
#include "Platform/Video.h"
#include "render/GraphicsStartup.h"
#include "render/ImageFormats.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"
#include "render/ScreenQuad.h"
#include "render/cTexture.h"

namespace {

using namespace Platform;
// The device's state numbers; RenderState alone names the renderer's blending.
using DeviceState = Platform::RenderState;

constexpr uint32_t kWidth = 640, kHeight = 480;

struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

struct WorldVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u0, v0, u1, v1, u2, v2;
};

const FixedFunctionLayout kScreenLayout = {0, 1, -1, {2, -1, -1, -1}};

struct Lcg {
  uint32_t state = 12345;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
  }
};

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
      for (uint32_t x = 0; x < 256; ++x)
        static_cast<uint32_t*>(lr.bits)[y * 256 + x] = ((x / 8 + y / 8) & 1) ? 0xFFE0C080u : 0xC0402010u;
    const VertexElement screen[] = {{0, 0, 0, VertexType::Float4}, {0, 1, 16, VertexType::Color},
                                    {0, 2, 20, VertexType::Float2}};
    device->CreateVertexShader(screen, 3, ScreenSpaceProgram(&kScreenLayout), &screenShader);
    const VertexElement world[] = {{0, 0, 0, VertexType::Float3},  {0, 1, 12, VertexType::Float3},
                                   {0, 2, 24, VertexType::Color},  {0, 3, 28, VertexType::Float2},
                                   {0, 4, 36, VertexType::Float2}, {0, 5, 44, VertexType::Float2}};
    device->CreateVertexShader(world, 6, FixedFunctionProgram(), &worldShader);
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
  const float size = float(state.range(0));
  Lcg random;
  std::vector<ScreenVertex> tris;
  for (int i = 0; i < 256; ++i) {
    const float x = random.Next() * (kWidth - size), y = random.Next() * (kHeight - size);
    const float z = random.Next();
    const uint32_t c = 0xFF000000u | uint32_t(random.Next() * 0xFFFFFF);
    tris.push_back({x, y, z, 1, c, 0, 0});
    tris.push_back({x + size, y + size * 0.2f, z, 1, c, 1, 0.1f});
    tris.push_back({x + size * 0.3f, y + size, z, 1, c, 0.2f, 1});
  }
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

Matrix4 Projection() {
  Matrix4 p;
  const float n = 0.5f, f = 200.0f;
  p.m[1][1] = 4.0f / 3.0f;
  p.m[2][2] = f / (f - n);
  p.m[2][3] = 1.0f;
  p.m[3][2] = -n * f / (f - n);
  p.m[3][3] = 0.0f;
  return p;
}

void BM_RendererFrame640x480(benchmark::State& state) {
  Renderer640 r;
  GraphicsDevice* device = r.device;
  const uint32_t triangles = uint32_t(state.range(0));
  Lcg random;
  std::vector<WorldVertex> vertices;
  std::vector<uint16_t> indices;
  for (uint32_t i = 0; i < triangles / 2; ++i) {
    const float cx = (random.Next() - 0.5f) * 40, cy = (random.Next() - 0.5f) * 30, cz = 10 + random.Next() * 60;
    const float s = 0.5f + random.Next() * 3, tilt = random.Next();
    const uint32_t c = 0xFF808080u | uint32_t(random.Next() * 0x7F7F7F);
    const uint16_t base = uint16_t(vertices.size());
    vertices.push_back({cx - s, cy - s, cz - tilt * s, 0, 0, -1, c, 0, 0, 0, 0, 0, 0});
    vertices.push_back({cx + s, cy - s, cz + tilt * s, 0, 0, -1, c, 2, 0, 0, 0, 0, 0});
    vertices.push_back({cx - s, cy + s, cz - tilt * s, 0, 0, -1, c, 0, 2, 0, 0, 0, 0});
    vertices.push_back({cx + s, cy + s, cz + tilt * s, 0, 0, -1, c, 2, 2, 0, 0, 0, 0});
    for (uint16_t k : {0, 1, 2, 2, 1, 3}) indices.push_back(uint16_t(base + k));
  }
  VertexBuffer* vb = nullptr;
  IndexBuffer* ib = nullptr;
  device->CreateVertexBuffer(uint32_t(vertices.size() * sizeof(WorldVertex)), &vb);
  device->CreateIndexBuffer(uint32_t(indices.size() * 2), &ib);
  void* p;
  vb->Lock(0, 0, &p);
  std::memcpy(p, vertices.data(), vertices.size() * sizeof(WorldVertex));
  ib->Lock(0, 0, &p);
  std::memcpy(p, indices.data(), indices.size() * 2);
  std::vector<ScreenVertex> sprites;
  for (int i = 0; i < 40; ++i) {
    const float x = random.Next() * 600, y = random.Next() * 440, s = 8 + random.Next() * 32;
    const uint32_t c = 0x80FFFFFFu;
    const ScreenVertex quad[6] = {{x, y, 0, 1, c, 0, 0},     {x + s, y, 0, 1, c, 1, 0},
                                  {x, y + s, 0, 1, c, 0, 1}, {x, y + s, 0, 1, c, 0, 1},
                                  {x + s, y, 0, 1, c, 1, 0}, {x + s, y + s, 0, 1, c, 1, 1}};
    sprites.insert(sprites.end(), quad, quad + 6);
  }
  device->SetTransform(TransformType::Projection, Projection());
  for (auto _ : state) {
    Renderer::ResetRenderStates();
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0xFF000000u, 1.0f, 0);
    Renderer::SetTexture(0, &r.texture);
    Renderer::SetTextureAddress(0, kAddressWrap, kAddressWrap, kAddressWrap);
    Renderer::DrawScreenQuad(-1.0f, -1.0f, 2.0f, 2.0f, 0.0f, 0.0f, 4.0f, 3.0f, 0xFF406080u, 0.998f);
    device->SetVertexShader(r.worldShader);
    device->SetStreamSource(0, vb, sizeof(WorldVertex));
    device->SetIndices(ib, 0);
    device->DrawIndexedVertices(kPrimitiveTriangleList, 0, uint32_t(indices.size()));
    ::RenderState::EnableAlphaBlend();
    Renderer::DisableZWrite();
    device->SetVertexShader(r.screenShader);
    device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(sprites.size()), sprites.data(), sizeof(ScreenVertex));
    Renderer::CallFrameHook();
    Renderer::Present();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  vb->Release();
  ib->Release();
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
