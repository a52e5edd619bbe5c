// cTextRenderer: the one object through which GUI text is measured and
// drawn, one line at a time, as one textured quad per character. It holds
// the drawing state (font, two colours, pen, depth, scales, spacing mode,
// slant, upper-casing), sixteen font registers, and the class-wide tables
// that turn a markup tag naming a game action into the picture of the
// controller button bound to it.
//
// Markup: "![" then the keyword control" or graphic" (the double quote is
// part of it), a name, a double quote and "]!". A control name draws the
// button of that game action; a graphic tag draws the next texture of the
// caller's list.
//
// Rules:
// - Pen, sizes and the depth are in the display space of -1..1 (+y up);
//   glyph metrics are scaled by mXScale and mYScale.
// - A line is one reservation of the dynamic geometry and one draw: lines
//   longer than kMaxLineCharacters code points are cut there, in measuring
//   as in drawing, so that their quads fit one 16-bit-indexed buffer.
// - The markup token buffer holds kTokenBytes - 1 bytes; the rest of a
//   longer tag is read and dropped. A line records at most kMaxPictures
//   pictures; later tags keep their space and draw nothing.
// - Colour escape: code point 1 followed by four bytes, alpha, red, green,
//   blue (1..255 each, since a zero byte ends the text), sets the upper
//   colour when drawn; an escape cut short by the end of the text changes
//   nothing. Measurement counts the escape as ordinary characters, as the
//   game does.
// - Measuring allocates nothing. Main thread, or the loading page's thread
//   with a renderer of its own (SetThreadTextRenderer); nothing here locks.
#pragma once

#include <cstdint>

class cFont;
class cTexture;
class TextureBox;
struct ImmediateVertex;

// A control binding of a profile as the glyph table reads it: the second
// word is the button code.
struct ControlBindingWords {
  uint32_t mFirst;
  uint32_t mButtonCode;
};

class cTextRenderer {
 public:
  static constexpr int32_t kFontRegisters = 16;
  static constexpr int32_t kButtonGlyphs = 16;
  static constexpr int32_t kControlActions = 9;
  static constexpr int32_t kMaxPictures = 8;
  static constexpr int32_t kTokenBytes = 256;
  // 511 quads of 4 vertices: the most one reservation of 16-bit indices
  // holds (fewer than 2048 vertices).
  static constexpr int32_t kMaxLineCharacters = 511;
  static constexpr int32_t kColourEscape = 1;
  // What MeasureText adds for a keyword before any control tag was drawn.
  static constexpr float kUnknownButtonWidth = 0.1f;
  // A button picture's side in widest glyphs, and its height's stretch.
  static constexpr float kPictureSide = 1.4f;
  static constexpr float kPictureStretch = 1.2f;
  static constexpr float kPictureRise = 0.75f;

  // The measured extent of a line: its total advance, and its top and
  // bottom measured downwards from the pen line (top is negative for text
  // that rises above it).
  struct Bounds {
    float mWidth;
    float mTop;
    float mBottom;
  };

  cTextRenderer();
  ~cTextRenderer() = default;
  cTextRenderer(const cTextRenderer&) = delete;
  cTextRenderer& operator=(const cTextRenderer&) = delete;

  // False, with "%ld is an invalid font register ID!", for an id outside
  // 0..15. Callers select a font by copying a register into mpFont.
  bool SetFontRegister(cFont* font, int32_t id);
  // Takes over the drawing state and the registers of another renderer.
  void CopyState(const cTextRenderer& from);
  cFont* GetFontRegister(int32_t id) const;

  // The glyph of the binding's button for action 0..8; a button code the
  // table does not know leaves the action's glyph unchanged.
  static void SetActionGlyph(int32_t action, const ControlBindingWords& binding);
  static int32_t GetActionGlyph(int32_t action);
  // Loads the button atlas (giving the previous one back) and finds the
  // sixteen button frames, the triggers in the console language's form.
  // False when the atlas did not load.
  static bool SetButtonAtlas(const char* name);
  static void ReleaseButtonAtlas();
  static cTexture* GetButtonAtlas();
  // The frame of a button glyph, or null (no atlas, no such box).
  static const TextureBox* GetButtonFrame(int32_t glyph);

