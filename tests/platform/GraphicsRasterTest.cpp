// Rendering tests of the graphics device: pixels read back after drawing,
// compared with values computed here.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "GraphicsTestSupport.h"
#include "Platform/GraphicsRaster.h"
#include "support/BlendTable.h"
#include "support/DebugCapture.h"

namespace gfxtest {
namespace {

TEST_F(GraphicsFixture, ClearedFrameReachesTheFrontBuffer) {
  const uint32_t colour = Argb(255, 12, 34, 56);
  ASSERT_EQ(device->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, colour, 1.0f, 0), kResultOk);
  ASSERT_EQ(device->Present(), kResultOk);
  std::vector<uint32_t> front(kSize * kSize);
  ASSERT_EQ(device->ReadFrontBuffer(front.data(), uint32_t(front.size())), kResultOk);
  EXPECT_TRUE(std::all_of(front.begin(), front.end(), [&](uint32_t c) { return c == colour; }));
}

TEST_F(GraphicsFixture, ClearHonoursViewportRectanglesAndChannels) {
  device->Clear(0, nullptr, kClearTarget, Argb(0, 0, 0, 0), 1.0f, 0);
  Viewport v{4, 4, 8, 8, 0.0f, 1.0f};
  ASSERT_EQ(device->SetViewport(v), kResultOk);
  device->Clear(0, nullptr, kClearTarget, Argb(255, 255, 255, 255), 1.0f, 0);
  EXPECT_EQ(Pixel(4, 4), Argb(255, 255, 255, 255));
  EXPECT_EQ(Pixel(11, 11), Argb(255, 255, 255, 255));
  EXPECT_EQ(Pixel(12, 12), 0u);
  EXPECT_EQ(Pixel(3, 4), 0u);
  // A rectangle is clipped to the viewport; only the red channel is cleared.
  const Platform::Rect r{0, 0, 6, 6};
  device->Clear(1, &r, kClearTargetR, Argb(0, 10, 20, 30), 1.0f, 0);
  EXPECT_EQ(Pixel(5, 5), Argb(255, 10, 255, 255));
  EXPECT_EQ(Pixel(6, 6), Argb(255, 255, 255, 255));
  EXPECT_EQ(Pixel(2, 2), 0u);
}

TEST_F(GraphicsFixture, ClearWritesOnlyTheDepthAndStencilItNames) {
  auto word = [&](uint32_t x, uint32_t y) {
    Surface* depth = nullptr;
    device->GetDepthTarget(&depth);
    uint32_t v;
    std::memcpy(&v, depth->Data() + y * depth->Pitch() + 4 * x, 4);
    depth->Release();
    return v;
  };
  const uint32_t quarter = uint32_t(0.25 * 16777215.0 + 0.5) << 8;
  device->Clear(0, nullptr, kClearZBuffer | kClearStencil, 0, 0.25f, 9);
  EXPECT_EQ(word(3, 4), quarter | 9);
  device->Clear(0, nullptr, kClearStencil, 0, 1.0f, 3);
  EXPECT_EQ(word(3, 4), quarter | 3);
  const Platform::Rect r{0, 0, 2, 2};
  device->Clear(1, &r, kClearZBuffer, 0, 1.0f, 0);
  EXPECT_EQ(word(1, 1), 0xFFFFFF00u | 3);
  EXPECT_EQ(word(2, 2), quarter | 3);
  // A 16-bit depth buffer has no stencil to clear.
  Create(kFormatR5G6B5, kFormatD16, kMultiSampleNone);
  device->Clear(0, nullptr, kClearZBuffer, 0, 0.5f, 0);
  device->Clear(0, nullptr, kClearStencil, 0, 1.0f, 0xFF);
  Surface* depth = nullptr;
  device->GetDepthTarget(&depth);
  uint16_t v;
  std::memcpy(&v, depth->Data() + 5 * depth->Pitch() + 2 * 7, 2);
  depth->Release();
  EXPECT_EQ(v, 32768u);
}

TEST_F(GraphicsFixture, SharedEdgesDrawEachPixelOnce) {
  device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
  device->SetRenderState(RenderState::ZEnable, kFalse);
  device->SetRenderState(RenderState::AlphaBlendEnable, kTrue);
  device->SetRenderState(RenderState::SrcBlend, kBlendOne);
  device->SetRenderState(RenderState::DestBlend, kBlendOne);
  const uint32_t c = Argb(64, 64, 64, 64);
  const ScreenVertex a[3] = {{0, 0, 0, 1, c, 0, 0}, {32, 0, 0, 1, c, 0, 0}, {0, 32, 0, 1, c, 0, 0}};
  const ScreenVertex b[3] = {{32, 0, 0, 1, c, 0, 0}, {32, 32, 0, 1, c, 0, 0}, {0, 32, 0, 1, c, 0, 0}};
  device->DrawVerticesUP(kPrimitiveTriangleList, 3, a, sizeof(ScreenVertex));
  // Pixel centres strictly left of the diagonal x + y = 32: 31 - y per row.
  EXPECT_EQ(CountPixels(c), 496u);
  device->DrawVerticesUP(kPrimitiveTriangleList, 3, b, sizeof(ScreenVertex));
  EXPECT_EQ(CountPixels(c), kSize * kSize);
}

TEST_F(GraphicsFixture, TexturedVertexColouredQuadWithDepth) {
  const uint32_t texels[4] = {Argb(255, 255, 0, 0), Argb(255, 0, 255, 0), Argb(255, 0, 0, 255),
                              Argb(255, 255, 255, 255)};
  Texture* t = MakeTexture(2, 2, kFormatA8R8G8B8, texels);
  UseTexture(0, t, kFilterPoint);
  device->SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  device->SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
  device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  Rect(8, 8, 24, 24, 0.5f, Argb(255, 255, 128, 64));
  EXPECT_EQ(Pixel(8, 8), Argb(255, 255, 0, 0));
  EXPECT_EQ(Pixel(23, 8), Argb(255, 0, 128, 0));
  EXPECT_EQ(Pixel(8, 23), Argb(255, 0, 0, 64));
  EXPECT_EQ(Pixel(23, 23), Argb(255, 255, 128, 64));
  EXPECT_EQ(Pixel(7, 8), 0u);

  // Behind the quad: only the pixels around it change; in front: all.
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
  FullRect(Argb(255, 9, 9, 9), 0.7f);
  EXPECT_EQ(Pixel(8, 8), Argb(255, 255, 0, 0));
  EXPECT_EQ(Pixel(7, 8), Argb(255, 9, 9, 9));
  Rect(12, 12, 20, 20, 0.3f, Argb(255, 1, 2, 3));
  EXPECT_EQ(Pixel(12, 12), Argb(255, 1, 2, 3));
  EXPECT_EQ(Pixel(11, 11), Argb(255, 255, 0, 0));
  t->Release();
}

double Factor(uint32_t f, double s, double d, double sa, double da, double k, double ka) {
  switch (f) {
    case kBlendZero: return 0;
    case kBlendOne: return 1;
    case kBlendSrcAlpha: return sa;
    case kBlendInvSrcAlpha: return 1 - sa;
    case kBlendDestAlpha: return da;
    case kBlendInvDestAlpha: return 1 - da;
    case kBlendConstantColor: return k;
    case kBlendInvConstantColor: return 1 - k;
    default: ADD_FAILURE() << "factor " << f; return 0;
  }
}

// The factor and operation combinations of the blend modes (modes 1 to 13:
// the others repeat one of them or turn blending off).
TEST_F(GraphicsFixture, BlendModesOverAKnownBackground) {
  const uint32_t background = Argb(200, 40, 120, 220);
  const uint32_t source = Argb(128, 200, 100, 50);
  const uint32_t constant = Argb(64, 10, 200, 30);
  device->SetRenderState(RenderState::ZEnable, kFalse);
  device->SetRenderState(RenderState::BlendColor, constant);
  for (uint32_t mode = 1; mode <= 13; ++mode) {
    const BlendModeRow& bc = kBlendModeRows[mode];
    device->SetRenderState(RenderState::AlphaBlendEnable, kFalse);
    FullRect(background);
    device->SetRenderState(RenderState::AlphaBlendEnable, kTrue);
    device->SetRenderState(RenderState::SrcBlend, bc.src);
    device->SetRenderState(RenderState::DestBlend, bc.dest);
    device->SetRenderState(RenderState::BlendOp, bc.op);
    Rect(0, 0, 4, 4, 0.5f, source);
    const double sa = Channel(source, 24) / 255.0, da = Channel(background, 24) / 255.0;
    const double ka = Channel(constant, 24) / 255.0;
    uint32_t expected = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const double s = Channel(source, shift), d = Channel(background, shift), k = Channel(constant, shift) / 255.0;
      const double fs = Factor(bc.src, s, d, sa, da, k, ka), fd = Factor(bc.dest, s, d, sa, da, k, ka);
      double r;
      if (bc.op == kBlendOpRevSubtract)
        r = d * fd - s * fs;
      else if (bc.op == kBlendOpAddSigned)
        r = s * fs + d * fd - 127.5;
      else
        r = s * fs + d * fd;
      expected |= uint32_t(std::clamp(std::lround(r), 0L, 255L)) << shift;
    }
    EXPECT_TRUE(Near(Pixel(1, 1), expected))
        << std::hex << bc.src << " " << bc.dest << " " << bc.op << ": " << Pixel(1, 1) << " vs " << expected;
    EXPECT_EQ(Pixel(5, 5), background);
  }
}

TEST_F(GraphicsFixture, AlphaTestAndAlphaKillDiscardPixels) {
  device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  device->SetRenderState(RenderState::AlphaTestEnable, kTrue);
  device->SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
  device->SetRenderState(RenderState::AlphaRef, 128);
  Rect(0, 0, 16, 32, 0.5f, Argb(127, 255, 0, 0));
  Rect(16, 0, 32, 32, 0.5f, Argb(128, 0, 255, 0));
  EXPECT_EQ(Pixel(5, 5), 0u);
  EXPECT_EQ(Pixel(20, 5), Argb(128, 0, 255, 0));
  // A discarded pixel writes no depth either.
  device->SetRenderState(RenderState::AlphaTestEnable, kFalse);
  Rect(0, 0, 16, 32, 0.9f, Argb(255, 0, 0, 255));
  EXPECT_EQ(Pixel(5, 5), Argb(255, 0, 0, 255));

  // Alpha kill on texels of alpha 0.
  const uint32_t texels[2] = {Argb(0, 255, 255, 255), Argb(255, 255, 255, 0)};
  Texture* t = MakeTexture(2, 1, kFormatA8R8G8B8, texels);
  UseTexture(0, t, kFilterPoint);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  device->SetTextureStageState(0, TextureStageState::AlphaKill, kAlphaKillEnable);
  Rect(0, 0, 32, 32, 0.1f, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(5, 5), Argb(255, 0, 0, 255));
  EXPECT_EQ(Pixel(20, 5), Argb(255, 255, 255, 0));
  t->Release();
}

TEST_F(GraphicsFixture, StencilMasksADraw) {
  device->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0, 1.0f, 0);
  // Mark the left half without touching colour or depth.
  device->SetRenderState(RenderState::StencilEnable, kTrue);
  device->SetRenderState(RenderState::StencilFunc, kCmpAlways);
  device->SetRenderState(RenderState::StencilRef, 1);
  device->SetRenderState(RenderState::StencilPass, kStencilOpReplace);
  device->SetRenderState(RenderState::ColorWriteEnable, 0);
  device->SetRenderState(RenderState::ZWriteEnable, kFalse);
  Rect(0, 0, 16, 32, 0.5f, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(5, 5), 0u);
  EXPECT_EQ(Stencil(5, 5), 1u);
  EXPECT_EQ(Stencil(20, 5), 0u);
  // Draw where the stencil equals 1.
  device->SetRenderState(RenderState::ColorWriteEnable, kColorWriteAll);
  device->SetRenderState(RenderState::StencilFunc, kCmpEqual);
  device->SetRenderState(RenderState::StencilPass, kStencilOpKeep);
  FullRect(Argb(255, 0, 200, 0));
  EXPECT_EQ(CountPixels(Argb(255, 0, 200, 0)), 16u * 32u);
  EXPECT_EQ(Pixel(20, 5), 0u);
  // Increment and decrement wrap; the saturating forms do not.
  const struct {
    uint32_t start, op, expected;
  } ops[] = {{255, kStencilOpIncr, 0},  {0, kStencilOpDecr, 255},   {255, kStencilOpIncrSat, 255},
             {0, kStencilOpDecrSat, 0}, {5, kStencilOpInvert, 250}, {5, kStencilOpZero, 0}};
  device->SetRenderState(RenderState::StencilFunc, kCmpAlways);
  for (const auto& o : ops) {
    device->Clear(0, nullptr, kClearStencil, 0, 1.0f, o.start);
    device->SetRenderState(RenderState::StencilPass, o.op);
    Rect(0, 0, 1, 1, 0.5f, 0);
    EXPECT_EQ(Stencil(0, 0), o.expected) << o.op;
  }
  // A failed depth test runs the z-fail operation.
  device->Clear(0, nullptr, kClearZBuffer | kClearStencil, 0, 0.0f, 7);
  device->SetRenderState(RenderState::StencilZFail, kStencilOpIncr);
  Rect(0, 0, 1, 1, 0.5f, 0);
  EXPECT_EQ(Stencil(0, 0), 8u);
}

TEST_F(GraphicsFixture, LinearTableFogAndVertexFog) {
  const uint32_t fogColour = Argb(255, 0, 0, 200);
  device->SetRenderState(RenderState::ZEnable, kFalse);
  device->SetRenderState(RenderState::FogEnable, kTrue);
  device->SetRenderState(RenderState::FogColor, fogColour);
  device->SetRenderState(RenderState::FogTableMode, kFogLinear);
  device->SetRenderState(RenderState::FogStart, FloatBits(10.0f));
  device->SetRenderState(RenderState::FogEnd, FloatBits(50.0f));
  // The screen-space program's fog output is w = 1 / rhw.
  const uint32_t c = Argb(255, 240, 100, 0);
  auto rect = [&](float w) {
    const ScreenVertex v[4] = {{0, 0, 0.5f, 1 / w, c, 0, 0},
                               {4, 0, 0.5f, 1 / w, c, 0, 0},
                               {0, 4, 0.5f, 1 / w, c, 0, 0},
                               {4, 4, 0.5f, 1 / w, c, 0, 0}};
    device->DrawVerticesUP(kPrimitiveTriangleStrip, 4, v, sizeof(ScreenVertex));
  };
  const struct { float distance, factor; } cases[] = {{5.0f, 1.0f}, {20.0f, 0.75f}, {40.0f, 0.25f}, {80.0f, 0.0f}};
  for (const auto& fc : cases) {
    rect(fc.distance);
    uint32_t expected = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
      expected |= uint32_t(std::lround(Channel(c, shift) * fc.factor + Channel(fogColour, shift) * (1 - fc.factor)))
                  << shift;
    EXPECT_TRUE(Near(Pixel(1, 1), expected)) << fc.distance;
  }
  // Without a table mode the program's output is the factor itself.
  device->SetRenderState(RenderState::FogTableMode, kFogNone);
  rect(0.5f);
  EXPECT_TRUE(Near(Pixel(1, 1), Argb(255, 120, 50, 100)));
}

TEST_F(GraphicsFixture, PointAndLinearFiltering) {
  const uint32_t texels[2] = {Argb(255, 0, 0, 0), Argb(255, 255, 255, 255)};
  Texture* t = MakeTexture(2, 1, kFormatA8R8G8B8, texels);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  device->SetRenderState(RenderState::ZEnable, kFalse);
  // Within one texel of the edge, clamping and mirroring read the same texels.
  const struct {
    uint32_t filter, address;
  } cases[] = {{kFilterPoint, kAddressClamp}, {kFilterLinear, kAddressClamp}, {kFilterLinear, kAddressMirror}};
  for (const auto& fc : cases) {
    const uint32_t filter = fc.filter;
    device->SetTextureStageState(0, TextureStageState::AddressU, fc.address);
    UseTexture(0, t, filter);
    Rect(0, 0, 8, 1, 0.5f, 0xFFFFFFFFu);
    for (uint32_t x = 0; x < 8; ++x) {
      int expected;
      if (filter == kFilterPoint) {
        expected = x < 4 ? 0 : 255;
      } else {
        const double u = (x + 0.5) / 8.0 * 2.0 - 0.5;
        expected = int(std::lround(std::clamp(u, 0.0, 1.0) * 255));
      }
      EXPECT_NEAR(Channel(Pixel(x, 0), 0), expected, 1) << filter << " x " << x;
    }
  }
  t->Release();
}

TEST_F(GraphicsFixture, CullingFollowsScreenWinding) {
  device->SetRenderState(RenderState::ZEnable, kFalse);
  const uint32_t c = Argb(255, 1, 1, 1);
  // Clockwise on screen (y grows downwards).
  const ScreenVertex clockwise[3] = {{0, 0, 0, 1, c, 0, 0}, {32, 0, 0, 1, c, 0, 0}, {0, 32, 0, 1, c, 0, 0}};
  const ScreenVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
  const struct {
    uint32_t mode;
    bool drawsClockwise, drawsCounter;
  } cases[] = {{kCullNone, true, true}, {kCullCcw, true, false}, {kCullCw, false, true}};
  for (const auto& cc : cases) {
    device->SetRenderState(RenderState::CullMode, cc.mode);
    device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
    device->DrawVerticesUP(kPrimitiveTriangleList, 3, clockwise, sizeof(ScreenVertex));
    EXPECT_EQ(Pixel(1, 1) == c, cc.drawsClockwise) << cc.mode;
    device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
    device->DrawVerticesUP(kPrimitiveTriangleList, 3, counter, sizeof(ScreenVertex));
    EXPECT_EQ(Pixel(1, 1) == c, cc.drawsCounter) << cc.mode;
  }
  // Every triangle of a strip keeps the winding of the first.
  device->SetRenderState(RenderState::CullMode, kCullCcw);
  device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
  FullRect(c);
  EXPECT_EQ(CountPixels(c), kSize * kSize);
}

