// Fuzzes the rasteriser with arbitrary vertices (any floats, NaN and
// infinities included), states and a small texture: a draw is refused or
// drawn, never read or written outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Platform/GraphicsDevice.h"
#include "Platform/System.h"

namespace {

using namespace Platform;

// Built once and shared by every input, so device state carries over between runs; each run
// therefore sets again every state it varies.
struct Fixture {
  GraphicsDevice* device = nullptr;
  Texture* texture = nullptr;
  uint32_t screen = 0, world = 0;
  Fixture() {
    SetDebugEcho(false);
    PresentParameters p;
    p.backBufferWidth = 24;
    p.backBufferHeight = 16;
    CreateGraphicsDevice(0, 0, p, &device);
    // Static because both programs are given its address, which must stay valid after the
    // constructor returns.
    static const FixedFunctionLayout layout = {0, 1, -1, {2, -1, -1, -1}};
    const VertexElement elements[] = {
        {0, 0, 0, VertexType::Float4}, {0, 1, 16, VertexType::Color}, {0, 2, 20, VertexType::Float3}};
    device->CreateVertexShader(elements, 3, ScreenSpaceProgram(&layout), &screen);
    device->CreateVertexShader(elements, 3, FixedFunctionProgram(&layout), &world);
    device->CreateTexture(8, 4, 0, kFormatA8R8G8B8, &texture);
    for (uint32_t level = 0; level < texture->LevelCount(); ++level) {
      LockedRect lr;
      SurfaceDesc d;
      texture->GetLevelDesc(level, &d);
      texture->LockRect(level, &lr);
      // Each level gets its own fill byte, 0x5A for level 0, 0x5B for level 1, so levels differ in
      // content.
      std::memset(lr.bits, 0x5A + int(level), d.size);
    }
  }
};

// Must match the element table: 16 bytes of Float4, 4 of colour and 12 of Float3 make 32.
constexpr uint32_t kVertexBytes = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture f;
  if (size < 16) return 0;
  GraphicsDevice* d = f.device;
  // A state word per setting, then vertices.
  auto word = [&](size_t i) {
    // Copied bytewise because the input pointer need not be 4-byte aligned. The size check above
    // covers words 0 to 3 only.
    uint32_t v;
    std::memcpy(&v, data + 4 * i, 4);
    return v;
  };
  const uint32_t a = word(0), b = word(1), c = word(2), e = word(3);
  d->SetVertexShader((a & 1) ? f.screen : f.world);
  d->SetTexture(0, (a & 2) ? f.texture : nullptr);
  d->SetRenderState(RenderState::CullMode, (a & 4) ? kCullCcw : kCullNone);
  d->SetRenderState(RenderState::AlphaBlendEnable, (a >> 3) & 1);
  d->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha + ((a >> 4) & 7));
  d->SetRenderState(RenderState::FogEnable, (a >> 7) & 1);
  d->SetRenderState(RenderState::FogTableMode, (a >> 8) & 3);
  d->SetRenderState(RenderState::StencilEnable, (a >> 10) & 1);
  d->SetRenderState(RenderState::StencilPass, (a & 0x800) ? kStencilOpIncr : kStencilOpDecr);
  d->SetRenderState(RenderState::AlphaTestEnable, (a >> 12) & 1);
  // The fog range takes whole unmasked words, so any bit pattern can reach it.
  d->SetRenderState(RenderState::FogStart, b);
  d->SetRenderState(RenderState::FogEnd, c);
  // Adding 1 to five bits gives 1 to 32, never 0.
  d->SetTextureStageState(0, TextureStageState::ColorOp, 1 + (e & 31));
  d->SetTextureStageState(0, TextureStageState::AlphaOp, 1 + ((e >> 5) & 31));
  d->SetTextureStageState(0, TextureStageState::ColorArg1, (e >> 10) & 0x3F);
  d->SetTextureStageState(0, TextureStageState::AddressU, 1 + ((e >> 16) & 7));
  d->SetTextureStageState(0, TextureStageState::MinFilter, (e >> 19) & 3);
  d->SetTextureStageState(0, TextureStageState::MipFilter, (e >> 21) & 3);
  d->SetTextureStageState(0, TextureStageState::MipMapLodBias, b ^ c);
  // The mask keeps bit 25 of the word, giving 0 or 4: 0x02000000 shifted right by 23 is 4.
  d->SetTextureStageState(0, TextureStageState::AlphaKill, (e >> 23) & 4);
  // Rounds down to whole vertices, so the draw stays inside the input: 100 bytes leave 84 after
  // the state words, giving 2 vertices with 20 bytes ignored. Exactly 16 bytes give a draw of 0
  // vertices.
  const uint32_t vertices = uint32_t((size - 16) / kVertexBytes);
  // The bits above the twelve flags pick one of three consecutive primitive types, starting at the
  // triangle list.
  const PrimitiveType type = PrimitiveType(kPrimitiveTriangleList + ((a >> 13) % 3));
  d->DrawVerticesUP(type, vertices, data + 16, kVertexBytes);
  return 0;
}
