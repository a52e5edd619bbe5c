// The graphics device's software rasteriser: textured, vertex-coloured,
// depth-tested triangles per second, and whole 640 x 480 frames of a few
// hundred triangles as the game draws them (a background, a lit textured
// scene through the fixed transform, blended sprites), beside glibc's
// memset of one frame as the floor of what filling a frame can cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/GraphicsDevice.h"

namespace {

using namespace Platform;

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

// A fixed sequence so every run draws the same frame.
struct Lcg {
  uint32_t state = 12345;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
  }
};

struct Scene {
  GraphicsDevice* device = nullptr;
  Texture* texture = nullptr;
  uint32_t screenShader = 0, worldShader = 0;

  Scene() {
    PresentParameters p;
    CreateGraphicsDevice(0, kCreateHardwareVertexProcessing, p, &device);
    const VertexElement screen[] = {{0, 0, 0, VertexType::Float4}, {0, 1, 16, VertexType::Color},
                                    {0, 2, 20, VertexType::Float2}};
    device->CreateVertexShader(screen, 3, ScreenSpaceProgram(&kScreenLayout), &screenShader);
    const VertexElement world[] = {{0, 0, 0, VertexType::Float3},  {0, 1, 12, VertexType::Float3},
                                   {0, 2, 24, VertexType::Color},  {0, 3, 28, VertexType::Float2},
                                   {0, 4, 36, VertexType::Float2}, {0, 5, 44, VertexType::Float2}};
    device->CreateVertexShader(world, 6, FixedFunctionProgram(), &worldShader);
    device->CreateTexture(256, 256, 0, kFormatA8R8G8B8, &texture);
    for (uint32_t level = 0; level < texture->LevelCount(); ++level) {
      SurfaceDesc desc;
      LockedRect lr;
      texture->GetLevelDesc(level, &desc);
      texture->LockRect(level, &lr);
      for (uint32_t y = 0; y < desc.height; ++y)
        for (uint32_t x = 0; x < desc.width; ++x)
          static_cast<uint32_t*>(lr.bits)[y * desc.width + x] =
              ((x / 8 + y / 8) & 1) ? 0xFFE0C080u : 0xC0402010u;
    }
    device->SetTexture(0, texture);
    for (TextureStageState s : {TextureStageState::MagFilter, TextureStageState::MinFilter,
                                TextureStageState::MipFilter})
      device->SetTextureStageState(0, s, kFilterLinear);
    device->SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, kTopModulate);
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
    device->SetRenderState(RenderState::CullMode, kCullNone);
  }
  ~Scene() {
    texture->Release();
    device->Release();
  }
};

void BM_TexturedTriangles(benchmark::State& state) {
  Scene scene;
  GraphicsDevice* device = scene.device;
  device->SetVertexShader(scene.screenShader);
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
  device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  int64_t triangles = 0;
  for (auto _ : state) {
    device->SetRenderState(RenderState::ZFunc, kCmpAlways);  // every triangle draws all its pixels
    device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(tris.size()), tris.data(), sizeof(ScreenVertex));
    triangles += int64_t(tris.size() / 3);
  }
  state.SetItemsProcessed(triangles);
  state.counters["pixels/s"] =
      benchmark::Counter(double(device->Statistics().pixelsWritten), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TexturedTriangles)->Arg(16)->Arg(64);

// Perspective projection (near 0.5, far 200), the camera at the origin.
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

void BM_Frame640x480(benchmark::State& state) {
  Scene scene;
  GraphicsDevice* device = scene.device;
  const uint32_t triangles = uint32_t(state.range(0));
  Lcg random;
  // The scene: boxes of two triangles per face scattered in front of the eye.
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
  // Sprites: 40 blended squares over the scene.
  std::vector<ScreenVertex> sprites;
  for (int i = 0; i < 40; ++i) {
    const float x = random.Next() * 600, y = random.Next() * 440, s = 8 + random.Next() * 32;
    const uint32_t c = 0x80FFFFFFu;
    const ScreenVertex quad[6] = {{x, y, 0, 1, c, 0, 0},     {x + s, y, 0, 1, c, 1, 0},
                                  {x, y + s, 0, 1, c, 0, 1}, {x, y + s, 0, 1, c, 0, 1},
                                  {x + s, y, 0, 1, c, 1, 0}, {x + s, y + s, 0, 1, c, 1, 1}};
    sprites.insert(sprites.end(), quad, quad + 6);
  }
  const ScreenVertex background[4] = {{0, 0, 0.999f, 1, 0xFF406080u, 0, 0},
                                      {kWidth, 0, 0.999f, 1, 0xFF406080u, 4, 0},
                                      {0, kHeight, 0.999f, 1, 0xFF406080u, 0, 3},
                                      {kWidth, kHeight, 0.999f, 1, 0xFF406080u, 4, 3}};
  device->SetTransform(TransformType::Projection, Projection());
  for (auto _ : state) {
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0xFF000000u, 1.0f, 0);
    device->SetRenderState(RenderState::ZFunc, kCmpLessEqual);
    device->SetRenderState(RenderState::AlphaBlendEnable, kFalse);
    device->SetRenderState(RenderState::ZWriteEnable, kTrue);
    device->SetVertexShader(scene.screenShader);
    device->DrawVerticesUP(kPrimitiveTriangleStrip, 4, background, sizeof(ScreenVertex));
    device->SetVertexShader(scene.worldShader);
    device->SetStreamSource(0, vb, sizeof(WorldVertex));
    device->SetIndices(ib, 0);
    device->DrawIndexedVertices(kPrimitiveTriangleList, 0, uint32_t(indices.size()));
    device->SetRenderState(RenderState::AlphaBlendEnable, kTrue);
    device->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    device->SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
    device->SetRenderState(RenderState::ZWriteEnable, kFalse);
    device->SetVertexShader(scene.screenShader);
    device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(sprites.size()), sprites.data(), sizeof(ScreenVertex));
    device->Present();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["pixels/frame"] = double(device->Statistics().pixelsWritten) / double(state.iterations());
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  vb->Release();
  ib->Release();
}
BENCHMARK(BM_Frame640x480)->Arg(300)->Unit(benchmark::kMillisecond);

// Baseline: glibc filling one 640 x 480 32-bit frame.
void BM_MemsetFrame(benchmark::State& state) {
  std::vector<uint32_t> frame(kWidth * kHeight);
  for (auto _ : state) {
    std::memset(frame.data(), int(state.iterations() & 255), frame.size() * 4);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MemsetFrame)->Unit(benchmark::kMillisecond);

}  // namespace
