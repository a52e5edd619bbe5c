// Fonts on fixture atlases: the glyph table built from boxes (sizes, the
// baseline from the linked point, heights and offsets evened out within a
// hundredth), the fall-backs of letters without a box, the turned inverted
// marks, kerning and its file checked whole, a texture that does not load,
// and the settings read through the serialiser.
#include "gui/text/cFont.h"

#include <cmath>
#include <limits>
#include <vector>

#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "gui/GuiDrawSupport.h"

namespace guitest {
namespace {

// Display units run from -1 to 1, two across each axis, so these are 2/640 and 2/480: a texel is
// one pixel of a 640 x 480 screen. A box 8 texels wide is therefore 0.025 wide.
constexpr float kTexel = 1.0f / 320.0f;  // across, in display units
constexpr float kLine = 1.0f / 240.0f;   // down
// On the 64-texel side of the fixture atlas this is less than a hundredth of a texel, so an edge
// that is off by one texel still fails.
constexpr float kUVTolerance = 1e-4f;

class FontTest : public GuiDrawTest {
 protected:
  // A font made from the boxes, loaded.
  cFont* Make(const std::string& name, const std::vector<BoxSpec>& boxes, const Bytes* kerning = nullptr) {
    // The files have to be in place before Load looks for them. A failed load is reported, but the
    // font is still returned, so the caller's test carries on.
    PutFont(name, boxes, kerning);
    // The fixture keeps ownership and callers get a borrowed pointer. Each font has its own
    // allocation, so earlier pointers stay valid when the vector grows, and a test may hold
    // several fonts at once.
    fonts.emplace_back(new cFont());
    EXPECT_TRUE(fonts.back()->Load(name.c_str()));
    return fonts.back().get();
  }
  void TearDown() override {
    // Fonts hold textures from the fixture's manager, so they have to go before the base class
    // takes its part down.
    fonts.clear();
    GuiDrawTest::TearDown();
  }
  std::vector<std::unique_ptr<cFont>> fonts;
};

TEST_F(FontTest, GlyphsTakeTheirBoxesAndTheBaselineFromTheLinkedPoint) {
  cFont* font = UseFixtureFont();
  EXPECT_TRUE(font->IsLoaded());
  EXPECT_STREQ(font->GetName(), "Fonts\\Fixture");
  const cGlyph& a = font->GetGlyph('A');
  EXPECT_FLOAT_EQ(a.mWidth, 8 * kTexel);
  EXPECT_FLOAT_EQ(a.mHeight, 16 * kLine);
  // The baseline comes from the linked point at 12 texels and not from the box, which is 16 high.
  EXPECT_NEAR(a.mYOffset, 12 * kLine, 1e-5);
  EXPECT_NEAR(a.mLeft, 0.0f, kUVTolerance);
  EXPECT_NEAR(a.mTop, 0.0f, kUVTolerance);
  // Texture coordinates are fractions of the 64 x 32 atlas: 8/64 = 0.125 across and 16/32 = 0.5
  // down.
  EXPECT_NEAR(a.mRight, 8.0f / 64.0f, kUVTolerance);
  EXPECT_NEAR(a.mBottom, 16.0f / 32.0f, kUVTolerance);
  EXPECT_FLOAT_EQ(font->mMaxGlyphWidth, 12 * kTexel);  // "B"
  // Glyphs by the low byte: U+0141 aliases onto 0x41.
  EXPECT_EQ(&font->GetGlyph(0x141), &font->GetGlyph('A'));
  // "a" has no box: it is drawn as "A".
  EXPECT_EQ(font->GetGlyph('a').mWidth, a.mWidth);
  // Equal widths could be a coincidence; the equal texture edge shows that both letters use the
  // same box.
  EXPECT_EQ(font->GetGlyph('a').mRight, a.mRight);
  // A character without a box anywhere keeps the default glyph.
  const cGlyph& none = font->GetGlyph('Q');
  EXPECT_FALSE(cFont::HasBox(none));
  EXPECT_FLOAT_EQ(none.mWidth, cFont::kDefaultWidth);
  EXPECT_FLOAT_EQ(none.mHeight, cFont::kDefaultHeight);
  EXPECT_FLOAT_EQ(none.mYOffset, cFont::kDefaultYOffset);
}

TEST_F(FontTest, BoxNamesReadAsDecimalCharacterCodes) {
  // Each box has a different width, so a glyph's width tells which box it was given. The first
  // entry, with no name, is the linked point for the baseline.
  cFont* font = Make("Fonts/Names", {{"", 0, 12, 0, 0},
                                     {"  +67", 0, 0, 3, 16, 0},  // blanks and a sign
                                     {"68th", 4, 0, 5, 16, 0},   // the leading digits
                                     {"x", 10, 0, 6, 16, 0},     // no digits: character 0
                                     {"300", 20, 0, 7, 16, 0},   // no such character
                                     {"-69", 30, 0, 9, 16, 0},
                                     {"99999999999", 40, 0, 10, 16, 0}});
  EXPECT_FLOAT_EQ(font->GetGlyph('C').mWidth, 3 * kTexel);
  EXPECT_FLOAT_EQ(font->GetGlyph('D').mWidth, 5 * kTexel);
  EXPECT_FLOAT_EQ(font->GetGlyph(0).mWidth, 6 * kTexel);
  // 300 must be rejected and not cut to its low byte, which would put the box in slot 44. In the
  // same way "-69" must not end up as 69, the code of 'E'.
  EXPECT_FALSE(cFont::HasBox(font->GetGlyph(300 & 0xFF)));
  EXPECT_FALSE(cFont::HasBox(font->GetGlyph('E')));
  // The widest box accepted is 6 texels. The rejected ones are 7, 9 and 10 wide, so they must not
  // count towards the maximum either.
  EXPECT_FLOAT_EQ(font->mMaxGlyphWidth, 6 * kTexel);
}

TEST_F(FontTest, HeightsAndOffsetsWithinAHundredthAreEvenedOut) {
  // "A" is always 16 high with its baseline at 12; "B" takes the values of the row. One texel of
  // difference is under a hundredth and raises "A" to the larger values of "B", while five texels
  // leave both as they are.
  struct Case {
    int tallHeight, lowBaseline;
    bool even;
  };
  // One texel is 0.0042 of height; five are 0.0208.
  const Case cases[] = {{17, 13, true}, {21, 17, false}};
  for (const Case& c : cases) {
    const std::string name = "Fonts/Even" + std::to_string(c.tallHeight);
    // There are two linked points here, and the last number of each letter's box picks one: "A"
    // uses the first and "B" the second.
    cFont* font = Make(
        name,
        {{"", 0, 12, 0, 0}, {"", 0, c.lowBaseline, 0, 0}, {"65", 0, 0, 8, 16, 0}, {"66", 10, 0, 8, c.tallHeight, 1}});
    const cGlyph& a = font->GetGlyph('A');
    const cGlyph& b = font->GetGlyph('B');
    EXPECT_FLOAT_EQ(b.mHeight, c.tallHeight * kLine);
    EXPECT_FLOAT_EQ(a.mHeight, c.even ? b.mHeight : 16 * kLine) << c.tallHeight;
    EXPECT_NEAR(b.mYOffset, c.lowBaseline * kLine, 1e-5);
    EXPECT_NEAR(a.mYOffset, c.even ? b.mYOffset : 12 * kLine, 1e-5) << c.tallHeight;
    // Glyphs without a box keep the defaults.
    EXPECT_FLOAT_EQ(font->GetGlyph('Z').mHeight, cFont::kDefaultHeight);
  }
}

TEST_F(FontTest, AccentedSmallLettersFallBackToTheirCapitals) {
  // In Latin-1 an accented small letter lies 32 above its capital, so 233 looks to 201.
  cFont* withCapital = Make("Fonts/Capital", {{"", 0, 12, 0, 0}, {"201", 0, 0, 9, 16, 0}});
  const cGlyph& e = withCapital->GetGlyph(233);
  EXPECT_TRUE(cFont::HasBox(e));
  EXPECT_EQ(e.mWidth, withCapital->GetGlyph(201).mWidth);
  EXPECT_EQ(e.mRight, withCapital->GetGlyph(201).mRight);

  cFont* without = Make("Fonts/NoCapital", {{"", 0, 12, 0, 0}, {"65", 0, 0, 9, 16, 0}});
  // The fall-back goes to the accented capital and no further: the plain "A" in this font is not
  // used in its place.
  EXPECT_FALSE(cFont::HasBox(without->GetGlyph(233)));
  EXPECT_FLOAT_EQ(without->GetGlyph(233).mWidth, cFont::kDefaultWidth);

  // A small letter with a box of its own keeps it.
  cFont* own = Make("Fonts/Own", {{"", 0, 12, 0, 0}, {"201", 0, 0, 9, 16, 0}, {"233", 10, 0, 7, 16, 0}});
  EXPECT_FLOAT_EQ(own->GetGlyph(233).mWidth, 7 * kTexel);
}

TEST_F(FontTest, InvertedMarksAreTurnedAndLowered) {
  cFont* font = UseFixtureFont();
  struct Case {
    int turned, upright;
  };
  for (const Case& c : {Case{161, '!'}, Case{191, '?'}}) {
    // Swapping left with right and top with bottom turns the picture by half a turn, so the
    // inverted mark needs no box of its own. The size stays, and the offset drops by a tenth of
    // the height.
    const cGlyph& up = font->GetGlyph(c.upright);
    const cGlyph& down = font->GetGlyph(c.turned);
    EXPECT_EQ(down.mLeft, up.mRight) << c.turned;
    EXPECT_EQ(down.mRight, up.mLeft);
    EXPECT_EQ(down.mTop, up.mBottom);
    EXPECT_EQ(down.mBottom, up.mTop);
    EXPECT_EQ(down.mWidth, up.mWidth);
    EXPECT_FLOAT_EQ(down.mYOffset, up.mYOffset - 0.1f * up.mHeight);
  }
  cFont* own = Make("Fonts/Inverted", {{"", 0, 12, 0, 0}, {"33", 0, 0, 4, 16, 0}, {"161", 10, 0, 5, 16, 0}});
  EXPECT_FLOAT_EQ(own->GetGlyph(161).mWidth, 5 * kTexel);
  // Left below right shows that a mark with its own box is drawn as it is, not turned.
  EXPECT_LT(own->GetGlyph(161).mLeft, own->GetGlyph(161).mRight);
}

TEST_F(FontTest, AdvancesWithAndWithoutKerning) {
  cFont* plain = UseFixtureFont();
  plain->mXSpacing = 0.01f;
  plain->mYSpacing = 0.02f;
  EXPECT_EQ(plain->GetKerning(), nullptr);
  // Without a table the advance is the glyph's width plus the spacing, 0.025 + 0.01 = 0.035,
  // whatever character follows.
  EXPECT_FLOAT_EQ(plain->GetAdvance('A', 'B'), 8 * kTexel + 0.01f);
  EXPECT_FLOAT_EQ(plain->GetLineHeight('A'), 16 * kLine + 0.02f);

  KerningSpec spec;
  // Pairs that are not listed take this value, so 'A' with 'C' gives 3 steps.
  spec.fill = 3;
  spec.pairs = {{{'A', 'B'}, 10}, {{'I', 'I'}, 20}, {{255, 255}, 255}};
  spec.base = 0.002f;
  spec.step = 0.001f;
  spec.lineHeight = 0.125f;
  const Bytes kerning = KerningFile(spec);
  cFont* kerned = Make("Fonts/Kerned", FontBoxes(), &kerning);
  ASSERT_NE(kerned->GetKerning(), nullptr);
  kerned->mXSpacing = 0.5f;  // not used with a kerning table
  const float width = 8 * kTexel;
  // The expected kerning is the pair's number times the step, plus the base: 10 x 0.001 + 0.002 =
  // 0.012 for "AB". Characters below 65 have no pairs and get the base alone, apart from the
  // blank, which is looked up as 'I'.
  struct Case {
    int a, b;
    float kerning;
  };
  const Case cases[] = {
      {'A', 'B', 0.010f + 0.002f},    // the pair's step plus the base
      {'A', 'C', 0.003f + 0.002f},    // the table's fill
      {'A', ' ', 0.020f + 0.002f},    // a blank takes the "II" pair
      {' ', 'A', 0.020f + 0.002f},    //
      {'A', '9', 0.002f},             // below 65: the base alone
      {'A', 0, 0.002f},               // the end of the text
      {'A', 0x143, 0.003f + 0.002f},  // only the low byte counts ('C')
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(kerned->GetKerning()->GetKerning(c.a, c.b), c.kerning, 1e-6) << c.a << " " << c.b;
    // Kerning is taken off the width, so "AB" advances by 0.025 - 0.012 = 0.013. The left
    // character is 'A' in this check for every row, because the width used is that of 'A'.
    EXPECT_NEAR(kerned->GetAdvance('A', c.b), width - kerned->GetKerning()->GetKerning('A', c.b), 1e-6);
  }
  // The highest character code with the largest pair number reaches the far corner of the table.
  EXPECT_NEAR(kerned->GetKerning()->GetKerning(255, 255), 0.255f + 0.002f, 1e-6);
  // With a table the line height comes from the file; the glyph's height and mYSpacing play no
  // part.
  EXPECT_FLOAT_EQ(kerned->GetLineHeight('A'), 0.125f);
  EXPECT_EQ(kerned->GetKerning()->mExtra[0], 7u);
  EXPECT_EQ(kerned->GetKerning()->mExtra[1], 9u);
}

TEST(KerningFile, TheFileIsUsedWholeOrNotAtAll) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // KerningFile builds a complete file for the version, and the cut is made afterwards. The size
  // has to match the version exactly: taking 8 bytes off a 1.1 file removes its two words, and
  // adding 8 to a 1.0 file is refused as well.
  struct Case {
    const char* what;
    float version;
    int cut;  // bytes taken off (negative: added)
    // Finite inputs can still give an infinite kerning. 255 steps of 3e37 are 7.65e39, past the
    // largest float of about 3.4e38, and 3.3e38 + 255 x 1e36 is about 5.85e38. Both must be
    // refused although each number is finite on its own.
    float base, step, lineHeight;
    bool usable;
  };
  const Case cases[] = {
      {"1.1 with its words", 1.1f, 0, 0.0f, 0.001f, 0.1f, true},
      {"1.1 without its words", 1.1f, 8, 0.0f, 0.001f, 0.1f, false},
      {"1.0", 1.0f, 0, 0.0f, 0.001f, 0.1f, true},
      {"1.0 with words", 1.0f, -8, 0.0f, 0.001f, 0.1f, false},
      {"cut short", 1.1f, 100, 0.0f, 0.001f, 0.1f, false},
      {"one byte more", 1.0f, -1, 0.0f, 0.001f, 0.1f, false},
      {"NaN base", 1.1f, 0, nan, 0.001f, 0.1f, false},
      {"infinite step", 1.1f, 0, 0.0f, inf, 0.1f, false},
      {"NaN line height", 1.0f, 0, 0.0f, 0.001f, nan, false},
      {"steps past the largest float", 1.1f, 0, 0.0f, 3e37f, 0.1f, false},
      {"base and steps past it", 1.1f, 0, 3.3e38f, 1e36f, 0.1f, false},
  };
  for (const Case& c : cases) {
    KerningSpec spec;
    spec.version = c.version;
    spec.fill = 9;
    spec.base = c.base;
    spec.step = c.step;
    spec.lineHeight = c.lineHeight;
    Bytes bytes = KerningFile(spec);
    if (c.cut > 0) bytes.resize(bytes.size() - size_t(c.cut));
    if (c.cut < 0) bytes.resize(bytes.size() + size_t(-c.cut), 0);
    cKerningTable table;
    // The table starts out dirty, so a good read has to overwrite this with the fill of 9 and a
    // refused one has to clear it to 0. A table left untouched fails either way.
    table.mPairs[0] = 77;
    DebugCapture capture;
    EXPECT_EQ(ReadKerningData(bytes.data(), uint32_t(bytes.size()), "test.ker", &table), c.usable) << c.what;
    if (c.usable) {
      EXPECT_EQ(table.mPairs[0], 9) << c.what;
      // Entry n holds n steps plus the base, and the base is 0 in the usable rows.
      EXPECT_FLOAT_EQ(table.mValues[2], 2 * c.step) << c.what;
      // Comparing floats exactly works here because both sides come from the same 1.1f literal. A
      // 1.0 file has no words to read, so they stay 0.
      EXPECT_EQ(table.mExtra[0], c.version == 1.1f ? 7u : 0u) << c.what;
    } else {
      // Nothing half filled.
      EXPECT_EQ(table.mPairs[0], 0) << c.what;
      EXPECT_EQ(table.mLineHeight, 0.0f) << c.what;
      EXPECT_TRUE(capture.Contains("test.ker")) << c.what;
    }
  }
  cKerningTable table;
  DebugCapture capture;
  EXPECT_FALSE(ReadKerningData(nullptr, 0, "none.ker", &table));
}

TEST_F(FontTest, ABrokenKerningFileLeavesTheFontWithoutKerning) {
  KerningSpec spec;
  // One bad number is enough for the whole kerning file to be refused, but the texture is sound,
  // so the font itself still loads and advances by the plain width.
  spec.base = std::numeric_limits<float>::quiet_NaN();
  const Bytes kerning = KerningFile(spec);
  DebugCapture capture;
  cFont* font = Make("Fonts/BadKerning", FontBoxes(), &kerning);
  EXPECT_TRUE(font->IsLoaded());
  EXPECT_EQ(font->GetKerning(), nullptr);
  // The font was named with a forward slash, and the message may give the path with either
  // separator.
  EXPECT_TRUE(capture.Contains("Fonts\\BadKerning.ker") || capture.Contains("Fonts/BadKerning.ker"));
  EXPECT_FLOAT_EQ(font->GetAdvance('A', 'B'), 8 * kTexel);
}

TEST_F(FontTest, ATextureThatDoesNotLoadLeavesTheFontUnloaded) {
  cFont font;
  DebugCapture capture;
  EXPECT_FALSE(font.Load("Fonts\\Nowhere"));  // the placeholder came back
  EXPECT_FALSE(font.IsLoaded());
  EXPECT_EQ(font.GetTexture(), nullptr);
  EXPECT_TRUE(capture.Contains("'Fonts\\Nowhere' did not load"));
  EXPECT_EQ(mTextures.FindTexture("Nowhere", -1, 0), nullptr);  // given back

  // A font reloads in place under its own name; the old texture goes back.
  cFont* fixture = UseFixtureFont();
  // Load is passed the font's own name, which letting go of the old contents also empties, so the
  // name must be read before that happens.
  EXPECT_TRUE(fixture->Load(fixture->GetName()));
  ASSERT_NE(mTextures.FindEntryInfo(fixture->GetTexture()), nullptr);
  // A reload that kept the old reference would leave 2 here, and the texture would outlive the
  // Unload below.
  EXPECT_EQ(mTextures.FindEntryInfo(fixture->GetTexture())->mReferences, 1);
  EXPECT_EQ(mTextures.GetCount(), 2u);  // white and the font, once
  EXPECT_TRUE(fixture->Unload());
  EXPECT_FALSE(fixture->IsLoaded());
  EXPECT_STREQ(fixture->GetName(), "");
}

TEST_F(FontTest, SettingsReadThroughTheSerialiserLoadTheFontsOwnTexture) {
  PutFont("Fonts/Fixture", FontBoxes());
  const std::string text =
      "<Root FileVersion=\"1.0\" mFontName=\"Fonts\\Fixture\" mXSpacing=\"0.0125\" mYSpacing=\"-0.5\"/>";
  // The stream is given this buffer's address, so the buffer is declared outside the block and
  // outlives the stream.
  std::vector<char> memory(text.begin(), text.end());
  cFont font;
  {
    cFixedMemoryStream stream(memory.data(), uint32_t(memory.size()), int32_t(memory.size()), kOpenRead);
    cXMLSerialiser serialiser(&stream, 0, 1.0f);
    ASSERT_TRUE(serialiser.Open());
    // The same Serialise reads or writes depending on how the stream was opened. When reading, the
    // name in the settings is also what makes the font load its atlas, which the checks after the
    // block rely on.
    EXPECT_TRUE(font.Serialise(&serialiser));
    serialiser.Close();
  }
  EXPECT_TRUE(font.IsLoaded());
  EXPECT_FLOAT_EQ(font.mXSpacing, 0.0125f);
  EXPECT_FLOAT_EQ(font.mYSpacing, -0.5f);
  EXPECT_FLOAT_EQ(font.GetGlyph('B').mWidth, 12 * kTexel);
  // Its own texture: not one of the manager's.
  EXPECT_EQ(mTextures.FindEntryInfo(font.GetTexture()), nullptr);

  std::vector<char> out(4096);
  // The stream starts with a length of 0, where the reading one was given the full size, so
  // GetLength later tells how much was written.
  cFixedMemoryStream stream(out.data(), uint32_t(out.size()), 0, kOpenWrite);
  {
    cXMLSerialiser serialiser(&stream, 0, 1.0f);
    ASSERT_TRUE(serialiser.Open());
    EXPECT_TRUE(font.Serialise(&serialiser));
    // The serialiser is closed before the buffer is read, so that the text is complete.
    EXPECT_TRUE(serialiser.Close());
  }
  // Only the written length is copied; the rest of the 4096 bytes is still zero.
  const std::string saved(out.data(), size_t(stream.GetLength()));
  EXPECT_NE(saved.find("mFontName=\"Fonts\\Fixture\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("mXSpacing"), std::string::npos);
  EXPECT_TRUE(font.IsLoaded());  // writing leaves the font as it was
}

}  // namespace
}  // namespace guitest