TEST_F(GraphicsFixture, TextureStageOperations) {
  const uint32_t texel = Argb(200, 100, 150, 200);
  const uint32_t diffuse = Argb(128, 60, 180, 240);
  const uint32_t factor = Argb(64, 10, 20, 30);
  Texture* t = MakeTexture(1, 1, kFormatA8R8G8B8, &texel);
  UseTexture(0, t, kFilterPoint);
  device->SetRenderState(RenderState::ZEnable, kFalse);
  device->SetRenderState(RenderState::TextureFactor, factor);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  device->SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
  device->SetTextureStageState(0, TextureStageState::ColorArg0, kTaTFactor);
  device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
  const double ta = 200 / 255.0, da = 128 / 255.0;
  const struct {
    uint32_t op;
    double (*f)(double t, double d, double k, double ta, double da);
  } cases[] = {
      {kTopSelectArg2, [](double, double d, double, double, double) { return d; }},
      {kTopModulate, [](double t, double d, double, double, double) { return t * d / 255; }},
      {kTopModulate2x, [](double t, double d, double, double, double) { return 2 * t * d / 255; }},
      {kTopAdd, [](double t, double d, double, double, double) { return t + d; }},
      {kTopAddSigned, [](double t, double d, double, double, double) { return t + d - 127.5; }},
      {kTopSubtract, [](double t, double d, double, double, double) { return t - d; }},
      {kTopAddSmooth, [](double t, double d, double, double, double) { return t + d - t * d / 255; }},
      {kTopBlendTextureAlpha, [](double t, double d, double, double a, double) { return t * a + d * (1 - a); }},
      {kTopBlendDiffuseAlpha, [](double t, double d, double, double, double a) { return t * a + d * (1 - a); }},
      {kTopModulateAlphaAddColor, [](double t, double d, double, double a, double) { return t + a * d; }},
      {kTopLerp, [](double t, double d, double k, double, double) { return k / 255 * t + (1 - k / 255) * d; }},
      {kTopMultiplyAdd, [](double t, double d, double k, double, double) { return k + t * d / 255; }},
  };
  for (const auto& oc : cases) {
    device->SetTextureStageState(0, TextureStageState::ColorOp, oc.op);
    Rect(0, 0, 2, 2, 0.5f, diffuse);
    uint32_t expected = texel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const double r = oc.f(Channel(texel, shift), Channel(diffuse, shift), Channel(factor, shift), ta, da);
      expected |= uint32_t(std::clamp(std::lround(r), 0L, 255L)) << shift;
    }
    EXPECT_TRUE(Near(Pixel(0, 0), expected)) << "op " << oc.op << std::hex << ": " << Pixel(0, 0) << " vs " << expected;
  }
  // A second stage modulates the first stage's result; specular adds last.
  device->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
  device->SetTextureStageState(1, TextureStageState::ColorOp, kTopModulate);
  device->SetTextureStageState(1, TextureStageState::ColorArg1, kTaCurrent);
  device->SetTextureStageState(1, TextureStageState::ColorArg2, kTaTFactor);
  device->SetTextureStageState(1, TextureStageState::AlphaOp, kTopSelectArg1);
  device->SetTextureStageState(1, TextureStageState::AlphaArg1, kTaCurrent);
  Rect(0, 0, 2, 2, 0.5f, diffuse);
  EXPECT_TRUE(Near(Pixel(0, 0), Argb(200, 100 * 10 / 255, 150 * 20 / 255, 200 * 30 / 255)));

  // A pixel shader stands for its combiner set-up while it is selected.
  PixelCombiner combiner;
  combiner.stages[0].colorOp = kTopModulate2x;
  combiner.stages[0].colorArg1 = kTaTexture;
  combiner.stages[0].colorArg2 = kTaDiffuse;
  combiner.stages[0].alphaOp = kTopSelectArg2;
  combiner.stages[0].alphaArg2 = kTaDiffuse;
  uint32_t shader = 0;
  ASSERT_EQ(device->CreatePixelShader(combiner, &shader), kResultOk);
  ASSERT_EQ(device->SetPixelShader(shader), kResultOk);
  Rect(0, 0, 2, 2, 0.5f, diffuse);
  EXPECT_TRUE(Near(Pixel(0, 0), Argb(128, 47, 212, 255)));
  device->SetPixelShader(0);
  Rect(0, 0, 2, 2, 0.5f, diffuse);
  EXPECT_TRUE(Near(Pixel(0, 0), Argb(200, 100 * 10 / 255, 150 * 20 / 255, 200 * 30 / 255)));
  EXPECT_EQ(device->DeletePixelShader(shader), kResultOk);
  t->Release();
}

TEST_F(GraphicsFixture, MipLevelsFollowTheScreenSize) {
  Texture* t = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 0, kFormatA8R8G8B8, &t), kResultOk);
  ASSERT_EQ(t->LevelCount(), 3u);
  const uint32_t colours[3] = {Argb(255, 255, 0, 0), Argb(255, 0, 255, 0), Argb(255, 0, 0, 255)};
  for (uint32_t level = 0; level < 3; ++level) {
    LockedRect lr;
    SurfaceDesc desc;
    t->GetLevelDesc(level, &desc);
    t->LockRect(level, &lr);
    for (uint32_t i = 0; i < desc.width * desc.height; ++i) static_cast<uint32_t*>(lr.bits)[i] = colours[level];
  }
  UseTexture(0, t, kFilterPoint);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  device->SetTextureStageState(0, TextureStageState::MipFilter, kFilterPoint);
  device->SetRenderState(RenderState::ZEnable, kFalse);
  const struct {
    float size;
    uint32_t expected;
  } cases[] = {{8, colours[0]}, {4, colours[0]}, {2, colours[1]}, {1, colours[2]}};
  for (const auto& mc : cases) {
    Rect(0, 0, mc.size, mc.size, 0.5f, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(0, 0), mc.expected) << mc.size;
  }
  // Without mip filtering level 0 is used; the most detailed level can be limited.
  device->SetTextureStageState(0, TextureStageState::MipFilter, kFilterNone);
  Rect(0, 0, 1, 1, 0.5f, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(0, 0), colours[0]);
  device->SetTextureStageState(0, TextureStageState::MaxMipLevel, 1);
  Rect(0, 0, 8, 8, 0.5f, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(0, 0), colours[1]);
  t->Release();
}

TEST_F(GraphicsFixture, TrilinearFilteringMixesTwoLevels) {
  Texture* t = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 2, kFormatA8R8G8B8, &t), kResultOk);
  const uint32_t colours[2] = {Argb(255, 255, 0, 0), Argb(255, 0, 255, 0)};
  for (uint32_t level = 0; level < 2; ++level) {
    LockedRect lr;
    SurfaceDesc desc;
    t->GetLevelDesc(level, &desc);
    t->LockRect(level, &lr);
    for (uint32_t i = 0; i < desc.width * desc.height; ++i) static_cast<uint32_t*>(lr.bits)[i] = colours[level];
  }
  UseTexture(0, t, kFilterLinear);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  device->SetTextureStageState(0, TextureStageState::MipFilter, kFilterLinear);
  device->SetRenderState(RenderState::ZEnable, kFalse);
  // Four texels over three pixels: level of detail log2(4/3).
  Rect(0, 0, 3, 3, 0.5f, 0xFFFFFFFFu);
  const double mix = std::log2(4.0 / 3.0);
  EXPECT_NEAR(Channel(Pixel(1, 1), 16), 255 * (1 - mix), 2);
  EXPECT_NEAR(Channel(Pixel(1, 1), 8), 255 * mix, 2);
  // A bias of one level gives the second level alone.
  device->SetTextureStageState(0, TextureStageState::MipMapLodBias, FloatBits(1.0f));
  device->SetTextureStageState(0, TextureStageState::MaxMipLevel, 0);
  Rect(0, 0, 4, 4, 0.5f, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(1, 1), colours[1]);
  t->Release();
}

TEST_F(GraphicsFixture, IndexedDrawsFansAndSpecular) {
  // Two quads in one vertex buffer; the index buffer names the second
  // through the base vertex.
  const uint32_t red = Argb(255, 200, 0, 0), blue = Argb(255, 0, 0, 200);
  const ScreenVertex vertices[8] = {{0, 0, 0.5f, 1, red, 0, 0},   {8, 0, 0.5f, 1, red, 0, 0},
                                    {0, 8, 0.5f, 1, red, 0, 0},   {8, 8, 0.5f, 1, red, 0, 0},
                                    {16, 0, 0.5f, 1, blue, 0, 0}, {24, 0, 0.5f, 1, blue, 0, 0},
                                    {16, 8, 0.5f, 1, blue, 0, 0}, {24, 8, 0.5f, 1, blue, 0, 0}};
  VertexBuffer* vb = nullptr;
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(sizeof vertices, &vb), kResultOk);
  ASSERT_EQ(device->CreateIndexBuffer(12, &ib), kResultOk);
  void* p;
  vb->Lock(0, 0, &p);
  std::memcpy(p, vertices, sizeof vertices);
  const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  ib->Lock(0, 0, &p);
  std::memcpy(p, indices, sizeof indices);
  device->SetStreamSource(0, vb, sizeof(ScreenVertex));
  device->SetIndices(ib, 4);
  device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  ASSERT_EQ(device->DrawIndexedVertices(kPrimitiveTriangleList, 0, 6), kResultOk);
  EXPECT_EQ(Pixel(20, 4), blue);
  EXPECT_EQ(Pixel(4, 4), 0u);
  // A fan over the first quad's corners in order around it.
  const uint16_t fan[4] = {0, 1, 3, 2};
  ASSERT_EQ(device->DrawIndexedVerticesUP(kPrimitiveTriangleFan, 4, fan, 4, vertices, sizeof(ScreenVertex)), kResultOk);
  EXPECT_EQ(CountPixels(red), 64u);
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  vb->Release();
  ib->Release();

  // Specular adds to the combined colour when enabled.
  struct SpecularVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
  };
  static const FixedFunctionLayout layout = {0, 1, 2, {-1, -1, -1, -1}};
  const VertexElement elements[] = {
      {0, 0, 0, VertexType::Float4}, {0, 1, 16, VertexType::Color}, {0, 2, 20, VertexType::Color}};
  uint32_t shader = 0;
  ASSERT_EQ(device->CreateVertexShader(elements, 3, ScreenSpaceProgram(&layout), &shader), kResultOk);
  device->SetVertexShader(shader);
  const uint32_t d = Argb(255, 100, 200, 0), sp = Argb(0, 50, 100, 30);
  const SpecularVertex tri[3] = {{0, 0, 0.5f, 1, d, sp}, {32, 0, 0.5f, 1, d, sp}, {0, 32, 0.5f, 1, d, sp}};
  device->SetRenderState(RenderState::ZEnable, kFalse);
  device->DrawVerticesUP(kPrimitiveTriangleList, 3, tri, sizeof(SpecularVertex));
  EXPECT_EQ(Pixel(1, 1), d);
  device->SetRenderState(RenderState::SpecularEnable, kTrue);
  device->DrawVerticesUP(kPrimitiveTriangleList, 3, tri, sizeof(SpecularVertex));
  EXPECT_EQ(Pixel(1, 1), Argb(255, 150, 255, 30));
  device->DeleteVertexShader(shader);
}

TEST_F(GraphicsFixture, PalettedLinearAndYuvTexturesSample) {
  device->SetRenderState(RenderState::ZEnable, kFalse);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);

  // An 8-bit texture through the stage's palette.
  Texture* p8 = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 1, 1, kFormatP8, &p8), kResultOk);
  LockedRect lr;
  p8->LockRect(0, &lr);
  static_cast<uint8_t*>(lr.bits)[0] = 1;
  static_cast<uint8_t*>(lr.bits)[1] = 200;
  Palette* palette = nullptr;
  ASSERT_EQ(device->CreatePalette(kPalette256, &palette), kResultOk);
  uint32_t* entries;
  palette->Lock(&entries);
  entries[1] = Argb(255, 1, 2, 3);
  entries[200] = Argb(128, 4, 5, 6);
  UseTexture(0, p8, kFilterPoint);
  device->SetPalette(0, palette);
  Rect(0, 0, 2, 1, 0.5f, 0);
  EXPECT_EQ(Pixel(0, 0), Argb(255, 1, 2, 3));
  EXPECT_EQ(Pixel(1, 0), Argb(128, 4, 5, 6));

  // Linear formats take texel coordinates.
  const uint32_t row[4] = {Argb(255, 10, 0, 0), Argb(255, 20, 0, 0), Argb(255, 30, 0, 0), Argb(255, 40, 0, 0)};
  Texture* lin = MakeTexture(4, 1, kFormatLinA8R8G8B8, row);
  UseTexture(0, lin, kFilterPoint);
  Rect(0, 0, 4, 1, 0.5f, 0, 0, 0, 4, 1);
  for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(Pixel(x, 0), row[x]);

  // YUY2 turns into RGB when the device's YUV sampling is on.
  Texture* yuy2 = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 1, 1, kFormatYUY2, &yuy2), kResultOk);
  yuy2->LockRect(0, &lr);
  const uint8_t bytes[4] = {235, 128, 16, 128};  // white then black
  std::memcpy(lr.bits, bytes, 4);
  UseTexture(0, yuy2, kFilterPoint);
  device->SetRenderState(RenderState::YuvEnable, kTrue);
  Rect(0, 0, 2, 1, 0.5f, 0, 0, 0, 2, 1);
  EXPECT_EQ(Pixel(0, 0), Argb(255, 255, 255, 255));
  EXPECT_EQ(Pixel(1, 0), Argb(255, 0, 0, 0));
  p8->Release();
  palette->Release();
  lin->Release();
  yuy2->Release();
}

struct CubeVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float s, t, r;
};

TEST_F(GraphicsFixture, CubeTexturesPickTheFaceOfTheDirection) {
  Texture* cube = nullptr;
  ASSERT_EQ(device->CreateCubeTexture(2, 1, kFormatA8R8G8B8, &cube), kResultOk);
  for (uint32_t face = 0; face < 6; ++face) {
    LockedRect lr;
    ASSERT_EQ(cube->LockFace(CubeFace(face), 0, &lr), kResultOk);
    for (int i = 0; i < 4; ++i) static_cast<uint32_t*>(lr.bits)[i] = Argb(255, int(face) * 40, 0, 0);
  }
  const VertexElement elements[] = {
      {0, 0, 0, VertexType::Float4}, {0, 1, 16, VertexType::Color}, {0, 2, 20, VertexType::Float3}};
  uint32_t shader = 0;
  ASSERT_EQ(device->CreateVertexShader(elements, 3, ScreenSpaceProgram(&kScreenLayout), &shader), kResultOk);
  device->SetVertexShader(shader);
  UseTexture(0, cube, kFilterPoint);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  device->SetRenderState(RenderState::ZEnable, kFalse);
  const float directions[6][3] = {{1, 0.1f, 0.2f}, {-1, 0, 0}, {0, 1, 0}, {0.2f, -1, 0}, {0, 0, 1}, {0, 0.3f, -1}};
  for (uint32_t face = 0; face < 6; ++face) {
    const float* d = directions[face];
    const uint32_t c = 0xFF000000u;
    const CubeVertex v[3] = {{0, 0, 0.5f, 1, c, d[0], d[1], d[2]},
                             {4, 0, 0.5f, 1, c, d[0], d[1], d[2]},
                             {0, 4, 0.5f, 1, c, d[0], d[1], d[2]}};
    device->DrawVerticesUP(kPrimitiveTriangleList, 3, v, sizeof(CubeVertex));
    EXPECT_EQ(Pixel(0, 0), Argb(255, int(face) * 40, 0, 0)) << face;
  }
  device->DeleteVertexShader(shader);
  cube->Release();
}

// The fixed transform with a perspective projection (near 0.5, far 100).
Matrix4 Projection() {
  Matrix4 p;
  const float n = 0.5f, f = 100.0f;
  p.m[2][2] = f / (f - n);
  p.m[2][3] = 1.0f;
  p.m[3][2] = -n * f / (f - n);
  p.m[3][3] = 0.0f;
  return p;
}

// Row-vector rotation by `radians` about the unit axis (x, y, z).
Matrix4 Rotation(float x, float y, float z, float radians) {
  const float c = std::cos(radians), s = std::sin(radians), k = 1.0f - c;
  Matrix4 r;
  r.m[0][0] = c + x * x * k;
  r.m[0][1] = x * y * k + z * s;
  r.m[0][2] = x * z * k - y * s;
  r.m[1][0] = x * y * k - z * s;
  r.m[1][1] = c + y * y * k;
  r.m[1][2] = y * z * k + x * s;
  r.m[2][0] = x * z * k + y * s;
  r.m[2][1] = y * z * k - x * s;
  r.m[2][2] = c + z * z * k;
  return r;
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = 0.0f;
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    }
  return r;
}

TEST_F(GraphicsFixture, PerspectiveCorrectInterpolationAndClipping) {
  device->SetVertexShader(worldShader);
  device->SetTransform(TransformType::Projection, Projection());
  device->SetRenderState(RenderState::ZEnable, kFalse);
  device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
  // A wall receding from depth 1 (red 0) to depth 3 (red 255).
  const uint32_t nearColour = Argb(255, 0, 0, 0), farColour = Argb(255, 255, 0, 0);
  const WorldVertex wall[4] = {{-1, -1, 1, 0, 0, 0, nearColour, 0, 0, 0, 0, 0, 0},
                               {1, -1, 3, 0, 0, 0, farColour, 0, 0, 0, 0, 0, 0},
                               {-1, 1, 1, 0, 0, 0, nearColour, 0, 0, 0, 0, 0, 0},
                               {1, 1, 3, 0, 0, 0, farColour, 0, 0, 0, 0, 0, 0}};
  ASSERT_EQ(device->DrawVerticesUP(kPrimitiveTriangleStrip, 4, wall, sizeof(WorldVertex)), kResultOk);
  for (uint32_t x = 0; x < kSize; ++x) {
    const double ndc = (x + 0.5) / 16.0 - 1.0;
    if (ndc > 1.0 / 3.0 - 0.01) {
      if (ndc > 1.0 / 3.0 + 0.05) {
        EXPECT_EQ(Pixel(x, 16), 0u) << x;
      }
      continue;
    }
    const double s = (1 + ndc) / (2 * (1 - ndc));
    EXPECT_NEAR(Channel(Pixel(x, 16), 16), s * 255, 2) << x;
  }

  // Much larger than the view: clipped to the guard band, fills the screen.
  const uint32_t c = Argb(255, 0, 99, 0);
  const WorldVertex big[4] = {{-500, -500, 2, 0, 0, 0, c, 0, 0, 0, 0, 0, 0},
                              {500, -500, 2, 0, 0, 0, c, 0, 0, 0, 0, 0, 0},
                              {-500, 500, 2, 0, 0, 0, c, 0, 0, 0, 0, 0, 0},
                              {500, 500, 2, 0, 0, 0, c, 0, 0, 0, 0, 0, 0}};
  device->DrawVerticesUP(kPrimitiveTriangleStrip, 4, big, sizeof(WorldVertex));
  EXPECT_EQ(CountPixels(c), kSize * kSize);

  // Behind the eye: nothing; across the near plane: only the part in front.
  device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
  const WorldVertex behind[3] = {{-1, -1, -2, 0, 0, 0, c, 0, 0, 0, 0, 0, 0},
                                 {1, -1, -2, 0, 0, 0, c, 0, 0, 0, 0, 0, 0},
                                 {0, 1, -2, 0, 0, 0, c, 0, 0, 0, 0, 0, 0}};
  device->DrawVerticesUP(kPrimitiveTriangleList, 3, behind, sizeof(WorldVertex));
  EXPECT_EQ(CountPixels(c), 0u);
  const WorldVertex across[3] = {{0, 0, -1, 0, 0, 0, c, 0, 0, 0, 0, 0, 0},
                                 {2, 0, 3, 0, 0, 0, c, 0, 0, 0, 0, 0, 0},
                                 {0, 2, 3, 0, 0, 0, c, 0, 0, 0, 0, 0, 0}};
  device->DrawVerticesUP(kPrimitiveTriangleList, 3, across, sizeof(WorldVertex));
  uint32_t drawn = 0;
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x)
      if (Pixel(x, y) == c) {
        ++drawn;
        EXPECT_GE(x, 16u);
        EXPECT_LT(y, 16u);
      }
  EXPECT_GT(drawn, 20u);
}

