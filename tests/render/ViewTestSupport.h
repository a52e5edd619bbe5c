// Fixtures of the renderer tests that draw through the immediate paths: the
// renderer started with the game's shader content, cameras looking along
// +z, textures made from texel lists, the back buffer read back and the
// device's call log searched.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/ShaderContent.h"

namespace rendertest {

class ShaderRendererTest : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    CopyShaderContent(mTop);
  }
  void TearDown() override {
    for (cTexture* t : mTextures) delete t;
    mTextures.clear();
    if (Renderer::GetDevice()) GraphicsShutdown();
    Platform::ClearVideoOverride();
    ContentFixture::TearDown();
  }
  void Start(float width = 64.0f, float height = 48.0f) {
    Platform::SetVideoOverride(Platform::kVideoStandardNtscM, 0);
    ASSERT_EQ(GraphicsStartup("test", 2, width, height, 32), 1);
    ASSERT_EQ(RendererStartup(), 1);
    device = Renderer::GetDevice();
    screenWidth = uint32_t(width);
    screenHeight = uint32_t(height);
  }

 public:
  // Eye at the origin looking along +z, up +y; the window keeps the
  // screen's shape at focal length 1.
  RenderCamera Camera() const {
    RenderCamera c;
    c.mFocalLength = 1.0f;
    c.mWindowWidth = 1.0f;
    c.mWindowHeight = float(screenHeight) / float(screenWidth);
    c.mNear = 1.0f;
    c.mFar = 100.0f;
    c.mFogColour = cARGB(0.0f, 0.0f, 0.0f, 1.0f);
    return c;
  }

  // A texture of width x height ARGB texels (row by row), owned by the test.
  cTexture* Texture(const char* name, uint32_t width, uint32_t height, std::initializer_list<uint32_t> texels) {
    Bytes bytes;
    for (uint32_t t : texels) Put32(bytes, t);
    Put(name, MakeBog(32, width, height, 1, bytes));
    cTexture* texture = new cTexture;
    mTextures.push_back(texture);
    EXPECT_TRUE(texture->LoadBog(name, 0));
    return texture;
  }

  // The pixel of the current render target.
  uint32_t Pixel(uint32_t x, uint32_t y) const {
    Platform::Surface* target = nullptr;
    device->GetRenderTarget(&target);
    const uint32_t c =
        Platform::DecodeTexel(target->GetFormat(), target->Data(), target->Pitch(), x, y, nullptr, 0, false);
    target->Release();
    return c;
  }
  uint8_t Stencil(uint32_t x, uint32_t y) const {
    Platform::Surface* depth = nullptr;
    device->GetDepthTarget(&depth);
    const uint8_t s = depth->Data()[size_t(y) * depth->Pitch() + size_t(x) * 4];  // stencil in the low byte
    depth->Release();
    return s;
  }

  // Index of the first logged call of that kind at or after from (the log
  // size when none).
  uint32_t Find(Platform::DeviceCall call, uint32_t from = 0) const {
    for (uint32_t i = from; i < device->CallLogSize(); ++i)
      if (device->CallLogEntry(i).call == call) return i;
    return device->CallLogSize();
  }
  // Index of the first render-state write of that state to that value.
  uint32_t FindState(Platform::RenderState state, uint32_t value, uint32_t from = 0) const {
    for (uint32_t i = from; i < device->CallLogSize(); ++i) {
      const Platform::DeviceCallRecord& r = device->CallLogEntry(i);
      if (r.call == Platform::DeviceCall::SetRenderState && r.args[0] == uint32_t(state) && r.args[1] == value)
        return i;
    }
    return device->CallLogSize();
  }
  float Constant(uint32_t slot, int component) const {
    float v[4];
    device->GetVertexShaderConstant(slot, v, 1);
    return v[component];
  }

  Platform::GraphicsDevice* device = nullptr;
  uint32_t screenWidth = 0, screenHeight = 0;
  std::vector<cTexture*> mTextures;
};

}  // namespace rendertest
