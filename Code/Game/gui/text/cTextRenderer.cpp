// cTextRenderer: font registers, the button tables, markup tags, measuring
// and drawing lines, and the renderer's text hooks.
#include "gui/text/cTextRenderer.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "gui/base/Base.h"
#include "gui/text/cFont.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"
#include "render/image/Image.h"
#include "render/immediate/Immediate.h"
#include "render/movie/Movie.h"
#include "render/shader/Shader.h"
#include "render/texstore/Texstore.h"

namespace {

// Measures and draws single lines of text with a bitmap font, including markup tags that stand for
// button glyphs or pictures. Drawing walks the line once in BuildLine, which writes a quad per
// visible character and collects the tags' pictures; DrawLine draws the quads in one call and the
// pictures after them. Measuring walks the text with the same tag reader and advances, so a change
// to one walk usually needs the same change in the others. The button atlas and the glyphs bound
// to actions are shared by all renderers, while font, pen, scales and colours belong to each one.
// A thread may put its own renderer in front of the shared one.
cTextRenderer* gpTextRenderer = nullptr;

// Starting value for the top, negated for the bottom. A text that measures no glyph keeps top
// above bottom, which is how MeasureLine recognises it.
constexpr float kLargestFloat = 3.4028235e38f;
// Both keywords are seven letters and the opening quote, so a single length serves both
// comparisons in ReadTag.
constexpr int kKeywordBytes = 8;
constexpr char kGraphicKeyword[] = "graphic\"";
constexpr char kControlKeyword[] = "control\"";

// Markup words of the control actions, in the order names are compared.
constexpr struct {
  const char* word;
  int32_t action;
} kActionWords[] = {{"bail", 7},           {"brake", 3},          {"nitro", 5},
                    {"trick button 1", 0}, {"trick button 2", 1}, {"preload", 4},
                    {"accelerate", 2},     {"super nitro", 8},    {"deportation objectives", 6}};

// Box names of the sixteen button glyphs; the triggers (8 and 9) by language.
constexpr const char* kButtonNames[cTextRenderer::kButtonGlyphs] = {
    "button select", "button lstick", "button rstick", "button select", "button lup", "button lright",
    "button ldown",  "button lleft",  nullptr,         nullptr,         "button rup", "button rright",
    "button rdown",  "button rleft",  "button white",  "button black"};
constexpr int32_t kLeftTriggerGlyph = 8;
constexpr int32_t kRightTriggerGlyph = 9;

constexpr struct {
  // Compared whole with a binding's code, not as a set of bits.
  uint32_t code;
  int32_t glyph;
} kButtonCodes[] = {{0x80000001u, 0},  {0x80000002u, 3},  {0x80000004u, 10}, {0x80000008u, 13},
                    {0x80000010u, 12}, {0x80000020u, 11}, {0x80000040u, 15}, {0x80000080u, 4},
                    {0x80000100u, 1},  {0x80000200u, 2},  {0x80000400u, 8},  {0x80000800u, 9},
                    {0x80001000u, 14}, {0x80002000u, 6},  {0x80004000u, 7},  {0x80008000u, 5}};

cTexture* sButtonAtlas = nullptr;
const TextureBox* sButtonFrames[cTextRenderer::kButtonGlyphs] = {};
// Starts at zero, so an action that was never bound shows glyph 0.
int32_t sActionGlyphs[cTextRenderer::kControlActions] = {};

// Null for an action out of range, without an atlas, or when the atlas has no such box; callers
// have to allow for it.
const TextureBox* FrameOfAction(int32_t action) {
  if (action < 0 || action >= cTextRenderer::kControlActions) return nullptr;
  return cTextRenderer::GetButtonFrame(sActionGlyphs[action]);
}

// Compares only as many characters as the table's word has, so "brake pedal" matches "brake". A
// new word that begins with an earlier entry would never be reached and has to stand before it.
// "super nitro" is not caught by "nitro", because matching starts at the first character.
int32_t MatchAction(const char* name) {
  for (const auto& entry : kActionWords)
    if (std::strncmp(name, entry.word, std::strlen(entry.word)) == 0) return entry.action;
  return -1;
}

// What one markup tag holds. Reading starts just after "![" and ends after
// the "]!" that closes it, or at the end of the text.
struct TagReading {
  const char* mpResume = nullptr;  // the first character after the tag
  int32_t mCodePoints = 0;         // read, the closing "]!" included
  // Counts the names opened, not the tags: MeasureText allows one button width for each.
  int32_t mKeywords = 0;
  int32_t mControlAction = -1;  // the last control name that matched
  bool mbGraphic = false;       // a graphic keyword began a name
};

// name (kTokenBytes bytes, may be null) receives the first graphic name.
TagReading ReadTag(const char* p, char* name) {
  char token[cTextRenderer::kTokenBytes];
  int32_t length = 0;
  bool inName = false;
  bool control = false;
  bool nameTaken = false;
  TagReading tag;
  if (name != nullptr) name[0] = 0;
  for (;;) {
    const StrGetResult at = strget(p);
    if (at.mCode == 0) {
      // An unclosed tag resumes at the terminating zero, so the caller's next read ends its loop.
      tag.mpResume = p;
      break;
    }
    ++tag.mCodePoints;
    // This is tested before the quotes, so "]!" closes the tag even in the middle of a name.
    if (at.mCode == ']' && *at.mpNext == '!') {
      tag.mpResume = at.mpNext + 1;
      ++tag.mCodePoints;
      break;
    }
    const int32_t bytes = int32_t(at.mpNext - p);
    if (inName && at.mCode == '"') {
      token[length] = 0;
      if (control) {
        // A later control name that matches replaces an earlier one, while for graphics the first
        // name is kept.
        const int32_t action = MatchAction(token);
        if (action >= 0) tag.mControlAction = action;
      } else if (name != nullptr && !nameTaken) {
        std::memcpy(name, token, size_t(length) + 1);
        nameTaken = true;
      }
      inName = false;
      length = 0;
    } else {
      // The token is cut at its buffer; the rest of the tag is read on.
      const int32_t before = length;
      // The strict comparison leaves room for the final zero, and adding whole characters avoids
      // cutting a UTF-8 sequence.
      if (length + bytes < cTextRenderer::kTokenBytes) {
        std::memcpy(token + length, p, size_t(bytes));
        length += bytes;
      }
      // The keyword is the token's first bytes: tested once, as they fill.
      if (!inName && before < kKeywordBytes && length >= kKeywordBytes) {
        // The keyword must directly follow "![" or the quote that closed the previous name; a
        // space in front shifts the eight bytes and nothing matches.
        const bool graphic = std::memcmp(token, kGraphicKeyword, kKeywordBytes) == 0;
        if (graphic || std::memcmp(token, kControlKeyword, kKeywordBytes) == 0) {
          inName = true;
          control = !graphic;
          tag.mbGraphic = tag.mbGraphic || graphic;
          ++tag.mKeywords;
          length = 0;
        }
      }
    }
    p = at.mpNext;
  }
  // A graphic name cut short by the end of the tag is the text gathered.
  if (inName && !control && name != nullptr && !nameTaken) {
    token[length] = 0;
    std::memcpy(name, token, size_t(length) + 1);
  }
  return tag;
}

// The names come from the text itself, so those that could lead to another file system, drive or
// parent folder are refused. The test looks for plain substrings, and "a..b" is refused too.
bool IsUnsafePictureName(const char* name) {
  return std::strchr(name, '|') != nullptr || std::strchr(name, ':') != nullptr || std::strstr(name, "..") != nullptr;
}

}  // namespace

