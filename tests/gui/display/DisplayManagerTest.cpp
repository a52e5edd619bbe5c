// The display manager: its start state, removal through the death list,
// action messages and focus requests, broadcasts, the screen scale, the
// debug page and teardown.
#include "gui/display/DisplayManager.h"

#include <gtest/gtest.h>

#include "gui/GuiTestSupport.h"
#include "gui/display/cDSUnsafeRegion.h"
#include "gui/display/cNavigationInput.h"
#include "gui/inspector/Inspector.h"

namespace {

using guitest::Deleted;
using guitest::ExpectRect;
using guitest::kFrame;
using guitest::ManagerTest;
using guitest::tBusy;
using guitest::tListener;
using guitest::tObject;
using guitest::WasDeleted;

TEST_F(ManagerTest, StartsWithItsPagesDebugPageAndOverlay) {
  EXPECT_EQ(DisplayManager::Get(), mManager);
  EXPECT_STREQ(Top()->GetID(), "ID_TOP_LEVEL_PAGE");
  EXPECT_EQ(Top()->mDisplayState, cDisplayObject::ACTIVE);
  EXPECT_TRUE(Top()->HasFocusState());
  EXPECT_EQ(mManager->GetDebugLayer()->mDisplayState, cDisplayObject::ACTIVE);
  EXPECT_FLOAT_EQ(mManager->GetDebugLayer()->mZedOffset, -0.5f);
  DebugPage* debugPage = mManager->GetDebugPage();
  ASSERT_NE(debugPage, nullptr);
  EXPECT_STREQ(debugPage->GetID(), "ID_DEBUG_PAGE");
  EXPECT_STREQ(debugPage->mCaptionText, "Display manager");
  // The debug page sits in the debug layer's child list rather than under Top(). It exists from
  // the start but hidden, so later tests can fetch it without opening it.
  EXPECT_EQ(debugPage->mpParentList, &mManager->GetDebugLayer()->mChildList);
  ExpectRect(debugPage->mRect, cRect(-0.8f, 0.3f, 1.5f, 0.6f));
  EXPECT_EQ(debugPage->mVisible, 0u);
  EXPECT_FALSE(mManager->IsDebugPageOn());

  cDSUnsafeRegion* overlay = mManager->GetUnsafeRegion();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->GetOwner(), Top());
  EXPECT_STREQ(overlay->GetClassName(), "cDisplayStrategy");
  EXPECT_FALSE(overlay->IsEnabled());
  EXPECT_FLOAT_EQ(overlay->mSideWidth, 0.095f);
  EXPECT_FLOAT_EQ(overlay->mBandHeight, 0.165f);
  // The size is set while the overlay is still disabled, so the check after enabling shows that
  // switching it on keeps the values.
  mManager->SetUnsafeRegionSize(0.07f, 0.15f);
  mManager->SetUnsafeRegionEnabled(true);
  EXPECT_TRUE(overlay->IsEnabled());
  EXPECT_FLOAT_EQ(overlay->mSideWidth, 0.07f);

  EXPECT_STREQ(mManager->GetBlankTextureName(), "Init\\White");
  EXPECT_FLOAT_EQ(mManager->GetAspectRatio(0), 4.0f / 3.0f);
  EXPECT_FLOAT_EQ(mManager->GetAspectRatio(1), 16.0f / 9.0f);
  EXPECT_EQ(mManager->GetPlayerCount(), 4u);
  EXPECT_NE(mManager->GetNavigationInput(3), nullptr);
  const RenderCamera& camera = mManager->GetCamera();
  EXPECT_EQ(camera.mFogColour, cARGB(0.0f, 0.0f, 0.0f, 1.0f));
}

// The capture has to exist before the manager, because the message about the 9 players comes from
// the constructor. The count is cut to 4, while the second argument passes through unchanged as
// the mode word.
TEST(DisplayManager, MorePlayersThanPortsAreRefusedDownToFour) {
  DebugCapture capture;
  DisplayManager manager(9, 3);
  EXPECT_EQ(manager.GetPlayerCount(), 4u);
  EXPECT_EQ(manager.GetModeWord(), 3u);
  EXPECT_TRUE(capture.Contains("9 players"));
}