// A strip quad whose corners lie far outside a 64 x 48 view is clipped
// once per triangle; the shared edge must come out the same in both, so
// that each pixel of the union is drawn exactly once. The shared diagonal
// runs through pixel centres, where any rounding shows at once. The stencil
// counts the draws.
TEST_F(GraphicsFixture, StripQuadsFarOffScreenStayWatertight) {
  constexpr uint32_t kWidth = 64, kHeight = 48;
  Create(kFormatA8R8G8B8, kFormatD24S8, kMultiSampleNone, kWidth, kHeight);
  device->SetRenderState(RenderState::ZEnable, kFalse);
  device->SetRenderState(RenderState::StencilEnable, kTrue);
  device->SetRenderState(RenderState::StencilFunc, kCmpAlways);
  device->SetRenderState(RenderState::StencilPass, kStencilOpIncr);

  // Every count at most one, and no gap between two drawn pixels of a row
  // or column (the union is convex); `full`: every pixel drawn.
  auto expectOnce = [&](bool full, const char* what) {
    uint32_t counts[kHeight][kWidth];
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) counts[y][x] = Stencil(x, y);
    uint32_t twice = 0, gaps = 0, drawn = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        twice += counts[y][x] > 1;
        drawn += counts[y][x] != 0;
        if (counts[y][x] != 0) continue;
        gaps += x > 0 && x + 1 < kWidth && counts[y][x - 1] && counts[y][x + 1];
        gaps += y > 0 && y + 1 < kHeight && counts[y - 1][x] && counts[y + 1][x];
      }
    EXPECT_EQ(twice, 0u) << what;
    EXPECT_EQ(gaps, 0u) << what;
    EXPECT_GT(drawn, 0u) << what;
    if (full) {
      EXPECT_EQ(drawn, kWidth * kHeight) << what;
    }
  };

  // Through the fixed transform: +-100 units at distance 30, tilted about
  // the diagonal that is not shared (the shared one stays on its line on
  // screen while one end passes behind the eye), then turned about the line
  // of sight.
  struct Case {
    float focal, turnDegrees, tiltDegrees;
  };
  std::vector<Case> cases;
  for (float focal : {2.5f, 4.0f})
    for (float turn : {0.0f, 90.0f, 180.0f, 270.0f})
      for (float tilt : {0.0f, 30.0f, -30.0f, 80.0f, -80.0f}) cases.push_back({focal, turn, tilt});
  device->SetVertexShader(worldShader);
  const uint32_t c = 0xFFFFFFFFu;
  const WorldVertex quad[4] = {{-100, -100, 0, 0, 0, 0, c, 0, 0, 0, 0, 0, 0},
                               {100, -100, 0, 0, 0, 0, c, 0, 0, 0, 0, 0, 0},
                               {-100, 100, 0, 0, 0, 0, c, 0, 0, 0, 0, 0, 0},
                               {100, 100, 0, 0, 0, 0, c, 0, 0, 0, 0, 0, 0}};
  for (const Case& k : cases) {
    Matrix4 projection = Projection();
    projection.m[0][0] = k.focal;
    projection.m[1][1] = k.focal * float(kWidth) / float(kHeight);
    device->SetTransform(TransformType::Projection, projection);
    const float axis = std::sqrt(0.5f), tilt = k.tiltDegrees * 0.017453292f, turn = k.turnDegrees * 0.017453292f;
    Matrix4 world = Rotation(axis, axis, 0, tilt) * Rotation(0, 0, 1, turn);
    world.m[3][2] = 30.0f;
    device->SetTransform(TransformType::World, world);
    device->Clear(0, nullptr, kClearStencil, 0, 1.0f, 0);
    ASSERT_EQ(device->DrawVerticesUP(kPrimitiveTriangleStrip, 4, quad, sizeof(WorldVertex)), kResultOk);
    const std::string what = "focal " + std::to_string(k.focal) + ", turned " + std::to_string(k.turnDegrees) +
                             ", tilted " + std::to_string(k.tiltDegrees);
    expectOnce(k.tiltDegrees == 0, what.c_str());
  }

  // Pre-transformed corners a million pixels out, the diagonal again
  // through pixel centres: no clipping, only the span arithmetic.
  device->SetVertexShader(screenShader);
  const float far = 1.0e6f;
  const ScreenVertex screen[4] = {{32 - far, 24 - far, 0, 1, c, 0, 0},
                                  {32 + far, 24 - far, 0, 1, c, 0, 0},
                                  {32 - far, 24 + far, 0, 1, c, 0, 0},
                                  {32 + far, 24 + far, 0, 1, c, 0, 0}};
  device->Clear(0, nullptr, kClearStencil, 0, 1.0f, 0);
  ASSERT_EQ(device->DrawVerticesUP(kPrimitiveTriangleStrip, 4, screen, sizeof(ScreenVertex)), kResultOk);
  expectOnce(true, "screen space");
}

// Clip-space positions that overflow the plane distances, or bend a clipped
// polygon out of convex shape, drop the triangle rather than the stack.
TEST_F(GraphicsFixture, ExtremeClipPositionsAreDroppedSafely) {
  const VertexElement elements[] = {
      {0, 0, 0, VertexType::Float4}, {0, 1, 16, VertexType::Color}, {0, 2, 20, VertexType::Float2}};
  uint32_t shader = 0;
  ASSERT_EQ(device->CreateVertexShader(elements, 3, FixedFunctionProgram(&kScreenLayout), &shader), kResultOk);
  device->SetVertexShader(shader);
  const float tiny = 8.8e-44f;
  const ScreenVertex cases[][3] = {
      {{-1, -1, 2, 1, 0xFFFFFFFFu, 0, 0},
       {0, -0.0f, -tiny, -3 * tiny, 0xFFFFFFFFu, 0, 0},
       {0, 0, 3.78e22f, 1.02e31f, 0xFFFFFFFFu, 0, 0}},
      {{-3e38f, -3e38f, 3e38f, -3e38f, 0xFFFFFFFFu, 0, 0},
       {3e38f, -3e38f, -3e38f, 3e38f, 0xFFFFFFFFu, 0, 0},
       {0, 3e38f, 1, 1, 0xFFFFFFFFu, 0, 0}},
  };
  for (const auto& tri : cases) {
    EXPECT_EQ(device->DrawVerticesUP(kPrimitiveTriangleList, 3, tri, sizeof(ScreenVertex)), kResultOk);
  }
  device->DeleteVertexShader(shader);
}

TEST_F(GraphicsFixture, VisibilityTestsCountDrawnPixels) {
  device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  device->SetRenderState(RenderState::ColorWriteEnable, 0);
  ASSERT_EQ(device->BeginVisibilityTest(), kResultOk);
  Rect(0, 0, 10, 10, 0.5f, 0);
  ASSERT_EQ(device->EndVisibilityTest(7), kResultOk);
  uint32_t pixels = 0;
  ASSERT_EQ(device->GetVisibilityTestResult(7, &pixels), kResultOk);
  EXPECT_EQ(pixels, 100u);
  // Hidden behind what is there already.
  device->SetRenderState(RenderState::ColorWriteEnable, kColorWriteAll);
  Rect(0, 0, 5, 10, 0.2f, 0);
  device->SetRenderState(RenderState::ColorWriteEnable, 0);
  device->BeginVisibilityTest();
  Rect(0, 0, 10, 10, 0.5f, 0);
  device->EndVisibilityTest(7);
  device->GetVisibilityTestResult(7, &pixels);
  EXPECT_EQ(pixels, 50u);
  // With latency the result waits for a present.
  device->SetVisibilityLatency(1);
  device->BeginVisibilityTest();
  device->EndVisibilityTest(3);
  EXPECT_EQ(device->GetVisibilityTestResult(3, &pixels), kResultTestIncomplete);
  device->Present();
  EXPECT_EQ(device->GetVisibilityTestResult(3, &pixels), kResultOk);
  EXPECT_EQ(pixels, 0u);
  DebugCapture capture;
  EXPECT_EQ(device->EndVisibilityTest(kVisibilityTestCount), kResultInvalidCall);
  EXPECT_TRUE(capture.Contains("out of range"));
}

TEST_F(GraphicsFixture, RenderToATextureThenSampleIt) {
  Texture* target = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, kFormatLinX8R8G8B8, &target), kResultOk);
  Surface* surface = target->GetSurfaceLevel(0);
  Surface* back = nullptr;
  Surface* depth = nullptr;
  device->GetBackBuffer(0, &back);
  device->GetDepthStencilSurface(&depth);
  ASSERT_EQ(device->SetRenderTarget(surface, nullptr), kResultOk);
  EXPECT_EQ(device->GetViewport().width, 8u);
  device->Clear(0, nullptr, kClearTarget, Argb(255, 50, 60, 70), 1.0f, 0);
  Rect(4, 0, 8, 8, 0.5f, Argb(255, 1, 2, 3));
  ASSERT_EQ(device->SetRenderTarget(back, depth), kResultOk);
  UseTexture(0, target, kFilterPoint);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  device->SetRenderState(RenderState::ZEnable, kFalse);
  Rect(0, 0, 8, 8, 0.5f, 0xFF000000u, 0, 0, 8, 8);
  EXPECT_EQ(Pixel(0, 0), Argb(255, 50, 60, 70));
  EXPECT_EQ(Pixel(7, 7), Argb(255, 1, 2, 3));
  surface->Release();
  back->Release();
  depth->Release();
  target->Release();
}

// A texture header over the back buffer's memory samples what was drawn,
// with texel coordinates, and follows the buffers when pointed anew.
TEST_F(GraphicsFixture, BackBufferSampledThroughAHeader) {
  Surface* back = nullptr;
  device->GetBackBuffer(0, &back);
  Texture* view = nullptr;
  ASSERT_EQ(
      device->CreateTextureHeader(back->Width(), back->Height(), back->GetFormat(), back->Pitch(), back->Data(), &view),
      kResultOk);
  device->Clear(0, nullptr, kClearTarget, Argb(255, 9, 8, 7), 1.0f, 0);
  device->Present();
  back->Release();
  Surface* front = nullptr;
  device->GetBackBuffer(-1, &front);  // the frame just shown
  EXPECT_EQ(view->Data(), front->Data());
  front->Release();
  device->GetBackBuffer(0, &back);
  view->SetData(back->Data());  // refreshed for the new back buffer
  back->Release();
  device->Clear(0, nullptr, kClearTarget, Argb(255, 1, 2, 3), 1.0f, 0);
  Rect(0, 0, 4, 4, 0.5f, 0xFF000000u);
  Surface* target = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(kSize, kSize, kFormatA8R8G8B8, &target), kResultOk);
  device->SetRenderTarget(target, nullptr);
  UseTexture(0, view, kFilterPoint);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  Rect(0, 0, kSize, kSize, 0.5f, 0xFF000000u, 0, 0, kSize, kSize);
  EXPECT_EQ(Pixel(2, 2), Argb(255, 0, 0, 0));
  EXPECT_EQ(Pixel(10, 10), Argb(255, 1, 2, 3));
  device->SetTexture(0, nullptr);
  target->Release();
  view->Release();
}

TEST_F(GraphicsFixture, SixteenBitTargetsDrawAndRead) {
  Create(kFormatR5G6B5, kFormatD16, kMultiSampleNone);
  device->Clear(0, nullptr, kClearTarget | kClearZBuffer, Argb(255, 255, 255, 255), 1.0f, 0);
  EXPECT_EQ(Pixel(0, 0), Argb(255, 255, 255, 255));
  Rect(0, 0, 4, 4, 0.5f, Argb(255, 255, 0, 0));
  Rect(0, 0, 8, 8, 0.7f, Argb(255, 0, 255, 0));
  EXPECT_EQ(Pixel(1, 1), Argb(255, 255, 0, 0));
  EXPECT_EQ(Pixel(6, 6), Argb(255, 0, 255, 0));
}

// Runs `body` once with each set of span kernels this processor runs, the
// set named in the trace, and restores the set in use.
// Forty random triangles over the target and past its edges, in depth and
// w; with `clear`, every other one is one colour with alpha 0.
template <typename Next>
std::vector<ScreenVertex> RandomTriangles(Next& next, bool clear) {
  std::vector<ScreenVertex> tris;
  auto unit = [&] { return float(next() >> 8) / float(1u << 24); };
  uint32_t clearColour = 0;
  for (int i = 0; i < 3 * 40; ++i) {
    const bool cleared = clear && i / 3 % 2 != 0;
    if (cleared && i % 3 == 0) clearColour = next() & 0x00FFFFFFu;
    tris.push_back({unit() * 48 - 8, unit() * 48 - 8, unit(), 0.2f + unit() * 1.3f, cleared ? clearColour : next(),
                    unit() * 4 - 1.5f, unit() * 4 - 1.5f});
  }
  return tris;
}

template <typename Body>
void ForEachKernelSet(Body body) {
  const RasterKernels before = GetRasterKernels();
  for (RasterKernels kernels : {RasterKernels::Sse2, RasterKernels::Avx2, RasterKernels::Avx512}) {
    if (!SetRasterKernels(kernels)) continue;  // not on this processor
    SCOPED_TRACE(kernels == RasterKernels::Avx512 ? "avx-512 kernels"
                 : kernels == RasterKernels::Avx2 ? "avx2 kernels"
                                                  : "sse2 kernels");
    body();
  }
  SetRasterKernels(before);
}

}  // namespace

// A floor receding from the viewer: magnified at its near edge, ever more
// minified towards the far one, so each row takes its own levels, filter
// and blend weight, growing or shrinking as the rows are drawn down the
// target. Drawn by the textured loop on each kernel set and by the general
// loops.
TEST_F(GraphicsFixture, LevelsFollowEachRowOfARecedingFloor) {
  struct Case {
    const char* name;
    uint32_t mipFilter, minFilter, magFilter;
    bool checker;   // black and white texels, else one colour per level
    float uEnd;     // texture widths across the floor
    bool farAtTop;  // else the floor is drawn upside down, its near rows first
  };
  const Case cases[] = {
      {"nearest level", kFilterPoint, kFilterPoint, kFilterPoint, false, 2.0f, true},
      {"two levels mixed", kFilterLinear, kFilterLinear, kFilterLinear, false, 2.0f, false},
      {"point when minified", kFilterNone, kFilterPoint, kFilterLinear, true, 1.0f, false},
      {"linear when magnified", kFilterNone, kFilterPoint, kFilterLinear, true, 1.0f, true},
  };
  // Green grows by level, blue stays: a mix of two levels reads as between.
  auto levelColour = [](uint32_t level) { return Argb(255, 0, std::min(255u, level * 64u), 255); };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Texture* t = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 0, kFormatA8R8G8B8, &t), kResultOk);
    for (uint32_t level = 0; level < t->LevelCount(); ++level) {
      LockedRect lr;
      t->LockRect(level, &lr);
      const uint32_t size = 16u >> level;
      for (uint32_t i = 0; i < size * size; ++i)
        static_cast<uint32_t*>(lr.bits)[i] =
            k.checker ? ((i % size + i / size) % 2 ? 0xFFFFFFFFu : 0xFF000000u) : levelColour(level);
    }
    UseTexture(0, t, kFilterPoint);
    device->SetTextureStageState(0, TextureStageState::MinFilter, k.minFilter);
    device->SetTextureStageState(0, TextureStageState::MagFilter, k.magFilter);
    device->SetTextureStageState(0, TextureStageState::MipFilter, k.mipFilter);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    device->SetRenderState(RenderState::ZEnable, kFalse);
    // A plane seen from above it: its far edge 20 times as far as the near.
    const float far = 0.05f, n = float(kSize), l = n / 2 * (1 - far), r = n / 2 * (1 + far);
    ScreenVertex floor[6] = {{l, 0, 0.5f, far, 0xFFFFFFFFu, 0, 0},    {r, 0, 0.5f, far, 0xFFFFFFFFu, k.uEnd, 0},
                             {0, n, 0.5f, 1, 0xFFFFFFFFu, 0, 1},      {r, 0, 0.5f, far, 0xFFFFFFFFu, k.uEnd, 0},
                             {n, n, 0.5f, 1, 0xFFFFFFFFu, k.uEnd, 1}, {0, n, 0.5f, 1, 0xFFFFFFFFu, 0, 1}};
    if (!k.farAtTop)
      for (ScreenVertex& v : floor) v.y = n - v.y;
    // Row i from the near edge.
    auto row = [&](uint32_t i) { return k.farAtTop ? kSize - 1 - i : i; };
    auto draw = [&](bool general) {
      device->Clear(0, nullptr, kClearTarget, 0xFF804020u, 1.0f, 0);
      if (general) device->BeginVisibilityTest();
      EXPECT_EQ(device->DrawVerticesUP(kPrimitiveTriangleList, 6, floor, sizeof(ScreenVertex)), kResultOk);
      if (general) device->EndVisibilityTest(0);
      std::vector<uint32_t> words;
      for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) words.push_back(Pixel(x, y));
      return words;
    };
    const std::vector<uint32_t> general = draw(true);
    ForEachKernelSet([&] { EXPECT_EQ(draw(false), general); });
    auto at = [&](uint32_t x, uint32_t y) { return general[y * kSize + x]; };
    if (k.checker) {
      // Minified rows take single texels; magnified ones weigh four.
      auto pure = [](uint32_t c) { return c == 0xFFFFFFFFu || c == 0xFF000000u || c == 0xFF804020u; };
      for (uint32_t i = kSize - 4; i < kSize; ++i)
        for (uint32_t x = 0; x < kSize; ++x) EXPECT_TRUE(pure(at(x, row(i)))) << x << ", " << row(i);
      bool weighed = false;
      for (uint32_t x = 0; x < kSize; ++x) weighed |= !pure(at(x, row(0)));
      EXPECT_TRUE(weighed);
    } else {
      // Up the floor the levels grow row by row: more than two distinct.
      std::vector<int> greens;
      for (uint32_t i = 0; i < kSize; ++i) greens.push_back(Channel(at(kSize / 2, row(i)), 8));
      EXPECT_TRUE(std::is_sorted(greens.begin(), greens.end())) << testing::PrintToString(greens);
      std::sort(greens.begin(), greens.end());
      const size_t distinct = size_t(std::unique(greens.begin(), greens.end()) - greens.begin());
      EXPECT_GE(distinct, k.mipFilter == kFilterLinear ? 8u : 3u);
    }
    device->SetTexture(0, nullptr);
    t->Release();
  }
}