namespace {
// A thread that draws beside the main one (the loading screen) keeps its
// own drawing state: the main thread's labels set fonts and scales meanwhile.
thread_local cTextRenderer* tpThreadTextRenderer = nullptr;
}  // namespace

cTextRenderer* GetTextRenderer() { return tpThreadTextRenderer != nullptr ? tpThreadTextRenderer : gpTextRenderer; }

// The pointer is borrowed, so the renderer must outlive its use here. Null makes the thread fall
// back to the shared renderer.
void SetThreadTextRenderer(cTextRenderer* renderer) { tpThreadTextRenderer = renderer; }

void SetTextRenderer(cTextRenderer* renderer) { gpTextRenderer = renderer; }

// ---- Registers and tables ------------------------------------------------------------------------

cTextRenderer::cTextRenderer() = default;

// Fonts are copied as pointers, so both renderers use the same cFont objects afterwards.
void cTextRenderer::CopyState(const cTextRenderer& from) {
  mpFont = from.mpFont;
  mTopColour = from.mTopColour;
  mBottomColour = from.mBottomColour;
  mX = from.mX;
  mY = from.mY;
  mZ = from.mZ;
  mXScale = from.mXScale;
  mYScale = from.mYScale;
  mSpacingMode = from.mSpacingMode;
  for (int32_t i = 0; i < kFontRegisters; ++i) mFontRegisters[i] = from.mFontRegisters[i];
  mUpperCase = from.mUpperCase;
  mSlant = from.mSlant;
  mLastControlAction = from.mLastControlAction;
}

