// The scaling message box run frame by frame on the fake clock with scripted
// pads: answers on release, held buttons, back on and off, the doubled list,
// notices with arrows, chained unlock notices, the German sizes, the host's
// quit, and the word wrap's limits.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Kiln/Stopwatch.h"

#include "tests/gui/boxes/BoxTestSupport.h"

namespace {

using boxtest::BoxTest;

// Each test scripts pad steps and frame callbacks, builds a box, and lets Show run frames until an
// answer is reached. The answer then comes back through a result target, and the tests compare it
// with the frame on which the run ended and with the cue counts. Script, frame counter and answer
// are shared fixture state, so a test that runs several boxes resets them between runs.
class ScalingMessageBoxTest : public BoxTest {
 protected:
  // Builds the common two-answer box, where YES is answer 0 and NO is answer 1. The result goes to
  // mAnswer, so each fixture holds one answer at a time.
  cScalingMessageBox* YesNo(uint32_t large = 0, float extra = 0.0f, uint32_t languageScale = 0) {
    auto* box = new cScalingMessageBox(2, large, extra, languageScale);
    box->mDim = 1;
    box->SetTitle("Sure?");
    box->AddOption(BoxString("YES"));
    box->AddOption(BoxString("NO"));
    box->SetResultTarget(&mAnswer);
    return box;
  }
  // Starts at -99, which is neither an option index nor the -1 of backing out, so a box that never
  // writes its result is noticed.
  int32_t mAnswer = -99;
};

TEST_F(ScalingMessageBoxTest, AHeldAtOpeningMustBeReleasedPressedAndReleasedAgain) {
  // A is already down when the box opens, so the release at frame 5 gives no answer. Only the full
  // press at 8 and release at 10 count.
  mSteps = {{1, 0, "press", "A"}, {5, 0, "release", "A"}, {8, 0, "press", "A"}, {10, 0, "release", "A"}};
  cScalingMessageBox* box = YesNo();
  box->mpTitle->SetText("Quit?");
  EXPECT_EQ(box->Show(), 0);
  EXPECT_EQ(mAnswer, 0) << "Yes is highlighted at the start";
  EXPECT_EQ(mFrame, 10) << "the first release only clears the held flag";
  EXPECT_EQ(GetModalCueCount(ModalCue::kAccept), 1u);
}

TEST_F(ScalingMessageBoxTest, PauseQuitQuestionUpThenAGivesYes) {
  struct Case {
    bool pressUp;
    int32_t answer;
  };
  // The navigate cue is not reset between the two passes. The single cue expected after the loop
  // is the UP of the first pass, as the second pass moves nothing.
  for (const Case& c : {Case{true, 0}, Case{false, 1}}) {
    mSteps.clear();
    mFrame = 0;
    mAnswer = -99;
    if (c.pressUp) Tap(3, "UP");
    Tap(8, "A");
    cScalingMessageBox* box = YesNo(1, 1.0f);
    // The argument is not the answer's index: after SetSelection(0), A alone answers 1 (NO), and
    // one UP is needed to reach 0 (YES).
    box->SetSelection(0);
    EXPECT_EQ(box->mpPanel->mRect.w, 1.3179f) << "a large box";
    box->Show();
    EXPECT_EQ(mAnswer, c.answer) << (c.pressUp ? "up, then A" : "A alone");
  }
  EXPECT_EQ(GetModalCueCount(ModalCue::kNavigate), 1u);
}

TEST_F(ScalingMessageBoxTest, BAnswersMinusOneOnlyWithBackEnabled) {
  for (uint32_t back : {1u, 0u}) {
    mSteps.clear();
    mFrame = 0;
    mAnswer = -99;
    // The cancel cue is compared with this pass alone, so the count left by the pass before must
    // be cleared.
    ResetModalCueCounts();
    Tap(3, "B");
    // With back off, B at frame 3 is ignored and the box runs on, so this later A is what ends it
    // with 0. With back on, the box has closed before frame 9.
    Tap(9, "A");
    cScalingMessageBox* box = YesNo();
    box->mBackEnabled = back;
    box->Show();
    EXPECT_EQ(mAnswer, back != 0 ? -1 : 0) << "back " << back;
    EXPECT_EQ(GetModalCueCount(ModalCue::kCancel), back);
  }
}

TEST_F(ScalingMessageBoxTest, TwoListAnswersAreShownTwiceAndMapBack) {
  struct Case {
    int downs;
    int32_t answer;
  };
  // The list reads Red, Blue, Red, Blue, and the answer is the row modulo 2: two downs reach row 2
  // and give 0, three reach row 3 and give 1.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{3, 1}}) {
    mSteps.clear();
    mFrame = 0;
    // Presses start at frames 3, 7 and 11, far enough apart to count singly and well ahead of the
    // A at 30.
    for (int i = 0; i < c.downs; ++i) Tap(3 + 4 * i, "DOWN");
    Tap(30, "A");
    auto* box = new cScalingMessageBox(4, 0, 0.0f, 0);
    box->AddOption("Red");
    box->AddOption("Blue");
    box->SetResultTarget(&mAnswer);
    cMenuList* list = box->mpMenuList;
    ASSERT_NE(list, nullptr);
    mOnFrame = [&](int frame) {
      if (frame == 2) {
        EXPECT_STREQ(list->GetItemText(2), "Red");
        EXPECT_STREQ(list->GetItemText(3), "Blue");
      }
    };
    box->Show();
    EXPECT_EQ(mAnswer, c.answer) << c.downs << " presses of down";
  }
}

