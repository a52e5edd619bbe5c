// Child lists stepped frame by frame: display states, transitions held by
// strategies and children, vetoes, removal, focus and its propagation,
// directional navigation, render contexts, and walks that survive children
// deleting themselves or each other.
#include "gui/display/cDisplayObjectList.h"

#include <gtest/gtest.h>

#include "gui/GuiTestSupport.h"

namespace {

using guitest::ExpectRect;
using guitest::kFrame;
using guitest::ManagerTest;
using guitest::tBusy;
using guitest::tObject;
using guitest::WasDeleted;

constexpr uint32_t kInactive = cDisplayObject::INACTIVE;
constexpr uint32_t kIn = cDisplayObject::TRANSITION_IN;
constexpr uint32_t kActive = cDisplayObject::ACTIVE;
constexpr uint32_t kOut = cDisplayObject::TRANSITION_OUT;

// A root list without owner holding one page.
struct Tree {
  // The page is added with flags 0, so it starts INACTIVE and needs a first update to turn on. The
  // list is declared before the page and is therefore ready when the constructor body adds to it.
  cDisplayObjectList root;
  tObject* page = new tObject("PAGE");
  Tree() { root.AddChild(page, 0); }
};

TEST(DisplayObjectList, AVisibleChildTurnsOnWithinItsFirstUpdate) {
  Tree tree;
  tBusy* probe = new tBusy(0);
  tree.page->AddStrategy(probe, 0);
  EXPECT_EQ(tree.page->mDisplayState, kInactive);
  EXPECT_EQ(tree.root.Update(kFrame), kUpdateNone);
  // The page's own update sees TRANSITION_IN, and the switch to ACTIVE follows within the same
  // list update because the strategy has no busy frames.
  EXPECT_EQ(tree.page->mStatesSeen, std::vector<uint32_t>{kIn});
  EXPECT_EQ(tree.page->mDisplayState, kActive);
  EXPECT_EQ(probe->mShows, 1);
}

TEST(DisplayObjectList, ABusyStrategyHoldsItsOwnerAndTheOwnersParent) {
  Tree tree;
  tObject* child = new tObject("CHILD");
  // Two busy frames hold the child through updates one and two. The page waits with it, and both
  // become ACTIVE in the third update, so the parent needs no extra frame.
  child->AddStrategy(new tBusy(2), 0);
  tree.page->AddChild(child, 0);
  const uint32_t expected[][2] = {{kIn, kIn}, {kIn, kIn}, {kActive, kActive}};
  for (const auto& states : expected) {
    tree.root.Update(kFrame);
    EXPECT_EQ(tree.page->mDisplayState, states[0]);
    EXPECT_EQ(child->mDisplayState, states[1]);
  }
}

TEST(DisplayObjectList, AnOwnerTurningOffTakesItsChildrenOut) {
  Tree tree;
  tObject* slow = new tObject("SLOW");
  tBusy* busy = new tBusy(0);
  slow->AddStrategy(busy, 0);
  tObject* quick = new tObject("QUICK");
  tree.page->AddChild(slow, 0);
  tree.page->AddChild(quick, 0);
  tree.root.Update(kFrame);
  ASSERT_EQ(tree.page->mDisplayState, kActive);
  ASSERT_EQ(slow->mDisplayState, kActive);

  tree.page->SetVisible(false);
  // The busy frame is added once everything is on, so it holds the way out alone. QUICK is off
  // after one update, while SLOW and the page that waits for it need a second.
  busy->mFrames = 1;
  tree.root.Update(kFrame);
  EXPECT_EQ(tree.page->mDisplayState, kOut);
  EXPECT_EQ(slow->mDisplayState, kOut);
  EXPECT_EQ(quick->mDisplayState, kInactive);
  // The strategy's hide is counted when its owner is fully off, not when the transition starts.
  EXPECT_EQ(busy->mHides, 0);
  tree.root.Update(kFrame);
  EXPECT_EQ(slow->mDisplayState, kInactive);
  EXPECT_EQ(tree.page->mDisplayState, kInactive);
  EXPECT_EQ(busy->mHides, 1);
  // Children keep their own visibility: they come back with the owner.
  EXPECT_EQ(slow->mVisible, 1u);
}

TEST(DisplayObjectList, AVetoKeepsTheParentBusyUnlessTheChildHidItself) {
  Tree tree;
  tObject* stubborn = new tObject("STUBBORN");
  stubborn->mVeto = true;
  tree.page->AddChild(stubborn, 0);
  // The child wants to be visible but refuses to leave INACTIVE, and its parent stays in
  // TRANSITION_IN for as long as that lasts. Once the veto is lifted, a single update turns both
  // on.
  for (int i = 0; i < 3; ++i) {
    tree.root.Update(kFrame);
    EXPECT_EQ(tree.page->mDisplayState, kIn);
    EXPECT_EQ(stubborn->mDisplayState, kInactive);
  }
  stubborn->mVeto = false;
  tree.root.Update(kFrame);
  EXPECT_EQ(tree.page->mDisplayState, kActive);
  EXPECT_EQ(stubborn->mDisplayState, kActive);

  // Refusing to turn off after hiding itself holds nobody.
  stubborn->mVeto = true;
  stubborn->SetVisible(false);
  // The list is updated directly so that its return value can be checked. The child is still
  // ACTIVE, but because it is itself hidden the list reports nothing to wait for.
  EXPECT_EQ(tree.page->mChildList.Update(kFrame), kUpdateNone);
  EXPECT_EQ(stubborn->mDisplayState, kActive);
}

TEST(DisplayObjectList, AddFlagsReplaceUniqueHeadAndImmediate) {
  guitest::Deleted().clear();
  Tree tree;
  cDisplayObjectList& list = tree.page->mChildList;
  tObject* first = new tObject("SAME");
  ASSERT_TRUE(list.AddChild(first, cDisplayObjectList::kAddImmediately));
  EXPECT_EQ(first->mDisplayState, kActive);
  // A refused duplicate is deleted by the list, so the caller must not use the pointer after a
  // false result. The count of 1 shows that the listed object of the same name was kept.
  EXPECT_FALSE(list.AddChild(new tObject("SAME"), cDisplayObjectList::kAddUnique));
  EXPECT_TRUE(WasDeleted("SAME"));
  EXPECT_EQ(list.Count(), 1u);

  // Replace removes the active one for destruction: it stays, flagged.
  tObject* second = new tObject("SAME");
  // Replacing comes before the uniqueness check: the old object is flagged, a search by ID then
  // passes over it, and the new one is accepted under the same name.
  ASSERT_TRUE(list.AddChild(second, cDisplayObjectList::kAddReplace | cDisplayObjectList::kAddUnique));
  EXPECT_EQ(first->mLifeState, cDisplayObject::LIFE_FLAGGED);
  EXPECT_EQ(list.FindByID("SAME", false), second);

  // Objects without an ID do not count as duplicates of each other, so both are accepted in spite
  // of kAddUnique. One goes to the head and the other to the tail.
  tObject* head = new tObject(nullptr);
  tObject* none = new tObject(nullptr);
  ASSERT_TRUE(list.AddChild(head, cDisplayObjectList::kAddHead | cDisplayObjectList::kAddUnique));
  ASSERT_TRUE(list.AddChild(none, cDisplayObjectList::kAddUnique));
  EXPECT_EQ(list.GetFirst(), head);
  EXPECT_EQ(list.GetLast(), none);

  // Nothing listed twice, nothing its own ancestor.
  DebugCapture capture;
  // This refusal must leave the object alive, since it is still in the list. That differs from the
  // kAddUnique refusal, which deletes its argument.
  EXPECT_FALSE(list.AddChild(second, 0));
  EXPECT_TRUE(capture.Contains("already listed"));
  tObject outer("OUTER");
  tObject* inner = new tObject("INNER");
  outer.AddChild(inner, 0);
  // Accepting this would close a loop, and a walk down the tree would not end. The outer object is
  // on the stack, so the refusal must not delete it either.
  EXPECT_FALSE(inner->AddChild(&outer, 0));
  EXPECT_TRUE(capture.Contains("its own descendant"));
}

TEST_F(ManagerTest, AChildAddedWithFocusWhileHiddenStaysOffAndUnfocused) {
  tObject* shown = AddPage("SHOWN", cDisplayObjectList::kAddWithFocus);
  EXPECT_EQ(Top()->mChildList.GetFocus(), shown);
  tObject* hidden = new tObject("HIDDEN");
  // The object is hidden before it is added, so that the focus flag meets an invisible child. The
  // add still succeeds, but the focus is not moved.
  hidden->SetVisible(false);
  ASSERT_TRUE(mManager->AddObject(hidden, cDisplayObjectList::kAddWithFocus));
  EXPECT_EQ(hidden->mDisplayState, kInactive);
  EXPECT_EQ(Top()->mChildList.GetFocus(), shown);
}

TEST_F(ManagerTest, RemovingTheFocusedChildMovesTheFocusToTheFirstSelectable) {
  tObject* a = AddPage("A");
  tObject* b = AddPage("B");
  tObject* c = AddPage("C");
  mManager->SetFocus(c);
  ASSERT_EQ(Top()->mChildList.GetFocus(), c);
  EXPECT_EQ(c->mFocusState, cDisplayObject::GAINING_FOCUS);

  EXPECT_TRUE(mManager->RemoveObject(c, cDisplayObjectList::kRemoveDestroy));
  // C stays listed while it turns off, so it can fade out of focus and be remembered as the
  // previous focus. The new focus is the first selectable child in list order, not C's neighbour.
  EXPECT_EQ(Top()->mChildList.GetFocus(), a);
  EXPECT_EQ(c->mFocusState, cDisplayObject::LOSING_FOCUS);
  EXPECT_EQ(Top()->mChildList.GetPreviousFocus(), c);

  mManager->SetFocus(b);
  // Detaching takes the child out at once and hands it back to the caller, who deletes it below.
  // The list must therefore drop it as previous focus too, or it would keep a dangling pointer.
  Top()->mChildList.RemoveChild(cDisplayObjectList::kRemoveDetach, b);
  EXPECT_EQ(Top()->mChildList.GetFocus(), a);
  EXPECT_EQ(Top()->mChildList.GetPreviousFocus(), nullptr);
  delete b;
}

TEST_F(ManagerTest, PendingFocusPropagatesUpAndFadesTakeTheFocusTime) {
  tObject* other = AddPage("OTHER", cDisplayObjectList::kAddWithFocus);
  tObject* page = AddPage("PAGE");
  tObject* panel = new tObject("PANEL");
  tObject* button = new tObject("BUTTON");
  page->AddChild(panel, cDisplayObjectList::kAddImmediately);
  panel->AddChild(button, cDisplayObjectList::kAddImmediately);
  ASSERT_EQ(Top()->mChildList.GetFocus(), other);

  // The button's owners are unfocused: asking for it alone only leaves it
  // pending.
  panel->mChildList.SetFocus(button, 0);
  EXPECT_EQ(panel->mChildList.GetFocus(), nullptr);
  EXPECT_EQ(panel->mChildList.GetPendingFocus(), button);

  // Going through the manager focuses every list on the way from the top to the button, which also
  // settles the pending request.
  mManager->SetFocus(button);
  EXPECT_EQ(Top()->mChildList.GetFocus(), page);
  EXPECT_EQ(page->mChildList.GetFocus(), panel);
  EXPECT_EQ(panel->mChildList.GetFocus(), button);
  EXPECT_EQ(panel->mChildList.GetPendingFocus(), nullptr);
  EXPECT_EQ(other->mFocusState, cDisplayObject::LOSING_FOCUS);
  for (tObject* o : {page, panel, button}) EXPECT_EQ(o->mFocusState, cDisplayObject::GAINING_FOCUS);

  // mFocusTime is 0.5 s: 31 frames of 1/64 s are not enough, 32 are.
  for (int i = 0; i < 31; ++i) mManager->Update(kFrame);
  // The frame time is a power of two, so the sums are exact: 31 frames give 0.484375 and 32 give
  // exactly 0.5. With a step that rounds, the limit could fall one frame off.
  EXPECT_EQ(button->mFocusState, cDisplayObject::GAINING_FOCUS);
  mManager->Update(kFrame);
  EXPECT_EQ(button->mFocusState, cDisplayObject::FOCUSED);
  EXPECT_EQ(other->mFocusState, cDisplayObject::UNFOCUSED);
}

TEST_F(ManagerTest, FocusNextAndPreviousSkipUnselectableChildrenAndWrap) {
  tObject* page = AddPage("PAGE", cDisplayObjectList::kAddWithFocus);
  tObject* items[4];
  for (int i = 0; i < 4; ++i) {
    items[i] = new tObject(("ITEM" + std::to_string(i)).c_str());
    page->AddChild(items[i], cDisplayObjectList::kAddImmediately);
  }
  // With item 2 out, stepping forward visits 1, 3 and then 0 again, and stepping back from 0 wraps
  // to 3.
  items[2]->SetAvailable(false);
  cDisplayObjectList& list = page->mChildList;
  ASSERT_EQ(list.GetFocus(), items[0]);
  list.FocusNext();
  EXPECT_EQ(list.GetFocus(), items[1]);
  list.FocusNext();
  EXPECT_EQ(list.GetFocus(), items[3]);
  list.FocusNext();
  EXPECT_EQ(list.GetFocus(), items[0]);
  list.FocusPrevious();
  EXPECT_EQ(list.GetFocus(), items[3]);
  // Unavailable once focused: the next refresh finds another.
  items[3]->SetAvailable(false);
  // No update or focus call lies between the change and this check, yet the list already reports a
  // selectable child.
  EXPECT_EQ(list.GetFocus(), items[0]);
}

// A 3 x 3 grid of 0.25-wide cells 0.5 apart, row 0 at the top; cell (row,
// column). Cell (1, 1) is (-0.25, -0.25, 0.25, 0.25).
class GridTest : public ManagerTest {
 protected:
  // The base class has to run first because AddPage needs its manager. Y grows upwards, so row 0
  // gets the corner y 0.25 and row 2 gets -0.75.
  void SetUp() override {
    ManagerTest::SetUp();
    mPage = AddPage("GRID", cDisplayObjectList::kAddWithFocus);
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) {
        const std::string id = "CELL" + std::to_string(row) + std::to_string(column);
        mCells[row][column] =
            new tObject(id.c_str(), cRect(-0.75f + 0.5f * float(column), 0.25f - 0.5f * float(row), 0.25f, 0.25f));
        mPage->AddChild(mCells[row][column], cDisplayObjectList::kAddImmediately);
      }
    }
  }
  // The result of HandleInput is ignored, so a move that fails shows up as an unchanged focus.
  cDisplayObject* Move(uint32_t action) {
    mPage->mChildList.HandleInput(Triggered(action));
    return mPage->mChildList.GetFocus();
  }
  tObject* mPage = nullptr;
  tObject* mCells[3][3] = {};
};

