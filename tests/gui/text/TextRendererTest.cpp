// The text renderer on the fixture font: registers, the quads of a line in
// order with slant and colours, blanks, upper-casing with its look-ahead,
// spacing modes, measured bounds, markup tags (keywords only right after
// "![", control names over the word's length, graphic tags taking the
// caller's pictures, two fixed advances a tag, at most eight pictures, the
// token cut), the colour escape, the line cut, one reservation and one draw a
// line, the button tables, graphic-tag pictures loaded by name, and the
// renderer's text hooks.
#include "gui/text/cTextRenderer.h"

#include <cstring>
#include <string>

#include "Kiln/Utf8.h"
#include "Platform/Language.h"
#include "gui/GuiDrawSupport.h"
#include "render/device/Device.h"
#include "render/image/Image.h"
#include "render/immediate/Immediate.h"
#include "render/movie/Movie.h"

namespace guitest {
namespace {

constexpr float kTexel = 1.0f / 320.0f;
constexpr float kLine = 1.0f / 240.0f;
constexpr uint32_t kTop = 0xFF102030u, kBottom = 0x80405060u;

// The quads of one line, built without drawing.
struct Line {
  uint32_t quads = 0;
  ImmediateVertex vertices[64 * 4];
  uint16_t indices[64 * 6];
  cTextRenderer::LinePictures pictures;
};

class TextRendererTest : public GuiDrawTest {
 protected:
  void SetUp() override {
    GuiDrawTest::SetUp();
    UseFixtureFont();
    mText.mX = 0.1f;
    mText.mY = 0.2f;
    mText.mZ = 0.5f;
    mText.mTopColour = kTop;
    mText.mBottomColour = kBottom;
    for (int32_t a = 0; a < cTextRenderer::kControlActions; ++a)
      cTextRenderer::SetActionGlyph(a, ControlBindingWords{0, 0x80000001u});
  }
  void TearDown() override {
    Platform::ClearLanguageOverride();
    GuiDrawTest::TearDown();
  }
  Line& Build(const char* text, bool markup = false, cTexture* const* textures = nullptr, int32_t count = 0) {
    mLine.quads =
        mText.BuildLine(text, markup, textures, count, mLine.vertices, mLine.indices, 100, 64, &mLine.pictures);
    return mLine;
  }
  // A button atlas of 64 x 32 texels with the boxes the tests use.
  void UseButtons() {
    Put("gui/buttons.bog", rendertest::MakeBog(32, 64, 32, 1, Solid(64, 32, 0xFF00FF00u)));
    Put("gui/buttons.bed", BoxFile(64, 32,
                                   {{"button select", 0, 0, 8, 8},
                                    {"button rdown", 8, 0, 16, 8},    // wider than high
                                    {"button rright", 24, 0, 8, 16},  // higher than wide
                                    {"button ltrigger", 32, 0, 8, 8},
                                    {"button ltrigger french", 40, 0, 12, 8}}));
    ASSERT_TRUE(cTextRenderer::SetButtonAtlas("gui/buttons"));
  }
  float FixedAdvance() const { return mFont.mMaxGlyphWidth * mText.mXScale; }

