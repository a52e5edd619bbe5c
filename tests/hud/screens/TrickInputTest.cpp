// The trick list page: scrolling over the headings and wrapping both ways,
// the rows' texts and pictures from the trick table's list, input before
// the first update, and B closing it back to the top.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/shell/Shell.h"
#include "gui/boxes/Boxes.h"
#include "gui/widgets/Widgets.h"
#include "hud/screens/Screens.h"
#include "tests/hud/HudTestSupport.h"
#include "vehicles/TrickTable.h"

namespace {

// Sends synthetic presses to an open trick page and reads back its window, its cursor and its row
// texts. A list row is mFirstRow plus mCursor, so the tests can tell a scroll from a cursor move.
// SetUp loads the strings and fills the trick list before it opens the page, and the page takes no
// press until it has had one update.
class TrickInputTest : public hudtest::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    const std::string strings =
        "BACK Back\nTRICK_GROUND_TRICK Ground\nTRICK_BAIL_POSE Poses\nTRICK_PLUS +\nTRICK_CURRENTHEADER Tricks\n"
        "TRICK_WHEELIE Wheelie\nTRICK_STOPPIE Stoppie\nTRICK_BICYCLE Bicycle\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    ASSERT_NE(TrickTable::Create(), nullptr);
    int32_t* list = TrickTable::Get()->mTrickList;
    for (int32_t i = 0; i < TrickTable::kTrickListCount; ++i) list[i] = 0;
    // Slots and rows are in different orders: slot 4 is checked on row 0, slot 11 on row 7, slot
    // 15 on row 12 and slot 3 on row 17, with headings on rows 8 and 13.
    list[4] = 1;   // air X up
    list[11] = 2;  // air Y left
    list[15] = 3;  // ground X X
    list[3] = 4;   // bail X X: no text in the table
    ResetModalCueCounts();
    // The player number has to match the one Press puts in its events.
    mPage = cHudTrickInput::Open(1);
    ASSERT_NE(mPage, nullptr);
    mPage->SetVisible(true);
  }
  void TearDown() override {
    TrickTable::Destroy();
    GetStringTable()->Unload();
    HudTest::TearDown();
  }
  bool Press(uint32_t action) {
    InputEvent event;
    event.mAction = action;
    event.mPlayer = 1;
    event.mPressed = 1;
    return mPage->HandleInput(event);
  }
  int32_t Row() const { return mPage->mFirstRow + mPage->mCursor; }

  cHudTrickInput* mPage = nullptr;
};

TEST_F(TrickInputTest, InputBeforeTheFirstUpdateIsIgnored) {
  EXPECT_FALSE(Press(kActionDown));
  EXPECT_FALSE(Press(kActionCancel));
  EXPECT_EQ(Row(), 0);
  EXPECT_TRUE(mPage->IsVisible());
  mPage->Update(hudtest::kFrame);
  EXPECT_TRUE(Press(kActionDown));
  EXPECT_EQ(Row(), 1);
  // One cue in all, so the ignored press before the update made no sound either.
  EXPECT_EQ(GetModalCueCount(ModalCue::kNavigate), 1u);
}

TEST_F(TrickInputTest, ScrollingSkipsHeadingsAndWrapsBothWays) {
  mPage->Update(hudtest::kFrame);
  for (int i = 0; i < 7; ++i) Press(kActionDown);
  EXPECT_EQ(std::make_pair(mPage->mFirstRow, mPage->mCursor), std::make_pair(0, 7));
  Press(kActionDown);
  EXPECT_EQ(std::make_pair(mPage->mFirstRow, mPage->mCursor), std::make_pair(2, 7))
      << "the heading row 8 is stepped over: rows 2 to 9, cursor on 9";
  EXPECT_STREQ(mPage->mRowTexts[6], "Ground");
  EXPECT_FALSE(mPage->mpButtons[6]->IsVisible()) << "a heading has no pictures";
  EXPECT_FALSE(mPage->mpPluses[6]->IsVisible());
  EXPECT_TRUE(mPage->mpButtons[7]->IsVisible());

  // Row 9 to row 0 takes eight presses; the limit of 20 only ends the loop if the cursor gets
  // stuck.
  for (int i = 0; i < 20 && Row() != 0; ++i) Press(kActionUp);
  ASSERT_EQ(Row(), 0);
  Press(kActionUp);
  EXPECT_EQ(std::make_pair(mPage->mFirstRow, mPage->mCursor), std::make_pair(10, 7)) << "up at the top wraps";
  EXPECT_STREQ(mPage->mRowTexts[7], "") << "bail pose slot 3 holds an id without a name";
  EXPECT_STREQ(mPage->mRowTexts[3], "Poses");
  EXPECT_STREQ(mPage->mRowTexts[2], "Bicycle") << "ground slot 3 on list row 12";
  Press(kActionDown);
  EXPECT_EQ(std::make_pair(mPage->mFirstRow, mPage->mCursor), std::make_pair(0, 0)) << "down at the bottom wraps";
  EXPECT_STREQ(mPage->mRowTexts[0], "Wheelie");
  EXPECT_STREQ(mPage->mRowTexts[7], "Stoppie");

  std::vector<int32_t> seen;
  // Sixteen of the 18 rows can hold the cursor, so 18 presses make one full round, wrap included,
  // and pass both headings from below.
  for (int i = 0; i < 18; ++i) {
    Press(kActionUp);
    seen.push_back(Row());
  }
  for (int32_t row : seen) EXPECT_FALSE(cHudTrickInput::IsHeading(row)) << row;
}

TEST_F(TrickInputTest, BClosesWithTheCancelCueAndTheNextOpeningStartsAtTheTop) {
  mManager->Update(hudtest::kFrame);
  // Row 8 is skipped at the eighth press and row 13 at the twelfth, which ends on row 14 with the
  // window scrolled.
  for (int i = 0; i < 12; ++i) Press(kActionDown);
  ASSERT_GT(mPage->mFirstRow, 0);
  EXPECT_TRUE(Press(kActionSelect)) << "A is taken and does nothing";
  EXPECT_TRUE(mPage->IsVisible());
  EXPECT_TRUE(Press(kActionCancel));
  EXPECT_FALSE(mPage->IsVisible());
  for (int i = 0; i < 60; ++i) mManager->Update(hudtest::kFrame);
  EXPECT_EQ(GetModalCueCount(ModalCue::kCancel), 1u);
  EXPECT_EQ(std::make_pair(mPage->mFirstRow, mPage->mCursor), std::make_pair(0, 0));
  EXPECT_STREQ(mPage->mRowTexts[0], "Wheelie");
}

}  // namespace
