// cFont: loading, the glyph table, kerning and the serialised settings.
#include "gui/text/cFont.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "core/files/Files.h"
#include "gui/base/Base.h"
#include "render/device/Device.h"
#include "render/image/Image.h"
#include "render/texstore/Texstore.h"

namespace {

// Turns a texture with named boxes into a font's glyph records and reads the optional kerning file
// that goes with it. Load and LoadFromSettings first drop what the font held, then get a texture
// and hand over to LoadGlyphs, which reads the kerning and builds the table. mpTexture has to be
// set before that last step, because the table is made from its boxes. The two loaders differ in
// who owns the texture, and mbOwnTexture carries that difference to ReleaseTexture. A font whose
// kerning file is absent or rejected still loads, and advances by width plus spacing.
constexpr const char* kKerningExtension = ".ker";
constexpr int32_t kInvertedExclamation = 161;
constexpr int32_t kInvertedQuestion = 191;
// The share of its height by which a turned mark is lowered.
constexpr float kTurnedDrop = 0.1f;

// Puts the bytes together lowest first, whatever the machine's own order. The memcpy turns the
// bits into a float without an aliasing or alignment problem.
float ReadFloat(const uint8_t* p) {
  uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t ReadWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The character code a box name gives: leading white space and a sign, then
// the leading digits (0 when there are none); -1 for anything that cannot be
// a character, so that a long run of digits never overflows.
int32_t CharacterCode(const char* name) {
  const char* p = name;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Testing after each digit keeps value at 2559 or less (255 * 10 + 9), so "99999999999"
    // returns at its third digit.
    if (value > 255) return -1;
  }
  // "-65" gives -1 but "-0" gives 0. A name without digits also gives 0, so such a box lands in
  // glyph 0.
  return negative && value != 0 ? -1 : value;
}

// The full rectangle (0, 0)-(1, 1) is what HasBox takes for "no box", so the fall-backs in
// BuildGlyphTable depend on these four values.
cGlyph DefaultGlyph() {
  return cGlyph{cFont::kDefaultYOffset, cFont::kDefaultWidth, cFont::kDefaultHeight, 0.0f, 0.0f, 1.0f, 1.0f};
}

}  // namespace

// ---- Kerning ----------------------------------------------------------------------------------

float cKerningTable::GetKerning(int32_t a, int32_t b) const {
  a &= 0xFF;
  b &= 0xFF;
  // Blanks come first: 32 is also below 65, and the next test would give them the base alone.
  if (a == kBlank || b == kBlank) {
    a = kBlankPair;
    b = kBlankPair;
  } else if (a < kFirstCharacter || b < kFirstCharacter) {
    return mBase;
  }
  // The first character picks the row: 'A' then 'B' reads pair (65 - 65) * 191 + (66 - 65) = 1.
  // The last pair, 255 and 255, is 190 * 191 + 190 = 36480, the final byte of mPairs.
  return mValues[mPairs[(a - kFirstCharacter) * kSpan + (b - kFirstCharacter)]] + mBase;
}

// The table has only plain numbers, so zero bytes make a table in which each pair kerns by 0.
void cKerningTable::Clear() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

bool ReadKerningData(const uint8_t* data, uint32_t size, const char* name, cKerningTable* table) {
  if (table == nullptr) return false;
  table->Clear();
  if (name == nullptr) name = "";
  if (data == nullptr || size < 4) {
    DebugPrintf("Font: kerning file '%s' holds %u bytes, too few for its version; no kerning\n", name, size);
    return false;
  }
  const float version = ReadFloat(data);
  // An exact comparison is enough, since the file has to hold the same float as the constant. Any
  // other version, even NaN, gets the shorter layout.
  const bool extras = version == cKerningTable::kVersionWithExtras;
  const uint32_t expected = cKerningTable::kFileBytes + (extras ? cKerningTable::kExtraBytes : 0);
  // The sizes are 4 + 36481 + 12 = 36497 bytes, or 36505 with the extra words. An exact match here
  // is what keeps the fixed offsets below inside data.
  if (size != expected) {
    DebugPrintf("Font: kerning file '%s' holds %u bytes where its version (%g) has %u; no kerning\n", name, size,
                double(version), expected);
    return false;
  }
  const uint8_t* p = data + 4;
  std::memcpy(table->mPairs, p, cKerningTable::kPairBytes);
  p += cKerningTable::kPairBytes;
  const float base = ReadFloat(p), step = ReadFloat(p + 4), lineHeight = ReadFloat(p + 8);
  // The largest amount must stay a number too, or an advance would not be.
  if (!std::isfinite(base) || !std::isfinite(step) || !std::isfinite(lineHeight) || !std::isfinite(255.0f * step) ||
      !std::isfinite(base + 255.0f * step)) {
    DebugPrintf("Font: kerning file '%s' has a base, step or line height that is not a number; no kerning\n", name);
    // The pairs were copied before the floats were checked, so they have to go again.
    table->Clear();
    return false;
  }
  table->mBase = base;
  table->mStep = step;
  table->mLineHeight = lineHeight;
  if (extras) {
    table->mExtra[0] = ReadWord(p + 12);
    table->mExtra[1] = ReadWord(p + 16);
  }
  // Multiplied out once here, so that GetKerning needs only a lookup and an addition.
  for (int32_t i = 0; i < 256; ++i) table->mValues[i] = float(i) * step;
  return true;
}

