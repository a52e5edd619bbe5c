// The menu lists: row counts, wrap and scroll, the extra row, fading,
// doubled selection, text fitting, the plain list's window and clamps, and
// empty lists.
#include <cmath>

#include <gtest/gtest.h>

#include "tests/gui/boxes/BoxTestSupport.h"

namespace {

using boxtest::BoxTest;
constexpr float kDt = 1.0f / 60.0f;

class MenuListTest : public BoxTest {
 protected:
  // Adds a cMenuList to the manager and builds it, expecting both to succeed. A test that wants
  // Build to fail therefore calls it again on the returned list.
  cMenuList* List(int32_t items, int32_t rows, int32_t mode = 0, float textSize = 0.85f) {
    auto* list = new cMenuList(mode, cRect(-0.5f, -0.5f, 1.0f, 0.2f), 3, 0, 0.66f, 1, textSize);
    EXPECT_TRUE(mManager->AddObject(list, cDisplayObjectList::kAddImmediately));
    EXPECT_TRUE(list->Build("Init\\White", items, 0.0f, 64.0f, 16.0f, rows));
    return list;
  }
};

TEST_F(MenuListTest, RowCountsAreOddAtMostElevenAndAtLeastOne) {
  struct Case {
    int32_t items, rows, shown;
  };
  // An even request drops to the odd number below it, 4 to 3 and 12 to 11, which leaves a centre
  // row. With -1 the item count is used instead, so 6 items show 5 rows. Zero rows or zero items
  // still give one row.
  for (const Case& c : {Case{8, 4, 3}, Case{20, 12, 11}, Case{5, -1, 5}, Case{6, -1, 5}, Case{4, 0, 1}, Case{0, -1, 1}})
    EXPECT_EQ(List(c.items, c.rows)->mVisibleRows, c.shown) << c.items << " items, " << c.rows << " rows";
  auto* plain = new cPlainMenuList(0, cRect(-0.5f, -0.5f, 1.0f, 0.2f), 3, 0, 0.05f, 1);
  mManager->AddObject(plain, 0);
  plain->BuildAt("Init\\White", 6, 0.0f, 64.0f, 64.0f, 3);
  // Here mVisibleRows counts the rows below the top one: three rows asked for give 2, so items 0
  // to 2 have a place and item 3 has none.
  EXPECT_EQ(plain->mVisibleRows, 2);
  cRect rect;
  EXPECT_NE(plain->GetItemRect(2, &rect), cPlainMenuList::kOffscreen) << "the top row and two below it";
  EXPECT_EQ(plain->GetItemRect(3, &rect), cPlainMenuList::kOffscreen);
}

TEST_F(MenuListTest, SelectPreviousAtTheEndWrapsAndScrollsOneStepOnward) {
  cMenuList* list = List(5, 3);
  list->SetSelection(4);
  // In this list SelectPrevious raises the index and SelectNext lowers it, so from item 4 of 5 it
  // wraps to 0.
  list->SelectPrevious();
  EXPECT_EQ(list->GetSelectedIndex(), 0);
  list->Update(kDt);
  // The scroll runs at 4 rows a second for each row still to go, and is negative towards higher
  // indices. Had the wrap been taken the long way, four rows back, both the sign and the speed
  // would differ.
  EXPECT_NEAR(list->mScrollFraction, -4.0f * kDt, 1e-6f) << "one row to go, forwards";
  // One row at 4 rows a second takes about 15 updates; the limit of 30 only keeps the loop finite.
  for (int i = 0; i < 30 && list->mCurrentIndex != 0; ++i) list->Update(kDt);
  EXPECT_EQ(list->mCurrentIndex, 0);
}

// A page keeps its own index and steps the list with it: the list's
// selection, the item in the centre, must be the page's whichever way the
// list stands and across the wrap.
TEST_F(MenuListTest, StepFollowsThePagesIndexInBothDirectionsAndAcrossTheWrap) {
  for (int32_t horizontal : {0, 1}) {
    auto* list = new cMenuList(0, cRect(-0.5f, -0.5f, 1.0f, 0.2f), 3, horizontal, 0.66f, 1, 0.85f);
    ASSERT_TRUE(mManager->AddObject(list, cDisplayObjectList::kAddImmediately));
    ASSERT_TRUE(list->Build("Init\\White", 6, 0.0f, 64.0f, 16.0f, 5));
    int32_t page = 0;
    for (int32_t step : {1, 1, -1, -1, -1, -1, 1}) {
      // Adding 6 keeps the remainder from going negative: from 0 a step of -1 gives (0 - 1 + 6) %
      // 6 = 5. The page visits 1, 2, 1, 0, 5, 4 and ends on 5.
      page = (page + step + 6) % 6;
      list->Step(step);
      EXPECT_EQ(list->GetSelectedIndex(), page) << (horizontal != 0 ? "horizontal" : "vertical");
    }
    for (int i = 0; i < 120; ++i) list->Update(kDt);
    EXPECT_EQ(list->mCurrentIndex, page) << "the centre row settles on the page's item";
  }
}

TEST_F(MenuListTest, ThreeQuickPressesRunAtTwelveRowsASecondThenSlowDown) {
  cMenuList* list = List(20, 5);
  list->SetSelection(10);
  for (int i = 0; i < 3; ++i) list->SelectNext();
  EXPECT_EQ(list->GetSelectedIndex(), 7);
  list->Update(kDt);
  // Three rows to go at 4 rows a second each make 12. After the first row two are left, which
  // gives the 8 expected below.
  EXPECT_NEAR(list->mScrollFraction, 12.0f * kDt, 1e-6f);
  while (list->mCurrentIndex == 10) list->Update(kDt);
  EXPECT_EQ(list->mCurrentIndex, 9);
  list->Update(kDt);
  EXPECT_NEAR(list->mScrollFraction, 8.0f * kDt, 1e-6f);
}

TEST_F(MenuListTest, WhileScrollingAnExtraRowStandsAboveTheWindow) {
  cMenuList* list = List(10, 5);
  list->SetSelection(5);
  list->mScrollFraction = 0.3f;
  // Item 2 lies three rows above item 5, outside the two rows either side that a window of five
  // shows. The fraction 0.3 moves it to -3 + 0.3 = -2.7, near enough to be drawn; at rest it is
  // offscreen again.
  EXPECT_NEAR(list->GetRowOffset(2), -2.0f - 0.7f, 1e-6f);
  list->mScrollFraction = 0.0f;
  EXPECT_EQ(list->GetRowOffset(2), cMenuList::kOffscreen);
}

TEST_F(MenuListTest, AShortWheelShowsTheNextItemBesideTheCurrentOneNotTwoRowsAway) {
  struct Case {
    // The next item is 1 and the previous one is count - 1. With two items both are item 1, which
    // fits above and below alike, and the upper place at -1 is taken.
    int32_t count, next, previous;
    float nextOffset, previousOffset;
  };
  // Five rows: three items would put the next one two rows above; four
  // items meet the far one twice, two rows either way (the first wins).
  for (const Case& c : {Case{3, 1, 2, 1.0f, -1.0f}, Case{4, 1, 3, 1.0f, -1.0f}, Case{2, 1, 1, -1.0f, -1.0f}}) {
    cMenuList* list = List(c.count, 5);
    list->SetSelection(0);
    EXPECT_EQ(list->GetRowOffset(0), 0.0f) << c.count << " items";
    EXPECT_EQ(list->GetRowOffset(c.next), c.nextOffset) << c.count << " items";
    EXPECT_EQ(list->GetRowOffset(c.previous), c.previousOffset) << c.count << " items";
  }
  cMenuList* four = List(4, 5);
  four->SetSelection(0);
  EXPECT_EQ(four->GetRowOffset(2), -2.0f);
}

TEST_F(MenuListTest, DisabledItemsDimOutsideModeOne) {
  for (int32_t mode : {0, 1}) {
    cMenuList* list = List(3, 3, mode);
    list->SetItemState(0, 0);
    list->Update(kDt);
    const cDOWidget* item = list->GetItem(0);
    // The brightness expected for a row at this distance from the centre: at offset 0 it is 1, and
    // at offset 1 with a gain of 1 it is 1 - 1 / 2.5 = 0.6. A disabled item has a fifth of that in
    // mode 0 and the full value in mode 1.
    const float g = std::fabs(1.0f - std::fabs(list->GetRowOffset(0)) / 2.5f * list->mFadeGain);
    EXPECT_NEAR(item->mpSprite->mColour.r, mode == 0 ? 0.2f * g : g, 1e-5f) << "mode " << mode;
  }
}

TEST_F(MenuListTest, ModeTwoDoublesTheItemsAndReportsTheFirstHalf) {
  cMenuList* list = List(6, 5, 2);
  EXPECT_EQ(list->mItemCount, 12);
  list->SetSelection(8);
  // Position 8 of the 12 is the twin of item 8 - 6 = 2. In the same way, disabling item 1 must
  // also disable its twin at 1 + 6 = 7.
  EXPECT_EQ(list->GetSelectedIndex(), 2);
  list->SetItemState(1, 0);
  EXPECT_EQ(list->mStates[7], 0) << "the second half follows the first";
}

TEST_F(MenuListTest, FitTextScaleShrinksToTheWidestTextOrSquaresTheSize) {
  cMenuList* fits = List(2, 3);
  fits->SetItemString("A", 0);
  fits->SetItemString("B", 1);
  fits->FitTextScale();
  // Both texts fit, so the size is multiplied by itself: 0.85 * 0.85 = 0.7225.
  EXPECT_NEAR(fits->mTextSize, 0.7225f, 1e-6f);
  cMenuList* wide = List(2, 3);
  wide->SetItemString("ABAB", 0);
  // The text is measured at the list's own size of 0.85. Making the row half as wide as that
  // result must halve the size to 0.425, this time without squaring.
  mText.mXScale = mText.mYScale = 0.85f;
  cTextRenderer::Bounds bounds{};
  mText.MeasureText("ABAB", &bounds);
  wide->mRect.w = bounds.mWidth / 2.0f;
  wide->FitTextScale();
  EXPECT_NEAR(wide->mTextSize, 0.425f, 1e-5f);
}

TEST_F(MenuListTest, PlainListClampsAndEmptyListsStayStill) {
  auto* plain = new cPlainMenuList(0, cRect(-0.5f, -0.5f, 1.0f, 0.2f), 3, 0, 0.05f, 1);
  mManager->AddObject(plain, 0);
  plain->Build("Init\\White", 3, 0.0f, 64.0f, 64.0f, 3);
  // Unlike cMenuList, the plain list stops at its ends: previous stays on 0 and next stays on the
  // last item, 2.
  plain->SelectPrevious();
  EXPECT_EQ(plain->GetSelectedIndex(), 0);
  plain->SetSelectionImmediate(2);
  plain->SelectNext();
  EXPECT_EQ(plain->GetSelectedIndex(), 2);
  plain->SetItemState(5, 0);  // refused with a message

  cMenuList* empty = List(0, 3);
  empty->SelectNext();
  empty->SelectPrevious();
  EXPECT_EQ(empty->GetSelectedIndex(), 0);
  // With no items there is no count to wrap by, so every index asked for here must come back as 0.
  EXPECT_EQ(empty->WrapIndex(-7), 0);
  empty->Update(kDt);
  auto* none = new cPlainMenuList(2, cRect(-0.5f, -0.5f, 1.0f, 0.2f), 3, 0, 0.05f, 1);
  mManager->AddObject(none, 0);
  none->BuildAt("Init\\White", 0, 0.0f, 64.0f, 64.0f, 0);
  none->SelectNext();
  EXPECT_EQ(none->GetSelectedIndex(), 0);
  none->Update(kDt);
  EXPECT_FALSE(List(1, 3)->Build("Init\\White", 1000, 0.0f, 64.0f, 16.0f, 3)) << "too many items";
}

}  // namespace