// The register only borrows the font. Null is accepted and empties the register, while a bad id
// changes nothing.
bool cTextRenderer::SetFontRegister(cFont* font, int32_t id) {
  if (id < 0 || id >= kFontRegisters) {
    DebugPrintf("%ld is an invalid font register ID!\n", long(id));
    return false;
  }
  mFontRegisters[id] = font;
  return true;
}

cFont* cTextRenderer::GetFontRegister(int32_t id) const {
  return id >= 0 && id < kFontRegisters ? mFontRegisters[id] : nullptr;
}

void cTextRenderer::SetActionGlyph(int32_t action, const ControlBindingWords& binding) {
  if (action < 0 || action >= kControlActions) return;
  // Code 0x80000004, for example, selects glyph 10, the box "button rup". A code that is not in
  // the table leaves the action's earlier glyph in place.
  for (const auto& entry : kButtonCodes) {
    if (entry.code == binding.mButtonCode) {
      sActionGlyphs[action] = entry.glyph;
      return;
    }
  }
}

int32_t cTextRenderer::GetActionGlyph(int32_t action) {
  return action >= 0 && action < kControlActions ? sActionGlyphs[action] : -1;
}

bool cTextRenderer::SetButtonAtlas(const char* name) {
  ReleaseButtonAtlas();
  sButtonAtlas = LoadGuiTexture(name);
  if (sButtonAtlas == nullptr) return false;
  for (int32_t glyph = 0; glyph < kButtonGlyphs; ++glyph) {
    // Entries 8 and 9 of kButtonNames are null and are replaced here, so a null name is not passed
    // on from the table.
    const char* box = glyph == kLeftTriggerGlyph    ? GetLeftTriggerIconName()
                      : glyph == kRightTriggerGlyph ? GetRightTriggerIconName()
                                                    : kButtonNames[glyph];
    sButtonFrames[glyph] = sButtonAtlas->FindBox(box);
  }
  // With an image format of 0 this reports failure, yet the atlas and its frames stay set until
  // ReleaseButtonAtlas.
  return sButtonAtlas->GetImageFormat() != 0;
}

void cTextRenderer::ReleaseButtonAtlas() {
  ReleaseGuiTexture(sButtonAtlas);
  sButtonAtlas = nullptr;
  // The frames were found in the atlas just given back, so they must not outlive it.
  for (const TextureBox*& frame : sButtonFrames) frame = nullptr;
}

cTexture* cTextRenderer::GetButtonAtlas() { return sButtonAtlas; }

const TextureBox* cTextRenderer::GetButtonFrame(int32_t glyph) {
  return glyph >= 0 && glyph < kButtonGlyphs ? sButtonFrames[glyph] : nullptr;
}

// ---- Measuring ---------------------------------------------------------------------------------------

int32_t cTextRenderer::Fold(int32_t c) const { return mUpperCase != 0 ? CharToUpper(c) : c; }

// Mode 1 spaces by each glyph's own advance, and mode 0 gives each character the widest glyph's
// width. Other modes draw like mode 0 but measure as 0. The font must not be null; the callers
// check that.
float cTextRenderer::AdvanceOf(int32_t c, int32_t next, bool measuring) const {
  if (mSpacingMode == 1) return mpFont->GetAdvance(c, next) * mXScale;
  if (measuring && mSpacingMode != 0) return 0.0f;
  return mpFont->mMaxGlyphWidth * mXScale;
}