  // Bounds of one line in the current state; false (bounds at their start
  // values) for a null or empty text or no font. Tags add the width of the
  // last drawn action's button (kUnknownButtonWidth before one was drawn).
  bool MeasureText(const char* text, Bounds* bounds) const;
  // Where a measurement of a growing line can take up again: the start of
  // the last element measured (the only one that could read the end of the
  // text), with the count and bounds before it. Empty (mpAt null) measures
  // from the start.
  struct MeasureResume {
    const char* mpAt = nullptr;
    int32_t mCount = 0;
    Bounds mBounds{};
  };
  // MeasureText of a text that has only grown at its end since resume was
  // filled, in the same state: the same bounds bit for bit, without measuring
  // the unchanged front again. resume is brought up to date.
  bool MeasureText(const char* text, Bounds* bounds, MeasureResume* resume) const;
  // Two pieces of MeasureText for callers that grow a line a character at a
  // time: the width of an empty line, and the advance of c before next (both
  // folded as MeasureText folds them). A line without markup measures
  // MeasureOrigin() plus the advance of each character before the next, in
  // order, the last before 0. 0 without a font.
  float MeasureOrigin() const;
  float MeasureAdvance(int32_t c, int32_t next) const;
  // The measurement that matches DrawMarkupText: a tag is two fixed-pitch
  // advances wide. textures is not used.
  bool MeasureMarkupText(const char* text, cTexture* const* textures, Bounds* bounds) const;
  // One line at the pen, advancing mX; markup is not interpreted.
  void DrawText(const char* text);
  // One line with markup; textures (count entries, null allowed) are the
  // pictures of the graphic tags, taken in order.
  void DrawMarkupText(const char* text, cTexture* const* textures, int32_t textureCount);

  // A picture of a markup tag, drawn after the line's text: a button frame
  // of the atlas, or a graphic tag's texture. Position of its upper-left
  // corner, size and texture rectangle.
  struct Picture {
    cTexture* mpTexture;  // null: the button atlas
    float mX, mY, mWidth, mHeight;
    float mLeft, mTop, mRight, mBottom;
  };
  // What a line puts out besides its quads.
  struct LinePictures {
    int32_t mCount = 0;
    Picture mPictures[kMaxPictures];
  };
  // The geometry of one line as DrawText (markup false) or DrawMarkupText
  // writes it, without drawing: at most maxQuads quads of four vertices and
  // six indices (numbered from firstVertex) into the arrays, the pen, the
  // upper colour and mLastControlAction moved on as drawing moves them.
  // Returns the quads written.
  uint32_t BuildLine(const char* text, bool markup, cTexture* const* textures, int32_t textureCount,
                     ImmediateVertex* vertices, uint16_t* indices, uint32_t firstVertex, uint32_t maxQuads,
                     LinePictures* pictures);

  cFont* mpFont = nullptr;
  uint32_t mTopColour = 0xFFFFFFFFu;
  uint32_t mBottomColour = 0xFFFFFFFFu;
  float mX = 0.0f;
  float mY = 0.0f;
  float mZ = 0.0f;
  float mXScale = 1.0f;
  float mYScale = 1.0f;
  // 0 fixed pitch, 1 proportional.
  int32_t mSpacingMode = 1;
  cFont* mFontRegisters[kFontRegisters] = {};
  int32_t mUpperCase = 1;
  float mSlant = 0.0f;
  int32_t mLastControlAction = -1;

 private:
  void DrawLine(const char* text, bool markup, cTexture* const* textures, int32_t textureCount);
  float AdvanceOf(int32_t c, int32_t next, bool measuring) const;
  void PlacePicture(float centre, cTexture* texture, const TextureBox* frame, Picture* picture) const;
  int32_t Fold(int32_t c) const;
};

// The renderer made at start-up, or null. The GUI's drawing operations do
// nothing without it.
cTextRenderer* GetTextRenderer();
// Installs the renderer (null removes it); the caller keeps ownership.
void SetTextRenderer(cTextRenderer* renderer);
// The calling thread's own renderer, which GetTextRenderer answers on this
// thread in place of the installed one (null: the installed one again). A
// thread that draws beside the main thread keeps its drawing state apart so.
void SetThreadTextRenderer(cTextRenderer* renderer);

// Installs the renderer's text hooks (movie subtitles and the texture
// manager's debug view), which draw with font register 0 of GetTextRenderer().
void InstallTextHooks();
void RemoveTextHooks();

// The pictures that graphic tags name, loaded as managed textures into
// pictures[0..slots) in the order of the tags (the texture a slot held is
// given back). A name with a file-system prefix ("|"), a drive (":") or a
// parent step ("..") loads nothing: its slot is left empty. Tags beyond the
// slots are ignored. Returns the tags that took a slot.
int32_t LoadMarkupPictures(const char* text, cTexture** pictures, int32_t slots);