TEST_F(ManagerTest, ARemovedActiveObjectTurnsOffThenWaitsThreePassesBeforeDeletion) {
  tObject* page = AddPage("LEAVING");
  // The strategy starts with 0 busy frames so that the page comes up idle. Frames are added later
  // so that they delay the way out alone.
  tBusy* busy = new tBusy(0);
  page->AddStrategy(busy, 0);
  EXPECT_FALSE(mManager->IsBusy());

  busy->mFrames = 2;
  ASSERT_TRUE(mManager->RemoveObject(page, cDisplayObjectList::kRemoveDestroy));
  EXPECT_EQ(mManager->CountTopLevelObjects(), 1u);
  EXPECT_EQ(page->mVisible, 0u);
  // The page is still listed because it has to turn off first, yet a search by ID no longer finds
  // it.
  EXPECT_EQ(mManager->FindObject("LEAVING"), nullptr);
  EXPECT_TRUE(mManager->IsBusy());
  // A second removal is refused: it is no longer fully on.
  mManager->Update(kFrame);
  EXPECT_EQ(page->mDisplayState, cDisplayObject::TRANSITION_OUT);
  EXPECT_FALSE(mManager->RemoveObject(page, cDisplayObjectList::kRemoveDestroy));
  mManager->Update(kFrame);
  EXPECT_EQ(mManager->CountTopLevelObjects(), 1u);
  // The first two updates use up the strategy's two busy frames. In the third the page turns off,
  // the strategy counts its hide and the page moves to the death list, all in one update.
  mManager->Update(kFrame);
  EXPECT_EQ(mManager->CountTopLevelObjects(), 0u);
  EXPECT_EQ(mManager->CountDeathList(), 1u);
  EXPECT_EQ(busy->mHides, 1);

  // The page survives the first render and goes in the second. After that the page pointer must
  // not be dereferenced, so the test asks by ID instead.
  mManager->Render();
  EXPECT_TRUE(mManager->IsBusy());
  EXPECT_FALSE(WasDeleted("LEAVING"));
  mManager->Render();
  EXPECT_TRUE(WasDeleted("LEAVING"));
  EXPECT_FALSE(mManager->IsBusy());
}

TEST_F(ManagerTest, AnInactiveObjectGoesStraightToTheDeathListAndDeleteAllEmptiesIt) {
  // With flags 0 the page is listed but not turned on. RemoveObject refuses it in that state,
  // while removal by ID accepts it and puts it on the death list with no update in between.
  tObject* page = AddPage("HIDDEN", 0);
  EXPECT_FALSE(mManager->RemoveObject(page, cDisplayObjectList::kRemoveDestroy));
  EXPECT_TRUE(mManager->RemoveObjectByID("HIDDEN", cDisplayObjectList::kRemoveDestroy));
  EXPECT_EQ(mManager->CountDeathList(), 1u);
  AddPage("STAYING");
  // This takes the queued page and the listed one in the same call, with no update or render
  // needed.
  mManager->DeleteAllObjects();
  EXPECT_TRUE(WasDeleted("HIDDEN"));
  EXPECT_TRUE(WasDeleted("STAYING"));
  EXPECT_EQ(mManager->CountTopLevelObjects(), 0u);
  EXPECT_EQ(mManager->CountDeathList(), 0u);
}

TEST_F(ManagerTest, BringToFrontDrawsTheObjectLast) {
  tObject* a = AddPage("A");
  AddPage("B");
  tObject* c = AddPage("C");
  // The page trades places with the last one: A, B, C becomes C, B, A. Bringing one page to the
  // front therefore also changes where C is drawn.
  mManager->BringToFront(a);
  EXPECT_EQ(Top()->mChildList.GetLast(), a);
  EXPECT_EQ(Top()->mChildList.GetFirst(), c);
}

TEST_F(ManagerTest, ActionsZeroToFourBroadcastMessagesFromTheTopLevelPage) {
  std::vector<std::string> log;
  // The listener hears broadcasts from its construction on and logs each as name:message:sender,
  // for example L:3:ID_TOP_LEVEL_PAGE.
  tListener listener(&log, "L");
  // Indexed by action, with the message number as the value. The two differ for actions 2 and 3,
  // which post messages 3 and 2.
  const uint32_t expected[] = {0, 1, 3, 2, 4};
  for (uint32_t action = 0; action <= kActionStart; ++action) {
    log.clear();
    EXPECT_TRUE(Top()->HandleInput(Triggered(action)));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "L:" + std::to_string(expected[action]) + ":ID_TOP_LEVEL_PAGE");
  }
  // Untriggered events and the trigger actions post nothing.
  log.clear();
  InputEvent held = Triggered(kActionSelect);
  held.mTriggered = 0;
  EXPECT_FALSE(Top()->HandleInput(held));
  EXPECT_FALSE(Top()->HandleInput(Triggered(9)));
  EXPECT_TRUE(log.empty());
}