// Without kerning each advance includes mXSpacing, so one is taken off for the gap after the last
// character. Three glyphs of 0.02 with spacing 0.002 give 3 * 0.022 - 0.002 = 0.064, which is
// three widths and two gaps. The slant adds the lean of the top edge. BreakLine starts its running
// sum here, so this has to equal the starting width in MeasureText.
float cTextRenderer::MeasureOrigin() const {
  return (mSlant - (mpFont != nullptr ? mpFont->mXSpacing : 0.0f)) * mXScale;
}

// BreakLine adds these up instead of measuring the line again, so folding and spacing have to stay
// the same as in MeasureText.
float cTextRenderer::MeasureAdvance(int32_t c, int32_t next) const {
  return mpFont != nullptr ? AdvanceOf(Fold(c), Fold(next), true) : 0.0f;
}

bool cTextRenderer::MeasureText(const char* text, Bounds* bounds) const { return MeasureText(text, bounds, nullptr); }

bool cTextRenderer::MeasureText(const char* text, Bounds* bounds, MeasureResume* resume) const {
  Bounds out{(mSlant - (mpFont != nullptr ? mpFont->mXSpacing : 0.0f)) * mXScale, kLargestFloat, -kLargestFloat};
  const bool any = text != nullptr && text[0] != 0 && mpFont != nullptr;
  if (any) {
    float tagWidth = kUnknownButtonWidth;
    // A tag is given the width of the control button drawn last, not of the one it names, so the
    // result depends on earlier drawing. The frame's width is used without mXScale.
    if (mLastControlAction != -1) {
      const TextureBox* frame = FrameOfAction(mLastControlAction);
      tagWidth = frame != nullptr ? frame->mWidth : 0.0f;
    }
    const char* from = text;
    int32_t count = 0;
    // Continues before the last element of the previous call, because text added since may change
    // that element: its kerning partner was the end of the text, a "!" may now open a tag, and an
    // open tag may have grown. This works only if text is the same buffer and has changed at its
    // end alone.
    if (resume != nullptr && resume->mpAt != nullptr) {
      from = resume->mpAt;
      count = resume->mCount;
      out = resume->mBounds;
    }
    StrGetResult at = strget(from);
    while (at.mCode != 0 && count < kMaxLineCharacters) {
      // Every element but the last one stops before the text's end, so
      // appending to the text cannot change how it measured.
      if (resume != nullptr) *resume = MeasureResume{from, count, out};
      const StrGetResult next = strget(at.mpNext);
      const int32_t c = Fold(at.mCode), n = Fold(next.mCode);
      if (c == '!' && n == '[') {
        const TagReading tag = ReadTag(next.mpNext, nullptr);
        count += 2 + tag.mCodePoints;
        // A tag adds width but no top or bottom, so a line of tags alone comes out without a
        // height.
        out.mWidth += float(tag.mKeywords) * tagWidth;
        from = tag.mpResume;
        at = strget(from);
        continue;
      }
      ++count;
      out.mWidth += AdvanceOf(c, n, true);
      // Bounds grow downwards from the pen line, opposite to drawing: an offset of 0.05 and a line
      // height of 0.07 at scale 1 give a top of -0.05 and a bottom of 0.02.
      const float top = -(mpFont->GetGlyph(c).mYOffset * mYScale);
      const float bottom = top + mpFont->GetLineHeight(c) * mYScale;
      if (top < out.mTop) out.mTop = top;
      if (bottom > out.mBottom) out.mBottom = bottom;
      from = at.mpNext;
      at = next;
    }
  }
  // Written even when the result is false; the caller then gets the starting values, with top
  // above bottom.
  if (bounds != nullptr) *bounds = out;
  return any;
}

