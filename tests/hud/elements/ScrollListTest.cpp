// The message scroll list: the word wrap (width, line feeds, markup kept
// whole, the line and message limits) and the arrows and steps of a short
// and a long message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shell/Shell.h"
#include "gui/GuiDrawSupport.h"
#include "gui/boxes/Boxes.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "tests/hud/HudDrawFixture.h"

namespace {

// Sets up a list whose width fits exactly two words of the fixture font, so that the tests can
// count lines by counting words.
class ScrollListTest : public guitest::GuiDrawTest {
 protected:
  void SetUp() override {
    GuiDrawTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so it must be checked
    // here before its objects are used.
    if (HasFatalFailure()) return;
    UseFixtureFont();
    // The same font goes into both registers, so text measured through register 1 has the widths
    // of the fixture font.
    mText.SetFontRegister(mText.GetFontRegister(0), 1);
    const std::string strings = "SELECT Select\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    mList = new cHudScrollList();
    mManager->AddObject(mList, 0);
    // Two words of three A's to a line.
    mText.mpFont = mText.GetFontRegister(1);
    // MeasureText works with the renderer's current font and scale, so both must match the list's
    // before the width is taken.
    mText.mXScale = mText.mYScale = mList->mTextSize;
    cTextRenderer::Bounds bounds{};
    ASSERT_TRUE(mText.MeasureText("AAA AAA", &bounds));
    // The small addition keeps a rounding difference from pushing two words over the limit.
    mList->mWrapWidth = bounds.mWidth + 0.0001f;
  }
  void TearDown() override {
    GetStringTable()->Unload();
    GuiDrawTest::TearDown();
  }
  std::vector<std::string> Wrap(const std::string& text) {
    std::vector<std::string> lines;
    const int32_t n = mList->WrapText(text.c_str());
    // WrapText is called directly here, without SetItems, so its result is stored as the line
    // count before the lines are read.
    mList->mLineCount = n;
    for (int32_t i = 0; i < n; ++i) lines.push_back(mList->GetLine(i));
    return lines;
  }
  void Press(uint32_t action) {
    InputEvent event;
    event.mAction = action;
    event.mPressed = 1;
    mList->HandleInput(event);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) mManager->Update(1.0f / 60.0f);
  }
  bool Shown(const cDisplayObject* o) const { return o->IsVisible(); }

  cHudScrollList* mList = nullptr;
};

TEST_F(ScrollListTest, WrapBreaksAfterTheCrossingWordAndAtEveryLineFeed) {
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    V lines;
  };
  // "B AAA AAA" is wider than the limit and still one line, because the break comes after the word
  // that crosses it. Two line feeds in a row give an empty line, while an empty text gives no line
  // at all.
  for (const Case& c :
       {Case{"AAA AAA AAA AAA AAA", V{"AAA AAA", "AAA AAA", "AAA"}}, Case{"AAA\nB", V{"AAA", "B"}},
        Case{"AAA\n\nB", V{"AAA", "", "B"}}, Case{"B AAA AAA\nA", V{"B AAA AAA", "A"}}, Case{"", V{}}}) {
    EXPECT_EQ(Wrap(c.text), c.lines) << c.text;
  }
  mList->mWrapWidth = 0.0f;
  EXPECT_TRUE(Wrap("AAA").empty()) << "no width: no lines";
}

TEST_F(ScrollListTest, MarkupIsNeverSplitAndLongInputIsCutNotOverrun) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "A ![graphic\"gui/x\"]!B AA ";
  const std::vector<std::string> lines = Wrap(text);
  // Without several lines the balance check below would prove nothing, since an unbroken text
  // always has as many openings as closings.
  ASSERT_GT(lines.size(), 2u);
  for (const std::string& line : lines) {
    size_t opens = 0, closes = 0;
    for (size_t at = line.find("!["); at != std::string::npos; at = line.find("![", at + 1)) ++opens;
    for (size_t at = line.find("]!"); at != std::string::npos; at = line.find("]!", at + 1)) ++closes;
    EXPECT_EQ(opens, closes) << line;
  }

  const std::string word(600, 'B');
  const std::vector<std::string> cut = Wrap(word);
  std::string joined;
  for (const std::string& line : cut) {
    EXPECT_LE(line.size(), size_t(cHudScrollList::kLineBytes - 1));
    joined += line;
  }
  // Joining the pieces gives back all 600 letters, so none is lost or repeated where the word was
  // cut.
  EXPECT_EQ(joined, word) << "a word longer than a line goes on in the next";

  std::string many;
  for (int i = 0; i < 400; ++i) many += "A\n";
  EXPECT_EQ(Wrap(many).size(), size_t(cHudScrollList::kMaxLines)) << "lines past the last are dropped";

  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
  // Each accented letter is the two bytes C3 A9, so an odd length would mean that a cut fell
  // between them.
  for (const std::string& line : Wrap(accents))
    EXPECT_EQ(line.size() % 2, 0u) << "a two-byte character is never cut in half";
}