// Each move starts from where the previous one ended, so the order of the lines matters. The
// second, fourth, fifth and sixth moves leave the grid and wrap to the far side of the same row or
// column.
TEST_F(GridTest, DirectionsMoveToTheNearestCellAndWrapToTheFarSide) {
  mPage->mChildList.SetFocus(mCells[1][1], 0);
  EXPECT_EQ(Move(kActionRight), mCells[1][2]);
  EXPECT_EQ(Move(kActionRight), mCells[1][0]);
  EXPECT_EQ(Move(kActionUp), mCells[0][0]);
  EXPECT_EQ(Move(kActionUp), mCells[2][0]);
  EXPECT_EQ(Move(kActionLeft), mCells[2][2]);
  EXPECT_EQ(Move(kActionDown), mCells[0][2]);
}

TEST_F(GridTest, CandidatesLieStrictlyBeyondTheEdgeAndWithinTheColumn) {
  cDisplayObjectList& list = mPage->mChildList;
  list.SetFocus(mCells[1][1], 0);
  const cRect r = mCells[1][1]->mRect;  // top edge 0, column -0.25 to 0
  struct Case {
    float x, y;  // corner of cell (0, 1)
    tObject* expected;
  };
  // A cell's centre is its corner plus 0.125. A corner y of -0.125 gives centre 0, which is not
  // above the edge, while -0.12 gives 0.005, which is. In x the edge itself still counts, so
  // centre 0 is accepted and 0.005 is not.
  const Case cases[] = {
      {-0.25f, -0.125f, mCells[2][1]},  // centre y 0, on the edge: not above, so the search wraps
      {-0.25f, -0.12f, mCells[0][1]},   // just above
      {-0.125f, 0.25f, mCells[0][1]},   // centre x 0, on the column's edge: still in it
      {-0.12f, 0.25f, mCells[2][1]},    // just outside the column
  };
  for (const Case& c : cases) {
    mCells[0][1]->SetPosition(c.x, c.y);
    // The search reports a cell without moving the focus, so each row is measured from the same
    // rectangle.
    EXPECT_EQ(list.FindNeighbour(kActionUp, r), c.expected) << c.x << ", " << c.y;
  }
}