TEST_F(ScalingMessageBoxTest, SevenLineNoticeScrollsThreeTimesAndHidesTheDownHighlight) {
  // Down held from frame 2: one line every 10 frames, three lines at most.
  mSteps = {{2, 0, "press", "DOWN"}, {60, 0, "release", "DOWN"}};
  Tap(70, "A");
  auto* box = new cScalingMessageBox(0, 1, 0.0f, 0);
  box->SetNoticeText("A\nB\nA\nB\nA\nB\nA");
  // Seven lines with four in view leave 7 - 4 = 3 scroll steps. Held from frame 2, they fall on
  // frames 2, 12 and 22.
  ASSERT_EQ(box->mLineCount, 7);
  ASSERT_NE(box->mpDownArrow, nullptr) << "more than four lines get arrows";
  cPlainMenuList* list = box->mpPlainList;
  std::vector<int32_t> selected;
  // Starts true so that the check also fails if the run never gets to frame 65.
  bool downHighlight = true;
  mOnFrame = [&](int frame) {
    // One entry is added per frame, and the checks below use the index as the frame number.
    selected.push_back(list->GetSelectedIndex());
    if (frame == 65) downHighlight = box->mpDownArrowHighlight->IsVisible();
  };
  box->SetResultTarget(&mAnswer);
  box->Show();
  EXPECT_EQ(mAnswer, 0);
  EXPECT_EQ(selected[2], 1) << "the first press scrolls at once";
  EXPECT_EQ(selected[11], 1) << "the repeat waits 10 frames";
  EXPECT_EQ(selected[12], 2);
  EXPECT_EQ(selected[59], 3) << "and stops at line count - 4";
  EXPECT_FALSE(downHighlight);
  EXPECT_EQ(GetModalCueCount(ModalCue::kNavigate), 0u) << "a notice scrolls silently";
}

TEST_F(ScalingMessageBoxTest, ShortNoticeHasNoArrowsAndIgnoresUpAndDown) {
  Tap(3, "DOWN");
  Tap(8, "A");
  auto* box = new cScalingMessageBox(0, 1, 0.0f, 0);
  // Four lines is the largest notice that still fits without scrolling, so this pins the limit
  // from below.
  box->SetNoticeText("A\nB\nA\nB");
  EXPECT_EQ(box->mLineCount, 4);
  EXPECT_EQ(box->mpUpArrow, nullptr);
  cPlainMenuList* list = box->mpPlainList;
  // -1 is not a valid row, so the final check for 0 also proves that the frame callback ran.
  int32_t last = -1;
  mOnFrame = [&](int) { last = list->GetSelectedIndex(); };
  box->Show();
  EXPECT_EQ(last, 0);
}

