// The frame the rasteriser and renderer benchmarks draw, so that the device
// numbers and the renderer numbers measure the same pixels: 640 x 480, a
// checked 256 x 256 texture, 256 scattered screen triangles, a scene of
// tilted quads through a perspective projection and 40 blended sprites.
//
// Rules: everything comes from one fixed random sequence, so every run draws
// the same frame; builders take the sequence so that the sprites follow the
// scene in it as they always have.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/GraphicsDevice.h"

namespace benchframe {

using namespace Platform;

constexpr uint32_t kWidth = 640, kHeight = 480;

// Pre-transformed vertex: pixels, depth, 1/w, colour, one coordinate pair.
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

// The renderer's 52-byte immediate vertex.
struct WorldVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u0, v0, u1, v1, u2, v2;
};

inline const FixedFunctionLayout kScreenLayout = {0, 1, -1, {2, -1, -1, -1}};

// A fixed sequence so every run draws the same frame.
struct Lcg {
  uint32_t state = 12345;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24);
  }
};

// The texture's 8 x 8 checker.
inline uint32_t CheckerTexel(uint32_t x, uint32_t y) { return ((x / 8 + y / 8) & 1) ? 0xFFE0C080u : 0xC0402010u; }

// The screen-space shader for ScreenVertex and the fixed-transform one for
// WorldVertex.
inline void CreateFrameShaders(GraphicsDevice* device, uint32_t* screenShader, uint32_t* worldShader) {
  const VertexElement screen[] = {
      {0, 0, 0, VertexType::Float4}, {0, 1, 16, VertexType::Color}, {0, 2, 20, VertexType::Float2}};
  device->CreateVertexShader(screen, 3, ScreenSpaceProgram(&kScreenLayout), screenShader);
  const VertexElement world[] = {{0, 0, 0, VertexType::Float3},  {0, 1, 12, VertexType::Float3},
                                 {0, 2, 24, VertexType::Color},  {0, 3, 28, VertexType::Float2},
                                 {0, 4, 36, VertexType::Float2}, {0, 5, 44, VertexType::Float2}};
  device->CreateVertexShader(world, 6, FixedFunctionProgram(), worldShader);
}

// 256 textured, vertex-coloured triangles of about size pixels at random
// places and depths.
inline std::vector<ScreenVertex> ScatteredTriangles(float size) {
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
  return tris;
}

// Perspective projection (near 0.5, far 200), the camera at the origin.
inline Matrix4 Projection() {
  Matrix4 p;
  const float n = 0.5f, f = 200.0f;
  p.m[1][1] = 4.0f / 3.0f;
  p.m[2][2] = f / (f - n);
  p.m[2][3] = 1.0f;
  p.m[3][2] = -n * f / (f - n);
  p.m[3][3] = 0.0f;
  return p;
}

// The frame's scene in device buffers (quads of two triangles scattered in
// front of the eye) and its sprites (40 blended squares); the buffers are
// unbound and released with it.
struct FrameGeometry {
  GraphicsDevice* device;
  VertexBuffer* vb = nullptr;
  IndexBuffer* ib = nullptr;
  uint32_t indexCount = 0;
  std::vector<ScreenVertex> sprites;

  FrameGeometry(GraphicsDevice* target, uint32_t triangles) : device(target) {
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
    indexCount = uint32_t(indices.size());
    device->CreateVertexBuffer(uint32_t(vertices.size() * sizeof(WorldVertex)), &vb);
    device->CreateIndexBuffer(uint32_t(indices.size() * 2), &ib);
    void* p;
    vb->Lock(0, 0, &p);
    std::memcpy(p, vertices.data(), vertices.size() * sizeof(WorldVertex));
    ib->Lock(0, 0, &p);
    std::memcpy(p, indices.data(), indices.size() * 2);
    for (int i = 0; i < 40; ++i) {
      const float x = random.Next() * 600, y = random.Next() * 440, s = 8 + random.Next() * 32;
      const uint32_t c = 0x80FFFFFFu;
      const ScreenVertex quad[6] = {{x, y, 0, 1, c, 0, 0},     {x + s, y, 0, 1, c, 1, 0},
                                    {x, y + s, 0, 1, c, 0, 1}, {x, y + s, 0, 1, c, 0, 1},
                                    {x + s, y, 0, 1, c, 1, 0}, {x + s, y + s, 0, 1, c, 1, 1}};
      sprites.insert(sprites.end(), quad, quad + 6);
    }
  }
  ~FrameGeometry() {
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
  }
  FrameGeometry(const FrameGeometry&) = delete;
  FrameGeometry& operator=(const FrameGeometry&) = delete;

  // The scene's indexed triangles through the world shader.
  void DrawScene(uint32_t worldShader) const {
    device->SetVertexShader(worldShader);
    device->SetStreamSource(0, vb, sizeof(WorldVertex));
    device->SetIndices(ib, 0);
    device->DrawIndexedVertices(kPrimitiveTriangleList, 0, indexCount);
  }
  void DrawSprites(uint32_t screenShader) const {
    device->SetVertexShader(screenShader);
    device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(sprites.size()), sprites.data(), sizeof(ScreenVertex));
  }
};

}  // namespace benchframe
