// Pixels read back after drawing through the renderer's states: a cleared
// frame, a textured vertex-coloured triangle with depth, every blend mode
// over a known background, the alpha test and a stencil-masked draw. The
// expected pixels are computed here.
#include <cmath>

#include "render/device/RenderStates.h"
#include "render/device/cTexture.h"
#include "support/BlendTable.h"
#include "tests/render/RenderTestSupport.h"

namespace rendertest {
namespace {

using namespace Platform;
using RS = Platform::RenderState;

class RenderingTest : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    // Opaque white: the diffuse colour passes unchanged through stage 0.
    Put("white.bog", MakeBog(32, 1, 1, 1, Bytes(4, 0xFF)));
    ASSERT_TRUE(white.LoadBog("white.bog", 0));
    Renderer::ResetRenderStates();
  }
  // Textures sampled texel by texel.
  void PointSampling(uint32_t stage) {
    device->SetTextureStageState(stage, TextureStageState::MagFilter, kFilterPoint);
    device->SetTextureStageState(stage, TextureStageState::MinFilter, kFilterPoint);
  }
  cTexture white;
};

TEST_F(RenderingTest, ClearedFrameReachesTheScreen) {
  Clear(0xFF336699u);
  Renderer::Present();
  for (uint32_t c : Front()) ASSERT_EQ(c, 0xFF336699u);
}

TEST_F(RenderingTest, TexturedVertexColouredTriangleWithDepth) {
  // 2 x 2 texels: red, green / blue, white.
  Bytes texels;
  for (uint32_t c : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}) Put32(texels, c);
  Put("quad.bog", MakeBog(32, 2, 2, 1, texels));
  cTexture texture;
  ASSERT_TRUE(texture.LoadBog("quad.bog", 0));
  Clear(0xFF000000u);
  // A wall at depth 0.5 over the right half.
  Renderer::SetTexture(0, &white);
  Rect(16, 0, 32, 24, 0.5f, 0xFF202020u);

  Renderer::SetTexture(0, &texture);
  PointSampling(0);
  // One triangle covering the screen's lower-left half at depth 0.6: behind
  // the wall, in front of the cleared depth.
  const uint32_t colour = Argb(255, 255, 128, 64);
  Draw(kPrimitiveTriangleList,
       {{0, 0, 0.6f, 1, colour, 0, 0}, {32, 24, 0.6f, 1, colour, 1, 1}, {0, 24, 0.6f, 1, colour, 0, 1}});
  auto modulate = [colour](uint32_t texel) {
    uint32_t out = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) out |= uint32_t(std::lround(Channel(texel, s) * Channel(colour, s) / 255.0)) << s;
    return out;
  };
  EXPECT_TRUE(Near(Pixel(2, 20), modulate(0xFF0000FFu))) << std::hex << Pixel(2, 20);  // blue texel
  EXPECT_TRUE(Near(Pixel(2, 11), modulate(0xFFFF0000u))) << std::hex << Pixel(2, 11);  // red texel
  EXPECT_TRUE(Near(Pixel(14, 22), modulate(0xFF0000FFu))) << std::hex << Pixel(14, 22);
  EXPECT_EQ(Pixel(20, 22), 0xFF202020u);  // behind the wall
  EXPECT_EQ(Pixel(10, 2), 0xFF000000u);   // outside the triangle

  // In front of the wall it draws; with depth writes off it leaves no depth.
  Renderer::DisableZWrite();
  Draw(kPrimitiveTriangleList,
       {{0, 0, 0.4f, 1, colour, 0, 0}, {32, 24, 0.4f, 1, colour, 1, 1}, {0, 24, 0.4f, 1, colour, 0, 1}});
  EXPECT_TRUE(Near(Pixel(20, 22), modulate(0xFFFFFFFFu))) << std::hex << Pixel(20, 22);
  Renderer::SetTexture(0, &white);
  Rect(0, 0, 32, 24, 0.45f, 0xFF123456u);
  EXPECT_EQ(Pixel(20, 22), 0xFF123456u);  // the 0.4 triangle left the wall's depth
  // Behind the wall's depth nothing lands; where only colour was drawn it does.
  Rect(0, 0, 32, 24, 0.55f, 0xFF654321u);
  EXPECT_EQ(Pixel(30, 2), 0xFF123456u);
  EXPECT_EQ(Pixel(10, 2), 0xFF654321u);
}

// The blend arithmetic of one channel, in 0..255.
double Factor(uint32_t factor, int channel, const uint32_t src, const uint32_t dst, uint32_t constant, bool alpha) {
  const double s = Channel(src, channel) / 255.0, sa = Channel(src, 24) / 255.0, da = Channel(dst, 24) / 255.0;
  const double k = Channel(constant, alpha ? 24 : channel) / 255.0;
  (void)s;
  switch (factor) {
    case kBlendZero: return 0.0;
    case kBlendOne: return 1.0;
    case kBlendSrcAlpha: return sa;
    case kBlendInvSrcAlpha: return 1.0 - sa;
    case kBlendDestAlpha: return da;
    case kBlendInvDestAlpha: return 1.0 - da;
    case kBlendConstantColor: return k;
    case kBlendInvConstantColor: return 1.0 - k;
    default: ADD_FAILURE() << "factor " << factor; return 0.0;
  }
}