TEST_F(GridTest, TheFirstOfEquallyDistantCandidatesWinsAndNothingSelectableFails) {
  cDisplayObjectList& list = mPage->mChildList;
  list.SetFocus(mCells[1][1], 0);
  // Cell (0, 2) moved onto cell (1, 2): equally far to the right; list order decides.
  mCells[0][2]->SetPosition(0.25f, -0.25f);
  // Row 0 was added before row 1, so cell (0, 2) comes first in the list and wins the tie.
  EXPECT_EQ(list.FindNeighbour(kActionRight, mCells[1][1]->mRect), mCells[0][2]);

  for (auto& row : mCells)
    for (tObject* cell : row) cell->SetAvailable(false);
  EXPECT_FALSE(list.HandleInput(Triggered(kActionDown)));
  // The one selectable cell does not lie above (1, 1) and is outside its column, yet the press is
  // taken, because with nothing else to choose any selectable child will do.
  mCells[2][2]->SetAvailable(true);
  EXPECT_TRUE(list.HandleInput(Triggered(kActionUp)));
}

TEST(DisplayObjectList, AListWithoutOwnerWrapsAcrossTheFullScreen) {
  cDisplayObjectList root;
  tObject* left = new tObject("LEFT", cRect(-0.8f, -0.2f, 0.4f, 0.4f));
  tObject* right = new tObject("RIGHT", cRect(0.4f, -0.2f, 0.4f, 0.4f));
  root.AddChild(left, cDisplayObjectList::kAddImmediately);
  root.AddChild(right, cDisplayObjectList::kAddImmediately);
  root.SetFocus(right, 0);
  // There is no owner whose rectangle could bound the wrap, so the search starts again from the
  // opposite side of the screen. Both centres are at y 0, so each object lies in the other's row.
  EXPECT_EQ(root.FindNeighbour(kActionRight, right->mRect), left);
  root.SetFocus(left, 0);
  EXPECT_EQ(root.FindNeighbour(kActionLeft, left->mRect), right);
}

