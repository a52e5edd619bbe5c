// cDSText: the strategy that draws the text of a label, of a sprite widget's
// caption and of many HUD and page elements, after its owner and the
// owner's children drew. It is bound to a text pointer its owner keeps,
// and draws it as one line, as word-wrapped lines, or as one line with
// controller-glyph and picture markup, in colours that may pulse towards a
// second pair.
//
// Rules:
// - The text is the owner's: the strategy holds where the owner keeps its
//   text pointer and never copies or frees the text.
// - Markup together with wrapping draws nothing. A null or empty text, or
//   no text renderer, draws nothing.
// - Graphic tags take at most kTagTextures pictures, loaded as managed
//   textures when the text was marked changed (MarkTextChanged) and given
//   back when replaced and at destruction; further tags are ignored.
// - Wrapping never divides by a mapped size of 0, and an empty line that
//   did not end at a line break (a character wider than the whole line)
//   ends the layout, so that every layout ends.
// - The renderer's slant is the strategy's for the draw and 0 after it; its
//   spacing mode is put back after a single or markup line.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cRect.h"
#include "gui/display/Display.h"

class cTexture;

class cDSText : public cDisplayStrategy {
 public:
  // mFlags.
  static constexpr uint32_t kWrap = 1;
  static constexpr uint32_t kPulse = 2;
  static constexpr uint32_t kMarkup = 8;
  static constexpr int32_t kTagTextures = 4;

  // text: where the owner keeps its text pointer (may be null).
  cDSText(const char* const* text, uint32_t flags);
  // Gives the tag pictures back.
  ~cDSText() override;

  // Advances the pulse clock, wrapped into one period; always kUpdateNone.
  UpdateResult Update(float dt) override;
  // Draws the text; always true.
  bool PostRender(cDisplayContext& context) override;

  virtual void SetTextSize(float size) { mTextSize = size; }
  virtual void SetAspect(float aspect) { mAspect = aspect; }
  virtual void SetFontRegister(int32_t id) { mFontRegister = id; }
  virtual void SetRect(const cRect& rect) { mRect = rect; }
  // After each drawn line: the screen rectangle the line took (lower-left
  // corner, width, height) and its text. Nothing here.
  virtual void OnLineDrawn(const cRect& rect, const char* text) {}

  // The graphic tags' pictures are loaded again at the next markup draw.
  void MarkTextChanged() { mTagTexturesDirty = 1; }
  const char* GetText() const { return mppText != nullptr ? *mppText : nullptr; }
  // The colours of a draw: the normal pair, blended towards the pulse pair
  // with weight 1 - sin(pi x clock / period) while the pulse flag is set.
  void GetDrawColours(cARGB* top, cARGB* bottom) const;

  cRect mRect{-1.0f, -1.0f, 2.0f, 2.0f};
  cARGB mTopColour{1.0f, 1.0f, 1.0f, 1.0f};
  cARGB mBottomColour{1.0f, 1.0f, 1.0f, 1.0f};
  cARGB mPulseTopColour{1.0f, 1.0f, 1.0f, 1.0f};
  cARGB mPulseBottomColour{1.0f, 1.0f, 1.0f, 1.0f};
  const char* const* mppText;
  float mAspect = 1.0f;
  float mTextSize = 0.5f;
  int32_t mFontRegister = 0;
  int32_t mSpacingMode = 1;
  // Low nibble horizontal (0 left, 1 centred, 2 right, 3 fit width), high
  // nibble vertical (0x00 bottom, 0x10 centred, 0x20 top, 0x30 fit height).
  uint32_t mLayout = 0x11;
  uint32_t mFlags;
  float mPulsePeriod = 1.0f;  // seconds
  float mPulseTime = 0.0f;    // seconds
  float mSlant = 0.0f;
  // Width limit of a single line (0: none).
  float mMaxWidth = 0.0f;
  // Extra gap between wrapped lines, in the owner's units.
  float mLineSpacing = 0.0f;
  uint32_t mTagTexturesDirty = 1;
  cTexture* mTagTextures[kTagTextures] = {};

 private:
  void DrawLine(cDisplayContext& context, const char* text, bool markup);
  void DrawWrapped(cDisplayContext& context, const char* text);
  void UpdateTagTextures(const char* text);
  // The rectangle the renderer's last fitted line took, then OnLineDrawn.
  void ReportLine(const char* text, bool markup);
};
