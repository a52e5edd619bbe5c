// The race texts and the race-result window: the time and position texts,
// the heading per position, the wrap's rules, the fit of a long heading and
// the modal run closed by a press during the fade.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/gui/boxes/BoxTestSupport.h"

namespace {

using boxtest::BoxTest;

// The short form pads minutes to two digits and the long form to three, and larger values widen
// the field: 6000 seconds gives 100:00:00. Cutting instead of rounding keeps 59.999 at 00:59:99,
// so it never carries into the next minute.
TEST(RaceTextTest, TimesAreCutToHundredthsAndBadTimesShowZero) {
  struct Case {
    float seconds;
    bool shortForm;
    const char* text;
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case& c :
       {Case{75.25f, true, "01:15:25"}, Case{75.25f, false, "001:15:25"}, Case{125.5f, false, "002:05:50"},
        Case{83.456f, true, "01:23:45"}, Case{59.999f, true, "00:59:99"}, Case{6000.0f, true, "100:00:00"},
        Case{-3.0f, true, "00:00:00"}, Case{std::nanf(""), false, "000:00:00"}, Case{inf, true, "00:00:00"},
        Case{-inf, true, "00:00:00"}}) {
    char text[32];
    FormatRaceTime(c.seconds, text, sizeof(text), c.shortForm);
    EXPECT_STREQ(text, c.text) << c.seconds;
  }
  // Four bytes hold three characters and the terminator, so "01:15:25" becomes "01:".
  char small[4] = "xyz";
  FormatRaceTime(75.25f, small, sizeof(small), true);
  EXPECT_STREQ(small, "01:") << "cut to the buffer";
  char huge[32];
  // Far beyond what an integer can hold, so the value must be limited before it is converted. Only
  // the shape of the text is checked, not the digits.
  FormatRaceTime(3.0e30f, huge, sizeof(huge), true);
  EXPECT_NE(std::string(huge).find(':'), std::string::npos) << "a huge time is held, not overflowed";
}

// The tests load short strings, build a window and compare all its lines at once. Most fill the
// lines directly and remove the window themselves, while the last one goes through RunModal.
class WindowFrameTest : public BoxTest {
 protected:
  void SetUp() override {
    BoxTest::SetUp();
    // A fatal assertion leaves only the function it is in, so without this check set-up would go
    // on with a half-built base.
    if (HasFatalFailure()) return;
    // Register 1 gets the same font as register 0, and WideWord measures with register 1.
    mText.SetFontRegister(mText.GetFontRegister(0), 1);
    Load("ENDRACE_YOUCAME B");
  }
  // The box strings with the window's; the test's own ENDRACE_YOUCAME.
  void Load(const std::string& youCame) {
    // Each entry is a key, a space and its text, ended by a line break. Loading again replaces the
    // earlier ENDRACE_YOUCAME.
    const std::string strings = "SELECT_BUTTON Press A\nENDRACE_CONGRATULATIONS A\n" + youCame +
                                "\nENDRACE_OVERALLTIME BB\nRACEPOS1 AA\nRACEPOS2 AB\nRACEPOS3 BA\nRACEPOS4 AAA\n"
                                "RACEPOS5 ABA\nRACEPOS6 BAB\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
  }
  // A word of 'A's wider than a body line on its own at the wrap's size.
  std::string WideWord() {
    // Font and scale must match the wrap's own, or the word could come out too narrow to force the
    // break under test.
    mText.mpFont = mText.GetFontRegister(1);
    mText.mXScale = mText.mYScale = 0.5f;
    std::string word = "A";
    cTextRenderer::Bounds bounds{};
    while (mText.MeasureText(word.c_str(), &bounds) && bounds.mWidth <= cWindowFrame::kWrapWidth) word += "A";
    return word;
  }
  // Returns every slot, unused ones as empty text, so comparisons also catch stray writes.
  static std::vector<std::string> Lines(const cWindowFrame* w) {
    std::vector<std::string> lines;
    for (int i = 0; i < cWindowFrame::kLines; ++i) lines.push_back(w->GetLineText(i));
    return lines;
  }
};

TEST_F(WindowFrameTest, PositionHeadingThenTimeHeadingThenTime) {
  using V = std::vector<std::string>;
  struct Case {
    int position;
    V lines;
  };
  // Position 1 puts the congratulations text "A" in front of "B" and the position name. Positions
  // 0 and 9 have no name, so only "B" remains. The wrap leaves a space after each word, while the
  // time heading and the time have none.
  for (const Case& c : {Case{1, V{"A B AA ", "BB", "01:23:45", ""}}, Case{2, V{"B AB ", "BB", "01:23:45", ""}},
                        Case{6, V{"B BAB ", "BB", "01:23:45", ""}}, Case{9, V{"B ", "BB", "01:23:45", ""}},
                        Case{0, V{"B ", "BB", "01:23:45", ""}}}) {
    auto* window = new cWindowFrame(0.2f, "cScalingMessageBox");
    window->ShowPosition(c.position);
    window->SetTimeLine(83.456f);
    EXPECT_EQ(Lines(window), c.lines) << c.position;
    EXPECT_EQ(window->mCurrentLine, 2) << "the time line does not move the current line on";
    EXPECT_STREQ(window->mpLines[2]->mpLabelText, "01:23:45");
    // The next pass makes a window with the same name, so this one is taken off the page first.
    mManager->GetTopLevelPage()->RemoveChild(window, 0);
  }
}

TEST_F(WindowFrameTest, WrapFlushesBeforeAWideWordAndKeepsFourLines) {
  const std::string wide = WideWord();
  auto* window = new cWindowFrame(0.2f, "cScalingMessageBox");
  window->SetBodyText((wide + " B").c_str());
  EXPECT_EQ(Lines(window), (std::vector<std::string>{"", wide + " ", "B ", ""}))
      << "a too-wide first word leaves the first line blank";
  EXPECT_EQ(window->mCurrentLine, 3);
  // The second call starts again at the first line. The fifth line, "A B", finds no slot, and the
  // current line stops at 4, one past the last index.
  window->SetBodyText("A\nB\nA\nB\nA B");
  EXPECT_EQ(Lines(window), (std::vector<std::string>{"A ", "B ", "A ", "B "})) << "lines past four are lost";
  EXPECT_EQ(window->mCurrentLine, 4);
  window->SetTimeLine(1.0f);
  EXPECT_EQ(window->GetLineText(3), std::string("B ")) << "no line left for the time: nothing written";
  mManager->GetTopLevelPage()->RemoveChild(window, 0);
}

TEST_F(WindowFrameTest, AHeadingOverTwoLinesLeavesRoomForTheTime) {
  // The doubled backslash puts a literal backslash and n into the string table, and the break is
  // made from that later. The heading would need three lines but is cut to two, which keeps the
  // last two slots for the time heading and the time.
  Load("ENDRACE_YOUCAME A\\nA\\nA");
  auto* window = new cWindowFrame(0.2f, "cScalingMessageBox");
  window->ShowPosition(2);
  window->SetTimeLine(75.25f);
  EXPECT_EQ(Lines(window), (std::vector<std::string>{"A ", "A ", "BB", "01:15:25"}));
  mManager->GetTopLevelPage()->RemoveChild(window, 0);
}

TEST_F(WindowFrameTest, APressDuringTheFadeClosesAtOnceBeforeThePrompt) {
  auto* window = new cWindowFrame(0.2f, "cScalingMessageBox");
  window->ShowPosition(1);
  window->mResultShown = 1;
  EXPECT_FALSE(window->mpPrompt->IsVisible());
  bool promptSeen = false;
  // Latches, so a prompt visible on any single frame is remembered until the end of the run.
  mOnFrame = [&](int) { promptSeen = promptSeen || window->mpPrompt->IsVisible(); };
  Platform::SetPadConnected(2, true);
  // Uses pad 2 to show that the window does not listen to the first pad alone.
  Tap(5, "A", 2);
  EXPECT_EQ(window->RunModal(), 1);
  // Closes on the frame of the press itself, unlike the message box, which waits for the release.
  EXPECT_EQ(mFrame, 5);
  EXPECT_FALSE(promptSeen) << "closed within the first second";
  EXPECT_EQ(GetModalCueCount(ModalCue::kAccept), 1u);
  EXPECT_EQ(mManager->FindObject("cScalingMessageBox"), nullptr);

  auto* late = new cWindowFrame(0.2f, "cScalingMessageBox");
  // The callback is replaced before the second run because the old one reads the first window,
  // which is no longer in the manager.
  mOnFrame = [&](int) { promptSeen = promptSeen || late->mpPrompt->IsVisible(); };
  mFrame = 0;
  mSteps.clear();
  Tap(90, "START", 0);
  late->RunModal();
  EXPECT_EQ(mFrame, 90);
  // promptSeen was still false after the first run, so a true value here can only come from the
  // second window.
  EXPECT_TRUE(promptSeen) << "the prompt shows once the window has faded in";
}

}  // namespace