TEST_F(ManagerTest, StartFallsBackToTheSelectMessage) {
  std::vector<std::string> log;
  tListener listener(&log, "L");
  tObject* page = AddPage("PAGE", cDisplayObjectList::kAddWithFocus);
  // The message is built without a sender, and the page that posts it supplies its own ID, hence
  // PAGE in the log. Start posts this 77 until the page gets a Start message of its own, 78.
  page->SetAction(kActionSelect, new cDisplayMessage(nullptr, 77, 0, 0, 0, 0.0f, ""));
  EXPECT_TRUE(Top()->HandleInput(Triggered(kActionStart, 2)));
  EXPECT_EQ(log, std::vector<std::string>{"L:77:PAGE"});
  page->SetAction(kActionStart, new cDisplayMessage(nullptr, 78, 0, 0, 0, 0.0f, ""));
  log.clear();
  Top()->HandleInput(Triggered(kActionStart));
  EXPECT_EQ(log, std::vector<std::string>{"L:78:PAGE"});
}

TEST_F(ManagerTest, FocusRequestsByTextOrObjectAndTheEmptyOneOnlyBroadcasts) {
  std::vector<std::string> log;
  tListener listener(&log, "L");
  tObject* menu = AddPage("MENU", cDisplayObjectList::kAddWithFocus);
  tObject* other = AddPage("OTHER");
  tObject* deep = new tObject("DEEP");
  other->AddChild(deep, cDisplayObjectList::kAddImmediately);
  // The text names an object two levels down, so the request has to focus OTHER in the top list
  // and DEEP inside it. The test keeps the pointer after SetAction to change the request between
  // presses.
  cDisplayMessage* request = new cDisplayMessage(nullptr, cDisplayMessage::kFocusRequest, 0, 0, 0, 0.0f, "DEEP");
  menu->SetAction(kActionSelect, request);

  Top()->HandleInput(Triggered(kActionSelect));
  EXPECT_EQ(Top()->mChildList.GetFocus(), other);
  EXPECT_EQ(other->mChildList.GetFocus(), deep);
  EXPECT_EQ(log, std::vector<std::string>{"L:9:MENU"});

  // By object: the attached object wins over the text.
  mManager->SetFocus(menu);
  request->SetFocusTarget(other);
  // MENU needs the focus back before each press, or Select would not reach the request it carries.
  Top()->HandleInput(Triggered(kActionSelect));
  EXPECT_EQ(Top()->mChildList.GetFocus(), other);

  // Neither text nor object: only the broadcast.
  mManager->SetFocus(menu);
  request->SetFocusTarget(nullptr);
  // The text still says DEEP from the first round, so clearing the object alone would leave a
  // target.
  request->SetText("");
  log.clear();
  Top()->HandleInput(Triggered(kActionSelect));
  EXPECT_EQ(Top()->mChildList.GetFocus(), menu);
  EXPECT_EQ(log.size(), 1u);

  // An object outside the tree is named, never touched.
  tObject stray("STRAY");
  // STRAY was added to no list, so no chain of owners links it to the top. The focus stays on MENU
  // and the debug output reports the request.
  request->SetFocusTarget(&stray);
  DebugCapture capture;
  Top()->HandleInput(Triggered(kActionSelect));
  EXPECT_EQ(Top()->mChildList.GetFocus(), menu);
  EXPECT_TRUE(capture.Contains("outside the display tree"));
}

