// The popup box on the fake clock: the zoom's frames at 60 and 10 Hz, pads
// read only while open, Yes/No answers, callbacks, a nested pad-removed
// popup, the message layout and its refusals.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tests/gui/boxes/BoxTestSupport.h"

namespace {

using boxtest::BoxTest;

class PopupBoxTest : public BoxTest {
 protected:
  void SetUp() override {
    BoxTest::SetUp();
    SetPopupNormalText();
  }
  // What the Count callback records: the host frame of its first call and the number of calls. The
  // frame pointer must be set before the popup runs, as Count reads through it; doneAfter is the
  // call on which Count reports that it is done.
  struct Calls {
    int first = 0;
    int count = 0;
    int doneAfter = 1;
    int* frame = nullptr;
  };
  // The old count is tested before it is raised, so the frame is noted on the first call only.
  // With doneAfter at 1 that same call already returns 1 and lets the popup close.
  static uint32_t Count(cPopupBox*, float, void* context) {
    Calls* calls = static_cast<Calls*>(context);
    if (calls->count++ == 0) calls->first = *calls->frame;
    return calls->count >= calls->doneAfter ? 1 : 0;
  }
};

TEST_F(PopupBoxTest, OpeningTakesTwelveFramesAt60HzAndTenAt10Hz) {
  struct Case {
    int hz;
    int firstCall;
  };
  // At 60 Hz the 0.2 s zoom takes 0.2 * 60 = 12 frames. At 10 Hz two frames would cover that time,
  // yet ten are expected, or 0.02 s of zoom a frame, so slow frames do not make the popup jump
  // open.
  for (const Case& c : {Case{60, 13}, Case{10, 11}}) {
    mHz = c.hz;
    mFrame = 0;
    Calls calls;
    calls.frame = &mFrame;
    auto* popup = new cPopupBox(0.2f, "Popup");
    popup->SetTitle("Title");
    popup->SetCallback(&Count, &calls);
    EXPECT_EQ(popup->RunModal(), 1);
    EXPECT_EQ(calls.first, c.firstCall) << c.hz << " Hz: the callback waits for the popup to be fully open";
    EXPECT_EQ(calls.count, 1);
    // Opening, one open frame and closing: 2 * 12 + 1 = 25 frames at 60 Hz and 2 * 10 + 1 = 21 at
    // 10 Hz.
    EXPECT_EQ(mFrame, 2 * (c.firstCall - 1) + 1) << "and it zooms shut as long";
  }
}

TEST_F(PopupBoxTest, AnswersComeOnlyWhileOpenAndFollowTheHighlight) {
  struct Case {
    uint32_t highlightNo;
    bool up;
    int32_t result;
  };
  for (const Case& c : {Case{1, false, 0}, Case{1, true, 1}, Case{0, false, 1}}) {
    mFrame = 0;
    // The frame number starts again for each case, so steps left from the last one would play a
    // second time.
    mSteps.clear();
    // The popup is open from frame 13, so UP at 14 and A at 20 both count. UP moves the highlight
    // from No to Yes and turns the answer from 0 to 1.
    if (c.up) Tap(14, "UP");
    Tap(20, "A");
    auto* popup = new cPopupBox(0.2f, "Question");
    popup->ShowYesNo(1, c.highlightNo);
    EXPECT_EQ(popup->RunModal(), c.result);
  }
  // A pressed during the zoom and held is not an answer once open.
  mFrame = 0;
  mSteps = {{3, 0, "press", "A"}, {20, 0, "release", "A"}};
  Tap(25, "A");
  auto* popup = new cPopupBox(0.2f, "Question");
  popup->ShowYesNo(1, 0);
  int answeredAt = 0;
  // HostFrame calls this hook right after applying the frame's pad steps, before the popup has
  // acted on them. An answer to the press at frame 25 is therefore first seen at frame 26.
  mOnFrame = [&](int frame) {
    if (answeredAt == 0 && popup->mAnswered != 0) answeredAt = frame;
  };
  popup->RunModal();
  EXPECT_EQ(answeredAt, 26) << "the press at frame 25 answers, not the one during the zoom";
}

TEST_F(PopupBoxTest, ACallbackDoneAtOnceClosesWithoutInputAndAPlainPopupAtOnce) {
  Calls calls;
  calls.frame = &mFrame;
  auto* popup = new cPopupBox(0.2f, "Done");
  popup->SetCallback(&Count, &calls);
  EXPECT_EQ(popup->RunModal(), 1);
  EXPECT_EQ(calls.count, 1);
  mFrame = 0;
  auto* plain = new cPopupBox(0.2f, "Plain");
  EXPECT_EQ(plain->RunModal(), 1);
  // HostFrame is what raises mFrame, so a value of 0 shows that the modal loop did not run even
  // once.
  EXPECT_EQ(mFrame, 0) << "no question, prompt or callback: no frame";
}

TEST_F(PopupBoxTest, APadRemovedPopupRunsToItsEndInsideAnotherBox) {
  mSteps = {{3, 0, "remove", ""}, {30, 0, "insert", ""}};
  Tap(60, "A");
  int popupClosedAt = 0;
  int popups = 0;
  mOnPorts = [&](float) {
    // The popup runs its own modal loop inside this callback, and the ports may be updated again
    // in there. Looking for the popup by name keeps a second one from opening on top while the pad
    // is still out.
    if (Platform::IsPadConnected(0) || mManager->FindObject("PadRemovedDialog") != nullptr) return;
    ++popups;
    auto* popup = new cPopupBox(0.2f, "PadRemovedDialog");
    popup->SetTitle(BoxString("PAD_REMOVED_TITLE"));
    popup->SetMessageFormatted("Put the pad back in port %d", 1);
    popup->SetCallback([](cPopupBox*, float, void*) -> uint32_t { return Platform::IsPadConnected(0) ? 1 : 0; },
                       nullptr);
    popup->RunModal();
    popupClosedAt = mFrame;
  };
  int32_t answer = -99;
  auto* box = new cScalingMessageBox(2, 0, 0.0f, 0);
  box->SetResultTarget(&answer);
  box->Show();
  EXPECT_EQ(popups, 1);
  // The pad returns at frame 30 and zooming shut takes about 12 more frames. The popup must also
  // be gone before frame 60, when A is meant for the outer box.
  EXPECT_GT(popupClosedAt, 30 + 11) << "the popup waited for the pad and zoomed shut";
  EXPECT_LT(popupClosedAt, 60);
  EXPECT_EQ(answer, 0) << "the outer box goes on afterwards";
}

TEST_F(PopupBoxTest, HostQuitClosesAPopupWhoseCallbackNeverEnds) {
  mQuitAt = 20;
  auto* popup = new cPopupBox(0.2f, "Forever");
  popup->SetCallback([](cPopupBox*, float, void*) -> uint32_t { return 0; }, nullptr);
  EXPECT_EQ(popup->RunModal(), 1);
  // The quit request at frame 20 ends the popup on that very frame, with no frames spent on
  // zooming shut.
  EXPECT_EQ(mFrame, 20);
}

TEST_F(PopupBoxTest, LayoutKeepsOneWordAndItsSpaceALineAndRefusesWhatDoesNotFit) {
  auto* popup = new cPopupBox(0.0f, "Text");
  EXPECT_TRUE(popup->SetMessage("AB\nBA"));
  EXPECT_STREQ(popup->GetLine(0), "AB ");
  EXPECT_STREQ(popup->GetLine(1), "BA ");
  EXPECT_STREQ(popup->GetLine(2), "");
  // Too long: refused, the lines stay.
  EXPECT_FALSE(popup->SetMessage(std::string(256, 'A').c_str()));
  EXPECT_STREQ(popup->GetLine(0), "AB ");
  // The one argument is an integer, so a format may use it through a single plain %d. Strings,
  // floats, a second number, %n and a huge precision are all refused; %% is allowed.
  for (const char* bad : {"%s", "%d and %d", "%n", "%.300d", "%f"})
    EXPECT_FALSE(popup->SetMessageFormatted(bad, 7)) << bad;
  EXPECT_TRUE(popup->SetMessageFormatted("Port %d %%", 2));
  EXPECT_STREQ(popup->GetLine(0), "Port 2 % ");
  // A format that grows past the buffer is cut at a character boundary.
  std::string wide;
  // Each character is two bytes, so the format has 3 + 252 = 255 bytes, but with %4d written out
  // as 1234 the text grows to 256. A cut through the last character would leave a \xC3 without its
  // \xA9, which the two counts below would show.
  for (int i = 0; i < 126; ++i) wide += "\xC3\xA9";
  EXPECT_TRUE(popup->SetMessageFormatted(("%4d" + wide).c_str(), 1234));
  std::string all;
  for (int32_t i = 0; i < popup->mLineCount; ++i) all += popup->GetLine(i);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\xC3'), std::count(all.begin(), all.end(), '\xA9'))
      << "no character cut in half";
  // Words past the last line are dropped.
  std::string words;
  // 14 words of 17 bytes make 238, short enough not to be refused for length, so only the two
  // lines set below limit what is kept.
  for (int i = 0; i < 14; ++i) words += "ABABABABABABABAB ";
  popup->mLineCount = 2;
  EXPECT_TRUE(popup->SetMessage(words.c_str()));
  EXPECT_STRNE(popup->GetLine(1), "");
  EXPECT_EQ(popup->GetLine(2), nullptr);
  EXPECT_LT(std::string(popup->GetLine(0)).size() + std::string(popup->GetLine(1)).size(), words.size());
  mFrame = 0;
  popup->RunModal();
}

// The centre passed in is not the rectangle's own middle, which is (327, 233). Scale 0 must shrink
// it to a point at (320, 240), and scale 1 must leave it where it was.
TEST(PopupLayout, ScaleRectAboutScalesAboutTheCentreInPixels) {
  guitest::ExpectRect(ScaleRectAbout(131.0f, 79.0f, 392.0f, 308.0f, 320.0f, 240.0f, 0.0f), [] {
    cRect r(320.0f, 240.0f, 0.0f, 0.0f);
    ScreenRectToViewport(&r);
    return r;
  }());
  cRect full(131.0f, 79.0f, 392.0f, 308.0f);
  ScreenRectToViewport(&full);
  guitest::ExpectRect(ScaleRectAbout(131.0f, 79.0f, 392.0f, 308.0f, 320.0f, 240.0f, 1.0f), full);
}

}  // namespace