// The common state combinations run loops of their own. The same triangles
// drawn through states that take the general loops yet must give the same
// result (border addressing that no sample reaches, a stencil test that
// always passes and keeps, blending by one and zero, the modulate arguments
// of alpha swapped) leave the same colour and depth, word for word.
TEST_F(GraphicsFixture, FastLoopsDrawWhatTheGeneralLoopsDraw) {
  struct Case {
    Format format;
    uint32_t zFunc;
  };
  for (const Case& k :
       {Case{kFormatA8R8G8B8, kCmpLessEqual}, Case{kFormatX8R8G8B8, kCmpLess}, Case{kFormatA8R8G8B8, kCmpAlways}}) {
    SCOPED_TRACE(testing::Message() << "format " << k.format << " zFunc " << k.zFunc);
    Texture* t = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 2, k.format, &t), kResultOk);
    uint32_t seed = 99;
    for (uint32_t level = 0; level < 2; ++level) {
      LockedRect lr;
      t->LockRect(level, &lr);
      for (uint32_t i = 0; i < (16u >> level) * (16u >> level); ++i)
        static_cast<uint32_t*>(lr.bits)[i] = seed = seed * 1664525u + 1013904223u;
    }
    UseTexture(0, t, kFilterLinear);
    device->SetTextureStageState(0, TextureStageState::MipFilter, kFilterLinear);
    device->SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, kTopModulate);
    device->SetRenderState(RenderState::ZFunc, k.zFunc);
    device->SetRenderState(RenderState::StencilFunc, kCmpAlways);
    device->SetRenderState(RenderState::SrcBlend, kBlendOne);
    device->SetRenderState(RenderState::DestBlend, kBlendZero);

    auto draw = [&](bool general) {
      device->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0x12345678u, 1.0f, 7);
      const uint32_t address = general ? kAddressBorder : kAddressWrap;
      device->SetTextureStageState(0, TextureStageState::AddressU, address);
      device->SetTextureStageState(0, TextureStageState::AddressV, address);
      device->SetTextureStageState(0, TextureStageState::AlphaArg1, general ? kTaDiffuse : kTaTexture);
      device->SetTextureStageState(0, TextureStageState::AlphaArg2, general ? kTaTexture : kTaDiffuse);
      device->SetRenderState(RenderState::StencilEnable, general ? kTrue : kFalse);
      device->SetRenderState(RenderState::AlphaBlendEnable, general ? kTrue : kFalse);
      // Overlapping triangles at several depths and sizes (levels of detail
      // from under one to over one), with 1/w and colour varying per corner.
      const ScreenVertex tris[] = {
          {1, 2, 0.6f, 1.0f, Argb(255, 255, 128, 0), 0.1f, 0.1f},
          {31, 5, 0.2f, 0.25f, Argb(128, 0, 255, 64), 0.9f, 0.2f},
          {9, 30, 0.9f, 0.5f, Argb(200, 90, 30, 255), 0.3f, 0.9f},
          {4, 4, 0.4f, 0.8f, Argb(255, 10, 20, 30), 0.9f, 0.9f},
          {12, 6, 0.4f, 0.8f, Argb(60, 250, 250, 250), 0.1f, 0.5f},
          {6, 11, 0.1f, 0.3f, Argb(255, 128, 128, 128), 0.5f, 0.1f},
          {30, 30, 0.3f, 1.0f, Argb(255, 200, 100, 50), 0.15f, 0.85f},
          {2, 31, 0.7f, 1.0f, Argb(255, 50, 100, 200), 0.85f, 0.85f},
          {31, 1, 0.5f, 1.0f, Argb(100, 255, 255, 255), 0.5f, 0.15f},
      };
      EXPECT_EQ(device->DrawVerticesUP(kPrimitiveTriangleList, 9, tris, sizeof(ScreenVertex)), kResultOk);
      std::vector<uint32_t> words;
      Surface* depth = nullptr;
      device->GetDepthTarget(&depth);
      for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
          uint32_t d;
          std::memcpy(&d, depth->Data() + y * depth->Pitch() + 4 * x, 4);
          words.push_back(Pixel(x, y));
          words.push_back(d);
        }
      }
      depth->Release();
      return words;
    };
    const std::vector<uint32_t> general = draw(true);
    ForEachKernelSet([&] {
      const std::vector<uint32_t> fast = draw(false);
      EXPECT_EQ(fast, general);
      EXPECT_GT(std::count(fast.begin(), fast.end(), 0x12345678u), 0);  // some background is left
    });
    t->Release();
  }
}

// Equal texels weighed together give that texel back, bit for bit, at any
// weight across, down and between two levels: a texture of one colour reads
// as that colour through every filter and addressing mode but the border,
// in the general loops and the textured loops, on each kernel set. Each
// channel takes every value once over the draws; the flat quad puts its
// pixels on every weight across and down, the receding floor its rows on
// many weights between levels.
TEST_F(GraphicsFixture, TexturesOfOneColourReadAsThatColour) {
  struct Case {
    const char* name;
    uint32_t width, height, levels, address, filter, mipFilter;
    bool floor;
  };
  const Case cases[] = {
      {"bilinear, wrapped", 2, 2, 1, kAddressWrap, kFilterLinear, kFilterNone, false},
      {"bilinear, mirrored across three texels", 3, 3, 1, kAddressMirror, kFilterLinear, kFilterNone, false},
      {"bilinear, clamped", 4, 2, 1, kAddressClamp, kFilterLinear, kFilterNone, false},
      {"nearest, wrapped across three texels", 3, 2, 1, kAddressWrap, kFilterPoint, kFilterNone, false},
      {"trilinear", 16, 16, 0, kAddressWrap, kFilterLinear, kFilterLinear, true},
  };
  device->SetRenderState(RenderState::ZEnable, kFalse);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Texture* t = nullptr;
    ASSERT_EQ(device->CreateTexture(k.width, k.height, k.levels, kFormatA8R8G8B8, &t), kResultOk);
    UseTexture(0, t, k.filter);
    device->SetTextureStageState(0, TextureStageState::MipFilter, k.mipFilter);
    device->SetTextureStageState(0, TextureStageState::AddressU, k.address);
    device->SetTextureStageState(0, TextureStageState::AddressV, k.address);
    // At pixel (x, y) the coordinates in 24.8 texels are 8x + y / 4 and
    // 8y + x / 4, each an eighth of a step past its weight.
    const float n = float(kSize);
    auto corner = [&](float x, float y) {
      const float across = 8 * x + y / 4 - 4, down = 8 * y + x / 4 - 4;
      return ScreenVertex{
          x, y, 0.5f, 1, 0xFFFFFFFFu, (across / 256 + 0.5f) / float(k.width), (down / 256 + 0.5f) / float(k.height)};
    };
    std::vector<ScreenVertex> tris = {corner(0, 0), corner(n, 0), corner(0, n),
                                      corner(n, 0), corner(n, n), corner(0, n)};
    if (k.floor) {
      // Seen from above: its far edge 20 times as far as the near one.
      const float far = 0.05f, l = n / 2 * (1 - far), r = n / 2 * (1 + far);
      tris = {{l, 0, 0.5f, far, 0xFFFFFFFFu, 0, 0}, {r, 0, 0.5f, far, 0xFFFFFFFFu, 3, 0},
              {0, n, 0.5f, 1, 0xFFFFFFFFu, 0, 1},   {r, 0, 0.5f, far, 0xFFFFFFFFu, 3, 0},
              {n, n, 0.5f, 1, 0xFFFFFFFFu, 3, 1},   {0, n, 0.5f, 1, 0xFFFFFFFFu, 0, 1}};
    }
    for (uint32_t value = 0; value < 256; ++value) {
      const uint32_t texel = Argb(int(value), int(255 - value), int(value ^ 0x5Au), int((value * 7) & 255));
      for (uint32_t level = 0; level < t->LevelCount(); ++level) {
        LockedRect lr;
        t->LockRect(level, &lr);
        const uint32_t w = std::max(1u, k.width >> level), h = std::max(1u, k.height >> level);
        for (uint32_t y = 0; y < h; ++y)
          for (uint32_t x = 0; x < w; ++x)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + 4 * x, &texel, 4);
      }
      auto drawnWrong = [&](bool general) {
        device->Clear(0, nullptr, kClearTarget, ~texel, 1.0f, 0);
        if (general) device->BeginVisibilityTest();
        EXPECT_EQ(device->DrawVerticesUP(kPrimitiveTriangleList, 6, tris.data(), sizeof(ScreenVertex)), kResultOk);
        if (general) device->EndVisibilityTest(0);
        // The floor leaves the clear colour either side of it.
        EXPECT_GT(CountPixels(texel), kSize * kSize / 2);
        return kSize * kSize - CountPixels(texel) - CountPixels(~texel);
      };
      ForEachKernelSet([&] {
        ASSERT_EQ(drawnWrong(true), 0u) << std::hex << texel;
        ASSERT_EQ(drawnWrong(false), 0u) << std::hex << texel;
      });
    }
    t->Release();
  }
}