TEST_F(ManagerTest, InputFromAPlayerOutsideTheFocusedChildsMaskGoesNowhere) {
  std::vector<std::string> log;
  tListener listener(&log, "L");
  tObject* page = AddPage("PAGE", cDisplayObjectList::kAddWithFocus);
  tObject* button = new tObject("BUTTON");
  page->AddChild(button, cDisplayObjectList::kAddWithFocus);
  // The button now accepts player 0 alone. A press by player 1 does not reach it, and the page
  // posts no message of its own in its place.
  button->SetInputPads(1, 0, 0, 0);
  EXPECT_FALSE(page->HandleInput(Triggered(kActionSelect, 1)));
  EXPECT_TRUE(button->mInputs.empty());
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(page->HandleInput(Triggered(kActionSelect, 0)));
  EXPECT_EQ(button->mInputs.size(), 1u);
  EXPECT_EQ(log, std::vector<std::string>{"L:0:BUTTON"});
}

TEST_F(ManagerTest, BroadcastsGoToListenersInOrderUntilOneTakesThenDownTheFocusChain) {
  std::vector<std::string> log;
  tListener first(&log, "first");
  // The last argument makes this listener take what it hears. Listeners are asked in order of
  // construction, so in the first round the third listener and the page hear nothing.
  tListener second(&log, "second", true);
  tListener third(&log, "third");
  tObject* page = AddPage("PAGE", cDisplayObjectList::kAddWithFocus);
  const cDisplayMessage message("SENDER", 12, 0, 0, 0, 0.0f, "");
  EXPECT_TRUE(mManager->BroadcastMessage(message));
  EXPECT_EQ(log, (std::vector<std::string>{"first:12:SENDER", "second:12:SENDER"}));
  EXPECT_TRUE(page->mMessages.empty());

  second.mTake = false;
  log.clear();
  // With no taker the message passes all three listeners and then reaches the focused page. The
  // result is false because the page does not take it either.
  EXPECT_FALSE(mManager->BroadcastMessage(message));
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(page->mMessages, std::vector<uint32_t>{12});
  page->mTakeMessages = true;
  EXPECT_TRUE(mManager->BroadcastMessage(message));

  // No sender text: dropped before anyone hears it.
  log.clear();
  // A null sender and an empty one are both refused. Messages posted through SetAction get past
  // this because the posting object's ID stands in for the missing sender.
  EXPECT_FALSE(mManager->BroadcastMessage(cDisplayMessage(nullptr, 12, 0, 0, 0, 0.0f, "")));
  EXPECT_FALSE(mManager->BroadcastMessage(cDisplayMessage("", 12, 0, 0, 0, 0.0f, "")));
  EXPECT_TRUE(log.empty());
}

TEST_F(ManagerTest, ABroadcastSurvivesListenersRemovingThemselvesAndOthers) {
  std::vector<std::string> log;
  // Three listeners live on the heap because callbacks delete them. The fourth stays on the stack
  // and must still be reached after the others are gone.
  tListener* a = new tListener(&log, "a");
  tListener* b = new tListener(&log, "b");
  tListener* c = new tListener(&log, "c");
  tListener d(&log, "d");
  a->mOnMessage = [&](tListener* self) {
    delete b;
    // This has to be the last statement: it destroys the listener that holds the running callback,
    // so nothing may be used after it.
    delete self;
  };
  c->mOnMessage = [&](tListener* self) { delete self; };
  mManager->BroadcastMessage(cDisplayMessage("S", 1, 0, 0, 0, 0.0f, ""));
  // Listener b was next in line when a deleted it, so it logs nothing, and the walk still goes on
  // to c and d.
  EXPECT_EQ(log, (std::vector<std::string>{"a:1:S", "c:1:S", "d:1:S"}));
  log.clear();
  mManager->BroadcastMessage(cDisplayMessage("S", 2, 0, 0, 0, 0.0f, ""));
  EXPECT_EQ(log, std::vector<std::string>{"d:2:S"});
}

TEST_F(ManagerTest, AListenerBroadcastingFromItsOwnBroadcastStopsAtTheDepthLimit) {
  std::vector<std::string> log;
  tListener echo(&log, "echo");
  echo.mOnMessage = [&](tListener*) { mManager->BroadcastMessage(cDisplayMessage("ECHO", 3, 0, 0, 0, 0.0f, "")); };
  DebugCapture capture;
  EXPECT_FALSE(mManager->BroadcastMessage(cDisplayMessage("ECHO", 3, 0, 0, 0, 0.0f, "")));
  // The outer call counts as the first level. Each level logs one entry, and the call that would
  // go one deeper is refused before it reaches the listener, which ends the recursion.
  EXPECT_EQ(log.size(), size_t(DisplayManager::kMaxBroadcastDepth));
  EXPECT_TRUE(capture.Contains("broadcasts nest deeper than 16"));
}