// Measures tags as BuildLine spaces them, two widest glyphs each whatever they hold, where
// MeasureText counts button widths. The width starts at 0, without slant or spacing correction.
bool cTextRenderer::MeasureMarkupText(const char* text, cTexture* const*, Bounds* bounds) const {
  Bounds out{0.0f, kLargestFloat, -kLargestFloat};
  const bool any = text != nullptr && text[0] != 0 && mpFont != nullptr;
  if (any) {
    StrGetResult at = strget(text);
    int32_t count = 0;
    while (at.mCode != 0 && count < kMaxLineCharacters) {
      const StrGetResult next = strget(at.mpNext);
      int32_t c = Fold(at.mCode);
      const int32_t n = Fold(next.mCode);
      StrGetResult after = next;
      if (c == '!' && n == '[') {
        const TagReading tag = ReadTag(next.mpNext, nullptr);
        count += 1 + tag.mCodePoints;
        out.mWidth += 2.0f * mpFont->mMaxGlyphWidth * mXScale;
        after = strget(tag.mpResume);
        // The tag takes its vertical extent from the "]" glyph, so a line of tags alone still has
        // a height here.
        c = ']';
      } else {
        out.mWidth += AdvanceOf(c, n, true);
      }
      ++count;
      const float top = -(mpFont->GetGlyph(c).mYOffset * mYScale);
      const float bottom = top + mpFont->GetLineHeight(c) * mYScale;
      if (top < out.mTop) out.mTop = top;
      if (bottom > out.mBottom) out.mBottom = bottom;
      at = after;
    }
  }
  if (bounds != nullptr) *bounds = out;
  return any;
}

// ---- Drawing ---------------------------------------------------------------------------------------

void cTextRenderer::DrawText(const char* text) { DrawLine(text, false, nullptr, 0); }

void cTextRenderer::DrawMarkupText(const char* text, cTexture* const* textures, int32_t textureCount) {
  DrawLine(text, true, textures, textureCount);
}

void cTextRenderer::DrawLine(const char* text, bool markup, cTexture* const* textures, int32_t textureCount) {
  if (text == nullptr || text[0] == 0 || mpFont == nullptr || mpFont->mpTexture == nullptr) return;
  int32_t length = strlength(text);
  // Cutting the length bounds the space asked for below: four vertices and six indices for each
  // character, as if none were blank or markup.
  if (length > kMaxLineCharacters) {
    DebugPrintf("Text: a line of %d characters is cut after %d\n", length, kMaxLineCharacters);
    length = kMaxLineCharacters;
  }
  ImmediateVertex* v = nullptr;
  uint16_t* indices = nullptr;
  DynamicGeometry::Begin(uint32_t(length) * 4, &v, uint32_t(length) * 6, &indices, DynamicGeometry::kDrawIndexedList);
  if (v == nullptr || indices == nullptr) return;
  const uint32_t firstIndex = DynamicGeometry::GetFirstIndex();
  // Pictures use other textures than the glyphs, so they are set aside and drawn once the font's
  // batch is out.
  LinePictures pictures;
  const uint32_t quads = BuildLine(text, markup, textures, textureCount, v, indices, DynamicGeometry::GetFirstVertex(),
                                   uint32_t(length), &pictures);

  RenderState::EnableAlphaBlend();
  Renderer::SetTexture(0, mpFont->mpTexture);
  Renderer::SetLightConstants(0, 0, 0, nullptr, nullptr, nullptr);
  Renderer::SetAlphaTestEnable(false);
  VertexShaderManager::SetScreenSpace(1);
  VertexShaderManager::SetTextureMode(0);
  VertexShaderManager::SetImmediateShader();
  PixelShaderTable::Select(PixelShaderTable::kSlotFont);
  // Only the quads written are counted; blanks, tags and colour escapes leave part of the reserved
  // space unused.
  DynamicGeometry::Advance(quads * 4, quads * 6);
  if (quads > 0) DynamicGeometry::Draw(DynamicGeometry::kDrawIndexedList, firstIndex, quads * 2);
  DynamicGeometry::NextBuffer();
  VertexShaderManager::SetScreenSpace(0);

  for (int32_t i = 0; i < pictures.mCount; ++i) {
    const Picture& p = pictures.mPictures[i];
    // A picture without a texture of its own is a button, whose rectangle lies in the shared
    // atlas.
    Renderer::SetTexture(0, p.mpTexture != nullptr ? p.mpTexture : sButtonAtlas);
    // The height is negated because the picture's y is its top edge and y grows upwards here.
    // White keeps the text colours off the picture.
    Renderer::DrawScreenQuad(p.mX, p.mY, p.mWidth, -p.mHeight, p.mLeft, p.mTop, p.mRight, p.mBottom, 0xFFFFFFFFu, mZ);
  }
}