// ---- cFont --------------------------------------------------------------------------------------

cFont::cFont() {
  for (cGlyph& glyph : mGlyphs) glyph = DefaultGlyph();
}

cFont::~cFont() {
  if (mbLoaded != 0 || mpTexture != nullptr || mpKerning != nullptr) Unload();
  mFontName.Free();
}

// Gives the texture back the way it was obtained. The flag is cleared as well, or a managed
// texture loaded later would be deleted instead of returned to the manager.
void cFont::ReleaseTexture() {
  if (mpTexture == nullptr) return;
  if (mbOwnTexture) {
    delete mpTexture;
  } else {
    ReleaseGuiTexture(mpTexture);
  }
  mpTexture = nullptr;
  mbOwnTexture = false;
}

// The glyph records, mMaxGlyphWidth and the two spacings keep their values; BuildGlyphTable resets
// the first two on the next load.
bool cFont::Unload() {
  ReleaseTexture();
  mbLoaded = 0;
  mFontName.Free();
  delete mpKerning;
  mpKerning = nullptr;
  return true;
}

bool cFont::Load(const char* given) {
  // The name may be this font's own, which Unload forgets.
  const cGenString copy(given != nullptr ? given : "");
  const char* name = given != nullptr ? copy.Text() : nullptr;
  Unload();
  if (name == nullptr || GetTextureManager() == nullptr) {
    DebugPrintf("Font: '%s' cannot be loaded without a texture manager\n", name != nullptr ? name : "");
    return false;
  }
  char path[cTextureManager::kNameBytes];
  // Asked separately because a texture pointer alone does not prove success: the manager hands out
  // a placeholder for a name it cannot find.
  const bool found = GetTextureManager()->FindFile(name, path, int32_t(sizeof path));
  cTexture* texture = LoadGuiTexture(name);
  if (!found || texture == nullptr || texture->GetImageFormat() == 0) {
    DebugPrintf("Font: the texture '%s' did not load; the font stays unloaded\n", name);
    ReleaseGuiTexture(texture);
    return false;
  }
  mpTexture = texture;
  LoadGlyphs(name);
  return true;
}

bool cFont::LoadFromSettings(const char* given) {
  // Serialise passes this font's own name, which Unload frees, so the copy has to come first.
  const cGenString copy(given != nullptr ? given : "");
  const char* name = copy.Text();
  Unload();
  if (name[0] == 0) {
    DebugPrintf("Font: no texture name to load\n");
    return false;
  }
  cTexture* texture = new (std::nothrow) cTexture;
  if (texture == nullptr) return false;
  if ((texture->Load(name, kImageFormatAuto, 1, 0) & cTexture::kLoadedImage) == 0) {
    DebugPrintf("Font: the texture '%s' did not load; the font stays unloaded\n", name);
    delete texture;
    return false;
  }
  mpTexture = texture;
  // From here ReleaseTexture deletes the texture rather than giving it to the manager.
  mbOwnTexture = true;
  LoadGlyphs(name);
  return true;
}

void cFont::LoadGlyphs(const char* name) {
  mbLoaded = 1;
  mFontName.Assign(name != nullptr ? name : "");
  delete mpKerning;
  mpKerning = nullptr;
  ReadKerningFile(mFontName.Text());
  BuildGlyphTable();
}

void cFont::ReadKerningFile(const char* name) {
  char fileName[kNameBytes];
  const size_t length = std::strlen(name);
  // The name, the four characters of the extension and the final zero must fit in 256 bytes, so
  // 251 characters is the longest name accepted.
  if (length + std::strlen(kKerningExtension) >= sizeof fileName) {
    DebugPrintf("Font: '%s' is too long a name for its kerning file; no kerning\n", name);
    return;
  }
  std::memcpy(fileName, name, length);
  std::memcpy(fileName + length, kKerningExtension, std::strlen(kKerningExtension) + 1);
  cFileSystemManager* files = cFileSystemManager::Instance();
  // Kerning is optional, so a missing file passes without a message.
  if (files == nullptr || !files->Exists(fileName)) return;
  uint32_t size = 0;
  char* data = LoadWholeFile(files->Open(fileName, kOpenRead, 0), &size, false, 0, 0);
  if (data == nullptr) {
    DebugPrintf("Font: kerning file '%s' cannot be read; no kerning\n", fileName);
    return;
  }
  cKerningTable* table = new (std::nothrow) cKerningTable;
  if (table != nullptr && ReadKerningData(reinterpret_cast<const uint8_t*>(data), size, fileName, table)) {
    mpKerning = table;
  } else {
    delete table;
  }
  delete[] data;
}