TEST(DisplayObjectList, ContextsNestWithTheZedClampAndUnclampedAlphaProducts) {
  cDisplayObjectList root;
  tObject* page = new tObject("PAGE", cRect(0.0f, 0.0f, 1.0f, 1.0f));
  tObject* child = new tObject("CHILD", cRect(-1.0f, -1.0f, 1.0f, 1.0f));
  page->mZedOffset = 0.6f;
  page->mAlpha = 0.5f;
  child->mZedOffset = 0.9f;
  child->mAlpha = 3.0f;  // clamped to 1 in its own context
  root.AddChild(page, cDisplayObjectList::kAddImmediately);
  page->AddChild(child, cDisplayObjectList::kAddImmediately);
  // A child's coordinates run from -1 to 1 across its parent, so the child's corner (-1, -1) lands
  // on the page's corner (0, 0) and its width of 1 becomes half the page's, 0.5. Zed adds up to 0
  // + 0.6 + 0.9 = 1.5 and is clamped to 1. Alpha is 0.5 * 0.5 * 1 = 0.25.
  root.Render(cDisplayContext(-1.0f, -1.0f, 2.0f, 2.0f, 0.5f, 0.0f, 3, 3));
  ASSERT_EQ(child->mContexts.size(), 1u);
  const cDisplayContext& c = child->mContexts[0];
  ExpectRect(c.GetRect(), cRect(0.0f, 0.0f, 0.5f, 0.5f));
  EXPECT_FLOAT_EQ(c.zed, 1.0f);
  EXPECT_FLOAT_EQ(c.alpha, 0.25f);

  cDisplayContext loud(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, -0.9f, 1, 2);
  // Zed is clamped at the lower end as well: -0.9 - 0.7 = -1.6 becomes -1. The address modes are
  // not inherited, so 1 and 2 stay in place of the parent's 3 and 3.
  loud.DeriveFrom(cDisplayContext(-1.0f, -1.0f, 2.0f, 2.0f, 1.0f, -0.7f, 3, 3));
  EXPECT_FLOAT_EQ(loud.zed, -1.0f);
  EXPECT_EQ(loud.addressU, 1u);
  EXPECT_EQ(loud.addressV, 2u);
}

