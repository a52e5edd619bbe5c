// A line of 40 characters of the demo's main font, measured and drawn by the
// text renderer (one reservation and one indexed draw), against the same
// glyph quads drawn one screen quad at a time with the same texture, pixels
// and states, as a GUI without a text renderer would draw them. (The screen
// quads' combiner is the sprite's and the line's the font's: the rasteriser
// shades both in its textured span loop, so the two differ in the cost of
// their draws, not of their pixels.)
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/ContentFrame.h"
#include "bench/support/FrameScene.h"
#include "gui/text/Text.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/immediate/Immediate.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"

namespace {

using namespace benchframe;

constexpr const char* kLine = "Ride anywhere, trick everything, and la!";  // 40 characters

// The game's start-up with its full-screen view current, the texture manager
// and the main font.
struct TextFrame : ContentFrame {
  cTextureManager textures;
  cFont font;
  cTextRenderer text;

  TextFrame() {
    SetTextureManager(&textures);
    font.Load("Fonts\\Zorvex");
    text.mpFont = &font;
    text.mUpperCase = 0;
    text.mXScale = text.mYScale = 1.0f;
    text.mTopColour = text.mBottomColour = 0xFFFFFFFFu;
  }
  ~TextFrame() {
    font.Unload();
    textures.Reset();
    SetTextureManager(nullptr);
  }
};

void BM_LineMeasuredAndDrawn(benchmark::State& state) {
  TextFrame frame;
  cTextRenderer::Bounds bounds;
  for (auto _ : state) {
    frame.text.mX = -0.9f;
    frame.text.mY = 0.0f;
    frame.text.MeasureText(kLine, &bounds);
    frame.text.DrawText(kLine);
    benchmark::DoNotOptimize(bounds);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 40);
}
BENCHMARK(BM_LineMeasuredAndDrawn);

// The baseline: the same quads, taken once from the renderer, each drawn as
// its own screen quad, with the text's blending and alpha testing (off), so
// that both write the same pixels the same way.
void BM_LineQuadsOneByOne(benchmark::State& state) {
  TextFrame frame;
  std::vector<ImmediateVertex> v(40 * 4);
  std::vector<uint16_t> indices(40 * 6);
  frame.text.mX = -0.9f;
  frame.text.mY = 0.0f;
  const uint32_t quads = frame.text.BuildLine(kLine, false, nullptr, 0, v.data(), indices.data(), 0, 40, nullptr);
  for (auto _ : state) {
    RenderState::EnableAlphaBlend();
    Renderer::SetAlphaTestEnable(false);
    Renderer::SetTexture(0, frame.font.GetTexture());
    for (uint32_t q = 0; q < quads; ++q) {
      const ImmediateVertex* c = &v[q * 4];
      Renderer::DrawScreenQuad(c[2].mPosition.x, c[2].mPosition.y, c[3].mPosition.x - c[2].mPosition.x,
                               c[0].mPosition.y - c[2].mPosition.y, c[2].mUV[0][0], c[2].mUV[0][1], c[3].mUV[0][0],
                               c[0].mUV[0][1], c[0].mColour, 0.0f);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 40);
}
BENCHMARK(BM_LineQuadsOneByOne);

}  // namespace