TEST_F(ScalingMessageBoxTest, PendingUnlockNoticesFollowInTheSameNoticeBoxOnly) {
  mNotices = {"AB", "BA"};
  Tap(3, "A");
  Tap(8, "A");
  Tap(13, "A");
  auto* box = new cScalingMessageBox(0, 1, 0.0f, 0);
  box->SetNoticeText("A");
  std::vector<std::string> firstLines;
  mOnFrame = [&](int frame) {
    // The taps end at frames 5, 10 and 15, so frames 7 and 12 fall while the first and the second
    // pending notice are showing.
    if (frame == 7 || frame == 12) firstLines.push_back(box->GetLine(0));
  };
  box->SetResultTarget(&mAnswer);
  box->Show();
  EXPECT_EQ(firstLines, (std::vector<std::string>{"AB", "BA"}));
  EXPECT_EQ(mFrame, 15) << "one box, three answers";
  // The queue is asked once after each answer: two asks bring a notice, and the third finds none
  // and lets the box close.
  EXPECT_EQ(mNoticeAsks, 3);

  // A question keeps its answer and leaves the notice pending.
  mNotices = {"AB"};
  mNoticeAsks = 0;
  mFrame = 0;
  mSteps.clear();
  Tap(3, "A");
  YesNo()->Show();
  EXPECT_EQ(mAnswer, 0);
  EXPECT_EQ(mNoticeAsks, 0);
  EXPECT_EQ(mNotices.size(), 1u);
}

TEST_F(ScalingMessageBoxTest, GermanYesNoLabelsTakeTheSmallerSizeAndPulseTo115Percent) {
  mLanguage = kLanguageGerman;
  // The late tap leaves the pulse time to come near its peak, 0.4 x 1.15 = 0.46.
  Tap(40, "A");
  cScalingMessageBox* box = YesNo(0, 0.0f, 1);
  EXPECT_FLOAT_EQ(box->mpYes->mpTextStrategy->mTextSize, 0.4f);
  float largest = 0.0f;
  mOnFrame = [&](int) { largest = std::max(largest, box->mpYes->mpTextStrategy->mTextSize); };
  box->Show();
  EXPECT_NEAR(largest, 0.46f, 0.001f);
  // Without the constructor's language argument the sizes stay.
  cScalingMessageBox* plain = YesNo(0, 0.0f, 0);
  // The language is still German here, so the size of 0.5 shows that the language alone does not
  // shrink the label.
  EXPECT_FLOAT_EQ(plain->mpYes->mpTextStrategy->mTextSize, 0.5f);
  mSteps.clear();
  mFrame = 0;
  Tap(3, "A");
  plain->Show();
}

TEST_F(ScalingMessageBoxTest, HostQuitEndsABoxWithoutBackAsMinusOne) {
  // The quit comes with no button pressed, and its -1 is written although back is off. A notice
  // answered with A would give 0.
  mQuitAt = 5;
  mNotices = {"AB"};
  auto* box = new cScalingMessageBox(0, 1, 0.0f, 0);
  box->mBackEnabled = 0;
  box->SetNoticeText("A");
  box->SetResultTarget(&mAnswer);
  box->Show();
  EXPECT_EQ(mAnswer, -1);
  EXPECT_EQ(mFrame, 5);
  EXPECT_EQ(mNotices.size(), 1u) << "no further notice after a quit";
}

TEST_F(ScalingMessageBoxTest, ClosingRemovesTheBoxAndHidesItsTimeFromTheCaller) {
  Tap(3, "A");
  cScalingMessageBox* box = YesNo();
  // The box can be found under its ID before Show is called.
  EXPECT_EQ(mManager->FindObject(cScalingMessageBox::kID), box);
  box->Show();
  // The time spent inside the modal run must not reach the caller as one long frame.
  EXPECT_EQ(Renderer::GetFrameStopwatch()->GetDelta(), 0.0f);
  // Removal may need further manager frames after Show returns, so a few are run before checking
  // that the box and the death list are gone.
  for (int i = 0; i < 4; ++i) {
    mManager->Update(1.0f / 60.0f);
    mManager->Render();
  }
  EXPECT_EQ(mManager->FindObject(cScalingMessageBox::kID), nullptr);
  EXPECT_EQ(mManager->CountDeathList(), 0u);
}

// ---- WrapText ----

class WrapTextTest : public BoxTest {
 protected:
  // The base set-up has to come first, because a new box registers with the manager.
  void SetUp() override {
    BoxTest::SetUp();
    mBox = new cScalingMessageBox(0, 1, 0.0f, 0);
  }
  // Measures at the box's own line scale, set again on each call because the renderer is shared.
  // Only then can the width be compared with mWrapWidth.
  float Width(const char* text) {
    mText.mXScale = mText.mYScale = mBox->mLineTextScale;
    cTextRenderer::Bounds bounds{};
    mText.MeasureText(text, &bounds);
    return bounds.mWidth;
  }
  // Copies the lines out, so a result stays usable after the next WrapText overwrites the box's
  // table.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < mBox->mLineCount; ++i) lines.push_back(mBox->GetLine(i));
    return lines;
  }
  cScalingMessageBox* mBox = nullptr;
};

