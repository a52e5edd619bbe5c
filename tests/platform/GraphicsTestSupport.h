// A small graphics-device fixture for the device tests: a 32 x 32 device,
// a screen-space vertex shader and a fixed-transform one, rectangle and
// triangle helpers, and pixel reads of the back buffer.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "Platform/GraphicsDevice.h"
#include "Platform/GraphicsFormats.h"

namespace gfxtest {

using namespace Platform;

// Pre-transformed vertex: pixels, depth, 1/w, colour, one coordinate pair.
struct ScreenVertex {
  // Create describes these members by byte offset (0, 16 and 20), and draws pass
  // sizeof(ScreenVertex), 28, as the stride, so a change of order or size here needs the same
  // change there.
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

// The renderer's 52-byte immediate vertex.
struct WorldVertex {
  // All thirteen members are four bytes, so there is no padding and the offsets 0, 12, 24, 28, 36
  // and 44 in Create hold.
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u0, v0, u1, v1, u2, v2;
};

// The result is a signed int so that Near can subtract two channels without wrapping: 128 - 129
// gives -1, not a huge unsigned number.
inline int Channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

// True when every channel differs by at most `tolerance`.
inline bool Near(uint32_t a, uint32_t b, int tolerance = 1) {
  // Shifts 0, 8, 16 and 24 take in alpha too. With tolerance 1, 0xFF808080 is near 0xFF818080 but
  // not 0xFF828080.
  for (int s = 0; s < 32; s += 8)
    if (std::abs(Channel(a, s) - Channel(b, s)) > tolerance) return false;
  return true;
}

// Each argument must be 0 to 255, as nothing is masked and a larger one would spill into the
// channel above. Argb(255, 16, 32, 48) gives 0xFF102030.
inline uint32_t Argb(int a, int r, int g, int b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

class GraphicsFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kSize = 32;
  static const FixedFunctionLayout kScreenLayout;

  void SetUp() override { Create(kFormatA8R8G8B8, kFormatD24S8, kMultiSampleNone); }
  void TearDown() override { Destroy(); }

  // Destroys the old device first, so a test can call it again for other formats or sizes. A
  // failed ASSERT only leaves this function; the caller carries on.
  void Create(Format colour, Format depth, uint32_t multisample, uint32_t width = kSize, uint32_t height = kSize) {
    Destroy();
    PresentParameters p;
    p.backBufferWidth = width;
    p.backBufferHeight = height;
    p.backBufferFormat = colour;
    p.autoDepthStencilFormat = depth;
    p.multiSampleType = multisample;
    ASSERT_EQ(CreateGraphicsDevice(0, kCreateHardwareVertexProcessing, p, &device), kResultOk);
    const VertexElement screen[] = {
        {0, 0, 0, VertexType::Float4}, {0, 1, 16, VertexType::Color}, {0, 2, 20, VertexType::Float2}};
    ASSERT_EQ(device->CreateVertexShader(screen, 3, ScreenSpaceProgram(&kScreenLayout), &screenShader), kResultOk);
    const VertexElement world[] = {{0, 0, 0, VertexType::Float3},  {0, 1, 12, VertexType::Float3},
                                   {0, 2, 24, VertexType::Color},  {0, 3, 28, VertexType::Float2},
                                   {0, 4, 36, VertexType::Float2}, {0, 5, 44, VertexType::Float2}};
    ASSERT_EQ(device->CreateVertexShader(world, 6, FixedFunctionProgram(), &worldShader), kResultOk);
    // Rect relies on this shader being current; a test that selects worldShader must set
    // screenShader again first.
    device->SetVertexShader(screenShader);
    device->SetRenderState(RenderState::CullMode, kCullNone);
    // Untextured drawing: the diffuse colour passes.
    device->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
  }

  void Destroy() {
    if (device) {
      // A count other than 0 means something still holds a reference to the device, and fails the
      // test.
      EXPECT_EQ(device->Release(), 0u);
    }
    device = nullptr;
  }

  // An axis-aligned rectangle of pixels [x0, x1) x [y0, y1) as a strip.
  void Rect(float x0, float y0, float x1, float y1, float z, uint32_t colour, float u0 = 0, float v0 = 0, float u1 = 1,
            float v1 = 1) {
    // Strip order: the second triangle reuses the top right and bottom left corners. A 1/w of 1
    // everywhere keeps interpolation free of perspective.
    const ScreenVertex v[4] = {{x0, y0, z, 1, colour, u0, v0},
                               {x1, y0, z, 1, colour, u1, v0},
                               {x0, y1, z, 1, colour, u0, v1},
                               {x1, y1, z, 1, colour, u1, v1}};
    ASSERT_EQ(device->DrawVerticesUP(kPrimitiveTriangleStrip, 4, v, sizeof(ScreenVertex)), kResultOk);
  }

  // Covers 32 x 32 pixels even when Create was given a larger size.
  void FullRect(uint32_t colour, float z = 0.5f) { Rect(0, 0, kSize, kSize, z, colour); }

  // A pixel of the current render target (the back buffer unless changed).
  uint32_t Pixel(uint32_t x, uint32_t y) {
    Surface* target = nullptr;
    device->GetRenderTarget(&target);
    const uint32_t c = DecodeTexel(target->GetFormat(), target->Data(), target->Pitch(), x, y, nullptr, 0, false);
    target->Release();
    return c;
  }

  uint32_t Stencil(uint32_t x, uint32_t y) {
    Surface* depth = nullptr;
    device->GetDepthTarget(&depth);
    uint32_t v;
    // Assumes a four-byte depth format with stencil in the low byte, so a word 0x80000005 yields
    // 5.
    std::memcpy(&v, depth->Data() + y * depth->Pitch() + 4 * x, 4);
    depth->Release();
    return v & 255;
  }

  // Counts exact matches, with no tolerance, in the top left 32 x 32 pixels only.
  uint32_t CountPixels(uint32_t colour) {
    uint32_t n = 0;
    for (uint32_t y = 0; y < kSize; ++y)
      for (uint32_t x = 0; x < kSize; ++x) n += Pixel(x, y) == colour;
    return n;
  }

  Texture* MakeTexture(uint32_t w, uint32_t h, Format format, const uint32_t* argb) {
    Texture* t = nullptr;
    EXPECT_EQ(device->CreateTexture(w, h, 1, format, &t), kResultOk);
    LockedRect lr;
    t->LockRect(0, &lr);
    // Copied by rows because the pitch may exceed 4 * w; the source is tightly packed, and the
    // format must have four-byte texels.
    for (uint32_t y = 0; y < h; ++y) std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, argb + y * w, 4 * w);
    return t;
  }

  // Leaves the stage's operations and mip filter alone. After Create stage 0 passes diffuse, so
  // texels show only once its arguments select the texture.
  void UseTexture(uint32_t stage, Texture* t, uint32_t filter) {
    device->SetTexture(stage, t);
    device->SetTextureStageState(stage, TextureStageState::MagFilter, filter);
    device->SetTextureStageState(stage, TextureStageState::MinFilter, filter);
  }

  GraphicsDevice* device = nullptr;
  uint32_t screenShader = 0, worldShader = 0;
};

// The indices match the second field of Create's `screen` elements: 0 position, 1 colour, 2
// coordinates. Being inline lets several test files include this header.
inline const FixedFunctionLayout GraphicsFixture::kScreenLayout = {0, 1, -1, {2, -1, -1, -1}};

}  // namespace gfxtest
