// The page base: focus stepping with wrap, the accept and back messages,
// the title made once, the default background, the door opening at the
// first render and the previous state's index taken at construction.
#include <string>
#include <vector>

#include "gui/GuiTestSupport.h"
#include "gui/pages/Pages.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

using guitest::ManagerTest;
using guitest::tListener;
using guitest::tObject;

class FrontEndPageTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // The door words are shared by the whole program, so they are reset before and after each test
    // to keep one test's door state out of the next.
    GetFrontEndDoors() = FrontEndDoorWords();
  }
  void TearDown() override {
    GetFrontEndDoors() = FrontEndDoorWords();
    ManagerTest::TearDown();
  }
  // A page with three children, the first focused and the only one shown,
  // on the top-level page.
  cFrontEndPage* PageWithChildren() {
    cFrontEndPage* page = new cFrontEndPage("ID_TEST_PAGE", false);
    for (const char* id : {"ID_ONE", "ID_TWO", "ID_THREE"}) {
      tObject* child = new tObject(id);
      // Read before the child is added, so it is true for the first child only. That child gets
      // the focus and stays visible.
      const bool first = page->GetChildList()->Count() == 0;
      page->AddChild(child, first ? cDisplayObjectList::kAddWithFocus : 0);
      child->SetVisible(first);
    }
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a pointer.
    EXPECT_TRUE(mManager->AddObject(page, cDisplayObjectList::kAddWithFocus));
    return page;
  }
  static std::string Focused(cFrontEndPage* page) {
    cDisplayObject* focused = page->GetChildList()->GetFocus();
    return focused != nullptr ? focused->GetID() : "(none)";
  }
};

TEST_F(FrontEndPageTest, TheDirectionalPadStepsTheFocusWithWrap) {
  cFrontEndPage* page = PageWithChildren();
  for (int frame = 0; frame < 4; ++frame) mManager->Update(guitest::kFrame);
  // Three steps right from the first child visit the second and the third, then wrap to the first.
  for (const char* expected : {"ID_TWO", "ID_THREE", "ID_ONE"}) {
    page->HandleInput(Triggered(kActionRight));
    EXPECT_EQ(Focused(page), expected);
    // The hidden children go inactive meanwhile.
    for (int frame = 0; frame < 4; ++frame) mManager->Update(guitest::kFrame);
  }
  // Left from the first child wraps to the last.
  page->HandleInput(Triggered(kActionLeft));
  EXPECT_EQ(Focused(page), "ID_THREE");
  // A step shows the child that gains the focus and hides the one that loses it.
  EXPECT_TRUE(page->GetChildList()->GetFocus()->IsVisible());
  EXPECT_FALSE(page->GetChildList()->GetFirst()->IsVisible());
  // Up steps forward like right, and down steps back like left: from the third child up wraps to
  // the first, and down returns to the third.
  page->HandleInput(Triggered(kActionUp));
  EXPECT_EQ(Focused(page), "ID_ONE");
  page->HandleInput(Triggered(kActionDown));
  EXPECT_EQ(Focused(page), "ID_THREE");
  // Repeats and other buttons do not step.
  InputEvent repeat = Triggered(kActionRight);
  // The event still counts as triggered but not as a fresh press, which is how a held button
  // repeats.
  repeat.mPressed = 0;
  page->HandleInput(repeat);
  page->HandleInput(Triggered(kActionCircleRed));
  EXPECT_EQ(Focused(page), "ID_THREE");
}

TEST_F(FrontEndPageTest, APageWithoutAFocusedChildIgnoresTheDirections) {
  cFrontEndPage* page = new cFrontEndPage("ID_EMPTY_PAGE", false);
  mManager->AddObject(page, cDisplayObjectList::kAddWithFocus);
  // With nothing focused the page reports the input as not handled, so the caller can offer it
  // elsewhere.
  EXPECT_FALSE(page->HandleInput(Triggered(kActionRight)));
  EXPECT_EQ(page->GetChildList()->GetFocus(), nullptr);
}