// The commonest draws (one texture stage over the diffuse colour, each of
// colour and alpha their product or one of them passed through, opaque or
// blended by source alpha) against the same draws with a visibility test
// open, which takes the general loops: random triangles with perspective,
// coordinates past the edges and every level size.
TEST_F(GraphicsFixture, TexturedDrawsMatchTheGeneralLoops) {
  // Random texels, or one value in every texel of every level (an opaque
  // texture's alpha bytes aside, which read as 255) but for one texel of
  // `offLevel`; of a size, level count and filter, drawn at coordinates
  // scaled by `reach`.
  struct Texels {
    bool oneColour;
    int offLevel;
    uint32_t width, height, levels, filter;
    float reach = 1;
  };
  static constexpr Texels kRandom{false, -1, 16, 16, 0, kFilterLinear}, kOneColour{true, -1, 16, 16, 0, kFilterLinear},
      kOneColourSmall{true, -1, 4, 4, 1, kFilterLinear}, kOneColourNearest{true, -1, 8, 4, 2, kFilterPoint},
      kOneColourOdd{true, -1, 12, 6, 1, kFilterLinear}, kOffInFirstLevel{true, 0, 16, 16, 0, kFilterLinear},
      kOffInSecondLevel{true, 1, 16, 16, 0, kFilterLinear}, kWideFar{false, -1, 64, 8, 1, kFilterLinear, 40},
      kNarrowFar{false, -1, 4, 32, 1, kFilterLinear, 40}, kNarrowFarBack{false, -1, 4, 32, 1, kFilterLinear, -40},
      kPastTheLimit{false, -1, 16, 16, 1, kFilterLinear, 3e6f}, kOddFar{false, -1, 12, 6, 1, kFilterLinear, 5};
  struct Case {
    Format target, texels;
    uint32_t addressU, addressV, mipFilter;
    uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    bool blend, depth, zEnable;
    uint32_t zFunc;
    bool zWrite;
    bool unbound = false;  // no texture: the stage reads white texels
    // Texels with alpha 0 in a checker of 4x4 blocks (and many of the others
    // faint), and half the triangles one colour with alpha 0 or faint:
    // pixels that blend to nothing.
    bool clear = false;
    Texels texture = kRandom;
  };
  const Case cases[] = {
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressWrap, kFilterLinear, kTopModulate, kTaTexture,
       kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse, false, true, true, kCmpLessEqual, true},
      {kFormatX8R8G8B8, kFormatX8R8G8B8, kAddressClamp, kAddressClamp, kFilterLinear, kTopModulate, kTaDiffuse,
       kTaTexture, kTopSelectArg1, kTaTexture, kTaDiffuse, true, true, true, kCmpLess, true},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressClampToEdge, kFilterNone, kTopModulate, kTaCurrent,
       kTaTexture, kTopSelectArg1, kTaDiffuse, kTaTexture, true, true, true, kCmpGreater, false},
      {kFormatA8R8G8B8, kFormatX8R8G8B8, kAddressClamp, kAddressWrap, kFilterPoint, kTopModulate, kTaTexture,
       kTaDiffuse, kTopDisable, kTaTexture, kTaDiffuse, false, true, false, kCmpNever, true},
      {kFormatX8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressWrap, kFilterLinear, kTopModulate, kTaTexture,
       kTaCurrent, kTopSelectArg2, kTaDiffuse, kTaTexture, true, false, true, kCmpLessEqual, true},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressClamp, kAddressClamp, kFilterLinear, kTopModulate, kTaTexture,
       kTaDiffuse, kTopModulate, kTaDiffuse, kTaTexture, false, true, true, kCmpNotEqual, true},
      // Text: colour from the diffuse colour, alpha the product, blended
      // over the target with and without a depth test.
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressClamp, kAddressClamp, kFilterNone, kTopSelectArg1, kTaDiffuse,
       kTaCurrent, kTopModulate, kTaTexture, kTaDiffuse, true, true, true, kCmpLessEqual, true},
      {kFormatX8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressClamp, kFilterLinear, kTopSelectArg2, kTaTexture,
       kTaCurrent, kTopModulate, kTaDiffuse, kTaTexture, true, false, true, kCmpLessEqual, true},
      // Colour from the texture, alpha from either side.
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressWrap, kFilterLinear, kTopSelectArg1, kTaTexture,
       kTaDiffuse, kTopSelectArg2, kTaTexture, kTaDiffuse, true, true, true, kCmpLess, true},
      {kFormatA8R8G8B8, kFormatX8R8G8B8, kAddressClamp, kAddressWrap, kFilterLinear, kTopSelectArg2, kTaDiffuse,
       kTaTexture, kTopSelectArg1, kTaTexture, kTaDiffuse, true, true, false, kCmpLessEqual, true},
      // Particles without their texture, untextured sprites, and a disabled
      // stage (the diffuse colour as it stands).
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressWrap, kFilterLinear, kTopModulate, kTaTexture,
       kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse, true, true, true, kCmpLessEqual, false, true},
      {kFormatX8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressWrap, kFilterLinear, kTopSelectArg1, kTaTexture,
       kTaDiffuse, kTopSelectArg2, kTaTexture, kTaDiffuse, true, true, true, kCmpLess, true, true},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressWrap, kFilterLinear, kTopSelectArg1, kTaDiffuse,
       kTaTexture, kTopSelectArg1, kTaTexture, kTaDiffuse, false, true, true, kCmpGreater, true, true},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressWrap, kFilterLinear, kTopDisable, kTaTexture, kTaDiffuse,
       kTopDisable, kTaTexture, kTaDiffuse, true, false, true, kCmpLessEqual, true, true},
      // Clear texels and colours: text and particles, one and two levels,
      // alpha from the texture alone, over an opaque target (whose alpha
      // byte blending makes 255), without a texture and with none read.
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressClamp, kAddressClamp, kFilterNone, kTopSelectArg1, kTaDiffuse,
       kTaCurrent, kTopModulate, kTaTexture, kTaDiffuse, true, true, true, kCmpLessEqual, true, false, true},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressWrap, kFilterLinear, kTopModulate, kTaTexture,
       kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse, true, false, true, kCmpLessEqual, true, false, true},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressClamp, kFilterLinear, kTopSelectArg1, kTaTexture,
       kTaDiffuse, kTopSelectArg1, kTaTexture, kTaDiffuse, true, true, true, kCmpLess, true, false, true},
      {kFormatX8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressClamp, kFilterLinear, kTopSelectArg2, kTaTexture,
       kTaCurrent, kTopModulate, kTaDiffuse, kTaTexture, true, false, true, kCmpLessEqual, true, false, true},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressWrap, kFilterLinear, kTopModulate, kTaTexture,
       kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse, true, true, true, kCmpLessEqual, false, true, true},
      // Texels whose alpha is not read: opaque ones, and alpha from the colour.
      {kFormatA8R8G8B8, kFormatX8R8G8B8, kAddressClamp, kAddressWrap, kFilterNone, kTopModulate, kTaTexture, kTaDiffuse,
       kTopModulate, kTaTexture, kTaDiffuse, true, true, true, kCmpLessEqual, true, false, true},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressWrap, kFilterNone, kTopSelectArg1, kTaTexture,
       kTaDiffuse, kTopSelectArg2, kTaTexture, kTaDiffuse, true, false, true, kCmpLessEqual, true, false, true},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressWrap, kFilterLinear, kTopDisable, kTaTexture, kTaDiffuse,
       kTopDisable, kTaTexture, kTaDiffuse, true, true, true, kCmpLessEqual, true, true, true},
      // A texture none of whose texels is read.
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressWrap, kFilterLinear, kTopSelectArg2, kTaTexture,
       kTaDiffuse, kTopSelectArg2, kTaTexture, kTaDiffuse, true, true, true, kCmpLessEqual, true},
      // Textures of one colour: of one level and of several, square or
      // not, a power of two or not, through each filter and addressing mode
      // and each source of colour and alpha; with opaque texels whose alpha
      // bytes differ, under a border that samples reach, and one texel off
      // in the first or second level.
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressWrap, kFilterLinear, kTopModulate, kTaTexture,
       kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse, false, true, true, kCmpLessEqual, true, false, false,
       kOneColourSmall},
      {kFormatX8R8G8B8, kFormatA8R8G8B8, kAddressClamp, kAddressClamp, kFilterLinear, kTopSelectArg1, kTaTexture,
       kTaDiffuse, kTopSelectArg2, kTaTexture, kTaDiffuse, true, true, true, kCmpLess, true, false, false, kOneColour},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressMirror, kAddressWrap, kFilterPoint, kTopModulate, kTaDiffuse,
       kTaTexture, kTopSelectArg1, kTaTexture, kTaDiffuse, true, true, true, kCmpGreater, false, false, false,
       kOneColourNearest},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressMirror, kFilterNone, kTopSelectArg1, kTaTexture,
       kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse, false, false, true, kCmpLessEqual, true, false, false,
       kOneColourOdd},
      {kFormatA8R8G8B8, kFormatX8R8G8B8, kAddressWrap, kAddressClamp, kFilterLinear, kTopModulate, kTaTexture,
       kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse, true, true, true, kCmpLessEqual, true, false, false,
       kOneColour},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressBorder, kAddressWrap, kFilterLinear, kTopModulate, kTaTexture,
       kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse, true, true, true, kCmpLessEqual, true, false, false,
       kOneColour},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressWrap, kFilterLinear, kTopModulate, kTaTexture,
       kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse, true, true, true, kCmpLessEqual, true, false, false,
       kOffInFirstLevel},
      {kFormatX8R8G8B8, kFormatA8R8G8B8, kAddressClamp, kAddressWrap, kFilterLinear, kTopModulate, kTaTexture,
       kTaDiffuse, kTopSelectArg1, kTaTexture, kTaDiffuse, false, true, true, kCmpLessEqual, true, false, false,
       kOffInSecondLevel},
      // Mirrored across or down, the other axis clamped or wrapped, on wide
      // and narrow textures, at coordinates many textures past either edge
      // and past the sampler's limit; with clear texels, two levels mixed,
      // and sizes that are not a power of two.
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressMirror, kAddressClamp, kFilterNone, kTopModulate, kTaTexture,
       kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse, true, true, true, kCmpLessEqual, false},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressClamp, kAddressMirror, kFilterNone, kTopModulate, kTaTexture,
       kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse, false, true, true, kCmpLessEqual, true, false, false,
       kWideFar},
      {kFormatX8R8G8B8, kFormatA8R8G8B8, kAddressMirror, kAddressWrap, kFilterNone, kTopSelectArg1, kTaTexture,
       kTaDiffuse, kTopSelectArg1, kTaTexture, kTaDiffuse, true, true, true, kCmpLess, true, false, false, kNarrowFar},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressWrap, kAddressMirror, kFilterNone, kTopModulate, kTaTexture,
       kTaDiffuse, kTopSelectArg2, kTaTexture, kTaDiffuse, true, false, true, kCmpLessEqual, true, false, false,
       kPastTheLimit},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressMirror, kAddressClamp, kFilterNone, kTopSelectArg1, kTaDiffuse,
       kTaCurrent, kTopModulate, kTaTexture, kTaDiffuse, true, true, true, kCmpLessEqual, true, false, true,
       kNarrowFarBack},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressMirror, kAddressClamp, kFilterLinear, kTopModulate, kTaTexture,
       kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse, true, true, true, kCmpLessEqual, true},
      {kFormatA8R8G8B8, kFormatA8R8G8B8, kAddressClamp, kAddressMirror, kFilterNone, kTopModulate, kTaTexture,
       kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse, true, true, true, kCmpLessEqual, true, false, false, kOddFar},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "target " << k.target << " texels " << k.texels << " address " << k.addressU
                                    << "/" << k.addressV << " colorOp " << k.colorOp << " alphaOp " << k.alphaOp
                                    << " zFunc " << k.zFunc << (k.unbound ? " unbound" : "")
                                    << (k.clear ? " clear" : "") << (k.texture.oneColour ? " one colour" : "")
                                    << " off level " << k.texture.offLevel << " size " << k.texture.width << "x"
                                    << k.texture.height << " reach " << k.texture.reach);
    Create(k.target, kFormatD24S8, kMultiSampleNone);
    Texture* t = nullptr;
    ASSERT_EQ(device->CreateTexture(k.texture.width, k.texture.height, k.texture.levels, k.texels, &t), kResultOk);
    uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (uint32_t level = 0; level < t->LevelCount(); ++level) {
      LockedRect lr;
      t->LockRect(level, &lr);
      const uint32_t w = std::max(1u, k.texture.width >> level), h = std::max(1u, k.texture.height >> level);
      for (uint32_t i = 0; i < w * h; ++i) {
        const bool block = ((i % w) / 4 + (i / w) / 4) % 2 != 0;
        uint32_t texel = k.clear && block ? next() & 0x00FFFFFFu : next();
        // Alphas either side of where faint colours make 0.
        constexpr uint32_t kEdges[] = {42, 43, 63, 64, 127, 128};
        if (k.clear && !block && i % 3 != 0) texel = (texel & 0x00FFFFFFu) | kEdges[i % 6] << 24;
        if (k.texture.oneColour)
          texel = k.texels == kFormatX8R8G8B8 ? (texel & 0xFF000000u) | 0x00C08040u : 0xB0C08040u;
        if (int(level) == k.texture.offLevel && i == w * h - 1) texel ^= 0x00000100u;
        std::memcpy(static_cast<uint8_t*>(lr.bits) + i / w * lr.pitch + 4 * (i % w), &texel, 4);
      }
    }
    UseTexture(0, k.unbound ? nullptr : t, k.texture.filter);
    const std::pair<TextureStageState, uint32_t> stage[] = {
        {TextureStageState::MipFilter, k.mipFilter}, {TextureStageState::AddressU, k.addressU},
        {TextureStageState::AddressV, k.addressV},   {TextureStageState::ColorOp, k.colorOp},
        {TextureStageState::ColorArg1, k.colorArg1}, {TextureStageState::ColorArg2, k.colorArg2},
        {TextureStageState::AlphaOp, k.alphaOp},     {TextureStageState::AlphaArg1, k.alphaArg1},
        {TextureStageState::AlphaArg2, k.alphaArg2}};
    for (const auto& [state, value] : stage) device->SetTextureStageState(0, state, value);
    device->SetRenderState(RenderState::AlphaBlendEnable, k.blend ? kTrue : kFalse);
    device->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
    device->SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
    device->SetRenderState(RenderState::ZEnable, k.zEnable ? kTrue : kFalse);
    device->SetRenderState(RenderState::ZFunc, k.zFunc);
    device->SetRenderState(RenderState::ZWriteEnable, k.zWrite ? kTrue : kFalse);
    Surface* colour = nullptr;
    Surface* depth = nullptr;
    device->GetRenderTarget(&colour);
    device->GetDepthTarget(&depth);
    if (!k.depth) device->SetRenderTarget(colour, nullptr);
    std::vector<ScreenVertex> tris = RandomTriangles(next, k.clear);
    auto unit = [&] { return float(next() >> 8) / float(1u << 24); };
    // Rows from the second pixel to the target's last, at the depth that
    // the ramp holds in every fourth pixel, with one w and one colour
    // throughout and coordinates down that do not change along a row.
    const uint32_t flat = k.clear ? 0x00FFE080u : 0xC0FFE080u;
    for (const ScreenVertex& v :
         {ScreenVertex{1, 24, 0.5f, 0.5f, flat, 0, 0}, ScreenVertex{32, 24, 0.5f, 0.5f, flat, 2.5f, 0},
          ScreenVertex{1, 32, 0.5f, 0.5f, flat, 0, 0.7f}, ScreenVertex{1, 32, 0.5f, 0.5f, flat, 0, 0.7f},
          ScreenVertex{32, 24, 0.5f, 0.5f, flat, 2.5f, 0}, ScreenVertex{32, 32, 0.5f, 0.5f, flat, 2.5f, 0.7f}})
      tris.push_back(v);
    // Pixel centres on texel centres (weights of 0), down only on the right.
    for (const auto& [x0, u1] : {std::pair<float, float>{0, 1.0f}, {16, 2.5f}})
      for (const ScreenVertex& v :
           {ScreenVertex{x0, 0, 0.3f, 1, flat, 0, 0}, ScreenVertex{x0 + 16, 0, 0.3f, 1, flat, u1, 0},
            ScreenVertex{x0, 16, 0.3f, 1, flat, 0, 1}, ScreenVertex{x0, 16, 0.3f, 1, flat, 0, 1},
            ScreenVertex{x0 + 16, 0, 0.3f, 1, flat, u1, 0}, ScreenVertex{x0 + 16, 16, 0.3f, 1, flat, u1, 1}})
        tris.push_back(v);
    // Quads as text and sprites draw them, two triangles over the same rows
    // (drawn a row of both at a time): either diagonal, so the first
    // triangle is left or right of the second; a fourth corner off the plane
    // of the other three, so the halves' steps differ; colours per corner or
    // one for the quad or for each half; and one half drawn again in another
    // colour right after itself, a pair whose spans overlap.
    for (int q = 0; q < 14; ++q) {
      float x0 = unit() * 40 - 6, y0 = unit() * 40 - 6;
      if (q == 5) x0 = y0 = 3;  // the overlapping pair, in view
      const float x1 = x0 + 1 + unit() * 24, y1 = y0 + 1 + unit() * 12;
      const float rhw = 0.2f + unit() * 1.3f;
      const bool flatQuad = q % 2 != 0;
      // Clear quads of alpha 0 and faint ones of alpha 1 to 3, whose
      // texels of alpha up to 127, 63 or 42 make alpha 0 (the second half
      // of some in another colour).
      uint32_t quadColour = k.clear && q % 2 != 0 ? next() & 0x00FFFFFFu : next();
      if (k.clear && (q % 4 == 3 || q > 8) && q % 2 != 0) quadColour |= uint32_t(1 + q % 3) << 24;
      ScreenVertex c[4];
      for (int i = 0; i < 4; ++i)
        c[i] = {i % 2 ? x1 : x0,   i / 2 ? y1 : y0,  unit(), rhw, flatQuad ? quadColour : next(),
                unit() * 4 - 1.5f, unit() * 4 - 1.5f};
      // Each half from a corner of its own, as the planes start there.
      const int order[2][6] = {{0, 1, 2, 1, 3, 2}, {0, 1, 3, 3, 2, 0}};
      const uint32_t secondColour = flatQuad && q % 4 == 3 ? next() : 0;
      for (int n = 0; n < 6; ++n) {
        ScreenVertex v = c[order[q % 3 == 0][n]];
        if (n >= 3 && secondColour) v.colour = secondColour;
        tris.push_back(v);
        if (q == 5 && n == 2)
          for (int i = 0; i < 3; ++i) {
            tris.push_back(tris[tris.size() - 3]);
            tris.back().colour = 0x80FF00FFu;
          }
      }
    }
    for (ScreenVertex& v : tris) {
      v.u *= k.texture.reach;
      v.v *= k.texture.reach;
    }

    auto draw = [&](bool general) {
      device->Clear(0, nullptr, kClearTarget, 0x80402010u, 1.0f, 0);
      const uint8_t depthRamp[4] = {0x00, 0x80, 0xFF, 0x40};  // stored depths over stencil 0x5A
      for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
          const uint32_t d = uint32_t(depthRamp[(x + y) & 3]) << 24 | 0x5A;
          std::memcpy(depth->Data() + y * depth->Pitch() + 4 * x, &d, 4);
        }
      if (general) device->BeginVisibilityTest();
      const uint64_t before = device->Statistics().pixelsWritten;
      EXPECT_EQ(
          device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(tris.size()), tris.data(), sizeof(ScreenVertex)),
          kResultOk);
      if (general) device->EndVisibilityTest(0);
      std::vector<uint32_t> words{uint32_t(device->Statistics().pixelsWritten - before)};
      for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
          uint32_t c, d;  // as stored: the alpha byte of an X8R8G8B8 target too
          std::memcpy(&c, colour->Data() + y * colour->Pitch() + 4 * x, 4);
          std::memcpy(&d, depth->Data() + y * depth->Pitch() + 4 * x, 4);
          words.push_back(c);
          words.push_back(d);
        }
      return words;
    };
    const std::vector<uint32_t> general = draw(true);
    ForEachKernelSet([&] {
      const std::vector<uint32_t> fast = draw(false);
      EXPECT_EQ(fast, general);
      if (k.zEnable && k.zFunc == kCmpNever) {
        EXPECT_EQ(fast[0], 0u);
      } else {
        EXPECT_GT(fast[0], 500u);  // pixels drawn
      }
    });
    colour->Release();
    depth->Release();
    t->Release();
  }
}

