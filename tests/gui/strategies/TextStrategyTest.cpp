// The text strategy: where wrapped lines break (blanks, over-long words,
// line breaks, the line buffer's size), the layouts that must end (a
// character wider than the line, a rectangle with no height), markup with
// wrapping, the pulse, and the graphic tags' pictures.
#include "gui/strategies/cDSText.h"

#include <string>
#include <vector>

#include "gui/GuiDrawSupport.h"
#include "gui/GuiTestSupport.h"
#include "gui/base/Base.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"
#include "render/device/Device.h"

namespace guitest {
namespace {

// Records the lines it draws.
class tText : public cDSText {
 public:
  tText(const char* const* text, uint32_t flags) : cDSText(text, flags) {}
  void OnLineDrawn(const cRect& rect, const char* text) override {
    mLines.push_back(text);
    mRects.push_back(rect);
  }
  std::vector<std::string> mLines;
  std::vector<cRect> mRects;
};

class TextStrategyTest : public GuiDrawTest {
 protected:
  void SetUp() override {
    GuiDrawTest::SetUp();
    UseFixtureFont();
  }
  // An object of rect on the top-level page drawing mText through a text
  // strategy of size 1, top-left.
  tText* Add(const cRect& rect, uint32_t flags) {
    mObject = new cDisplayObject(rect, "ID_TEXT");
    EXPECT_TRUE(mManager->AddObject(mObject, cDisplayObjectList::kAddImmediately));
    tText* text = new tText(&mpText, flags);
    text->SetTextSize(1.0f);
    text->mLayout = 0x20;
    mObject->AddStrategy(text, 0);
    return text;
  }
  void Draw(const char* text) {
    mpText = text;
    Fill(0xFF000000u);
    mManager->Render();
  }