TEST_F(WrapTextTest, WordsBreakAtSpacesAndALongWordBetweenCharacters) {
  // A wrap width that takes "AB AB" and a little more, but not "AB AB A".
  mBox->mWrapWidth = Width("AB AB") + 0.2f + 0.001f;
  // A line fits while its width plus 0.2 stays below the wrap width, and the extra 0.001 lets "AB
  // AB" pass. The space at the break is dropped.
  EXPECT_EQ(mBox->WrapText("AB AB AB"), 2);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"AB AB", "AB"}));
  ASSERT_GE(mBox->WrapText("ABABABABAB"), 2);
  std::string joined;
  for (const std::string& line : Lines()) {
    joined += line;
    EXPECT_LT(Width(line.c_str()) + 0.2f, mBox->mWrapWidth) << line;
  }
  EXPECT_EQ(joined, "ABABABABAB") << "every character kept, split between characters";
  EXPECT_EQ(mBox->WrapText(""), 0);
  EXPECT_EQ(mBox->WrapText(nullptr), 0);
  // No character fits a width of 0, so the wrap has to give up with no lines instead of looking
  // for a break.
  mBox->mWrapWidth = 0.0f;
  EXPECT_EQ(mBox->WrapText("AB"), 0);
}

TEST_F(WrapTextTest, MarkupIsNeverBrokenAndAnUnclosedTagRunsToTheEnd) {
  mBox->mWrapWidth = Width("AB AB") + 0.2f + 0.001f;
  ASSERT_GE(mBox->WrapText("AB ![control\"Select\"]! AB"), 1);
  for (const std::string& line : Lines()) {
    // A line may hold both ends of a tag or neither. One end alone would mean the tag was split.
    const bool opens = line.find("![") != std::string::npos;
    EXPECT_EQ(opens, line.find("]!") != std::string::npos) << line;
  }
  // With no closing mark, the rest of the text counts as one piece and stays on the line, even
  // past the wrap width.
  EXPECT_EQ(mBox->WrapText("AB ![control\"Sel"), 1);
  EXPECT_EQ(Lines()[0], "AB ![control\"Sel");
}

TEST_F(WrapTextTest, LinesAndTheLineTableNeverOverrun) {
  // So wide that width never causes a break, which leaves only the byte and line limits to act.
  mBox->mWrapWidth = 1000.0f;
  // 300 two-byte characters: a line holds 127 of them, cut between them.
  std::string wide;
  for (int i = 0; i < 300; ++i) wide += "\xC3\xA9";
  ASSERT_EQ(mBox->WrapText(wide.c_str()), 3);
  EXPECT_EQ(Lines()[0].size(), 254u);
  EXPECT_EQ(Lines()[1].size(), 254u);
  // The two full lines take 254 characters, and the 46 left over need 92 bytes.
  EXPECT_EQ(Lines()[2].size(), 92u);
  std::string many;
  for (int i = 0; i < 300; ++i) many += "A\n";
  EXPECT_EQ(mBox->WrapText(many.c_str()), cScalingMessageBox::kMaxLines) << "extra lines are dropped";
}

}  // namespace

namespace {

using boxtest::BoxTest;

class SessionBoxTest : public BoxTest {};

TEST_F(SessionBoxTest, NoticeAndQuestionCallsRunTheBoxToItsAnswer) {
  Tap(3, "B");
  Tap(8, "A");
  EXPECT_EQ(ShowNoticeBox("Mission", "AB BA", nullptr), 0) << "B does nothing on a notice";
  // Steps are tied to frame numbers, so the counter and the script are both reset before another
  // box runs.
  mFrame = 0;
  mSteps.clear();
  Tap(3, "DOWN");
  Tap(8, "A");
  const char* const answers[3] = {"A", "B", "AB"};
  EXPECT_EQ(ShowQuestionBox("Which?", answers, 3, true), 1);
  mFrame = 0;
  mSteps.clear();
  Tap(3, "B");
  EXPECT_EQ(ShowQuestionBox("Which?", answers, 3, true), -1);
  // The refusal returns the same -1 as backing out, so a caller cannot tell the two apart by the
  // result.
  EXPECT_EQ(ShowQuestionBox("Which?", answers, 0, true), -1) << "no answers: refused";
}

}  // namespace