// Draws whose pixels go on through fog, an alpha test, other blending or a
// write mask (the world with its fog and cut-outs, the screen filter's
// blend, one and two stages, with and without a texture) against the same
// draws with a visibility test open, which takes the pixel-by-pixel writer.
TEST_F(GraphicsFixture, FoggedTestedAndBlendedDrawsMatchThePixelWriter) {
  struct Case {
    const char* name;
    Format target;
    bool textured, twoStages;
    uint32_t fogMode;  // kFogNone with fog: the program's factor as it stands
    bool fog, alphaTest;
    uint32_t alphaFunc;
    bool blend;
    uint32_t srcBlend, destBlend, blendOp, writeMask, zFunc;
    bool zWrite;
    uint32_t alphaRef = 100;
    float fogStart = 0.8f, fogEnd = 3.5f;
    // Texels with alpha 0 in a checker of 4x4 blocks, and every other
    // triangle one colour with alpha 0.
    bool clear = false;
    // Fog from the program's own output, which changes along and down a
    // triangle and from one half of a quad to the other (the screen
    // program's is w, the same over a quad).
    bool ownFog = false;
    bool oneColour = false;  // every texel the same
    uint32_t addressU = kAddressWrap, addressV = kAddressWrap;
    // One alpha at every corner (and 255 in the one colour); 0: as made.
    uint32_t cornerAlpha = 0;
    // With ownFog, this fog at every corner instead (below 0: none).
    float flatFog = -1.0f;
  };
  constexpr uint32_t kAll = kColorWriteAlpha | kColorWriteRed | kColorWriteGreen | kColorWriteBlue;
  const Case cases[] = {
      {"world", kFormatA8R8G8B8, true, false, kFogLinear, true, true, kCmpGreaterEqual, false, kBlendOne, kBlendZero,
       kBlendOpAdd, kAll, kCmpLessEqual, true},
      {"screen blend", kFormatA8R8G8B8, true, false, kFogNone, false, false, kCmpAlways, true, kBlendInvDestColor,
       kBlendOne, kBlendOpAdd, kAll, kCmpAlways, false},
      {"colour only", kFormatX8R8G8B8, true, false, kFogExp, true, false, kCmpAlways, false, kBlendOne, kBlendZero,
       kBlendOpAdd, kAll & ~kColorWriteAlpha, kCmpLessEqual, false},
      {"untextured", kFormatA8R8G8B8, false, false, kFogExp2, true, true, kCmpLess, false, kBlendOne, kBlendZero,
       kBlendOpAdd, kAll, kCmpLessEqual, true},
      {"cut-out sprite", kFormatA8R8G8B8, true, false, kFogNone, false, true, kCmpGreater, true, kBlendSrcAlpha,
       kBlendInvSrcAlpha, kBlendOpAdd, kAll, kCmpAlways, true},
      {"subtract", kFormatX8R8G8B8, true, false, kFogNone, true, true, kCmpNotEqual, true, kBlendOne, kBlendOne,
       kBlendOpRevSubtract, kAll, kCmpGreater, true},
      {"two stages", kFormatA8R8G8B8, true, true, kFogLinear, true, false, kCmpAlways, true, kBlendSrcAlpha, kBlendOne,
       kBlendOpAdd, kAll, kCmpLess, true},
      {"two stages tested", kFormatA8R8G8B8, true, true, kFogNone, false, true, kCmpLessEqual, true, kBlendDestColor,
       kBlendZero, kBlendOpAdd, kColorWriteRed | kColorWriteBlue, kCmpNotEqual, true},

      // Effect strips in the world: fogged, cut out and blended by source
      // alpha without writing depth, by the table and by the program.
      {"fogged strip", kFormatA8R8G8B8, true, false, kFogLinear, true, true, kCmpGreaterEqual, true, kBlendSrcAlpha,
       kBlendInvSrcAlpha, kBlendOpAdd, kAll, kCmpLessEqual, false},
      {"program-fogged strip", kFormatX8R8G8B8, true, false, kFogNone, true, true, kCmpGreater, true, kBlendSrcAlpha,
       kBlendInvSrcAlpha, kBlendOpAdd, kAll, kCmpLessEqual, false},
      // Effects that add to the target: by source alpha (pixels of alpha 0
      // keep it) and by the target's inverse alpha.
      {"additive", kFormatA8R8G8B8, true, false, kFogLinear, true, true, kCmpGreaterEqual, true, kBlendSrcAlpha,
       kBlendOne, kBlendOpAdd, kAll, kCmpLessEqual, false, 1},
      {"additive clear pixels kept", kFormatX8R8G8B8, true, false, kFogNone, false, true, kCmpGreaterEqual, true,
       kBlendSrcAlpha, kBlendOne, kBlendOpAdd, kAll, kCmpLess, false, 0, 0.8f, 3.5f, true},
      {"added under the target's alpha", kFormatA8R8G8B8, true, false, kFogNone, false, true, kCmpGreaterEqual, true,
       kBlendInvDestAlpha, kBlendOne, kBlendOpAdd, kAll, kCmpLessEqual, false, 0, 0.8f, 3.5f, true},
      {"added under the target's alpha, mirrored across",
       kFormatA8R8G8B8,
       true,
       false,
       kFogNone,
       false,
       true,
       kCmpGreaterEqual,
       true,
       kBlendInvDestAlpha,
       kBlendOne,
       kBlendOpAdd,
       kAll,
       kCmpAlways,
       false,
       1,
       0.8f,
       3.5f,
       true,
       false,
       false,
       kAddressMirror,
       kAddressClamp},
      // The table without a range (all or nothing about its end), one
      // whose factors are all NaN (full fog), and references at the edges.
      {"table fog without a range", kFormatA8R8G8B8, true, false, kFogLinear, true, true, kCmpLess, true,
       kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd, kAll, kCmpLessEqual, true, 255, 2.0f, 2.0f},
      {"fog past infinity", kFormatX8R8G8B8, true, false, kFogLinear, true, true, kCmpLessEqual, false, kBlendOne,
       kBlendZero, kBlendOpAdd, kAll, kCmpGreaterEqual, true, 255, 0.8f, INFINITY},
      // Pixels of alpha 0: lost to the test whatever the target, kept and
      // drawn (the target's words unchanged), or the only ones drawn, with
      // depth written.
      {"clear cut-outs", kFormatX8R8G8B8, true, false, kFogLinear, true, true, kCmpGreater, true, kBlendSrcAlpha,
       kBlendInvSrcAlpha, kBlendOpAdd, kAll, kCmpLessEqual, true, 0, 0.8f, 3.5f, true},
      {"clear pixels kept", kFormatA8R8G8B8, true, false, kFogNone, true, true, kCmpGreaterEqual, true, kBlendSrcAlpha,
       kBlendInvSrcAlpha, kBlendOpAdd, kAll, kCmpLess, false, 0, 0.8f, 3.5f, true},
      {"only clear pixels", kFormatA8R8G8B8, true, false, kFogNone, false, true, kCmpEqual, true, kBlendSrcAlpha,
       kBlendInvSrcAlpha, kBlendOpAdd, kAll, kCmpLessEqual, true, 0, 0.8f, 3.5f, true},
      {"strip fogged by its program",
       kFormatA8R8G8B8,
       true,
       false,
       kFogNone,
       true,
       true,
       kCmpGreaterEqual,
       true,
       kBlendSrcAlpha,
       kBlendInvSrcAlpha,
       kBlendOpAdd,
       kAll,
       kCmpLessEqual,
       false,
       1,
       0.8f,
       3.5f,
       true,
       true},
      {"world fogged by its program through the table",
       kFormatX8R8G8B8,
       true,
       false,
       kFogLinear,
       true,
       true,
       kCmpGreaterEqual,
       false,
       kBlendOne,
       kBlendZero,
       kBlendOpAdd,
       kAll,
       kCmpLessEqual,
       true,
       60,
       0.8f,
       3.5f,
       false,
       true},
      // A one-colour ground cut out and fogged by its program, and a sky
      // dome fogged by the table that leaves the target's alpha, on targets
      // with alpha and without.
      {"one-colour ground",
       kFormatA8R8G8B8,
       true,
       false,
       kFogNone,
       true,
       true,
       kCmpGreaterEqual,
       false,
       kBlendOne,
       kBlendZero,
       kBlendOpAdd,
       kAll,
       kCmpLessEqual,
       true,
       128,
       0.8f,
       3.5f,
       false,
       true,
       true},
      {"one-colour sky",
       kFormatA8R8G8B8,
       true,
       false,
       kFogLinear,
       true,
       false,
       kCmpAlways,
       false,
       kBlendOne,
       kBlendZero,
       kBlendOpAdd,
       kAll & ~kColorWriteAlpha,
       kCmpLessEqual,
       false,
       100,
       0.8f,
       3.5f,
       false,
       false,
       true},
      {"one-colour sky on an opaque target",
       kFormatX8R8G8B8,
       true,
       false,
       kFogLinear,
       true,
       false,
       kCmpAlways,
       false,
       kBlendOne,
       kBlendZero,
       kBlendOpAdd,
       kAll & ~kColorWriteAlpha,
       kCmpLessEqual,
       false,
       100,
       0.8f,
       3.5f,
       false,
       false,
       true},
      // Write masks: alpha alone blended, and red and blue with and without
      // blending, fogged, tested or neither.
      {"alpha alone", kFormatX8R8G8B8, true, false, kFogLinear, true, false, kCmpAlways, true, kBlendSrcAlpha,
       kBlendInvSrcAlpha, kBlendOpAdd, kColorWriteAlpha, kCmpLess, true},
      {"red and blue", kFormatA8R8G8B8, true, false, kFogNone, false, true, kCmpGreater, false, kBlendOne, kBlendZero,
       kBlendOpAdd, kColorWriteRed | kColorWriteBlue, kCmpLessEqual, true},
      {"red and blue blended", kFormatX8R8G8B8, true, false, kFogLinear, true, true, kCmpGreaterEqual, true,
       kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd, kColorWriteRed | kColorWriteBlue, kCmpLessEqual, false, 0, 0.8f,
       3.5f, true},
      {"colour blended, neither fogged nor tested", kFormatA8R8G8B8, true, false, kFogNone, false, false, kCmpAlways,
       true, kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd, kAll & ~kColorWriteAlpha, kCmpLessEqual, true},
      {"screen blend of colour", kFormatX8R8G8B8, false, false, kFogNone, false, false, kCmpAlways, true,
       kBlendInvDestColor, kBlendOne, kBlendOpAdd, kAll & ~kColorWriteAlpha, kCmpAlways, false},
  };
  // The world's cut-out test over ground lit unevenly, or of one alpha at
  // every corner over white or opaque texels, which the test then passes
  // everywhere (depth is written at once), in some triangles or nowhere.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (const auto& [name, textured, ref, alpha] :
       {std::tuple{"unevenly lit world", false, 100u, 0u}, std::tuple{"solid world", false, 128u, 0xCCu},
        std::tuple{"solid textured world", true, 255u, 0xFFu}}) {
    Case c = cases[0];
    c.name = name;
    c.textured = c.oneColour = textured;
    c.alphaRef = ref;
    c.cornerAlpha = alpha;
    all.push_back(c);
  }
  // Screen-space layers fogged by their program with one factor over every
  // triangle: none, all fog (the fog colour, alpha kept) and between; with
  // the alpha test, and without it over an opaque target, where no pixel
  // is known to be left alone.
  for (const auto& [name, fog, tested] :
       {std::tuple{"layer without fog", 1.0f, true}, std::tuple{"layer all fog", 0.0f, true},
        std::tuple{"layer half fogged", 0.5f, true}, std::tuple{"untested layer all fog", 0.0f, false}}) {
    Case c = cases[9];  // the program-fogged strip
    c.name = name;
    c.ownFog = true;
    c.flatFog = fog;
    c.alphaTest = tested;
    all.push_back(c);
  }
  static float sFlatFog;
  for (const Case& k : all) {
    SCOPED_TRACE(k.name);
    Create(k.target, kFormatD24S8, kMultiSampleNone);
    Texture* t = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 0, kFormatA8R8G8B8, &t), kResultOk);
    uint32_t seed = 11;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (uint32_t level = 0; level < t->LevelCount(); ++level) {
      LockedRect lr;
      t->LockRect(level, &lr);
      const uint32_t size = 16u >> level;
      for (uint32_t i = 0; i < size * size; ++i) {
        const bool block = ((i % size) / 4 + (i / size) / 4) % 2 != 0;
        const uint32_t texel = k.clear && block ? next() & 0x00FFFFFFu : next();
        static_cast<uint32_t*>(lr.bits)[i] = k.oneColour ? (k.cornerAlpha ? 0xFFE0B090u : 0xC8E0B090u) : texel;
      }
    }
    UseTexture(0, k.textured ? t : nullptr, kFilterLinear);
    device->SetTextureStageState(0, TextureStageState::MipFilter, kFilterLinear);
    device->SetTextureStageState(0, TextureStageState::AddressU, k.addressU);
    device->SetTextureStageState(0, TextureStageState::AddressV, k.addressV);
    device->SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, kTopModulate);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
    uint32_t ownFogShader = 0;
    sFlatFog = k.flatFog;
    if (k.ownFog) {
      const VertexElement screen[] = {
          {0, 0, 0, VertexType::Float4}, {0, 1, 16, VertexType::Color}, {0, 2, 20, VertexType::Float2}};
      VertexProgram program = ScreenSpaceProgram(&kScreenLayout);
      program.run = [](const VertexProgramInput& input, uint32_t first, uint32_t count, ShadedVertex* out) {
        ScreenSpaceProgram().run(input, first, count, out);
        for (uint32_t i = 0; i < count; ++i)
          out[i].fog = sFlatFog >= 0.0f ? sFlatFog : out[i].position[2] * 4.0f - 0.3f;
      };
      ASSERT_EQ(device->CreateVertexShader(screen, 3, program, &ownFogShader), kResultOk);
      device->SetVertexShader(ownFogShader);
    }
    if (k.twoStages) {
      UseTexture(1, t, kFilterLinear);
      device->SetTextureStageState(1, TextureStageState::ColorOp, kTopAdd);
      device->SetTextureStageState(1, TextureStageState::ColorArg1, kTaTexture);
      device->SetTextureStageState(1, TextureStageState::ColorArg2, kTaCurrent);
      device->SetTextureStageState(1, TextureStageState::AlphaOp, kTopSelectArg2);
      device->SetTextureStageState(1, TextureStageState::AlphaArg2, kTaCurrent);
    }
    const std::pair<RenderState, uint32_t> states[] = {{RenderState::FogEnable, k.fog ? kTrue : kFalse},
                                                       {RenderState::FogTableMode, k.fogMode},
                                                       {RenderState::FogStart, FloatBits(k.fogStart)},
                                                       {RenderState::FogEnd, FloatBits(k.fogEnd)},
                                                       {RenderState::FogDensity, FloatBits(0.6f)},
                                                       {RenderState::FogColor, Argb(40, 90, 160, 220)},
                                                       {RenderState::AlphaTestEnable, k.alphaTest ? kTrue : kFalse},
                                                       {RenderState::AlphaFunc, k.alphaFunc},
                                                       {RenderState::AlphaRef, k.alphaRef},
                                                       {RenderState::AlphaBlendEnable, k.blend ? kTrue : kFalse},
                                                       {RenderState::SrcBlend, k.srcBlend},
                                                       {RenderState::DestBlend, k.destBlend},
                                                       {RenderState::BlendOp, k.blendOp},
                                                       {RenderState::ColorWriteEnable, k.writeMask},
                                                       {RenderState::ZFunc, k.zFunc},
                                                       {RenderState::ZWriteEnable, k.zWrite ? kTrue : kFalse}};
    for (const auto& [state, value] : states) device->SetRenderState(state, value);
    Surface* colour = nullptr;
    Surface* depth = nullptr;
    device->GetRenderTarget(&colour);
    device->GetDepthTarget(&depth);
    std::vector<ScreenVertex> tris = RandomTriangles(next, k.clear);
    auto unit = [&] { return float(next() >> 8) / float(1u << 24); };
    // Quads as sprites and effect strips draw them, each half of one w of
    // its own, magnified alike, so the halves go a row of both at a time;
    // with clear pixels, every other quad of one colour with alpha 0.
    for (int q = 0; q < 6; ++q) {
      const float x0 = unit() * 24, y0 = unit() * 24, x1 = x0 + 2 + unit() * 20, y1 = y0 + 2 + unit() * 10;
      const float rhw[2] = {0.2f + unit() * 1.3f, 0.2f + unit() * 1.3f};
      const uint32_t quadColour = k.clear && q % 2 != 0 ? next() & 0x00FFFFFFu : 0;
      ScreenVertex c[4];
      for (int i = 0; i < 4; ++i) {
        const float x = i % 2 ? x1 : x0, y = i / 2 ? y1 : y0;
        c[i] = {x, y, unit(), 0, quadColour ? quadColour : next(), (x + 0.3f) / 64, (y + 0.6f) / 64};
      }
      const int order[6] = {0, 1, 2, 1, 3, 2};
      for (int n = 0; n < 6; ++n) {
        tris.push_back(c[order[n]]);
        tris.back().rhw = rhw[n / 3];
      }
    }
    if (k.cornerAlpha)
      for (ScreenVertex& v : tris) v.colour = (v.colour & 0x00FFFFFFu) | k.cornerAlpha << 24;

    auto draw = [&](bool general) {
      device->Clear(0, nullptr, kClearTarget, 0x80402010u, 1.0f, 0);
      for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
          const uint32_t d = ((x * 37u + y * 11u) & 255u) << 24 | 0x5A;  // stored depths over stencil 0x5A
          const uint32_t c = (x * 2654435761u) ^ (y * 40503u);
          std::memcpy(depth->Data() + y * depth->Pitch() + 4 * x, &d, 4);
          std::memcpy(colour->Data() + y * colour->Pitch() + 4 * x, &c, 4);
        }
      if (general) device->BeginVisibilityTest();
      const uint64_t before = device->Statistics().pixelsWritten;
      EXPECT_EQ(
          device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(tris.size()), tris.data(), sizeof(ScreenVertex)),
          kResultOk);
      if (general) device->EndVisibilityTest(0);
      std::vector<uint32_t> words{uint32_t(device->Statistics().pixelsWritten - before)};
      for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
          uint32_t c, d;
          std::memcpy(&c, colour->Data() + y * colour->Pitch() + 4 * x, 4);
          std::memcpy(&d, depth->Data() + y * depth->Pitch() + 4 * x, 4);
          words.push_back(c);
          words.push_back(d);
        }
      return words;
    };
    // The reference samples texel by texel: the SSE2 set's general loops.
    const RasterKernels before = GetRasterKernels();
    ASSERT_TRUE(SetRasterKernels(RasterKernels::Sse2));
    const std::vector<uint32_t> general = draw(true);
    SetRasterKernels(before);
    ForEachKernelSet([&] {
      const std::vector<uint32_t> fast = draw(false);
      EXPECT_EQ(fast, general);
      EXPECT_GT(fast[0], 200u);  // pixels drawn
    });
    if (k.twoStages) device->SetTexture(1, nullptr);
    if (ownFogShader) device->DeleteVertexShader(ownFogShader);
    colour->Release();
    depth->Release();
    t->Release();
  }
}

// Four taps as the screen filter takes them: each stage's texels blended
// over what the stages before made by the diffuse alpha. Where that alpha
// is 255 the taps before the last are not sampled; the words must still be
// those the taps make one by one, each drawn alone and read back. The top
// half is flat at 255, the bottom runs from 255 to 60 across each row.
TEST_F(GraphicsFixture, FilterTapsMatchTheTapsDrawnOneByOne) {
  Texture* taps[4] = {};
  uint32_t seed = 5;
  for (Texture*& t : taps) {
    ASSERT_EQ(device->CreateTexture(8, 8, 1, kFormatA8R8G8B8, &t), kResultOk);
    LockedRect lr;
    t->LockRect(0, &lr);
    for (uint32_t i = 0; i < 64; ++i) static_cast<uint32_t*>(lr.bits)[i] = seed = seed * 1664525u + 1013904223u;
  }
  device->SetRenderState(RenderState::ZEnable, kFalse);
  for (uint32_t stage = 0; stage < 4; ++stage) {
    device->SetTextureStageState(stage, TextureStageState::TexCoordIndex, 0);
    device->SetTextureStageState(stage, TextureStageState::AddressU, kAddressClamp);
    device->SetTextureStageState(stage, TextureStageState::AddressV, kAddressClamp);
  }
  // The lower right corners are faint unless every corner is opaque.
  auto drawQuads = [&](bool allOpaque = false) {
    const uint32_t opaque = Argb(255, 255, 255, 255), faint = allOpaque ? opaque : Argb(60, 255, 255, 255);
    const ScreenVertex v[] = {
        {0, 0, 0.5f, 1, opaque, 0, 0},     {kSize, 0, 0.5f, 1, opaque, 1, 0},    {0, 16, 0.5f, 1, opaque, 0, 0.5f},
        {0, 16, 0.5f, 1, opaque, 0, 0.5f}, {kSize, 0, 0.5f, 1, opaque, 1, 0},    {kSize, 16, 0.5f, 1, opaque, 1, 0.5f},
        {0, 16, 0.5f, 1, opaque, 0, 0.5f}, {kSize, 16, 0.5f, 1, faint, 1, 0.5f}, {0, kSize, 0.5f, 1, opaque, 0, 1},
        {0, kSize, 0.5f, 1, opaque, 0, 1}, {kSize, 16, 0.5f, 1, faint, 1, 0.5f}, {kSize, kSize, 0.5f, 1, faint, 1, 1}};
    ASSERT_EQ(device->DrawVerticesUP(kPrimitiveTriangleList, 12, v, sizeof(ScreenVertex)), kResultOk);
  };
  auto readBack = [&] {
    std::vector<uint32_t> words;
    for (uint32_t y = 0; y < kSize; ++y)
      for (uint32_t x = 0; x < kSize; ++x) words.push_back(Pixel(x, y));
    return words;
  };
  // The diffuse alpha of each pixel, then each tap alone.
  device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
  drawQuads();
  const std::vector<uint32_t> diffuse = readBack();
  std::vector<uint32_t> alone[4];
  for (int k = 0; k < 4; ++k) {
    UseTexture(0, taps[k], kFilterLinear);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
    drawQuads();
    alone[k] = readBack();
  }
  // The last tap alone with opaque corners, and stage 0's texel alpha.
  drawQuads(true);
  const std::vector<uint32_t> lastOpaque = readBack();
  device->SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
  device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
  UseTexture(0, taps[0], kFilterLinear);
  drawQuads(true);
  const std::vector<uint32_t> firstAlpha = readBack();
  device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
  // The four stages in one draw.
  for (uint32_t stage = 0; stage < 4; ++stage) {
    UseTexture(stage, taps[stage], kFilterLinear);
    if (stage == 0) continue;
    device->SetTextureStageState(stage, TextureStageState::ColorOp, kTopBlendDiffuseAlpha);
    device->SetTextureStageState(stage, TextureStageState::ColorArg1, kTaTexture);
    device->SetTextureStageState(stage, TextureStageState::ColorArg2, kTaCurrent);
    device->SetTextureStageState(stage, TextureStageState::AlphaOp, kTopSelectArg1);
    device->SetTextureStageState(stage, TextureStageState::AlphaArg1, kTaCurrent);
  }
  std::vector<uint32_t> expected(diffuse.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const uint32_t a = diffuse[i] >> 24;
    uint32_t colour = alone[0][i];
    for (int k = 1; k < 4; ++k) {
      uint32_t mixed = a << 24;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t x = (((alone[k][i] >> shift) & 255) * a + ((colour >> shift) & 255) * (255 - a)) + 128;
        mixed |= ((x + (x >> 8)) >> 8) << shift;
      }
      colour = mixed;
    }
    expected[i] = colour;
  }
  ForEachKernelSet([&] {
    device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
    drawQuads();
    EXPECT_EQ(readBack(), expected);
  });
  // Opaque at every corner, the draw is its last tap alone, whichever
  // stages make nothing; unless an earlier stage makes the alpha.
  ForEachKernelSet([&] {
    device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
    drawQuads(true);
    EXPECT_EQ(readBack(), lastOpaque);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
    device->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
    drawQuads(true);
    const std::vector<uint32_t> words = readBack();
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
    for (size_t i = 0; i < words.size(); ++i)
      ASSERT_EQ(words[i], (lastOpaque[i] & 0x00FFFFFFu) | (firstAlpha[i] & 0xFF000000u)) << i;
  });
  EXPECT_TRUE(std::any_of(firstAlpha.begin(), firstAlpha.end(), [](uint32_t w) { return w >> 24 != 255; }));
  // The top half is the last tap alone; in the bottom half the taps mix.
  EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 16 * kSize, alone[3].begin()));
  EXPECT_GT(std::inner_product(expected.begin() + 16 * kSize, expected.end(), alone[3].begin() + 16 * kSize, 0,
                               std::plus<>(), std::not_equal_to<>()),
            200);
  for (uint32_t stage = 1; stage < 4; ++stage) device->SetTexture(stage, nullptr);
  for (Texture* t : taps) t->Release();
}