uint32_t ExpectedBlend(uint32_t srcFactor, uint32_t destFactor, uint32_t op, uint32_t src, uint32_t dst,
                       uint32_t constant) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const bool alpha = s == 24;
    const double cs = Channel(src, s) * Factor(srcFactor, s, src, dst, constant, alpha);
    const double cd = Channel(dst, s) * Factor(destFactor, s, src, dst, constant, alpha);
    double v = 0;
    switch (op) {
      case kBlendOpAdd: v = cs + cd; break;
      case kBlendOpRevSubtract: v = cd - cs; break;
      case kBlendOpAddSigned: v = cs + cd - 128.0; break;
    }
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    out |= uint32_t(std::lround(v)) << s;
  }
  return out;
}

TEST_F(RenderingTest, EachBlendModeOverAKnownBackground) {
  const uint32_t background = Argb(96, 40, 120, 200);
  const uint32_t source = Argb(160, 200, 60, 20);
  const uint32_t constant = Argb(255, 64, 128, 192);
  for (uint32_t mode = 0; mode < 16; ++mode) {
    SCOPED_TRACE(mode);
    Renderer::ResetRenderStates();
    device->SetRenderState(RS::BlendColor, constant);
    Renderer::SetTexture(0, &white);
    Clear(background);
    Renderer::SetBlendMode(0, mode);
    Rect(4, 4, 28, 20, 0.5f, source);
    // Opaque drawing takes the texture's alpha alone (here 255).
    const uint32_t drawn = mode == kBlendModeOff ? (source | 0xFF000000u) : source;
    const uint32_t expected = ExpectedBlend(kBlendModeRows[mode].src, kBlendModeRows[mode].dest,
                                            kBlendModeRows[mode].op, drawn, background, constant);
    EXPECT_TRUE(Near(Pixel(10, 10), expected)) << std::hex << Pixel(10, 10) << " != " << expected;
    EXPECT_EQ(Pixel(1, 1), background);
  }
}

TEST_F(RenderingTest, AlphaTestDiscardsBelowTheReference) {
  // Texels of alpha 0, 100 and 200 side by side (and a fourth of 255).
  Bytes texels;
  for (uint32_t c : {0x00FFFFFFu, 0x64FFFFFFu, 0xC8FFFFFFu, 0xFFFFFFFFu}) Put32(texels, c);
  Put("alpha.bog", MakeBog(32, 4, 1, 1, texels));
  cTexture texture;
  ASSERT_TRUE(texture.LoadBog("alpha.bog", 0));
  Renderer::SetTexture(0, &texture);
  PointSampling(0);
  Renderer::SetAlphaTestEnable(true);

  // Opaque drawing keeps texture alpha of 128 and above.
  Clear(0xFF000000u);
  Rect(0, 0, 32, 24, 0.5f, 0xFF00FF00u);
  EXPECT_EQ(Pixel(3, 5), 0xFF000000u);
  EXPECT_EQ(Pixel(11, 5), 0xFF000000u);
  EXPECT_EQ(Pixel(19, 5) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(Pixel(27, 5) & 0xFFFFFF, 0x00FF00u);

  // Blended drawing discards only alpha 0.
  Clear(0xFF000000u);
  ::RenderState::EnableAlphaBlend();
  Rect(0, 0, 32, 24, 0.5f, 0xFF00FF00u);
  EXPECT_EQ(Pixel(3, 5), 0xFF000000u);
  EXPECT_TRUE(
      Near(Pixel(11, 5), ExpectedBlend(kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd, 0x6400FF00u, 0xFF000000u, 0)))
      << std::hex << Pixel(11, 5);
  EXPECT_EQ(Pixel(27, 5), 0xFF00FF00u);
}

TEST_F(RenderingTest, StencilMaskedDraw) {
  Renderer::SetTexture(0, &white);
  Clear(0xFF101010u);
  // Mark a rectangle in the stencil buffer without touching colour or depth.
  Renderer::SetStencilEnable(true);
  Renderer::SetStencilFunc(kCmpAlways);
  Renderer::SetStencilRef(1);
  Renderer::SetStencilOps(kStencilOpKeep, kStencilOpKeep, kStencilOpReplace);
  Renderer::DisableZWrite();
  Renderer::SetBlendMode(0, kBlendModeDepthOnly);
  Rect(8, 6, 24, 18, 0.5f, 0xFFFF00FFu);
  ::RenderState::DisableAlphaBlend();
  EXPECT_EQ(Pixel(10, 10), 0xFF101010u);

  // Draw the whole screen where the stencil holds 1.
  Renderer::EnableZWrite();
  Renderer::SetStencilFunc(kCmpEqual);
  Renderer::SetStencilOps(kStencilOpKeep, kStencilOpKeep, kStencilOpKeep);
  Rect(0, 0, 32, 24, 0.5f, 0xFF00C000u);
  uint32_t inside = 0, outside = 0;
  for (uint32_t y = 0; y < 24; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      const bool in = x >= 8 && x < 24 && y >= 6 && y < 18;
      const uint32_t c = Pixel(x, y);
      inside += in && c == 0xFF00C000u;
      outside += !in && c == 0xFF101010u;
    }
  EXPECT_EQ(inside, 16u * 12u);
  EXPECT_EQ(outside, 32u * 24u - 16u * 12u);
}

}  // namespace
}  // namespace rendertest