TEST_F(ScrollListTest, TwoLinesShowNoArrowsAndFiveStopWithTheLastTwoShown) {
  // Three words make two lines, which fit the list, so there is nothing to scroll and a press down
  // leaves the selection at 0.
  mList->SetItems("AAA AAA AAA");
  ASSERT_EQ(mList->mLineCount, 2);
  Frames(30);
  EXPECT_FALSE(Shown(mList->mpUpArrow));
  EXPECT_FALSE(Shown(mList->mpDownArrow));
  EXPECT_EQ(mList->mpLegend->GetEntryIcon(12), nullptr) << "no directional pad prompt";
  EXPECT_NE(mList->mpLegend->GetEntryIcon(7), nullptr);
  Press(kActionDown);
  EXPECT_EQ(mList->mpList->GetSelectedIndex(), 0);

  // Nine words at two to a line make five lines, the last holding the single A.
  mList->SetItems("AAA AAA AAA AAA AAA AAA AAA AAA A");
  ASSERT_EQ(mList->mLineCount, 5);
  Frames(30);
  EXPECT_NE(mList->mpLegend->GetEntryIcon(12), nullptr);
  EXPECT_FALSE(Shown(mList->mpUpArrow)) << "nothing above the first line";
  EXPECT_TRUE(Shown(mList->mpDownArrow));
  for (int i = 0; i < 6; ++i) {
    Press(kActionDown);
    Frames(1);
  }
  EXPECT_EQ(mList->mpList->GetSelectedIndex(), 3) << "the step from line 2 is taken, none past 3";
  EXPECT_FALSE(Shown(mList->mpDownArrow));
  EXPECT_FALSE(Shown(mList->mpDownHighlight));
  Frames(30);
  EXPECT_TRUE(Shown(mList->mpUpArrow));
  Press(kActionUp);
  // One frame only, as the highlight is short and a longer wait would bring the plain arrow back.
  Frames(1);
  EXPECT_TRUE(Shown(mList->mpUpHighlight)) << "the lit arrow replaces the plain one for a moment";
  EXPECT_FALSE(Shown(mList->mpUpArrow));

  mList->Hide();
  EXPECT_FALSE(mList->IsVisible());
  EXPECT_EQ(mList->mpLegend->GetEntryIcon(7), nullptr);
}

class ScrollListDrawTest : public hudtest::HudDrawFixture {};

// A message longer than the list's three lines: the lines in their box, the
// down arrow and the legend under it.
TEST_F(ScrollListDrawTest, GoldenALongMessageWithItsDownArrow) {
  // The font must be in place before SetItems, which wraps the text by its widths.
  UseDigitFont(true);
  auto* list = new cHudScrollList();
  // The list is handed to the display manager and so not to Own, whose objects TearDown deletes.
  ASSERT_TRUE(mManager->AddObject(list, 0));
  list->SetItems(
      "Ride up the ramp and hold X for a trick. Land it clean to bank the points, then turn left and "
      "find the long wall at the far side.\nMind the boxes by the rail: each one broken counts.\n"
      "The pond is deeper than it looks.\nPress A to go on.");
  // With three lines or fewer the down arrow would be absent and the image would no longer show
  // what it is for.
  ASSERT_GT(list->mLineCount, 3);
  for (int i = 0; i < 60; ++i) mManager->Update(hudtest::kFrame);
  // Every pixel is compared, so the background must be filled with a fixed colour before the scene
  // is drawn over it.
  Fill(0xFF405060u);
  mManager->Render();
  ExpectGolden("scroll_list.tga");
}

}  // namespace