void cFont::BuildGlyphTable() {
  for (cGlyph& glyph : mGlyphs) glyph = DefaultGlyph();
  mMaxGlyphWidth = 0.0f;

  bool any = false;
  float minHeight = 0.0f, maxHeight = 0.0f, minOffset = 0.0f, maxOffset = 0.0f;
  const int32_t count = mpTexture != nullptr ? mpTexture->GetBoxCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    const TextureBox* box = mpTexture->GetBox(i);
    if (box == nullptr || box->mpName == nullptr) continue;
    const int32_t code = CharacterCode(box->mpName);
    // When two boxes give the same code the later one stays in the table, though both count
    // towards the extremes below.
    if (code < 0 || code > 255) continue;
    BoxFrame frame;
    GetBoxFrame(box, &frame);
    mGlyphs[code] = cGlyph{box->mPivotY, box->mWidth, box->mHeight, frame.left, frame.top, frame.right, frame.bottom};
    if (box->mWidth > mMaxGlyphWidth) mMaxGlyphWidth = box->mWidth;
    if (!any || box->mHeight < minHeight) minHeight = box->mHeight;
    if (!any || box->mHeight > maxHeight) maxHeight = box->mHeight;
    if (!any || box->mPivotY < minOffset) minOffset = box->mPivotY;
    if (!any || box->mPivotY > maxOffset) maxOffset = box->mPivotY;
    any = true;
  }

  // Boxes cut a pixel apart in height are meant to be one height.
  const bool evenHeights = maxHeight - minHeight > 0.0f && maxHeight - minHeight < kEvenOutBelow;
  // With offsets from 0.050 to 0.054 the spread of 0.004 is under 0.01, and each boxed glyph takes
  // 0.054. A spread of 0.02 is left as drawn.
  const bool evenOffsets = maxOffset - minOffset > 0.0f && maxOffset - minOffset < kEvenOutBelow;
  for (cGlyph& glyph : mGlyphs) {
    if (!HasBox(glyph)) continue;
    if (evenHeights) glyph.mHeight = maxHeight;
    if (evenOffsets) glyph.mYOffset = maxOffset;
  }

  // The fall-backs run after the evening out, so the copies take the adjusted heights and offsets.
  // A letter whose capital has no box either keeps the default glyph.
  for (int32_t c = 'a'; c <= 'z'; ++c)
    if (!HasBox(mGlyphs[c])) mGlyphs[c] = mGlyphs[CharToUpper(c) & 0xFF];
  // Latin-1 small letters take their capitals, 32 below.
  for (int32_t c = 224; c <= 254; ++c)
    if (!HasBox(mGlyphs[c])) mGlyphs[c] = mGlyphs[c - 32];

  const struct { int32_t turned, upright; } kTurned[] = {{kInvertedExclamation, '!'}, {kInvertedQuestion, '?'}};
  for (const auto& pair : kTurned) {
    cGlyph& glyph = mGlyphs[pair.turned];
    if (HasBox(glyph)) continue;
    glyph = mGlyphs[pair.upright];
    // Swapping left with right and top with bottom turns the picture by half a turn, so no
    // separate box is needed.
    const float left = glyph.mLeft, top = glyph.mTop;
    glyph.mLeft = glyph.mRight;
    glyph.mRight = left;
    glyph.mTop = glyph.mBottom;
    glyph.mBottom = top;
    // The offset is the top's height above the pen line, so subtracting lowers the mark: a height
    // of 0.07 drops it by 0.007.
    glyph.mYOffset -= kTurnedDrop * glyph.mHeight;
  }
}

bool cFont::Serialise(cSerialiser* s) {
  if (s == nullptr) return false;
  if (!s->IsSaving()) Unload();
  bool ok = s->Serialise("mFontName", &mFontName);
  // The call stands before "&& ok" so that it is made even after an earlier field failed, and the
  // fields that follow are still read or written.
  ok = s->Serialise("mXSpacing", &mXSpacing, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit) && ok;
  ok = s->Serialise("mYSpacing", &mYSpacing, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit) && ok;
  if (!s->IsSaving()) ok = LoadFromSettings(mFontName.Text()) && ok;
  return ok;
}