TEST(DisplayObjectList, WalksSurviveChildrenDeletingThemselvesAndEachOther) {
  guitest::Deleted().clear();
  cDisplayObjectList root;
  tObject* killer = new tObject("KILLER");
  tObject* victim = new tObject("VICTIM");
  tObject* suicide = new tObject("SUICIDE");
  tObject* last = new tObject("LAST");
  for (tObject* o : {killer, victim, suicide, last}) root.AddChild(o, cDisplayObjectList::kAddImmediately);
  // The callback's result tells whether the object itself is gone. KILLER still exists after a
  // successful delete and returns false, while SUICIDE returns true, after which it must not be
  // touched.
  killer->mOnUpdate = [&](tObject*) { return !root.DeleteChild(victim); };
  suicide->mOnUpdate = [&](tObject* self) { return root.DeleteChild(self); };
  root.Update(kFrame);
  EXPECT_TRUE(WasDeleted("VICTIM"));
  EXPECT_TRUE(WasDeleted("SUICIDE"));
  // The victim was next in line when it was deleted. The last child still gets exactly one update,
  // so the walk neither stops early nor visits it twice.
  EXPECT_EQ(last->mStatesSeen.size(), 1u);
  EXPECT_EQ(root.Count(), 2u);

  // Deleting a listed object directly takes it out of its list.
  delete last;
  EXPECT_EQ(root.Count(), 1u);
  EXPECT_EQ(root.GetLast(), killer);
}

}  // namespace