// Writes the quads and moves the pen as it goes. mX, mTopColour and mLastControlAction keep their
// new values afterwards, so a following text goes on where this one ended, and in its last colour.
uint32_t cTextRenderer::BuildLine(const char* text, bool markup, cTexture* const* textures, int32_t textureCount,
                                  ImmediateVertex* v, uint16_t* indices, uint32_t firstVertex, uint32_t maxQuads,
                                  LinePictures* pictures) {
  if (pictures != nullptr) pictures->mCount = 0;
  if (text == nullptr || mpFont == nullptr || v == nullptr || indices == nullptr) return 0;
  // Maps -1..1 to 0..1: an mZ of -1 becomes 0, and 0 becomes 0.5.
  const float z = (mZ + 1.0f) * 0.5f;
  const float slant = mSlant * mXScale;
  const float fixedAdvance = mpFont->mMaxGlyphWidth * mXScale;
  // Counts graphic tags in the order in which LoadMarkupPictures fills its slots. A tag whose
  // picture is missing still uses up its number, or later tags would show the wrong picture.
  int32_t graphicIndex = 0;
  uint32_t quads = 0;

  StrGetResult at = strget(text);
  int32_t count = 0;
  // The limit on quads keeps the writes inside the reserved buffers even if the count of
  // characters and the loop should differ.
  while (at.mCode != 0 && count < kMaxLineCharacters && quads < maxQuads) {
    const StrGetResult next = strget(at.mpNext);
    const int32_t c = Fold(at.mCode), n = Fold(next.mCode);
    ++count;
    if (c == kColourEscape) {
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(at.mpNext);
      // Each byte is looked at only when the ones before it are not the end.
      if (bytes[0] == 0 || bytes[1] == 0 || bytes[2] == 0 || bytes[3] == 0) break;
      // The four bytes after the escape are raw components, not UTF-8. None can be 0, since a zero
      // ends the text. The bottom colour stays as it was.
      mTopColour = PackColour(nullptr, bytes[0], bytes[1], bytes[2], bytes[3]);
      at = strget(at.mpNext + 4);
      continue;
    }
    if (markup && c == '!' && n == '[') {
      const TagReading tag = ReadTag(next.mpNext, nullptr);
      count += tag.mCodePoints + 1;
      // The pen moves by one widest glyph before the centre and one after, so a tag takes the same
      // space with or without a picture.
      mX += fixedAdvance;
      const float centre = mX;
      mX += fixedAdvance;
      cTexture* texture = nullptr;
      const TextureBox* frame = nullptr;
      // In a tag with both kinds of name the graphic wins, and the control is neither shown nor
      // remembered.
      if (tag.mbGraphic) {
        texture = graphicIndex < textureCount && textures != nullptr ? textures[graphicIndex] : nullptr;
        ++graphicIndex;
      } else if (tag.mControlAction >= 0) {
        // Remembered for MeasureText, which sizes tags by this action's button.
        mLastControlAction = tag.mControlAction;
        frame = FrameOfAction(tag.mControlAction);
      }
      // Past kMaxPictures a tag still takes its space but shows nothing.
      if ((texture != nullptr || frame != nullptr) && pictures != nullptr && pictures->mCount < kMaxPictures) {
        Picture& picture = pictures->mPictures[pictures->mCount++];
        PlacePicture(centre, texture, frame, &picture);
      }
      at = strget(tag.mpResume);
      continue;
    }
    const float advance = AdvanceOf(c, n, false);
    if (c != ' ') {
      const cGlyph& g = mpFont->GetGlyph(c);
      const float top = g.mYOffset * mYScale + mY;
      const float w = g.mWidth * mXScale, h = g.mHeight * mYScale;
      // The order is top left, top right, bottom left, bottom right. Only the top pair is moved by
      // the slant, which makes the glyph lean.
      const float corners[4][4] = {{mX + slant, top, g.mLeft, g.mTop},
                                   {mX + slant + w, top, g.mRight, g.mTop},
                                   {mX, top - h, g.mLeft, g.mBottom},
                                   {mX + w, top - h, g.mRight, g.mBottom}};
      for (int i = 0; i < 4; ++i) {
        ImmediateVertex& out = v[quads * 4 + uint32_t(i)];
        out.mPosition = cVector3(corners[i][0], corners[i][1], z);
        out.mNormal = cVector3(0.0f, 0.0f, 0.0f);
        // Corners 0 and 1 are the top edge, so two different colours blend down the glyph.
        out.mColour = i < 2 ? mTopColour : mBottomColour;
        out.mUV[0][0] = corners[i][2];
        out.mUV[0][1] = corners[i][3];
        out.mUV[1][0] = out.mUV[1][1] = out.mUV[2][0] = out.mUV[2][1] = 0.0f;
      }
      // Indices count from the start of the vertex buffer, not of this line. With firstVertex 8
      // the second quad has base 12 and the triangles 12, 13, 14 and 15, 14, 13, which run the
      // same way round.
      const uint16_t base = uint16_t(firstVertex + quads * 4);
      uint16_t* q = indices + quads * 6;
      q[0] = base;
      q[1] = uint16_t(base + 1);
      q[2] = uint16_t(base + 2);
      q[3] = uint16_t(base + 3);
      q[4] = uint16_t(base + 2);
      q[5] = uint16_t(base + 1);
      ++quads;
    }
    mX += advance;
    at = next;
  }
  return quads;
}

