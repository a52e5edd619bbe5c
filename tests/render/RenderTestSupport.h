// Fixtures of the renderer tests: a temporary content folder reached through
// a host file system and the file-system manager, a renderer started on a
// small screen, and writers of test textures (BOG and Targa files built
// byte by byte here, independent of the readers under test).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files.h"
#include "Platform/GraphicsDevice.h"
#include "Platform/System.h"
#include "Platform/Video.h"
#include "core/files/Files.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "support/ContentFolder.h"
#include "tests/render/ShaderContent.h"

namespace rendertest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
inline int Channel(uint32_t c, int shift) { return int((c >> shift) & 255); }
// Every colour channel within `tolerance`; alpha too unless ignoreAlpha.
inline bool Near(uint32_t a, uint32_t b, int tolerance = 1, bool ignoreAlpha = false) {
  for (int s = 0; s < (ignoreAlpha ? 24 : 32); s += 8)
    if (std::abs(Channel(a, s) - Channel(b, s)) > tolerance) return false;
  return true;
}

// A ".bog" file: header, optional palette, level bytes.
inline Bytes MakeBog(uint32_t format, uint32_t width, uint32_t height, uint32_t levels, const Bytes& payload,
                     const char* magic = "BOG 1.01   ") {
  Bytes b(12, 0);
  std::memcpy(b.data(), magic, std::strlen(magic) < 12 ? std::strlen(magic) : 12);
  Put32(b, format);
  Put32(b, width);
  Put32(b, height);
  Put32(b, levels);
  b.resize(40, 0);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// An uncompressed Targa: rows given top to bottom, stored bottom row first.
inline Bytes MakeTga(uint8_t type, uint32_t width, uint32_t height, uint8_t depth, uint8_t descriptor,
                     const Bytes& topDownPixels, const Bytes& palette = {}, uint8_t entryBits = 0,
                     uint16_t mapLength = 0, const std::string& id = "") {
  Bytes b;
  b.push_back(uint8_t(id.size()));
  b.push_back(palette.empty() ? 0 : 1);
  b.push_back(type);
  Put16(b, 0);
  Put16(b, mapLength);
  b.push_back(entryBits);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, width);
  Put16(b, height);
  b.push_back(depth);
  b.push_back(descriptor);
  b.insert(b.end(), id.begin(), id.end());
  b.insert(b.end(), palette.begin(), palette.end());
  const size_t row = size_t(width) * depth / 8;
  for (uint32_t y = height; y-- > 0;)
    b.insert(b.end(), topDownPixels.begin() + long(y * row), topDownPixels.begin() + long((y + 1) * row));
  return b;
}

// The shared temporary content folder, with byte blocks for files.
class ContentFixture : public ContentFolderTest {
 protected:
  void Put(const std::string& relative, const Bytes& bytes) const {
    ContentFolderTest::Put(relative, std::string(bytes.begin(), bytes.end()));
  }
  Bytes Slurp(const std::string& relative) const {
    const std::string text = ContentFolderTest::Slurp(relative);
    return Bytes(text.begin(), text.end());
  }
};

// The renderer started on a small screen (steps of the game's start-up:
// device, renderer resources), shut down after each test.
class RendererFixture : public ContentFixture {
 protected:
  static constexpr float kWidth = 32.0f, kHeight = 24.0f;

  // Set by a test class whose draws go through the renderer's immediate paths
  // (screen quads, sprites), which need the shader content at start-up.
  bool mWithShaders = false;

  void SetUp() override {
    ContentFixture::SetUp();
    if (mWithShaders) rendertest::CopyShaderContent(mTop);
    Platform::SetVideoOverride(Platform::kVideoStandardNtscM, 0);
    ASSERT_EQ(GraphicsStartup("test", 2, kWidth, kHeight, 32), 1);
    ASSERT_EQ(RendererStartup(), 1);
    device = Renderer::GetDevice();
    const Platform::VertexElement screen[] = {{0, 0, 0, Platform::VertexType::Float4},
                                              {0, 1, 16, Platform::VertexType::Color},
                                              {0, 2, 20, Platform::VertexType::Float2}};
    ASSERT_EQ(device->CreateVertexShader(screen, 3, Platform::ScreenSpaceProgram(&kScreenLayout), &screenShader),
              Platform::kResultOk);
  }
  void TearDown() override {
    GraphicsShutdown();
    Platform::ClearVideoOverride();
    ContentFixture::TearDown();
  }

  struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
  };

  void Draw(Platform::PrimitiveType type, std::initializer_list<Vertex> vertices) {
    device->SetVertexShader(screenShader);
    ASSERT_EQ(device->DrawVerticesUP(type, uint32_t(vertices.size()), vertices.begin(), sizeof(Vertex)),
              Platform::kResultOk);
  }
  // [x0, x1) x [y0, y1) in pixels as a strip.
  void Rect(float x0, float y0, float x1, float y1, float z, uint32_t colour) {
    Draw(Platform::kPrimitiveTriangleStrip, {{x0, y0, z, 1, colour, 0, 0},
                                             {x1, y0, z, 1, colour, 1, 0},
                                             {x0, y1, z, 1, colour, 0, 1},
                                             {x1, y1, z, 1, colour, 1, 1}});
  }
  void Clear(uint32_t colour, float z = 1.0f, uint32_t stencil = 0) {
    device->Clear(0, nullptr, Platform::kClearTarget | Platform::kClearZBuffer | Platform::kClearStencil, colour, z,
                  stencil);
  }
  // Pixels of the back buffer.
  uint32_t Pixel(uint32_t x, uint32_t y) {
    Platform::Surface* target = nullptr;
    device->GetRenderTarget(&target);
    const uint32_t c =
        Platform::DecodeTexel(target->GetFormat(), target->Data(), target->Pitch(), x, y, nullptr, 0, false);
    target->Release();
    return c;
  }
  std::vector<uint32_t> Front() {
    std::vector<uint32_t> pixels(uint32_t(kWidth) * uint32_t(kHeight));
    EXPECT_EQ(device->ReadFrontBuffer(pixels.data(), uint32_t(pixels.size())), Platform::kResultOk);
    return pixels;
  }

  static inline const Platform::FixedFunctionLayout kScreenLayout = {0, 1, -1, {2, -1, -1, -1}};
  Platform::GraphicsDevice* device = nullptr;
  uint32_t screenShader = 0;
};

}  // namespace rendertest