// Pixels that cannot change the target, because the texels that make their
// alpha all have alpha 0 and the alpha test rejects 0 or the blend keeps the
// target at 0, are passed over without shading. Textures whose alpha is 0
// outside a block and whose outer ring is 0 sample the same clamped as with a
// border of 0 (which is never passed over), so the two draws must leave the
// same words and count the same pixels: decals drawn over whole meshes, with
// their coordinates far past the edges, one layer or several.
TEST_F(GraphicsFixture, PixelsOfTexelsWithoutAlphaArePassedOverExactly) {
  // How the stages make the alpha: the first stage's texels passed on by the
  // second, the second stage's texels over the diffuse alpha, or layers
  // (each later stage lerps from the current alpha to the diffuse one by its
  // texels' alpha).
  enum class Chain { FirstPassedOn, Second, Layers };
  struct Case {
    const char* name;
    uint32_t filter, mipFilter;
    bool alphaTest;
    uint32_t alphaFunc, alphaRef;
    Chain chain;
    uint32_t stages;
    uint32_t srcBlend, destBlend;
    bool zWrite, stencil;
  };
  constexpr uint32_t kLinear = kFilterLinear, kPoint = kFilterPoint, kNone = kFilterNone;
  constexpr uint32_t kSrc = kBlendSrcAlpha, kInvSrc = kBlendInvSrcAlpha;
  const Case cases[] = {
      {"bilinear", kLinear, kNone, true, kCmpGreaterEqual, 1, Chain::FirstPassedOn, 2, kSrc, kInvSrc, true, false},
      {"trilinear", kLinear, kLinear, true, kCmpGreater, 0, Chain::FirstPassedOn, 2, kSrc, kInvSrc, true, false},
      {"point, second stage", kPoint, kPoint, true, kCmpGreaterEqual, 90, Chain::Second, 2, kSrc, kInvSrc, true, false},
      {"one layer, blended", kLinear, kLinear, false, kCmpAlways, 0, Chain::Layers, 1, kSrc, kInvSrc, false, false},
      {"two layers, added", kLinear, kNone, false, kCmpAlways, 0, Chain::Layers, 2, kSrc, kBlendOne, false, false},
      {"three layers, point", kPoint, kPoint, false, kCmpAlways, 0, Chain::Layers, 3, kSrc, kInvSrc, false, false},
      {"four layers", kLinear, kLinear, false, kCmpAlways, 0, Chain::Layers, 4, kSrc, kInvSrc, false, false},
      {"four layers tested", kLinear, kNone, true, kCmpNotEqual, 0, Chain::Layers, 4, kSrc, kInvSrc, true, false},
      // Alpha 0 changes the target: nothing may be passed over.
      {"source not weighed", kLinear, kLinear, false, kCmpAlways, 0, Chain::Layers, 4, kBlendOne, kInvSrc, false,
       false},
      {"target not kept", kLinear, kNone, false, kCmpAlways, 0, Chain::Layers, 2, kSrc, kBlendInvSrcColor, false,
       false},
      // Alpha 0 with depth written: the depth test still runs.
      {"depth written", kLinear, kLinear, false, kCmpAlways, 0, Chain::Layers, 4, kSrc, kInvSrc, true, false},
      // Stencil written by every pixel the depth test passes, counted.
      {"stencil counted", kLinear, kNone, false, kCmpAlways, 0, Chain::Layers, 3, kSrc, kInvSrc, false, true},
      {"test passes 0", kLinear, kLinear, true, kCmpLessEqual, 200, Chain::Layers, 2, kSrc, kInvSrc, false, false},
      // A soft sprite, as effects draw them: one stage, fogged, cut out and
      // blended without writing depth; the textured span loops draw it.
      {"sprite", kLinear, kNone, true, kCmpGreaterEqual, 1, Chain::FirstPassedOn, 1, kSrc, kInvSrc, false, false},
  };
  // Two textures whose non-zero blocks only partly overlap, so that one
  // layer's texels can be 0 where another's are not.
  Texture* textures[2] = {};
  uint32_t seed = 5;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (uint32_t k = 0; k < 2; ++k) {
    ASSERT_EQ(device->CreateTexture(16, 16, 2, kFormatA8R8G8B8, &textures[k]), kResultOk);
    for (uint32_t level = 0; level < 2; ++level) {
      const uint32_t size = 16u >> level, low = size / 4, high = size - size / 4;
      LockedRect lr;
      textures[k]->LockRect(level, &lr);
      for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
          // The second's block is wide and low: from the first column to the last.
          const bool inside = k ? x >= 1 && x < size - 1 && y >= low / 2 && y < size / 2 + 1
                                : x >= low && x < high && y >= low && y < high;
          static_cast<uint32_t*>(lr.bits)[y * size + x] = inside ? next() : next() & 0x00FFFFFFu;
          if (x == 0 || y == 0 || x == size - 1 || y == size - 1) static_cast<uint32_t*>(lr.bits)[y * size + x] = 0;
        }
    }
  }
  // A target wider than a chunk, so that rows pass over runs of several.
  constexpr uint32_t kWide = 300, kHigh = 40;
  Surface *colour = nullptr, *depth = nullptr, *back = nullptr, *backDepth = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(kWide, kHigh, kFormatA8R8G8B8, &colour), kResultOk);
  ASSERT_EQ(device->CreateDepthStencilSurface(kWide, kHigh, kFormatD24S8, &depth), kResultOk);
  device->GetBackBuffer(0, &back);
  device->GetDepthStencilSurface(&backDepth);
  ASSERT_EQ(device->SetRenderTarget(colour, depth), kResultOk);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    seed = 5;
    for (uint32_t stage = 0; stage < 4; ++stage) {
      if (stage >= k.stages) {
        device->SetTexture(stage, nullptr);
        device->SetTextureStageState(stage, TextureStageState::ColorOp, kTopDisable);
        device->SetTextureStageState(stage, TextureStageState::AlphaOp, kTopDisable);
        continue;
      }
      UseTexture(stage, textures[k.chain == Chain::Layers ? stage % 2 : 0], k.filter);
      device->SetTextureStageState(stage, TextureStageState::MipFilter, k.mipFilter);
      device->SetTextureStageState(stage, TextureStageState::BorderColor, 0);
      device->SetTextureStageState(stage, TextureStageState::TexCoordIndex, 0);
      const bool layers = k.chain == Chain::Layers;
      device->SetTextureStageState(stage, TextureStageState::ColorOp, layers ? kTopSelectArg1 : kTopModulate);
      device->SetTextureStageState(stage, TextureStageState::ColorArg1,
                                   layers ? (stage ? kTaCurrent : kTaDiffuse | kTaComplement) : kTaTexture);
      device->SetTextureStageState(stage, TextureStageState::ColorArg2, stage ? kTaCurrent : kTaDiffuse);
      uint32_t op = kTopModulate, arg1 = kTaTexture, arg2 = kTaDiffuse;
      if (k.chain == Chain::FirstPassedOn) {
        if (stage) op = kTopSelectArg1, arg1 = kTaCurrent;
      } else if (k.chain == Chain::Second) {
        if (stage)
          arg1 = kTaCurrent, arg2 = kTaTexture;
        else
          op = kTopSelectArg2;
      } else if (stage) {
        op = kTopLerp, arg1 = kTaDiffuse, arg2 = kTaCurrent;
      }
      device->SetTextureStageState(stage, TextureStageState::AlphaOp, op);
      device->SetTextureStageState(stage, TextureStageState::AlphaArg0, kTaTexture);
      device->SetTextureStageState(stage, TextureStageState::AlphaArg1, arg1);
      device->SetTextureStageState(stage, TextureStageState::AlphaArg2, arg2);
    }
    const std::pair<RenderState, uint32_t> states[] = {{RenderState::FogEnable, kTrue},
                                                       {RenderState::FogTableMode, kFogLinear},
                                                       {RenderState::FogStart, FloatBits(0.8f)},
                                                       {RenderState::FogEnd, FloatBits(3.5f)},
                                                       {RenderState::FogColor, Argb(40, 90, 160, 220)},
                                                       {RenderState::AlphaTestEnable, k.alphaTest ? kTrue : kFalse},
                                                       {RenderState::AlphaFunc, k.alphaFunc},
                                                       {RenderState::AlphaRef, k.alphaRef},
                                                       {RenderState::AlphaBlendEnable, kTrue},
                                                       {RenderState::SrcBlend, k.srcBlend},
                                                       {RenderState::DestBlend, k.destBlend},
                                                       {RenderState::ZFunc, kCmpLessEqual},
                                                       {RenderState::ZWriteEnable, k.zWrite ? kTrue : kFalse},
                                                       {RenderState::StencilEnable, k.stencil ? kTrue : kFalse},
                                                       {RenderState::StencilFunc, kCmpAlways},
                                                       {RenderState::StencilPass, kStencilOpIncr},
                                                       {RenderState::StencilZFail, kStencilOpInvert}};
    for (const auto& [state, value] : states) device->SetRenderState(state, value);
    std::vector<ScreenVertex> tris;
    auto unit = [&] { return float(next() >> 8) / float(1u << 24); };
    // Layers weigh the diffuse alpha too.
    const uint32_t opaque = k.chain == Chain::Layers ? 0x80000000u : 0xFF000000u;
    for (int i = 0; i < 3 * 40; ++i)
      tris.push_back({unit() * 48 - 8, unit() * 48 - 8, unit(), 0.2f + unit() * 1.3f, next() | opaque,
                      unit() * 5 - 2.0f, unit() * 5 - 2.0f});
    // A quad whose rows reach the first texel column of alpha only at their
    // last pixel, by the filter's second texel: the other pixels of each
    // chunk read only 0.
    const float u0 = -27.5f / 16, u1 = 4.5f / 16;
    const ScreenVertex quad[4] = {{0, 0, 0.1f, 1, 0xFF808080u, u0, 0},
                                  {32, 0, 0.1f, 1, 0xFF808080u, u1, 0},
                                  {0, 32, 0.1f, 1, 0xFF808080u, u0, 1},
                                  {32, 32, 0.1f, 1, 0xFF808080u, u1, 1}};
    for (int i : {0, 1, 2, 2, 1, 3}) tris.push_back(quad[i]);
    // Coordinates at the edges of the first texture's footprints (its block
    // starts at texel 4 of 16: u 3/16 for the trilinear second level, 3.5/16
    // bilinear, 4/16 point): slivers along one that straddle it or lie within
    // float roundings of it, and wide triangles in perspective whose corners
    // stop just short of it.
    int row = 0;
    for (float edge : {3.0f / 16, 3.5f / 16, 4.0f / 16})
      for (float off : {-1e-2f, -1e-4f, -3e-6f, -1e-6f, 0.0f, 1e-6f, 3e-6f}) {
        const float at = edge + off, y = float(row++ % 30) + 0.3f;
        const bool alongV = row % 2 != 0;
        auto corner = [&](float x, float dy, float rhw, float c) {
          return ScreenVertex{x, y + dy, 0.3f, rhw, 0xFF808080u, alongV ? 0.5f : c, alongV ? c : 0.5f};
        };
        tris.push_back(corner(-2, 0, 0.4f, at - 4e-6f));
        tris.push_back(corner(34, 1.3f, 1.7f, at + 4e-6f));
        tris.push_back(corner(34, 2.1f, 1.1f, at));
        tris.push_back(corner(1, -3, 0.5f, at));
        tris.push_back(corner(31, 3, 1.9f, at));
        tris.push_back(corner(5, 30, 0.7f, -1.0f));
      }
    // Whole triangles at one coordinate a few floats short of where point
    // sampling reaches texel 4: the pixels' quotients round up to it or not.
    for (int ulps = 1; ulps <= 6; ++ulps) {
      const float at = 0.25f - float(ulps) * 0x1p-26f;
      const bool alongV = ulps % 2 != 0;
      auto corner = [&](float x, float y, float rhw) {
        return ScreenVertex{x, y, 0.3f, rhw, 0xFF808080u, alongV ? 0.5f : at, alongV ? at : 0.5f};
      };
      for (const ScreenVertex& v : {corner(-3, -2, 0.3f), corner(36, 5, 1.9f), corner(8, 35, 0.9f)}) tris.push_back(v);
    }
    // Rows across the whole target, in perspective and not, where the
    // pixels that read texels with alpha lie in the middle, at either end,
    // everywhere or nowhere, or only in some rows (runs of rows are passed
    // over at once): (u, v) at the left and right ends of the top and bottom
    // corners' rows.
    struct Wide {
      float top, bottom;
      float uLeft, uRight, vTop, vBottom;
      float rhwLeft, rhwRight, rhwBottom;
    };
    const Wide wide[] = {
        {0, 14, -3.0f, 4.0f, 0.35f, 0.6f, 1.0f, 1.0f, 1.0f},     // the middle
        {3, 30, -2.5f, 3.0f, 0.3f, 0.7f, 1.7f, 0.2f, 0.9f},      // the middle, in perspective
        {5, 25, 0.3f, 5.0f, 0.4f, 0.5f, 0.6f, 1.4f, 1.0f},       // the left end
        {10, 38, -6.0f, 0.6f, 0.55f, 0.3f, 1.2f, 0.4f, 0.8f},    // the right end
        {0, 40, 0.3f, 0.65f, 0.3f, 0.7f, 1.0f, 0.5f, 2.0f},      // every pixel
        {2, 36, 1.2f, 6.0f, -4.0f, 3.0f, 0.5f, 1.5f, 1.0f},      // none: past the right edge
        {6, 33, -3.0f, 4.0f, 0.4f, 0.6f, 1e-4f, 1.0f, 1.3f},     // w near infinity at the left
        {1, 39, -3.0f, 4.0f, 0.4f, 0.6f, 1.0f, 3e-7f, 0.02f},    // and at the right
        {4, 29, -3.0f, 4.0f, 0.45f, 0.5f, 1.0f, -0.5f, 1.0f},    // w changing sign
        {0, 40, -8.0f, 9.0f, -7.0f, 8.0f, 0.05f, 2.5f, -1e-3f},  // and near it
        {0, 39, -3.0f, 4.0f, -1.2f, 1.9f, 1.0f, 0.7f, 1.6f},     // the middle rows only
        {1, 38, 0.4f, 0.6f, 2.2f, -1.5f, 0.8f, 1.3f, 0.9f},      // a few rows, going up
    };
    for (const Wide& w : wide) {
      const ScreenVertex a{-1, w.top, 0.25f, w.rhwLeft, 0xFF808080u, w.uLeft, w.vTop};
      const ScreenVertex b{kWide + 1.0f, w.top + 1, 0.35f, w.rhwRight, 0xFF808080u, w.uRight, w.vTop};
      const ScreenVertex c{kWide * 0.4f, w.bottom, 0.45f, w.rhwBottom, 0xFF808080u, 0.5f, w.vBottom};
      for (const ScreenVertex& v : {a, b, c}) tris.push_back(v);
    }
    // Rows whose pixels reach the first texel column of alpha, by the
    // filter's second texel, first at the last pixel of a chunk (127) or
    // last at the first (192): chunks that just touch a texel with alpha.
    for (float sign : {1.0f, -1.0f}) {
      const float at = sign > 0 ? 127.5f : 192.5f;
      auto corner = [&](float x, float y) {
        return ScreenVertex{x, y, 0.2f, 1, 0xFF808080u, (3.5f + sign * (x - at)) / 16, 0.5f};
      };
      for (const ScreenVertex& v : {corner(0, 0), corner(kWide, 0), corner(0, kHigh)}) tris.push_back(v);
    }
    auto draw = [&](uint32_t address) {
      for (uint32_t stage = 0; stage < k.stages; ++stage) {
        device->SetTextureStageState(stage, TextureStageState::AddressU, address);
        device->SetTextureStageState(stage, TextureStageState::AddressV, address);
      }
      device->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0x80402010u, 0.6f, 0);
      const uint64_t before = device->Statistics().pixelsWritten;
      EXPECT_EQ(
          device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(tris.size()), tris.data(), sizeof(ScreenVertex)),
          kResultOk);
      std::vector<uint32_t> words{uint32_t(device->Statistics().pixelsWritten - before)};
      for (uint32_t y = 0; y < kHigh; ++y)
        for (uint32_t x = 0; x < kWide; ++x) {
          uint32_t c, d;
          std::memcpy(&c, colour->Data() + y * colour->Pitch() + 4 * x, 4);
          std::memcpy(&d, depth->Data() + y * depth->Pitch() + 4 * x, 4);
          words.push_back(c);
          words.push_back(d);
        }
      return words;
    };
    const std::vector<uint32_t> bordered = draw(kAddressBorder);
    ForEachKernelSet([&] {
      const std::vector<uint32_t> clamped = draw(kAddressClamp);
      EXPECT_EQ(clamped, bordered);
      EXPECT_GT(clamped[0], 20u);  // pixels drawn
    });
  }
  for (uint32_t stage = 0; stage < 4; ++stage) device->SetTexture(stage, nullptr);
  for (Texture* t : textures) t->Release();
  device->SetRenderTarget(back, backDepth);
  for (Surface* surface : {colour, depth, back, backDepth}) surface->Release();
}