// Fits a picture into a square of the font's widest glyph, keeping its proportions. A texture goes
// before a frame; without a texture the frame must not be null, which BuildLine checks.
void cTextRenderer::PlacePicture(float centre, cTexture* texture, const TextureBox* frame, Picture* picture) const {
  const float side = kPictureSide * mpFont->mMaxGlyphWidth;
  const float screenRatio =
      Renderer::GetScreenHeight() > 0.0f ? Renderer::GetScreenWidth() / Renderer::GetScreenHeight() : 640.0f / 480.0f;
  float w = side * mXScale;
  // Screen units differ across and down, so the height is multiplied by width over height to look
  // square. 640 / 480 stands in while the screen has no height.
  float h = side * mYScale * screenRatio * kPictureStretch;
  // Stays 1, a square, when the picture has no height to divide by.
  float ratio = 1.0f;
  BoxFrame uv{0.0f, 0.0f, 1.0f, 1.0f};
  if (texture != nullptr) {
    if (texture->GetHeight() > 0) ratio = float(texture->GetWidth()) / float(texture->GetHeight());
  } else {
    GetBoxFrame(frame, &uv);
    if (frame->mHeight > 0.0f) ratio = frame->mWidth / frame->mHeight;
  }
  float shiftX = 0.0f, shiftY = 0.0f;
  if (ratio < 1.0f) {
    w = ratio * h;
    shiftX = (h - w) * 0.5f;
  } else if (ratio > 1.0f) {
    // A wide picture keeps its width and is raised by half the height it loses: a width of 0.08 at
    // ratio 2 gives a height of 0.04 and a shift of 0.02.
    h = w / ratio;
    shiftY = (w - h) * 0.5f;
  }
  *picture = Picture{texture,
                     centre - w * 0.5f + shiftX,
                     mY + shiftY + kPictureRise * h,
                     w,
                     kPictureRise * h,
                     uv.left,
                     uv.top,
                     uv.right,
                     uv.bottom};
}

// ---- Graphic tag pictures ------------------------------------------------------------------------

