// cFont: a bitmap font. One texture whose named boxes are the characters
// (a box named "65" is "A"), a table of 256 glyph records built from those
// boxes, two spacing values, and an optional kerning table read from the
// file named after the texture with ".ker" appended. The text renderer
// measures and draws with it.
//
// Rules:
// - Glyphs are indexed by the low byte of a character code: code points
//   above 255 alias onto the table, as the game has it.
// - Metrics are in display units (texture pixels / 320 across, / 240 down).
//   A glyph's y offset (its top above the pen line) is its box's pivot y:
//   the font's box file links each glyph box to a one-point box on the
//   glyph's baseline, since boxes carry no offset of their own.
// - A ".ker" file is used whole or not at all: one of another size than its
//   version's layout, or with a base, step, line height or largest amount
//   that is not finite, leaves the font without kerning, with a message.
// - The font owns its kerning table, and its texture only when
//   LoadFromSettings made it; a texture from Load belongs to the texture
//   manager and is given back to it.
// - Main thread (the loading page's thread under the render lock).
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"
#include "core/serial/Serial.h"

class cTexture;

// One character: its top above the pen line, its size, and the texture
// rectangle of its box (v grows downwards).
struct cGlyph {
  float mYOffset;
  float mWidth;
  float mHeight;
  float mLeft;
  float mTop;
  float mRight;
  float mBottom;
};

// The kerning of ordered pairs of characters 65..255: one byte per pair
// selects one of 256 steps.
struct cKerningTable {
  static constexpr int32_t kFirstCharacter = 65;
  static constexpr int32_t kSpan = 191;  // characters 65..255
  static constexpr uint32_t kPairBytes = kSpan * kSpan;
  // The file: version, pairs, base, step, line height; version 1.1 files
  // add two 32-bit words.
  static constexpr uint32_t kFileBytes = 4 + kPairBytes + 12;
  static constexpr uint32_t kExtraBytes = 8;
  static constexpr float kVersionWithExtras = 1.1f;
  static constexpr int32_t kBlank = 32;
  static constexpr int32_t kBlankPair = 'I';  // pairs with a blank use "II"

  // The amount by which a pair closes up: for a blank in either place the
  // "II" pair's, for a character below 65 in either place the base alone.
  // Only the low bytes of a and b are used.
  float GetKerning(int32_t a, int32_t b) const;
  void Clear();

  uint32_t mExtra[2];
  uint8_t mPairs[kPairBytes];
  float mValues[256];  // value i = i x step
  float mBase;
  float mStep;
  float mLineHeight;
};

// Fills table from the bytes of a ".ker" file. False, with a message naming
// name and the table cleared, when the size does not match the version's
// layout or a float is not finite.
bool ReadKerningData(const uint8_t* data, uint32_t size, const char* name, cKerningTable* table);

class cFont : public cSerialiseObject {
 public:
  static constexpr int32_t kGlyphCount = 256;
  static constexpr int32_t kNameBytes = 256;
  static constexpr float kDefaultYOffset = 3.0f / 56.0f;
  static constexpr float kDefaultWidth = 0.025f;
  static constexpr float kDefaultHeight = 1.0f / 14.0f;
  // Box heights (and y offsets) closer together than this are evened out.
  static constexpr float kEvenOutBelow = 0.01f;

  cFont();
  // Unloads, then frees the name.
  ~cFont() override;
  cFont(const cFont&) = delete;
  cFont& operator=(const cFont&) = delete;

  // Reading unloads the font first and loads it with LoadFromSettings after
  // the three fields; writing writes "mFontName", "mXSpacing", "mYSpacing".
  bool Serialise(cSerialiser* serialiser) override;
  const char* GetClassName() const override { return "cFont"; }

  // The managed texture of that name, then LoadGlyphs. False, the font left
  // unloaded, when the texture did not load (the texture manager gave its
  // placeholder for a name it could not find, or the file was unusable).
  bool Load(const char* name);
  // Marks the font loaded under name, reads "<name>.ker" when the file
  // exists and builds the glyph table from the texture's boxes.
  void LoadGlyphs(const char* name);
  // Like Load with a texture of the font's own (cTexture::Load).
  bool LoadFromSettings(const char* name);
  // Default glyphs, then one per box named by a character code 0..255, then
  // the fall-backs of letters without a box.
  void BuildGlyphTable();
  // Gives the texture back, forgets the name, deletes the kerning. True.
  bool Unload();

  // The pen advance of c before next: with kerning, width minus the pair's
  // kerning; without, width plus mXSpacing.
  float GetAdvance(int32_t c, int32_t next) const {
    const cGlyph& g = mGlyphs[c & 0xFF];
    return mpKerning != nullptr ? g.mWidth - mpKerning->GetKerning(c, next) : g.mWidth + mXSpacing;
  }
  float GetLineHeight(int32_t c) const {
    return mpKerning != nullptr ? mpKerning->mLineHeight : mGlyphs[c & 0xFF].mHeight + mYSpacing;
  }
  const cGlyph& GetGlyph(int32_t c) const { return mGlyphs[c & 0xFF]; }
  // A record whose texture rectangle is exactly (0, 0)-(1, 1) has no box.
  static bool HasBox(const cGlyph& glyph) {
    return !(glyph.mLeft == 0.0f && glyph.mTop == 0.0f && glyph.mRight == 1.0f && glyph.mBottom == 1.0f);
  }
  bool IsLoaded() const { return mbLoaded != 0; }
  cTexture* GetTexture() const { return mpTexture; }
  const cKerningTable* GetKerning() const { return mpKerning; }
  const char* GetName() const { return mFontName.Text(); }

  uint32_t mbLoaded = 0;
  cTexture* mpTexture = nullptr;
  cGlyph mGlyphs[kGlyphCount];
  float mMaxGlyphWidth = 0.0f;
  float mXSpacing = 0.0f;
  float mYSpacing = 0.0f;
  cKerningTable* mpKerning = nullptr;
  cGenString mFontName;

 private:
  void ReleaseTexture();
  void ReadKerningFile(const char* name);

  bool mbOwnTexture = false;
};