// The boxes of texels with alpha that let such pixels be passed over are
// kept from draw to draw: every way the texels can change between two draws
// must make the next draw find them again. A decal-like draw after the change
// must still draw what the same draw with a border of 0 (never passed over)
// draws, with alpha now outside the old box.
TEST_F(GraphicsFixture, KeptAlphaBoxesFollowEveryChangeOfTheTexels) {
  constexpr uint32_t kEdge = 16;
  // Alpha in the block [at, at + 3) of each level (at scaled down for level
  // 1), 0 elsewhere and on the outer ring, so clamped and bordered agree.
  auto fill = [](Texture* t, uint32_t level, uint32_t at, uint32_t colour) {
    const uint32_t size = kEdge >> level, low = at >> level, high = low + 3;
    LockedRect lr;
    ASSERT_EQ(t->LockRect(level, &lr), kResultOk);
    for (uint32_t y = 0; y < size; ++y)
      for (uint32_t x = 0; x < size; ++x) {
        const bool inside = x >= low && x < high && y >= low && y < high && x + 1 < size && y + 1 < size;
        static_cast<uint32_t*>(lr.bits)[y * (lr.pitch / 4) + x] = inside ? colour : colour & 0x00FFFFFFu;
      }
    t->UnlockRect(level);
  };
  auto make = [&](uint32_t at) {
    Texture* t = nullptr;
    EXPECT_EQ(device->CreateTexture(kEdge, kEdge, 2, kFormatA8R8G8B8, &t), kResultOk);
    for (uint32_t level = 0; level < 2; ++level) fill(t, level, at, 0xC0A06040u);
    return t;
  };
  // Two stages take the general loops, which pass over runs of such pixels.
  auto draw = [&](Texture* t, uint32_t level, uint32_t address) {
    UseTexture(0, t, kFilterLinear);
    const std::pair<TextureStageState, uint32_t> stage0[] = {
        {TextureStageState::ColorOp, kTopModulate}, {TextureStageState::ColorArg1, kTaTexture},
        {TextureStageState::ColorArg2, kTaDiffuse}, {TextureStageState::AlphaOp, kTopModulate},
        {TextureStageState::AlphaArg1, kTaTexture}, {TextureStageState::AlphaArg2, kTaDiffuse},
        {TextureStageState::AddressU, address},     {TextureStageState::AddressV, address},
        {TextureStageState::BorderColor, 0u},       {TextureStageState::MaxMipLevel, level},
        {TextureStageState::MipFilter, kFilterNone}};
    for (const auto& [state, value] : stage0) device->SetTextureStageState(0, state, value);
    for (TextureStageState state : {TextureStageState::ColorOp, TextureStageState::AlphaOp})
      device->SetTextureStageState(1, state, kTopSelectArg1);
    device->SetTextureStageState(1, TextureStageState::ColorArg1, kTaCurrent);
    device->SetTextureStageState(1, TextureStageState::AlphaArg1, kTaCurrent);
    const std::pair<RenderState, uint32_t> states[] = {{RenderState::ZEnable, kFalse},
                                                       {RenderState::AlphaTestEnable, kTrue},
                                                       {RenderState::AlphaFunc, kCmpGreaterEqual},
                                                       {RenderState::AlphaRef, 1u},
                                                       {RenderState::AlphaBlendEnable, kTrue},
                                                       {RenderState::SrcBlend, kBlendSrcAlpha},
                                                       {RenderState::DestBlend, kBlendInvSrcAlpha}};
    for (const auto& [state, value] : states) device->SetRenderState(state, value);
    device->Clear(0, nullptr, kClearTarget, 0x80402010u, 1.0f, 0);
    const uint64_t before = device->Statistics().pixelsWritten;
    Rect(0, 0, kSize, kSize, 0.5f, 0xFFFFFFFFu, -0.3f, -0.3f, 1.3f, 1.3f);
    std::vector<uint32_t> words{uint32_t(device->Statistics().pixelsWritten - before)};
    for (uint32_t y = 0; y < kSize; ++y)
      for (uint32_t x = 0; x < kSize; ++x) words.push_back(Pixel(x, y));
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(1, TextureStageState::ColorOp, kTopDisable);
    device->SetTextureStageState(1, TextureStageState::AlphaOp, kTopDisable);
    return words;
  };
  Surface* back = nullptr;
  device->GetBackBuffer(0, &back);
  // Draws into a level of the texture: an opaque block where it had none.
  auto intoLevel = [&](Texture* t, uint32_t level, auto&& body) {
    Surface* surface = t->GetSurfaceLevel(level);
    ASSERT_EQ(device->SetRenderTarget(surface, nullptr), kResultOk);
    body();
    ASSERT_EQ(device->SetRenderTarget(back, nullptr), kResultOk);
    surface->Release();
  };
  struct Case {
    const char* name;
    uint32_t level;
    std::function<void(Texture*& t)> change;
  };
  const Case cases[] = {
      {"locked and written", 0, [&](Texture*& t) { fill(t, 0, 9, 0xFF30C050u); }},
      {"a level other than 0", 1, [&](Texture*& t) { fill(t, 1, 9, 0xFF30C050u); }},
      {"written through its level", 0,
       [&](Texture*& t) {
         Surface* surface = t->GetSurfaceLevel(0);
         std::memset(surface->Data() + 10 * surface->Pitch() + 4 * 10, 0xFF, 8);
         surface->Release();
       }},
      {"drawn while locked", 0,
       [&](Texture*& t) {
         LockedRect lr;
         ASSERT_EQ(t->LockRect(0, &lr), kResultOk);
         draw(t, 0, kAddressClamp);
         static_cast<uint32_t*>(lr.bits)[11 * (lr.pitch / 4) + 11] = 0xFFFFFFFFu;
         t->UnlockRect(0);
       }},
      {"cleared as a target", 0,
       [&](Texture*& t) {
         intoLevel(t, 0, [&] {
           const Platform::Rect r{9, 10, 12, 14};
           device->Clear(1, &r, kClearTarget, 0xFF2080F0u, 1.0f, 0);
         });
       }},
      {"drawn into", 1,
       [&](Texture*& t) {
         intoLevel(t, 1, [&] {
           device->SetRenderState(RenderState::AlphaBlendEnable, kFalse);
           device->SetRenderState(RenderState::AlphaTestEnable, kFalse);
           for (TextureStageState state : {TextureStageState::ColorOp, TextureStageState::AlphaOp})
             device->SetTextureStageState(0, state, kTopSelectArg1);
           device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
           device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
           Rect(5, 5, 7, 7, 0.5f, 0xFFE0E0E0u);
         });
       }},
      {"copied into", 0,
       [&](Texture*& t) {
         Texture* other = make(9);
         Surface *from = other->GetSurfaceLevel(0), *to = t->GetSurfaceLevel(0);
         const Platform::Rect r{9, 9, 12, 12};
         const Point p{9, 9};
         EXPECT_EQ(device->CopyRects(from, &r, 1, to, &p), kResultOk);
         from->Release();
         to->Release();
         other->Release();
       }},
      {"made again in its memory", 0,
       [&](Texture*& t) {
         const uint8_t* memory = t->Texels();
         t->Release();
         t = make(9);
         EXPECT_EQ(t->Texels(), memory);  // else the case shows nothing
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Texture* t = make(3);
    const std::vector<uint32_t> old = draw(t, k.level, kAddressClamp);
    EXPECT_EQ(old, draw(t, k.level, kAddressBorder));
    k.change(t);
    const std::vector<uint32_t> clamped = draw(t, k.level, kAddressClamp);
    EXPECT_EQ(clamped, draw(t, k.level, kAddressBorder));
    EXPECT_NE(clamped, old);  // the change shows
    t->Release();
  }
  back->Release();
}
}  // namespace gfxtest

namespace gfxtest {
namespace {

// Runs `body` with each band height (0: triangle by triangle) and restores
// the height in use.
template <typename Body>
void ForEachBandHeight(Body body) {
  const uint32_t before = GetRasterBandRows();
  for (uint32_t rows : {0u, 1u, 5u, 32u}) {
    SCOPED_TRACE(testing::Message() << "band rows " << rows);
    SetRasterBandRows(rows);
    body(rows);
  }
  SetRasterBandRows(before);
}

// A draw drawn band by band leaves what it leaves drawn triangle by
// triangle: blended overlapping triangles (where order shows), more of them
// than a draw keeps at once, clipped world triangles and a viewport off the
// target's corner.
TEST_F(GraphicsFixture, BandedDrawsMatchTriangleByTriangle) {
  constexpr uint32_t kWidth = 48, kHeight = 40;
  Create(kFormatA8R8G8B8, kFormatD24S8, kMultiSampleNone, kWidth, kHeight);
  Texture* t = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 0, kFormatA8R8G8B8, &t), kResultOk);
  uint32_t seed = 11;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto unit = [&] { return float(next() >> 8) / float(1u << 24); };
  for (uint32_t level = 0; level < t->LevelCount(); ++level) {
    LockedRect lr;
    t->LockRect(level, &lr);
    for (uint32_t i = 0; i < (16u >> level) * (16u >> level); ++i) static_cast<uint32_t*>(lr.bits)[i] = next();
  }
  std::vector<ScreenVertex> screen;
  for (int i = 0; i < 3 * 2300; ++i)
    screen.push_back(
        {unit() * 64 - 8, unit() * 56 - 8, unit(), 0.2f + unit() * 1.3f, next(), unit() * 4 - 1.5f, unit() * 4 - 1.5f});
  std::vector<WorldVertex> world;
  for (int i = 0; i < 3 * 60; ++i)
    world.push_back(
        {unit() * 8 - 4, unit() * 8 - 4, unit() * 6 - 1, 0, 0, -1, next(), unit() * 3, unit() * 3, 0, 0, 0, 0});
  // Small triangles as meshes and particles draw them, overlapping each
  // other: some drawn at once and some kept, among slivers and large ones
  // that cross several bands, in and out of perspective, and flat quads the
  // pair loop may take.
  std::vector<ScreenVertex> small;
  for (int i = 0; i < 400; ++i) {
    const float x = unit() * 52 - 4, y = unit() * 44 - 4, z = unit();
    const uint32_t c = next();
    auto add = [&](float dx, float dy, float rhw) {
      small.push_back({x + dx, y + dy, z, rhw, c, unit() * 4 - 1.5f, unit() * 4 - 1.5f});
    };
    switch (i % 8) {
      case 0:  // a sliver down several bands
        add(0, 0, 1.0f), add(0.8f, 3, 0.7f), add(0.3f, 9 + unit() * 30, 1.2f);
        break;
      case 1:  // a large one
        add(0, 0, 0.5f), add(30, 4, 1.0f), add(6, 26, 1.4f);
        break;
      case 2: {  // a flat quad
        const float w = 1 + unit() * 6, h = 1 + unit() * 6;
        add(0, 0, 1), add(w, 0, 1), add(0, h, 1), add(0, h, 1), add(w, 0, 1), add(w, h, 1);
        break;
      }
      default: {  // a few pixels
        const float size = 1 + unit() * 5;
        add(0, 0, 0.2f + unit()), add(size, unit() * 2, 0.2f + unit()), add(unit() * size, size, 0.2f + unit());
      }
    }
  }

  UseTexture(0, t, kFilterLinear);
  device->SetTextureStageState(0, TextureStageState::MipFilter, kFilterLinear);
  device->SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  device->SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, kTopModulate);
  device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
  device->SetTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
  device->SetTransform(TransformType::Projection, Projection());
  device->SetRenderState(RenderState::AlphaBlendEnable, kTrue);
  device->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
  device->SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
  device->SetRenderState(RenderState::ZFunc, kCmpLessEqual);

  auto draw = [&] {
    device->SetViewport(Viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f});
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0x80402010u, 1.0f, 0);
    const DeviceStatistics before = device->Statistics();
    device->SetVertexShader(screenShader);
    EXPECT_EQ(
        device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(screen.size()), screen.data(), sizeof(ScreenVertex)),
        kResultOk);
    EXPECT_EQ(
        device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(small.size()), small.data(), sizeof(ScreenVertex)),
        kResultOk);
    device->SetViewport(Viewport{5, 3, 37, 31, 0.0f, 1.0f});
    device->SetVertexShader(worldShader);
    EXPECT_EQ(device->DrawVerticesUP(kPrimitiveTriangleList, uint32_t(world.size()), world.data(), sizeof(WorldVertex)),
              kResultOk);
    const DeviceStatistics after = device->Statistics();
    Surface* colour = nullptr;
    Surface* depth = nullptr;
    device->GetRenderTarget(&colour);
    device->GetDepthTarget(&depth);
    std::vector<uint32_t> words{uint32_t(after.pixelsWritten - before.pixelsWritten),
                                uint32_t(after.trianglesRasterised - before.trianglesRasterised)};
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        uint32_t c, d;
        std::memcpy(&c, colour->Data() + y * colour->Pitch() + 4 * x, 4);
        std::memcpy(&d, depth->Data() + y * depth->Pitch() + 4 * x, 4);
        words.push_back(c);
        words.push_back(d);
      }
    colour->Release();
    depth->Release();
    return words;
  };
  ForEachKernelSet([&] {
    std::vector<uint32_t> reference;
    ForEachBandHeight([&](uint32_t rows) {
      const std::vector<uint32_t> words = draw();
      if (rows == 0) {
        reference = words;
        EXPECT_GT(words[1], 2000u);  // triangles drawn
      } else {
        EXPECT_EQ(words, reference);
      }
    });
  });
  t->Release();
}

// A draw that samples the target it draws into sees each earlier triangle's
// pixels wherever they lie, banded or not.
TEST_F(GraphicsFixture, DrawsSamplingTheirOwnTargetAreNotBanded) {
  Texture* target = nullptr;
  ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, kFormatA8R8G8B8, &target), kResultOk);
  Surface* surface = target->GetSurfaceLevel(0);
  ASSERT_EQ(device->SetRenderTarget(surface, nullptr), kResultOk);
  UseTexture(0, target, kFilterPoint);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  device->SetTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
  device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
  // Adding, and modulating a target cleared to one colour, which the draw
  // changes under itself.
  struct Case {
    uint32_t op, clear, top, drawnTop;
  };
  for (const Case& k : {Case{kTopAdd, Argb(255, 0, 0, 0), Argb(255, 0, 7, 0), Argb(255, 40, 7, 0)},
                        Case{kTopModulate, Argb(255, 255, 255, 255), Argb(255, 255, 7, 0), Argb(255, 40, 0, 0)}}) {
    SCOPED_TRACE(testing::Message() << "op " << k.op);
    device->SetTextureStageState(0, TextureStageState::ColorOp, k.op);
    ForEachBandHeight([&](uint32_t) {
      device->Clear(0, nullptr, kClearTarget, k.clear, 1.0f, 0);
      // The bottom half first; then the top half reads the bottom half's
      // pixels.
      const ScreenVertex quads[12] = {{0, 16, 0, 1, Argb(255, 40, 0, 0), 0, 0},
                                      {32, 16, 0, 1, Argb(255, 40, 0, 0), 0, 0},
                                      {0, 32, 0, 1, Argb(255, 40, 0, 0), 0, 0},
                                      {0, 32, 0, 1, Argb(255, 40, 0, 0), 0, 0},
                                      {32, 16, 0, 1, Argb(255, 40, 0, 0), 0, 0},
                                      {32, 32, 0, 1, Argb(255, 40, 0, 0), 0, 0},
                                      {0, 0, 0, 1, k.top, 0, 0.5f},
                                      {32, 0, 0, 1, k.top, 1, 0.5f},
                                      {0, 16, 0, 1, k.top, 0, 1},
                                      {0, 16, 0, 1, k.top, 0, 1},
                                      {32, 0, 0, 1, k.top, 1, 0.5f},
                                      {32, 16, 0, 1, k.top, 1, 1}};
      ASSERT_EQ(device->DrawVerticesUP(kPrimitiveTriangleList, 12, quads, sizeof(ScreenVertex)), kResultOk);
      EXPECT_EQ(Pixel(3, 20), Argb(255, 40, 0, 0));
      EXPECT_EQ(Pixel(3, 2), k.drawnTop);
      EXPECT_EQ(Pixel(30, 14), k.drawnTop);
    });
  }
  device->SetTexture(0, nullptr);
  surface->Release();
  target->Release();
}

// A fogged, alpha-tested draw that reads its own target sees the chunk's
// pixels as they were before it: each pixel here takes its left neighbour,
// so a loop that wrote a group before reading the next would smear them.
TEST_F(GraphicsFixture, FoggedTestedDrawsReadTheirTargetBeforeWritingIt) {
  Texture* target = nullptr;
  ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, kFormatA8R8G8B8, &target), kResultOk);
  Surface* surface = target->GetSurfaceLevel(0);
  ASSERT_EQ(device->SetRenderTarget(surface, nullptr), kResultOk);
  UseTexture(0, target, kFilterLinear);  // the samples fall on texel centres: exact texels
  device->SetTextureStageState(0, TextureStageState::AddressU, kAddressClamp);
  device->SetTextureStageState(0, TextureStageState::AddressV, kAddressClamp);
  device->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
  device->SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
  device->SetTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
  device->SetRenderState(RenderState::FogEnable, kTrue);  // the screen program's factor: none
  device->SetRenderState(RenderState::FogTableMode, kFogNone);
  device->SetRenderState(RenderState::AlphaTestEnable, kTrue);
  device->SetRenderState(RenderState::AlphaFunc, kCmpGreaterEqual);
  device->SetRenderState(RenderState::AlphaRef, 0);
  auto old = [](uint32_t x, uint32_t y) { return 0xFF000000u | (((y * kSize + x) * 2654435761u) & 0x00FFFFFFu); };
  ForEachKernelSet([&] {
    LockedRect lr;
    target->LockRect(0, &lr);
    for (uint32_t y = 0; y < kSize; ++y)
      for (uint32_t x = 0; x < kSize; ++x) static_cast<uint32_t*>(lr.bits)[y * (lr.pitch / 4) + x] = old(x, y);
    // One triangle over the whole target, so each row is one span.
    const float shift = -1.0f / float(kSize), n = float(2 * kSize);
    const ScreenVertex triangle[3] = {{0, 0, 0, 1, 0xFFFFFFFFu, shift, 0},
                                      {n, 0, 0, 1, 0xFFFFFFFFu, 2 + shift, 0},
                                      {0, n, 0, 1, 0xFFFFFFFFu, shift, 2}};
    ASSERT_EQ(device->DrawVerticesUP(kPrimitiveTriangleList, 3, triangle, sizeof(ScreenVertex)), kResultOk);
    for (uint32_t y = 0; y < kSize; ++y)
      for (uint32_t x = 0; x < kSize; ++x) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        ASSERT_EQ(Pixel(x, y), old(x > 0 ? x - 1 : 0, y));
      }
  });
  device->SetTexture(0, nullptr);
  surface->Release();
  target->Release();
}

}  // namespace
}  // namespace gfxtest
