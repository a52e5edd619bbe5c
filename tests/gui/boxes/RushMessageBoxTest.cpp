// The rush task box: rows for the tasks given, the colours of done and open
// tasks, a held A ignored, and which pads may close it.
#include <gtest/gtest.h>

#include "tests/gui/boxes/BoxTestSupport.h"

namespace {

using boxtest::BoxTest;

class RushMessageBoxTest : public BoxTest {
 protected:
  static cARGB Top(const cDOLabel* label) { return label->mpTextStrategy->mTopColour; }
  // Only the task at index 1 is marked done, so one box shows both kinds of row.
  std::vector<RushTask> Tasks(int n) const {
    std::vector<RushTask> tasks{size_t(n), RushTask()};
    for (int i = 0; i < n; ++i) {
      tasks[size_t(i)].mNameId = uint16_t(GetStringTable()->FindIndexByName("YES"));
      tasks[size_t(i)].mDetailId = uint16_t(GetStringTable()->FindIndexByName("NO"));
      tasks[size_t(i)].mDone = i == 1 ? 1 : 0;
    }
    return tasks;
  }
};

TEST_F(RushMessageBoxTest, ThreeTasksMakeThreeRowsAndClosingHidesThem) {
  const std::vector<RushTask> tasks = Tasks(3);
  auto* box = new cRushMessageBox(tasks.data(), 3);
  for (int i = 0; i < 3; ++i) ASSERT_NE(box->mRows[i].mpTask, nullptr);
  for (int i = 3; i < cRushMessageBox::kRows; ++i) EXPECT_EQ(box->mRows[i].mpTask, nullptr);
  EXPECT_STREQ(box->mRows[0].mpTask->mpLabelText, "Yes");
  EXPECT_EQ(Top(box->mRows[0].mpTask), cARGB(0.847f, 0.886f, 0.886f, 1.0f)) << "an open task: pale grey";
  EXPECT_EQ(Top(box->mRows[0].mpDetail), cARGB(1.0f, 0.757f, 0.0118f, 1.0f)) << "and an amber detail";
  EXPECT_FALSE(box->mRows[0].mpTick->IsVisible());
  EXPECT_EQ(Top(box->mRows[1].mpTask), cARGB(0.1412f, 0.7412f, 0.0235f, 1.0f)) << "a done task: green";
  EXPECT_EQ(Top(box->mRows[1].mpDetail), cARGB(0.1412f, 0.7412f, 0.0235f, 1.0f));
  EXPECT_TRUE(box->mRows[1].mpTick->IsVisible());
  Tap(3, "A");
  EXPECT_EQ(box->RunModal(), 1);
  // The rows are read after RunModal has returned, so closing may hide the labels but must leave
  // them and the box in place.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(box->mRows[i].mpTask->IsVisible());
    EXPECT_FALSE(box->mRows[i].mpBox->IsVisible());
  }
  const std::vector<RushTask> many = Tasks(9);
  auto* full = new cRushMessageBox(many.data(), 9);
  // Nine tasks are given but only kRows rows exist; the last row is filled and the tasks beyond it
  // are left out.
  EXPECT_NE(full->mRows[cRushMessageBox::kRows - 1].mpTask, nullptr) << "seven rows at most";
  mFrame = 0;
  mSteps.clear();
  Tap(3, "START");
  full->RunModal();
  EXPECT_EQ(mFrame, 3);
}

TEST_F(RushMessageBoxTest, AHeldFromBeforeDoesNotCloseOnlyAPressWhileOpen) {
  Platform::PadState state;
  state.analogue[Platform::kPadA] = 255;
  Platform::SetPadState(0, state);
  // Polling once here makes the held A an old press before the box opens. The box then ignores it,
  // and the release at frame 5 lets the press at frame 8 count as new and close it.
  PollPads();
  mSteps = {{5, 0, "release", "A"}};
  Tap(8, "A");
  auto* box = new cRushMessageBox(nullptr, 0);
  box->RunModal();
  EXPECT_EQ(mFrame, 8);
}

TEST_F(RushMessageBoxTest, WithoutAFirstPlayerEveryActivePortOrPortZeroCloses) {
  struct Case {
    int32_t firstPort;
    uint32_t mask;
    int pressPort;
    int closedAt;
  };
  // With a first player on port 2 only that pad closes the box, so A on port 0 at frame 3 does
  // nothing. Without one the mask decides: 0x8 is bit 3 and allows port 3 but not port 0, while an
  // empty mask falls back to port 0.
  for (const Case& c :
       {Case{2, 0x4, 0, 10}, Case{2, 0x4, 2, 3}, Case{-1, 0x0, 0, 3}, Case{-1, 0x8, 3, 3}, Case{-1, 0x8, 0, 10}}) {
    mFrame = 0;
    mSteps.clear();
    mFirstPort = c.firstPort;
    mActiveMask = c.mask;
    for (int port = 0; port < 4; ++port) {
      Platform::SetPadConnected(port, true);
      // A box closed at frame 3 ends before the script's release at frame 5, so A would still be
      // down when the next case starts.
      Platform::SetPadState(port, Platform::PadState());
    }
    Tap(3, "A", c.pressPort);
    // A second press at frame 10 on a port that may close the box ends the cases whose first press
    // is ignored, and gives them the frame number to check.
    Tap(10, "A", c.firstPort >= 0 ? c.firstPort : 3);
    Tap(10, "A", 0);
    auto* box = new cRushMessageBox(nullptr, 0);
    box->RunModal();
    EXPECT_EQ(mFrame, c.closedAt) << "first port " << c.firstPort << ", mask " << c.mask << ", A on port "
                                  << c.pressPort;
  }
}

}  // namespace
