// Measures and writes the quads of arbitrary UTF-8 text with markup: tags
// of any length, open or closed, keywords anywhere, colour escapes cut
// short, code points past 255. The line's quads never outnumber what it
// reserves, indices stay within them, pictures number eight at most, and
// every measure and position is a number.
//
// The first byte picks the state: bit 0 upper-casing, bits 1-2 the spacing
// mode, bit 3 a kerning table; the rest is the text (cut at its first zero
// byte, as a text is).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kiln/Utf8.h"
#include "Platform/System.h"
#include "gui/text/Text.h"
#include "render/device/Device.h"
#include "render/immediate/Immediate.h"

namespace {

constexpr uint32_t kMaxQuads = cTextRenderer::kMaxLineCharacters;

struct State {
  State() {
    Platform::SetDebugEcho(false);
    kerning.Clear();
    for (uint32_t i = 0; i < cKerningTable::kPairBytes; ++i) kerning.mPairs[i] = uint8_t(i * 7);
    kerning.mStep = 0.0001f;
    kerning.mBase = -0.001f;
    kerning.mLineHeight = 0.07f;
    for (int32_t i = 0; i < 256; ++i) kerning.mValues[i] = float(i) * kerning.mStep;
    font.mGlyphs[int('A')].mWidth = 0.04f;
    font.mMaxGlyphWidth = 0.04f;
    for (int32_t a = 0; a < cTextRenderer::kControlActions; ++a)
      cTextRenderer::SetActionGlyph(a, ControlBindingWords{0, 0x80000001u});
  }
  cFont font;
  cKerningTable kerning;
  cTexture pictures[2];
  std::vector<ImmediateVertex> vertices = std::vector<ImmediateVertex>(kMaxQuads * 4);
  std::vector<uint16_t> indices = std::vector<uint16_t>(kMaxQuads * 6);
};

volatile float gSink = 0.0f;

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static State* state = new State();
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  cTextRenderer renderer;
  renderer.mpFont = &state->font;
  state->font.mpKerning = (data[0] & 8) != 0 ? &state->kerning : nullptr;
  renderer.mUpperCase = data[0] & 1;
  renderer.mSpacingMode = (data[0] >> 1) & 3;
  renderer.mSlant = 0.01f;
  renderer.mXScale = 2.0f;
  renderer.mYScale = 3.0f;

  cTextRenderer::Bounds bounds;
  float sum = 0.0f;
  if (renderer.MeasureText(text.c_str(), &bounds)) sum += bounds.mWidth + bounds.mTop + bounds.mBottom;
  if (renderer.MeasureMarkupText(text.c_str(), nullptr, &bounds)) sum += bounds.mWidth + bounds.mTop + bounds.mBottom;
  if (!Finite(sum)) __builtin_trap();

  cTexture* textures[2] = {&state->pictures[0], &state->pictures[1]};
  for (bool markup : {false, true}) {
    cTextRenderer::LinePictures pictures;
    const uint32_t reserved = std::min<uint32_t>(uint32_t(std::max(0, strlength(text.c_str()))), kMaxQuads);
    const uint32_t quads = renderer.BuildLine(text.c_str(), markup, textures, 2, state->vertices.data(),
                                              state->indices.data(), 0, reserved, &pictures);
    if (quads > reserved || pictures.mCount < 0 || pictures.mCount > cTextRenderer::kMaxPictures) __builtin_trap();
    for (uint32_t i = 0; i < quads * 6; ++i)
      if (state->indices[i] >= quads * 4) __builtin_trap();
    for (uint32_t i = 0; i < quads * 4; ++i) {
      const ImmediateVertex& v = state->vertices[i];
      if (!Finite(v.mPosition.x) || !Finite(v.mPosition.y)) __builtin_trap();
      sum += v.mPosition.x;
    }
    for (int32_t i = 0; i < pictures.mCount; ++i) sum += pictures.mPictures[i].mX + pictures.mPictures[i].mHeight;
    if (!Finite(renderer.mX)) __builtin_trap();
  }

  cTexture* slots[4] = {};
  LoadMarkupPictures(text.c_str(), slots, 4);
  for (cTexture* slot : slots)
    if (slot != nullptr) __builtin_trap();  // nothing loads without a texture manager
  state->font.mpKerning = nullptr;
  gSink = sum;
  return 0;
}