  Line mLine;
};

TEST_F(TextRendererTest, RegisterIdsOutside0To15AreRefused) {
  for (int32_t id : {-1, 16, int32_t(0x80000000u), 1000}) {
    DebugCapture capture;
    EXPECT_FALSE(mText.SetFontRegister(&mFont, id));
    EXPECT_TRUE(capture.Contains(std::to_string(id) + " is an invalid font register ID!")) << capture.Text();
  }
  EXPECT_TRUE(mText.SetFontRegister(&mFont, 15));
  EXPECT_EQ(mText.GetFontRegister(15), &mFont);
  EXPECT_EQ(mText.GetFontRegister(16), nullptr);
}

TEST_F(TextRendererTest, QuadsInOrderWithSlantAndColours) {
  mText.mXScale = 2.0f;
  mText.mYScale = 3.0f;
  mText.mSlant = 0.01f;
  Line& line = Build("AB");
  ASSERT_EQ(line.quads, 2u);
  // "A": 8 x 16 texels, top 12 texels above the pen line.
  const float top = 12 * kLine * 3.0f + 0.2f, w = 8 * kTexel * 2.0f, h = 16 * kLine * 3.0f, s = 0.02f;
  const float expected[4][2] = {{0.1f + s, top}, {0.1f + s + w, top}, {0.1f, top - h}, {0.1f + w, top - h}};
  const cGlyph& a = mFont.GetGlyph('A');
  const float uv[4][2] = {{a.mLeft, a.mTop}, {a.mRight, a.mTop}, {a.mLeft, a.mBottom}, {a.mRight, a.mBottom}};
  for (int i = 0; i < 4; ++i) {
    const ImmediateVertex& v = line.vertices[i];
    EXPECT_NEAR(v.mPosition.x, expected[i][0], 1e-5) << i;
    EXPECT_NEAR(v.mPosition.y, expected[i][1], 1e-5) << i;
    EXPECT_FLOAT_EQ(v.mPosition.z, 0.75f);  // (depth + 1) / 2
    EXPECT_EQ(v.mColour, i < 2 ? kTop : kBottom) << i;
    EXPECT_EQ(v.mUV[0][0], uv[i][0]) << i;
    EXPECT_EQ(v.mUV[0][1], uv[i][1]) << i;
  }
  const uint16_t indices[12] = {100, 101, 102, 103, 102, 101, 104, 105, 106, 107, 106, 105};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(line.indices[i], indices[i]) << i;
  // "B" starts one advance (8 texels, no spacing) on, and the pen after it.
  EXPECT_NEAR(line.vertices[6].mPosition.x, 0.1f + w, 1e-5);
  EXPECT_NEAR(mText.mX, 0.1f + (8 + 12) * kTexel * 2.0f, 1e-5);
}

TEST_F(TextRendererTest, BlanksAdvanceWithoutAQuad) {
  Line& line = Build("A A");
  ASSERT_EQ(line.quads, 2u);
  EXPECT_NEAR(line.vertices[6].mPosition.x, 0.1f + (8 + 5) * kTexel, 1e-6);
}

TEST_F(TextRendererTest, UpperCasingCoversTheLookAheadSoKerningPairsMatch) {
  KerningSpec spec;
  spec.pairs = {{{'A', 'B'}, 100}};
  spec.step = 0.0001f;
  const Bytes kerning = KerningFile(spec);
  PutFont("Fonts/Kerned", FontBoxes(), &kerning);
  cFont kerned;
  ASSERT_TRUE(kerned.Load("Fonts\\Kerned"));
  mText.mpFont = &kerned;
  cTextRenderer::Bounds upper, lower;
  mText.mUpperCase = 1;
  ASSERT_TRUE(mText.MeasureText("ab", &upper));
  mText.mUpperCase = 0;
  ASSERT_TRUE(mText.MeasureText("ab", &lower));
  // "a" upper-cased kerns with the upper-cased "b"; unfolded, "ab" has no pair.
  EXPECT_NEAR(lower.mWidth - upper.mWidth, 0.01f, 1e-6);
  mText.mUpperCase = 1;
  Line& line = Build("b");
  ASSERT_EQ(line.quads, 1u);
  EXPECT_EQ(line.vertices[1].mUV[0][0], kerned.GetGlyph('B').mRight);  // drawn as "B"
  mText.mpFont = &mFont;
  kerned.Unload();
}

TEST_F(TextRendererTest, SpacingModesAndMeasuredBounds) {
  mText.mXScale = 2.0f;
  mText.mYScale = 3.0f;
  mText.mSlant = 0.01f;
  mFont.mXSpacing = 0.001f;
  mFont.mYSpacing = 0.002f;
  cTextRenderer::Bounds bounds;
  ASSERT_TRUE(mText.MeasureText("A!", &bounds));
  // Starts at (slant - spacing) x scale; each advance is width + spacing.
  EXPECT_NEAR(bounds.mWidth, (0.01f - 0.001f) * 2.0f + ((8 + 4) * kTexel + 0.002f) * 2.0f, 1e-6);
  EXPECT_NEAR(bounds.mTop, -12 * kLine * 3.0f, 1e-6);
  EXPECT_NEAR(bounds.mBottom, (-12 * kLine + 16 * kLine + 0.002f) * 3.0f, 1e-6);

  mText.mSpacingMode = 0;  // fixed pitch: the widest glyph
  mText.mX = 0.0f;
  Build("A!");
  EXPECT_NEAR(mText.mX, 2 * 12 * kTexel * 2.0f, 1e-6);
  ASSERT_TRUE(mText.MeasureText("A!", &bounds));
  EXPECT_NEAR(bounds.mWidth, (0.01f - 0.001f) * 2.0f + 2 * 12 * kTexel * 2.0f, 1e-6);
  mText.mSpacingMode = 7;  // drawn as fixed pitch, measured as nothing
  mText.mX = 0.0f;
  Build("A!");
  EXPECT_NEAR(mText.mX, 2 * 12 * kTexel * 2.0f, 1e-6);
  ASSERT_TRUE(mText.MeasureText("A!", &bounds));
  EXPECT_NEAR(bounds.mWidth, (0.01f - 0.001f) * 2.0f, 1e-6);

  EXPECT_FALSE(mText.MeasureText("", &bounds));
  EXPECT_EQ(bounds.mTop, 3.4028235e38f);
  EXPECT_EQ(bounds.mBottom, -3.4028235e38f);
  EXPECT_FALSE(mText.MeasureText(nullptr, &bounds));
  EXPECT_FALSE(mText.MeasureMarkupText("", nullptr, &bounds));
  EXPECT_EQ(Build("").quads, 0u);
}

TEST_F(TextRendererTest, TagsAreReadOnlyRightAfterTheirOpening) {
  UseButtons();
  cTextRenderer::Bounds bounds;
  struct Case {
    const char* text;
    float added;  // by the tag, before any was drawn
  };
  const Case cases[] = {
      {"A![control\"brake\"]!B", 0.1f},
      {"A![ control\"brake\"]!B", 0.0f},             // a blank before the keyword
      {"A![graphic\"x\"control\"nitro\"]!B", 0.2f},  // two keywords
      {"A![control\"brake\"", 0.1f},                 // not closed: ends with the text
  };
  ASSERT_TRUE(mText.MeasureText("AB", &bounds));
  const float plain = bounds.mWidth;
  for (const Case& c : cases) {
    ASSERT_TRUE(mText.MeasureText(c.text, &bounds)) << c.text;
    const bool closed = std::string(c.text).find("]!") != std::string::npos;
    EXPECT_NEAR(bounds.mWidth, (closed ? plain : 8 * kTexel) + c.added, 1e-6) << c.text;
    // The markup measure: two fixed advances whatever the tag holds.
    ASSERT_TRUE(mText.MeasureMarkupText(c.text, nullptr, &bounds));
    EXPECT_NEAR(bounds.mWidth, (closed ? 20 * kTexel : 8 * kTexel) + 2 * FixedAdvance(), 1e-6) << c.text;
  }

  // Drawn, a blank before the keyword draws no picture but takes two
  // advances; the control tag draws its button and is remembered.
  mText.mX = 0.0f;
  Line& blank = Build("![ control\"brake\"]!A", true);
  EXPECT_EQ(blank.pictures.mCount, 0);
  EXPECT_EQ(mText.mLastControlAction, -1);
  EXPECT_NEAR(blank.vertices[2].mPosition.x, 2 * FixedAdvance(), 1e-6);
  cTextRenderer::SetActionGlyph(3, ControlBindingWords{0, 0x80000010u});  // brake on "button rdown"
  Build("![control\"brake\"]!", true);
  EXPECT_EQ(mText.mLastControlAction, 3);
  ASSERT_TRUE(mText.MeasureText("A![control\"brake\"]!B", &bounds));
  EXPECT_NEAR(bounds.mWidth, plain + 16 * kTexel, 1e-6);  // the button's width now
}

TEST_F(TextRendererTest, AGrowingLineMeasuredFromItsResumePointMatchesAWholeMeasure) {
  mText.mXScale = 1.7f;
  mText.mSlant = 0.003f;
  const char* texts[] = {
      "AB A!B",                                   // a lone '!' until '[' follows it
      "A![control\"brake\"]!B![graphic\"x\"]!!",  // closed tags, "]!" read one byte on
      "x![control\"brake\"]",                     // "]" before '!' comes
      "W\xc3\xa9![ control\"nitro\"",             // UTF-8, a tag never closed
      "![![]!]!!![",
  };
  for (const char* text : texts) {
    std::string line;
    line.reserve(std::strlen(text));  // the resume point holds addresses into it
    cTextRenderer::MeasureResume resume;
    for (const char* p = text; *p != 0;) {
      const char* next = strget(p).mpNext;
      line.append(p, size_t(next - p));
      p = next;
      cTextRenderer::Bounds whole{}, resumed{};
      mText.MeasureText(line.c_str(), &whole);
      mText.MeasureText(line.c_str(), &resumed, &resume);
      EXPECT_EQ(std::memcmp(&whole, &resumed, sizeof whole), 0) << text << " at " << line;
    }
  }
}

TEST_F(TextRendererTest, ControlNamesCompareOverTheWordsLength) {
  UseButtons();
  struct Case {
    const char* name;
    int32_t action;
  };
  const Case cases[] = {{"bailout", 7},         {"bai", -1},        {"brake", 3},
                        {"trick button 2x", 1}, {"super nitro", 8}, {"deportation objectives", 6},
                        {"Nitro", -1},          {"accelerate", 2},  {"preload", 4}};
  for (const Case& c : cases) {
    mText.mLastControlAction = -1;
    Build(("![control\"" + std::string(c.name) + "\"]!").c_str(), true);
    EXPECT_EQ(mText.mLastControlAction, c.action) << c.name;
    EXPECT_EQ(mLine.pictures.mCount, c.action >= 0 ? 1 : 0) << c.name;
  }
}

TEST_F(TextRendererTest, PicturesTwoAdvancesEachAtMostEight) {
  UseButtons();
  cTextRenderer::SetActionGlyph(3, ControlBindingWords{0, 0x80000010u});  // "button rdown": 16 x 8
  cTextRenderer::SetActionGlyph(5, ControlBindingWords{0, 0x80000020u});  // "button rright": 8 x 16
  mText.mX = 0.0f;
  mText.mY = 0.0f;
  mText.mXScale = 2.0f;
  mText.mYScale = 3.0f;
  Line& line = Build("![control\"brake\"]!![control\"nitro\"]!", true);
  ASSERT_EQ(line.pictures.mCount, 2);
  const float fixed = FixedAdvance();
  const float side = 1.4f * mFont.mMaxGlyphWidth;
  const float w = side * 2.0f, h = side * 3.0f * (64.0f / 48.0f) * 1.2f;
  // Frame aspects in display units: 16 x 8 texels is 0.05 / 0.0333 = 1.5;
  // 8 x 16 texels is 0.375.
  // Wider than high: the height shrinks, the picture rises by half the loss.
  const cTextRenderer::Picture& wide = line.pictures.mPictures[0];
  EXPECT_EQ(wide.mpTexture, nullptr);
  EXPECT_NEAR(wide.mWidth, w, 1e-6);
  EXPECT_NEAR(wide.mX, fixed - w / 2.0f, 1e-6);
  const float wideH = w / 1.5f;
  EXPECT_NEAR(wide.mHeight, 0.75f * wideH, 1e-6);
  EXPECT_NEAR(wide.mY, (w - wideH) / 2.0f + 0.75f * wideH, 1e-6);
  EXPECT_NEAR(wide.mRight - wide.mLeft, 16.0f / 64.0f, 1e-4);
  // Higher than wide: the width shrinks, the picture moves right.
  const cTextRenderer::Picture& tall = line.pictures.mPictures[1];
  const float tallW = 0.375f * h;
  EXPECT_NEAR(tall.mWidth, tallW, 1e-6);
  EXPECT_NEAR(tall.mX, 3.0f * fixed - tallW / 2.0f + (h - tallW) / 2.0f, 1e-6);
  EXPECT_NEAR(tall.mHeight, 0.75f * h, 1e-6);
  EXPECT_NEAR(mText.mX, 4.0f * fixed, 1e-6);

  std::string nine;
  for (int i = 0; i < 9; ++i) nine += "![control\"brake\"]!";
  mText.mX = 0.0f;
  Build((nine + "A").c_str(), true);
  EXPECT_EQ(mLine.pictures.mCount, 8);
  EXPECT_EQ(mLine.quads, 1u);
  EXPECT_NEAR(mLine.vertices[2].mPosition.x, 18.0f * fixed, 1e-5);  // the ninth kept its space
}

TEST_F(TextRendererTest, GraphicTagsTakeTheCallersPicturesInOrder) {
  UseButtons();
  cTexture* pictures[2] = {Texture("Pic0", 4, 4, 0xFFFF0000u), Texture("Pic1", 8, 4, 0xFF0000FFu)};
  Line& line = Build("![graphic\"a\"]!![control\"brake\"]!![graphic\"b\"]!![graphic\"c\"]!", true, pictures, 2);
  ASSERT_EQ(line.pictures.mCount, 3);  // the third graphic tag has no picture
  EXPECT_EQ(line.pictures.mPictures[0].mpTexture, pictures[0]);
  EXPECT_EQ(line.pictures.mPictures[1].mpTexture, nullptr);  // the button
  EXPECT_EQ(line.pictures.mPictures[2].mpTexture, pictures[1]);
  EXPECT_EQ(line.pictures.mPictures[2].mLeft, 0.0f);
  EXPECT_EQ(line.pictures.mPictures[2].mRight, 1.0f);
  // Graphic tags leave the last control as the control tag set it.
  EXPECT_EQ(mText.mLastControlAction, 3);
}

TEST_F(TextRendererTest, TheTokenIsCutAndTheColourEscapeStaysInTheText) {
  UseButtons();
  const std::string longName = "![control\"" + std::string(300, 'x') + "\"]!A";
  Line& line = Build(longName.c_str(), true);
  EXPECT_EQ(line.quads, 1u);
  EXPECT_EQ(line.pictures.mCount, 0);
  EXPECT_NEAR(line.vertices[2].mPosition.x, 0.1f + 2 * FixedAdvance(), 1e-6);
  const std::string longKeyword = "![" + std::string(400, 'c') + "]!A";
  EXPECT_EQ(Build(longKeyword.c_str(), true).quads, 1u);

  // Code point 1 and alpha, red, green, blue: the upper colour only.
  Build(
      "A\x01\x80\x11\x22\x33"
      "B");
  ASSERT_EQ(mLine.quads, 2u);
  EXPECT_EQ(mLine.vertices[0].mColour, kTop);
  EXPECT_EQ(mLine.vertices[4].mColour, 0x80112233u);
  EXPECT_EQ(mLine.vertices[6].mColour, kBottom);
  // Cut short by the end of the text: nothing changes, nothing is read past.
  for (const char* cut : {"A\x01", "A\x01\x10", "A\x01\x10\x20\x30"}) {
    mText.mTopColour = kTop;
    const std::string copy(cut);  // exactly the text and its terminator
    EXPECT_EQ(Build(copy.c_str()).quads, 1u) << copy.size();
    EXPECT_EQ(mText.mTopColour, kTop);
  }
}

TEST_F(TextRendererTest, OneReservationAndOneDrawALine) {
  // One texel is one pixel of the 64 x 48 screen.
  mText.mXScale = 10.0f;
  mText.mYScale = 10.0f;
  mText.mX = -0.5f;
  mText.mY = 0.0f;
  mText.mZ = 0.0f;
  mText.mTopColour = mText.mBottomColour = 0xFFFFFFFFu;
  Fill(0xFF000000u);
  device->EnableCallLog(4096);
  device->ClearCallLog();
  const uint32_t ring = DynamicGeometry::GetRingPosition(DynamicGeometry::kSmall);
  mText.DrawText("AB A");
  EXPECT_EQ(device->CountCalls(Platform::DeviceCall::DrawIndexedVertices), 1u);
  const uint32_t draw = Find(Platform::DeviceCall::DrawIndexedVertices);
  ASSERT_LT(draw, device->CallLogSize());
  EXPECT_EQ(device->CallLogEntry(draw).args[2], 18u);  // three quads, the blank none
  EXPECT_EQ(DynamicGeometry::GetRingPosition(DynamicGeometry::kSmall), (ring + 1) % 400);
  // From x -0.5 (pixel 16): "A" 8, "B" 12, the blank 5, "A" 8; from 12
  // above the pen line (row 24) to 4 below it.
  const PixelBox box = Extent(0xFF000000u);
  EXPECT_EQ(box.left, 16);
  EXPECT_EQ(box.top, 12);
  EXPECT_EQ(box.bottom, 28);
  EXPECT_EQ(box.right, 16 + 8 + 12 + 5 + 8);
  EXPECT_EQ(Pixel(38, 20), 0xFF000000u);  // the blank
  device->DisableCallLog();
}

TEST_F(TextRendererTest, ALineTooLongForOneReservationIsCut) {
  const std::string text(600, 'A');
  device->EnableCallLog(4096);
  device->ClearCallLog();
  DebugCapture capture;
  mText.DrawText(text.c_str());
  const uint32_t draw = Find(Platform::DeviceCall::DrawIndexedVertices);
  ASSERT_LT(draw, device->CallLogSize());
  EXPECT_EQ(device->CallLogEntry(draw).args[2], 511u * 6u);
  EXPECT_TRUE(capture.Contains("cut after 511"));
  cTextRenderer::Bounds cut, whole;
  mText.MeasureText(text.c_str(), &whole);
  mText.MeasureText(text.substr(0, 511).c_str(), &cut);
  EXPECT_EQ(whole.mWidth, cut.mWidth);  // measured as drawn
  device->DisableCallLog();
}

TEST_F(TextRendererTest, MarkupPicturesDrawAfterTheText) {
  UseButtons();
  cTextRenderer::SetActionGlyph(3, ControlBindingWords{0, 0x80000010u});
  device->EnableCallLog(4096);
  device->ClearCallLog();
  mText.DrawMarkupText("A![control\"brake\"]!", nullptr, 0);
  const uint32_t text = Find(Platform::DeviceCall::DrawIndexedVertices);
  const uint32_t picture = Find(Platform::DeviceCall::DrawVertices);
  ASSERT_LT(text, device->CallLogSize());
  ASSERT_LT(picture, device->CallLogSize());
  EXPECT_LT(text, picture);
  EXPECT_EQ(device->GetTexture(0), cTextRenderer::GetButtonAtlas()->GetDeviceTexture());
  device->DisableCallLog();
}

TEST_F(TextRendererTest, ButtonTables) {
  // Codes to glyphs; an unknown code leaves the action as it was.
  struct Case {
    uint32_t code;
    int32_t glyph;
  };
  const Case cases[] = {{0x80000001u, 0},  {0x80000002u, 3},  {0x80000004u, 10}, {0x80000008u, 13},
                        {0x80000010u, 12}, {0x80000020u, 11}, {0x80000040u, 15}, {0x80000080u, 4},
                        {0x80000100u, 1},  {0x80000200u, 2},  {0x80000400u, 8},  {0x80000800u, 9},
                        {0x80001000u, 14}, {0x80002000u, 6},  {0x80004000u, 7},  {0x80008000u, 5}};
  for (const Case& c : cases) {
    cTextRenderer::SetActionGlyph(2, ControlBindingWords{0, c.code});
    EXPECT_EQ(cTextRenderer::GetActionGlyph(2), c.glyph) << std::hex << c.code;
  }
  cTextRenderer::SetActionGlyph(2, ControlBindingWords{0, 0x12345u});
  EXPECT_EQ(cTextRenderer::GetActionGlyph(2), 5);
  cTextRenderer::SetActionGlyph(9, ControlBindingWords{0, 0x80000001u});  // no such action
  EXPECT_EQ(cTextRenderer::GetActionGlyph(9), -1);

  UseButtons();
  // Glyphs 0 and 3 are both "button select"; the trigger by the console
  // language.
  EXPECT_EQ(cTextRenderer::GetButtonFrame(0), cTextRenderer::GetButtonAtlas()->FindBox("button select"));
  EXPECT_EQ(cTextRenderer::GetButtonFrame(3), cTextRenderer::GetButtonFrame(0));
  EXPECT_EQ(cTextRenderer::GetButtonFrame(8), cTextRenderer::GetButtonAtlas()->FindBox("button ltrigger"));
  EXPECT_EQ(cTextRenderer::GetButtonFrame(1), nullptr);  // not in the atlas
  Platform::SetLanguageOverride(Platform::kLanguageFrench);
  ASSERT_TRUE(cTextRenderer::SetButtonAtlas("gui/buttons"));
  EXPECT_EQ(cTextRenderer::GetButtonFrame(8), cTextRenderer::GetButtonAtlas()->FindBox("button ltrigger french"));
  Platform::SetLanguageOverride(Platform::kLanguageSpanish);
  ASSERT_TRUE(cTextRenderer::SetButtonAtlas("gui/buttons"));
  EXPECT_EQ(cTextRenderer::GetButtonFrame(8), nullptr);  // the fixture has no Spanish form
}

TEST_F(TextRendererTest, GraphicTagPicturesLoadByNameButNeverOutsideTheContent) {
  Texture("Pic0", 2, 2, 0xFFFF0000u);
  cTexture* slots[2] = {nullptr, nullptr};
  DebugCapture capture;
  const char* text =
      "![graphic\"HOST|Pic0\"]! ![graphic\"Pic0\"]! ![control\"brake\"]! ![graphic\"..\\Pic0\"]! "
      "![graphic\"D:Pic0\"]!";
  EXPECT_EQ(LoadMarkupPictures(text, slots, 2), 2);
  EXPECT_EQ(slots[0], nullptr);  // a file-system prefix loads nothing
  ASSERT_NE(slots[1], nullptr);
  EXPECT_EQ(mTextures.FindEntryInfo(slots[1])->mReferences, 2);
  EXPECT_TRUE(capture.Contains("'HOST|Pic0'"));
  cTexture* three[3] = {};
  EXPECT_EQ(LoadMarkupPictures(std::strstr(text, "![graphic\"Pic0"), three, 3), 3);  // from the second tag on
  EXPECT_NE(three[0], nullptr);
  EXPECT_EQ(three[1], nullptr);  // a parent step
  EXPECT_EQ(three[2], nullptr);  // a drive
  // Loading again gives back what a slot held.
  EXPECT_EQ(LoadMarkupPictures("![graphic\"D:x\"]!", slots + 1, 1), 1);
  EXPECT_EQ(slots[1], nullptr);
  EXPECT_EQ(mTextures.FindEntryInfo(three[0])->mReferences, 2);
  mTextures.FreeTexture(three[0]);
}

TEST_F(TextRendererTest, TheRenderersTextHooksUseRegisterZeroAndPutTheStateBack) {
  InstallTextHooks();
  cFont other;
  mText.mpFont = &other;
  mText.mX = 0.3f;
  mText.mXScale = 4.0f;
  device->EnableCallLog(4096);
  device->ClearCallLog();
  SubtitlePlayer player;
  player.Parse("[-1]AB");
  player.Draw();
  const uint32_t draw = Find(Platform::DeviceCall::DrawIndexedVertices);
  ASSERT_LT(draw, device->CallLogSize());
  EXPECT_EQ(device->CallLogEntry(draw).args[2], 12u);
  EXPECT_EQ(mText.mpFont, &other);
  EXPECT_EQ(mText.mX, 0.3f);
  EXPECT_EQ(mText.mXScale, 4.0f);
  device->DisableCallLog();
  RemoveTextHooks();
  mText.mpFont = &mFont;
}

}  // namespace
}  // namespace guitest