TEST_F(ManagerTest, ScreenScaleSetsTheRootRectangle) {
  struct Case {
    float sx, sy, ox, oy;
    cRect expected;
  };
  // In the third row x is (-1 - 0.5) * 2 = -3 and the width is 2 * 2 = 4. In the last row a zero
  // on one axis is enough to shrink both sides to 0.000001 and put the corner at the offset
  // itself, so the rectangle keeps a size above zero.
  const Case cases[] = {
      {1.0f, 1.0f, 0.0f, 0.0f, {-1.0f, -1.0f, 2.0f, 2.0f}},
      {0.5f, 0.5f, 0.0f, 0.0f, {-0.5f, -0.5f, 1.0f, 1.0f}},
      {2.0f, 2.0f, 0.5f, 0.0f, {-3.0f, -2.0f, 4.0f, 4.0f}},
      {0.0f, 1.0f, 0.25f, 0.5f, {0.25f, 0.5f, 0.000001f, 0.000001f}},
  };
  for (const Case& c : cases) {
    // Each call replaces the previous scale: the row with 2 gives a width of 4 although the row
    // before it had set 0.5.
    mManager->SetScreenScale(c.sx, c.sy, c.ox, c.oy);
    cRect root;
    mManager->GetRootRect(&root);
    ExpectRect(root, c.expected);
  }
}

TEST_F(ManagerTest, InspectorPagesAreNamedByTheWholeAddress) {
  char id[DisplayManager::kDebugPageIDBytes];
  // The value needs more than 32 bits. Cutting it to its low half would give 345678AB, and two
  // objects could then share one page ID.
  DisplayManager::FormatDebugPageID(reinterpret_cast<void*>(uintptr_t{0x7F12345678AB}), id);
  EXPECT_STREQ(id, "7F12345678AB");

  int record = 0;
  DisplayManager::FormatDebugPageID(&record, id);
  tObject* inspector = new tObject(id);
  mManager->GetDebugPage()->AddChild(inspector, 0);
  tObject* unrelated = new tObject("UNRELATED");
  mManager->GetDebugPage()->AddChild(unrelated, 0);
  const uint32_t before = mManager->GetDebugPage()->mChildList.Count();
  // The call gets the address alone and finds the page by the ID formatted from it. That page was
  // added with flags 0 and has not turned on, so it reaches the death list without an update, and
  // UNRELATED stays.
  mManager->CloseDebugPage(&record);
  EXPECT_EQ(mManager->GetDebugPage()->mChildList.Count(), before - 1);
  EXPECT_EQ(mManager->CountDeathList(), 1u);
}

TEST(DisplayManager, TeardownDeletesTheTreeAndTheDeathListAndLeavesListenersAlone) {
  // The record of deleted IDs is shared between tests, so it is emptied before this one reads it.
  Deleted().clear();
  std::vector<std::string> log;
  DisplayManager* manager = new DisplayManager(4, 0);
  // The listener is on the stack and is destroyed after the manager. The manager must not delete
  // it, and its destructor has to cope with there being no manager.
  tListener survivor(&log, "survivor");
  tObject* page = new tObject("TORN");
  manager->AddObject(page, cDisplayObjectList::kAddImmediately);
  page->AddChild(new tObject("TORN_CHILD"), 0);
  manager->AddObject(new tObject("QUEUED"), 0);
  manager->RemoveObjectByID("QUEUED", cDisplayObjectList::kRemoveDestroy);
  // An inspector page open for an object of the tree.
  char id[DisplayManager::kDebugPageIDBytes];
  // The page named after this address hangs under the debug page while the object itself is in the
  // main tree, so teardown has to delete both.
  DisplayManager::FormatDebugPageID(page, id);
  manager->GetDebugPage()->AddChild(new tObject(id), 0);
  ASSERT_EQ(manager->CountDeathList(), 1u);
  delete manager;
  EXPECT_EQ(DisplayManager::Get(), nullptr);
  for (const char* gone : {"TORN", "TORN_CHILD", "QUEUED"}) EXPECT_TRUE(WasDeleted(gone)) << gone;
  EXPECT_TRUE(WasDeleted(id));
}

}  // namespace