  cDisplayObject* mObject = nullptr;
  const char* mpText = nullptr;
};

// "A" is 0.025 wide at size 1 and a blank 0.015625; an object 0.2 wide
// holds seven "A" on a line.
TEST_F(TextStrategyTest, WrappedLinesBreakAtBlanksCutLongWordsAndFollowLineBreaks) {
  tText* text = Add(cRect(-1.0f, -1.0f, 0.2f, 2.0f), cDSText::kWrap);
  // gap: line heights from the first line down to the second.
  const struct {
    const char* text;
    std::vector<std::string> lines;
    float gap;
  } cases[] = {
      {"AA AA AAA", {"AA AA", "AAA"}, 1.0f},
      {"AAAAAAAAAA", {"AAAAAAA", "AAA"}, 1.0f},         // cut where it stops fitting, continued
      {"AA\nAAA", {"AA", "AAA"}, 1.0f},                 // the explicit break
      {"AA\n\nA", {"AA", "A"}, 2.0f},                   // an empty line takes a line's height
      {"A AAAAAAAAAA", {"A", "AAAAAAA", "AAA"}, 1.0f},  // the blank first, then the cut
      {"AAAAAAA A", {"AAAAAAA", "A"}, 1.0f},            // a blank that does not fit ends the line
  };
  for (const auto& c : cases) {
    text->mLines.clear();
    text->mRects.clear();
    Draw(c.text);
    EXPECT_EQ(text->mLines, c.lines) << c.text;
    ASSERT_GE(text->mRects.size(), 2u) << c.text;
    EXPECT_NEAR(text->mRects[0].y - text->mRects[1].y, c.gap * text->mRects[0].h, 1e-4f) << c.text;
  }
}

// The width a line grows to is summed as it grows; it must break exactly
// where measuring the whole line after every character would break it.
TEST_F(TextStrategyTest, LinesBreakWhereMeasuringTheWholeLineBreaksThem) {
  KerningSpec kerning;
  kerning.fill = 3;
  kerning.pairs = {{{'A', 'B'}, 200}, {{'B', 'A'}, 90}, {{'A', 'A'}, 17}};
  kerning.step = 0.0001f;
  const Bytes file = KerningFile(kerning);
  PutFont("Fonts/Kerned", FontBoxes(), &file);
  cFont kerned;
  ASSERT_TRUE(kerned.Load("Fonts\\Kerned"));
  ASSERT_NE(kerned.GetKerning(), nullptr);
  mText.mXScale = mText.mYScale = 0.7f;
  mText.mSlant = 0.01f;

  // The rule measured the slow way.
  auto reference = [&](const char* text, float width) {
    std::string line;
    const char* p = text;
    while (*p != 0) {
      line += *p++;
      cTextRenderer::Bounds b;
      mText.MeasureText(line.c_str(), &b);
      if (line.back() == 10 || !(b.mWidth < width)) break;
    }
    return line.size();
  };
  uint32_t seed = 12345;
  const char alphabet[] = "AB !?9a";
  for (cFont* font : {&mFont, &kerned}) {
    mText.mpFont = font;
    for (int round = 0; round < 200; ++round) {
      std::string text;
      for (int i = 0; i < 40; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += alphabet[(seed >> 16) % 7];
      }
      const float width = 0.05f + float(round % 20) * 0.01f;
      WrapLine line;
      BreakLine(mText, text.c_str(), width, &line);
      // The characters taken before the break decision, whatever was then kept.
      const size_t taken = reference(text.c_str(), width);
      const size_t kept = size_t(line.mBytes);
      EXPECT_LE(kept, taken) << text << " " << width;
      EXPECT_EQ(text.compare(0, kept, line.mText), 0) << text;
      if (taken < text.size() || line.mpNext != text.c_str() + text.size()) {
        // Broken: at the last blank of what was taken, or before its last character.
        const std::string took = text.substr(0, taken);
        const size_t blank = took.find_last_of(' ');
        const size_t expected = took.back() == ' ' ? taken - 1 : blank != std::string::npos ? blank : taken - 1;
        EXPECT_EQ(kept, expected) << text << " " << width;
      }
    }
  }
  mText.mSlant = 0.0f;
  kerned.Unload();
}

TEST_F(TextStrategyTest, LongLinesAreCutAtTheBufferNeverOverrun) {
  // Wide enough for any line: only the 256-byte buffer ends them.
  tText* text = Add(cRect(-1.0f, -1.0f, 2.0f, 2.0f), cDSText::kWrap);
  text->SetRect(cRect(-1.0f, -1.0f, 40.0f, 2.0f));
  text->SetTextSize(0.01f);
  const std::string plain(600, 'A');
  Draw(plain.c_str());
  ASSERT_EQ(text->mLines.size(), 3u);
  EXPECT_EQ(text->mLines[0].size(), 254u);  // 255 taken, the last left for the next line
  EXPECT_EQ(text->mLines[0].size() + text->mLines[1].size() + text->mLines[2].size(), 600u);

  // Two-byte characters are never split.
  std::string accented;
  for (int i = 0; i < 300; ++i) accented += "\xC3\xA9";
  text->mLines.clear();
  Draw(accented.c_str());
  ASSERT_FALSE(text->mLines.empty());
  size_t bytes = 0;
  for (const std::string& line : text->mLines) {
    EXPECT_LE(line.size(), 255u);
    EXPECT_EQ(line.size() % 2, 0u);
    bytes += line.size();
  }
  EXPECT_EQ(bytes, accented.size());
}

TEST_F(TextStrategyTest, LayoutsThatCannotProgressEndAndDrawNothing) {
  // A character wider than the whole line would give empty lines forever.
  tText* narrow = Add(cRect(-1.0f, -1.0f, 0.02f, 2.0f), cDSText::kWrap);
  Draw("AB");
  EXPECT_TRUE(narrow->mLines.empty());
  EXPECT_EQ(CountNot(0xFF000000u), 0);

  // A rectangle without height on the screen's top edge: nothing to divide by.
  tText* flat = Add(cRect(-1.0f, 1.0f, 2.0f, 0.0f), cDSText::kWrap);
  Draw("AA AA");
  EXPECT_TRUE(flat->mLines.empty());
}

TEST_F(TextStrategyTest, MarkupWithWrappingDrawsNothingAndEachAloneDraws) {
  tText* text = Add(cRect(-1.0f, -1.0f, 2.0f, 2.0f), cDSText::kWrap | cDSText::kMarkup);
  Draw("AB");
  EXPECT_TRUE(text->mLines.empty());
  EXPECT_EQ(CountNot(0xFF000000u), 0);

  for (uint32_t flags : {0u, cDSText::kWrap, cDSText::kMarkup}) {
    text->mFlags = flags;
    text->mLines.clear();
    Draw("AB");
    EXPECT_EQ(text->mLines, std::vector<std::string>{"AB"}) << flags;
    EXPECT_GT(CountNot(0xFF000000u), 0) << flags;
  }
  // A null text, or none at all, draws nothing.
  text->mLines.clear();
  Draw(nullptr);
  Draw("");
  EXPECT_TRUE(text->mLines.empty());
}

TEST_F(TextStrategyTest, ASingleLineTakesItsRectangleAndPutsTheRendererBack) {
  tText* text = Add(cRect(-1.0f, -1.0f, 2.0f, 2.0f), 0);
  text->mLayout = 0x11;
  text->mSlant = 0.05f;
  text->mSpacingMode = 0;
  mText.mSpacingMode = 1;
  Draw("AB");
  ASSERT_EQ(text->mRects.size(), 1u);
  // Centred: the text's width is 0.025 + 0.0375 at size 1.
  const cRect r = text->mRects[0];
  EXPECT_NEAR(r.x + r.w * 0.5f, 0.0f, 1e-4f);
  EXPECT_NEAR(r.y + r.h * 0.5f, 0.0f, 0.05f);
  EXPECT_EQ(mText.mSlant, 0.0f);
  EXPECT_EQ(mText.mSpacingMode, 1);
  // Pixels lie in the rectangle the line reported.
  const PixelBox box = Extent(0xFF000000u);
  const auto px = [&](float x) { return (x + 1.0f) * 0.5f * float(screenWidth); };
  const auto py = [&](float y) { return (1.0f - y) * 0.5f * float(screenHeight); };
  EXPECT_GE(box.left, px(r.x) - 1.0f);
  EXPECT_LE(box.right, px(r.x + r.w + text->mSlant) + 1.0f);
  EXPECT_GE(box.top, py(r.y + r.h) - 1.0f);
  EXPECT_LE(box.bottom, py(r.y) + 1.0f);
}

TEST(TextStrategy, ThePulseBlendsFromThePulseColoursToTheNormalOnesAndBack) {
  const char* text = "A";
  cDSText s(&text, cDSText::kPulse);
  s.mTopColour = s.mBottomColour = cARGB(0.0f, 0.0f, 0.0f, 1.0f);
  s.mPulseTopColour = cARGB(1.0f, 0.5f, 0.0f, 1.0f);
  s.mPulseBottomColour = cARGB(0.0f, 1.0f, 1.0f, 1.0f);
  s.mPulsePeriod = 2.0f;
  cARGB top, bottom;
  const struct {
    float step;
    cARGB top, bottom;
  } steps[] = {{0.0f, s.mPulseTopColour, s.mPulseBottomColour},
               {1.0f, s.mTopColour, s.mBottomColour},
               {1.0f, s.mPulseTopColour, s.mPulseBottomColour}};
  for (const auto& step : steps) {
    EXPECT_EQ(s.Update(step.step), kUpdateNone);
    s.GetDrawColours(&top, &bottom);
    EXPECT_NEAR(top.r, step.top.r, 1e-5f) << s.mPulseTime;
    EXPECT_NEAR(top.g, step.top.g, 1e-5f) << s.mPulseTime;
    EXPECT_NEAR(bottom.b, step.bottom.b, 1e-5f) << s.mPulseTime;
  }
  EXPECT_EQ(s.mPulseTime, 0.0f);  // wrapped into one period
  // A period of 0 stays at the pulse colours and never divides by it.
  s.mPulsePeriod = 0.0f;
  s.Update(0.3f);
  s.GetDrawColours(&top, &bottom);
  EXPECT_EQ(top, s.mPulseTopColour);
  // Without the flag, the normal colours and a still clock.
  s.mFlags = 0;
  s.Update(0.3f);
  s.GetDrawColours(&top, &bottom);
  EXPECT_EQ(top, s.mTopColour);
}

TEST_F(TextStrategyTest, TagPicturesLoadForANewTextOnlyAndTakeFourSlots) {
  for (const char* name : {"Pics/one", "Pics/two", "Pics/three", "Pics/four", "Pics/five"})
    Put(std::string(name) + ".bog", rendertest::MakeBog(32, 2, 2, 1, Solid(2, 2, 0xFF00FF00u)));
  cDOLabel* label = new cDOLabel(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "ID_LABEL", 1.0f, cDSText::kMarkup);
  ASSERT_TRUE(mManager->AddObject(label, cDisplayObjectList::kAddImmediately));
  cDSText* s = label->mpTextStrategy;
  label->SetText("A![graphic\"Pics/one\"]!B");
  Fill(0xFF000000u);
  mManager->Render();
  ASSERT_NE(s->mTagTextures[0], nullptr);
  EXPECT_STREQ(s->mTagTextures[0]->GetName(), "Pics/one.bog");
  EXPECT_EQ(s->mTagTexturesDirty, 0u);

  // Drawing the same text again loads nothing: a picture put in its slot
  // by hand stays.
  cTexture* stand = LoadGuiTexture("Pics/two");
  ReleaseGuiTexture(s->mTagTextures[0]);
  s->mTagTextures[0] = stand;
  mManager->Render();
  EXPECT_EQ(s->mTagTextures[0], stand);

  // A new text loads its pictures; tags past the fourth take no slot.
  label->SetText(
      "![graphic\"Pics/two\"]! ![graphic\"Pics/three\"]! ![control\"bail\"]! ![graphic\"Pics/four\"]! "
      "![graphic\"Pics/five\"]! ![graphic\"Pics/one\"]!");
  mManager->Render();
  const char* expected[] = {"Pics/two", "Pics/three", "Pics/four", "Pics/five"};
  for (int i = 0; i < cDSText::kTagTextures; ++i) {
    ASSERT_NE(s->mTagTextures[i], nullptr) << i;
    EXPECT_EQ(std::string(s->mTagTextures[i]->GetName()), std::string(expected[i]) + ".bog") << i;
  }
  // A text with fewer tags gives the other pictures back.
  label->SetText("![graphic\"Pics/one\"]!");
  mManager->Render();
  EXPECT_STREQ(s->mTagTextures[0]->GetName(), "Pics/one.bog");
  for (int i = 1; i < cDSText::kTagTextures; ++i) EXPECT_EQ(s->mTagTextures[i], nullptr) << i;
}

}  // namespace
}  // namespace guitest