TEST_F(FrontEndPageTest, AcceptPostsTheFocusedChildAndBackThePage) {
  std::vector<std::string> log;
  // This listener takes what it hears, so the messages stop with it until mTake is cleared further
  // down.
  tListener state(&log, "state", true);
  cFrontEndPage* page = PageWithChildren();
  // A focused child named like an effect is still the target.
  page->GetChildList()->GetFirst()->SetID("ID_EFFECT1");
  // Accept goes out as message 0 and back as message 1. The log names the page for both; the text
  // they carry is checked below.
  page->OnAccept(Triggered(kActionSelect));
  page->OnBack(Triggered(kActionCancel));
  cFrontEndPage* lone = new cFrontEndPage("ID_LONE_PAGE", false);
  mManager->AddObject(lone, 0);
  // A page without children still posts its accept.
  lone->OnAccept(Triggered(kActionSelect));
  EXPECT_EQ(log, (std::vector<std::string>{"state:0:ID_TEST_PAGE", "state:1:ID_TEST_PAGE", "state:0:ID_LONE_PAGE"}));

  // Records the text of the message, which names the target: the focused child for an accept, the
  // page itself for a back.
  struct tTargets : cMessageListener {
    bool HandleMessage(const cDisplayMessage& message) override {
      mSeen.push_back(std::to_string(message.mMessageID) + ":" + message.mStringData);
      return true;
    }
    std::vector<std::string> mSeen;
  };
  tTargets targets;
  // The first listener now declines, so the same messages go on to the second.
  state.mTake = false;
  page->OnAccept(Triggered(kActionSelect));
  page->OnBack(Triggered(kActionCancel));
  EXPECT_EQ(targets.mSeen, (std::vector<std::string>{"0:ID_EFFECT1", "1:ID_TEST_PAGE"}));
}

TEST_F(FrontEndPageTest, TheTitleIsMadeOnceAndTheBackgroundDefaultsToTheGoat) {
  cFrontEndPage* page = new cFrontEndPage("ID_TITLED_PAGE", false);
  mManager->AddObject(page, 0);
  page->SetTitle(0x00000001, 0);
  cDisplayObject* first = page->mpTitleText;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(page->mpTitleStrip, nullptr);
  EXPECT_STREQ(page->mpTitleStrip->GetID(), "ID_TREAD");
  EXPECT_STREQ(first->GetID(), "ID_TITLETEXT");
  // A second title reuses the text object. The count of 2 below is the strip and the text, with no
  // second pair added.
  page->SetTitle(0x00000002, 0);
  EXPECT_EQ(page->mpTitleText, first);
  EXPECT_EQ(page->GetChildList()->Count(), 2u);

  page->SetBackground(nullptr);
  ASSERT_NE(page->mpBackground, nullptr);
  // Set a second time to check that the strategy count is still 2 afterwards.
  page->SetBackground("gui/other");
  EXPECT_EQ(page->CountStrategies(), 2u);
  EXPECT_FLOAT_EQ(page->mZedOffset, -0.1f);
}

TEST_F(FrontEndPageTest, TheFirstRenderOpensEnabledIdleDoorsOnce) {
  FrontEndDoorWords& doors = GetFrontEndDoors();
  doors.mPreviousStateIndex = 10;
  // The constructor takes the index and leaves -1 behind, so the next page does not inherit a
  // state that was not its own.
  cFrontEndPage* page = new cFrontEndPage("ID_DOOR_PAGE", false);
  EXPECT_EQ(page->mFromStateIndex, 10);
  EXPECT_EQ(doors.mPreviousStateIndex, -1);
  mManager->AddObject(page, cDisplayObjectList::kAddImmediately);

  // Doors off: the page keeps its flag.
  mManager->Render();
  EXPECT_EQ(page->mbOpenDoorsOnRender, 1u);
  // The flag outlived the render with the doors off, so enabling them later still opens them at
  // the next render.
  doors.mDoorsEnabled = 1;
  mManager->Render();
  EXPECT_EQ(page->mbOpenDoorsOnRender, 0u);
  EXPECT_EQ(doors.mDoorState, FrontEndDoorWords::kOpening);
  // Put back to idle by hand so that a second opening would show. The cleared flag keeps the doors
  // idle.
  doors.mDoorState = FrontEndDoorWords::kIdle;
  mManager->Render();
  EXPECT_EQ(doors.mDoorState, FrontEndDoorWords::kIdle);
}

TEST_F(FrontEndPageTest, ThePageClockRunsWithItsUpdates) {
  cFrontEndPage page("ID_CLOCK_PAGE", false);
  // The page belongs to no manager here: the clock is the plain sum of the times passed in, 0.25 +
  // 0.5.
  page.Update(0.25f);
  page.Update(0.5f);
  EXPECT_FLOAT_EQ(page.mPageTime, 0.75f);
}

}  // namespace