int32_t LoadMarkupPictures(const char* text, cTexture** pictures, int32_t slots) {
  // Fills one slot for each graphic tag in order and returns how many were used. The slots must
  // hold null or a texture to give back, since each is released before it is refilled. Slots
  // beyond the result keep what they held.
  if (text == nullptr || pictures == nullptr) return 0;
  int32_t taken = 0;
  char name[cTextRenderer::kTokenBytes];
  const char* p = text;
  while (taken < slots) {
    const char* open = std::strstr(p, "![");
    if (open == nullptr) break;
    const TagReading tag = ReadTag(open + 2, name);
    p = tag.mpResume;
    // Tags with only control names take no slot, just as they do not move graphicIndex in
    // BuildLine.
    if (!tag.mbGraphic) continue;
    ReleaseGuiTexture(pictures[taken]);
    pictures[taken] = nullptr;
    if (IsUnsafePictureName(name)) {
      DebugPrintf("Text: the picture '%s' names a file system, a drive or a parent folder; not loaded\n", name);
    } else {
      pictures[taken] = LoadGuiTexture(name);
    }
    // A refused or failed name counts too and leaves its slot empty, so that the later pictures
    // keep their places.
    ++taken;
  }
  return taken;
}

// ---- The renderer's text hooks ----------------------------------------------------------------------

namespace {

// The drawing state a hook changes, put back when it is done.
struct SavedTextState {
  // Spacing mode, slant and upper case are not saved, as the hooks leave them alone; the
  // renderer's current settings therefore apply to hook text as well.
  explicit SavedTextState(cTextRenderer& r)
      : renderer(r),
        font(r.mpFont),
        top(r.mTopColour),
        bottom(r.mBottomColour),
        x(r.mX),
        y(r.mY),
        z(r.mZ),
        xScale(r.mXScale),
        yScale(r.mYScale) {}
  // Runs at each way out of a hook, after the text was drawn, and so also undoes the pen movement
  // and any colour escape in the text.
  ~SavedTextState() {
    renderer.mpFont = font;
    renderer.mTopColour = top;
    renderer.mBottomColour = bottom;
    renderer.mX = x;
    renderer.mY = y;
    renderer.mZ = z;
    renderer.mXScale = xScale;
    renderer.mYScale = yScale;
  }
  SavedTextState(const SavedTextState&) = delete;
  SavedTextState& operator=(const SavedTextState&) = delete;

  cTextRenderer& renderer;
  cFont* font;
  uint32_t top, bottom;
  float x, y, z, xScale, yScale;
};

// Uses the font in register 0 of the calling thread's renderer. With that register empty, or with
// an empty text, it returns false and a width of 0; without a renderer, width is not written.
bool MeasureWithStandardFont(const char* text, float scaleX, float scaleY, float* width) {
  cTextRenderer* const renderer = GetTextRenderer();
  if (renderer == nullptr) return false;
  SavedTextState saved(*renderer);
  renderer->mpFont = renderer->GetFontRegister(0);
  renderer->mXScale = scaleX;
  renderer->mYScale = scaleY;
  cTextRenderer::Bounds bounds;
  const bool measured = renderer->MeasureText(text, &bounds);
  if (width != nullptr) *width = measured ? bounds.mWidth : 0.0f;
  return measured;
}

void DrawWithStandardFont(const char* text, float x, float y, float depth, float scaleX, float scaleY,
                          uint32_t colour) {
  cTextRenderer* const renderer = GetTextRenderer();
  if (renderer == nullptr) return;
  SavedTextState saved(*renderer);
  renderer->mpFont = renderer->GetFontRegister(0);
  renderer->mX = x;
  renderer->mY = y;
  renderer->mZ = depth;
  renderer->mXScale = scaleX;
  renderer->mYScale = scaleY;
  // One colour for both edges, so hook text starts without a gradient.
  renderer->mTopColour = renderer->mBottomColour = colour;
  renderer->DrawText(text);
}

void DrawDebugText(float x, float y, float scale, uint32_t colour, const char* text) {
  // A depth of -1 becomes 0 in BuildLine, the near end of its 0..1 range.
  DrawWithStandardFont(text, x, y, -1.0f, scale, scale, colour);
}

}  // namespace

// The hooks look up the renderer each time they are called, so it may be set or exchanged after
// this, and until there is one they do nothing.
void InstallTextHooks() {
  SubtitlePlayer::SetTextHooks(&MeasureWithStandardFont, &DrawWithStandardFont);
  cTextureManager::SetDebugTextHook(&DrawDebugText);
}

void RemoveTextHooks() {
  SubtitlePlayer::SetTextHooks(nullptr, nullptr);
  cTextureManager::SetDebugTextHook(nullptr);
}
