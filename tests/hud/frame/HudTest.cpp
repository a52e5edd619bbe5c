// The Hud's slots: which elements each mission type builds, nested hide
// counts, the slides and the split-screen rules.
#include <string>

#include <gtest/gtest.h>

#include "game/controls/Controls.h"
#include "game/modes/Modes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "tests/hud/HudTestSupport.h"
#include "worldfx/view/Viewport.h"

namespace {

using hudtest::HudTest;
using hudtest::kFrame;

// The slots each set-up calls for, as a string of 17 flags ("1" wanted).
std::string Wanted() {
  // WantsElement is asked through the class and not through a built HUD, so the string reflects
  // the mission type, viewport count and switches set at the moment of the call.
  std::string flags;
  for (int32_t i = 0; i < kHudSlotCount; ++i) flags += Hud::WantsElement(i) ? '1' : '0';
  return flags;
}

// Each row sets up the globals, builds a HUD from them, then checks two things against one string:
// what WantsElement answers and which slots really hold an element.
TEST_F(HudTest, SlotTablePerMissionType) {
  // A row pairs its inputs with 17 flags. The row for type 2 turns all four switches on and wants
  // slots 9, 10, 15 and 16, which the row for type 1 leaves out. Type 15 appears twice because
  // slot 3 is wanted with one viewport but not with two.
  struct Case {
    int32_t type;
    int32_t viewports;
    uint32_t radar, watcher, flag0, flag1;
    const char* wanted;  // slots 0..16
  };
  // Slots 0..16, left to right.
  const Case cases[] = {
      {1, 1, 0, 0, 0, 0, "11100111100111100"},  {2, 1, 1, 1, 1, 1, "11100111111111111"},
      {7, 2, 0, 0, 0, 0, "11100011110101100"},  {8, 2, 0, 0, 0, 0, "11100011110101100"},
      {9, 2, 0, 0, 0, 0, "11100111100111100"},  {11, 1, 0, 0, 0, 0, "11101111100111100"},
      {12, 2, 0, 0, 0, 0, "11100011100111100"}, {13, 1, 0, 0, 0, 0, "11101111100111100"},
      {15, 1, 0, 0, 0, 0, "11110011100101100"}, {15, 2, 0, 0, 0, 0, "11100011100101100"},
      {17, 2, 0, 0, 0, 0, "11100011100101100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mission type " << c.type);
    GetGameSetup().mMissionType = c.type;
    host.count = c.viewports;
    HudSwitches& switches = GetHudSwitches();
    // Starts from default switches, because building a HUD can change them: types 7 and 8 turn the
    // radar on, and that would leak into the next row.
    switches = HudSwitches();
    switches.mRadarEnabled = c.radar;
    switches.mScoreWatcher = c.watcher;
    switches.mViewportFlags[0] = c.flag0;
    switches.mViewportFlags[1] = c.flag1;
    Hud* hud = MakeHud();
    ASSERT_NE(hud, nullptr);
    const std::string expected = c.wanted;
    // Asked after MakeHud, so WantsElement sees the switches as the build left them, including a
    // radar flag that the build raised itself.
    EXPECT_EQ(Wanted(), expected);
    // The built elements sit in their slots; the others stay empty.
    for (int32_t i : {kHudTopCinemaBar, kHudBottomCinemaBar, kHudCountdown, kHudItemCollectBar, kHudScreenFade}) {
      // These five are built in all the rows, so no flag is looked up for them.
      EXPECT_NE(hud->GetElement(i), nullptr) << i;
    }
    // Compared in both directions: an unwanted slot must hold null, not just a hidden element.
    EXPECT_EQ(hud->GetElement(kHudStatsTable) != nullptr, expected[3] == '1');
    EXPECT_EQ(hud->GetElement(kHudBonusGameScores) != nullptr, expected[4] == '1');
    EXPECT_EQ(hud->GetElement(kHudScoreWatcherBar) != nullptr, expected[10] == '1');
    // The slot number doubles as the index into the string, so renumbering the slots means
    // rewriting the strings in the table too.
    for (int32_t i :
         {kHudNitroGauge, kHudZFGauge, kHudLapsBar, kHudRadar, kHudNotices, kHudPlayerItemBar0, kHudPlayerItemBar1}) {
      EXPECT_EQ(hud->GetElement(i) != nullptr, expected[size_t(i)] == '1') << i;
    }
  }
}

TEST_F(HudTest, RadarIsSwitchedOnBeforeTheSlotsInTagAndTheft) {
  for (int32_t type : {7, 8}) {
    // Cleared for each type; otherwise type 8 would pass on the flag that type 7 left at 1.
    GetHudSwitches().mRadarEnabled = 0;
    GetGameSetup().mMissionType = type;
    // The returned HUD isn't needed: the change to the global switch is what is being checked.
    MakeHud();
    EXPECT_EQ(GetHudSwitches().mRadarEnabled, 1u) << type;
  }
}

TEST_F(HudTest, HideCountsNest) {
  Hud* hud = MakeHud();
  ASSERT_TRUE(hud->HideElement(kHudCountdown, true));
  // The second hide takes the count to 2, so the first show below leaves 1 and the element stays
  // hidden; only the second show reaches 0 and makes it visible.
  ASSERT_TRUE(hud->HideElement(kHudCountdown, true));
  hud->ShowElement(kHudCountdown, true);
  EXPECT_TRUE(hud->IsElementHidden(kHudCountdown));
  hud->ShowElement(kHudCountdown, true);
  EXPECT_FALSE(hud->IsElementHidden(kHudCountdown));
  EXPECT_TRUE(hud->GetElement(kHudCountdown)->IsVisible());
  // A show never takes the count below 0.
  hud->ShowElement(kHudCountdown, true);
  // One hide must be enough here. Had the extra show taken the count to -1, this would only bring
  // it back to 0 and the countdown would stay on screen.
  hud->HideElement(kHudCountdown, true);
  EXPECT_TRUE(hud->IsElementHidden(kHudCountdown));
}

// HideAll adds one hide to each slot and ShowAll takes one off. A slot that starts shown goes 0,
// 1, 0, while one that starts hidden goes 1, 2, 1 and must still be hidden.
TEST_F(HudTest, ShowAllAfterHideAllLeavesTheSlotsThatStartHiddenHidden) {
  for (uint32_t rush : {0u, 1u}) {
    SCOPED_TRACE(testing::Message() << "rush score " << rush);
    GetHudSwitches().mRushScore = rush;
    // Without this flag slot 10 would be empty, and the loop would skip it instead of checking
    // that it starts hidden.
    GetHudSwitches().mScoreWatcher = 1;
    Hud* hud = MakeHud();
    hud->HideAll(true);
    hud->ShowAll(true);
    for (int32_t i = 0; i < kHudSlotCount; ++i) {
      if (hud->GetElement(i) == nullptr) continue;
      // Slot 11 depends on the switch: it starts hidden without the rush score and shown with it.
      const bool startsHidden = i == 0 || i == 1 || i == 7 || i == 10 || (i == 11 && rush == 0);
      EXPECT_EQ(hud->IsElementHidden(i), startsHidden) << i;
    }
  }
}

TEST_F(HudTest, AHideMidSlideSnapsInThenSlidesOutOverTheFullTime) {
  Hud* hud = MakeHud();
  const HudSlot* slot = hud->GetSlot(kHudCountdown);
  ASSERT_NE(slot->mpSlide, nullptr);
  hud->HideElement(kHudCountdown, false);
  // Longer than the 0.5 s slide, so the element is fully out before the show begins.
  Step(hud, 0.6f);
  ASSERT_EQ(slot->mCurrent, HudSlot::kHidden);
  hud->ShowElement(kHudCountdown, false);
  // Half of the slide in, which leaves the element between its two places when the hide arrives.
  Step(hud, 0.25f);
  ASSERT_EQ(slot->mCurrent, HudSlot::kSlidingIn);
  hud->HideElement(kHudCountdown, false);
  // The hide takes effect in this update: the unfinished slide in is cut short, the element is put
  // at its shown place, and the slide out starts from there.
  hud->Update(kFrame);
  EXPECT_EQ(slot->mCurrent, HudSlot::kSlidingOut);
  EXPECT_FLOAT_EQ(hud->GetElement(kHudCountdown)->mRect.y, slot->mShownRect.y);
  EXPECT_FLOAT_EQ(slot->mpSlide->mTargetY, slot->mHiddenRect.y);
  // The whole 0.5 s from its place (the first step ran in the same update).
  Step(hud, 0.5f - 2.0f * kFrame);
  // Together with the update above this is one frame short of 0.5 s. A slide out that only covered
  // the way back from the halfway point would have ended already.
  EXPECT_EQ(slot->mCurrent, HudSlot::kSlidingOut);
  // Three frames carry the slide two frames past its end, so the check doesn't hang on rounding at
  // the exact last step.
  Step(hud, 3.0f * kFrame);
  EXPECT_EQ(slot->mCurrent, HudSlot::kHidden);
  EXPECT_FALSE(hud->GetElement(kHudCountdown)->IsVisible());
}

// Two viewports count as split screen for type 1 but not for type 9. A split HUD has no slide
// objects, so a hide that asks for a slide is finished when the call returns; for type 9 it still
// needs updates to get there.
TEST_F(HudTest, SplitScreenSwitchesAtOnceExceptInTheStuntFight) {
  for (int32_t type : {1, 9}) {
    SCOPED_TRACE(testing::Message() << "mission type " << type);
    GetGameSetup().mMissionType = type;
    GetGameSetup().mPlayerCount = 2;
    host.count = 2;
    Hud* hud = MakeHud();
    EXPECT_EQ(hud->IsSplitScreen(), type != 9);
    EXPECT_EQ(hud->GetSlot(kHudCountdown)->mpSlide == nullptr, type != 9);
    hud->HideElement(kHudCountdown, false);
    EXPECT_EQ(hud->GetSlot(kHudCountdown)->mCurrent == HudSlot::kHidden, type != 9);
  }
}

TEST_F(HudTest, CreditsModeBuildsNoElements) {
  GetHudSwitches().mGameMode = kGameModeCredits;
  Hud* hud = MakeHud();
  for (int32_t i = 0; i < kHudSlotCount; ++i) EXPECT_EQ(hud->GetElement(i), nullptr) << i;
  // The aftertouch icon has its own getter outside the slot loop, so it is checked separately.
  EXPECT_EQ(hud->GetAftertouchIcon(), nullptr);
}

TEST_F(HudTest, BadSlotsAndViewportsAreRefused) {
  EXPECT_EQ(Hud::Create(4), nullptr);
  EXPECT_EQ(Hud::Create(-1), nullptr);
  // Viewport 3 is the highest one accepted, so the refusal of 4 above marks the exact limit.
  Hud* hud = MakeHud(3);
  ASSERT_NE(hud, nullptr);
  // Valid slots run from 0 to 16, so 17 is the first number past the end.
  EXPECT_FALSE(hud->ShowElement(17, true));
  EXPECT_FALSE(hud->HideElement(-1, false));
  EXPECT_FALSE(hud->CreateElement(99));
  EXPECT_EQ(hud->GetElement(17), nullptr);
  // Empty slots are skipped.
  EXPECT_TRUE(hud->HideElement(kHudStatsTable, true));
  // Hiding an empty slot reports success but records nothing, so the slot doesn't count as hidden.
  EXPECT_FALSE(hud->IsElementHidden(kHudStatsTable));
}

TEST_F(HudTest, TheHooksReachEveryViewportsHud) {
  // Without viewports there is nothing to fade.
  EXPECT_EQ(GetHudHooks().GetFadeState(0), -1);
  EXPECT_FALSE(GetHudHooks().FadeOut(0, 0));
  EXPECT_EQ(GetHudHooks().CreateHud(5), nullptr);
  cDisplayObject* made = GetHudHooks().CreateHud(1);
  ASSERT_NE(made, nullptr);
  // The hook hands back a plain display object; the cast proves that it is a Hud underneath.
  EXPECT_NE(dynamic_cast<Hud*>(made), nullptr);
  // This HUD was never added to a parent, so the test has to delete it.
  delete made;
}

// A crash's fade: the player reads its viewport's fade through the HUD (the
// fade steps as it draws; the draw tests follow it to dark).
TEST_F(HudTest, ThePlayersSeeTheirViewportsFade) {
  EXPECT_EQ(GetPlayerHudOps().GetFadeState(0), -1);
  Viewport viewport(nullptr, 0);
  viewport.SetRect(cRect(-1.0f, -1.0f, 2.0f, 2.0f));
  // The hooks find a viewport by its index in this list, which holds a bare pointer to the local
  // object. It has to be emptied before the viewport goes out of scope.
  host.viewports = {&viewport};
  ASSERT_TRUE(viewport.AddHud());
  Hud* hud = GetViewportHud(0);
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(GetPlayerHudOps().GetFadeState(0), cHudScreenFade::kIdle);
  EXPECT_EQ(GetPlayerHudOps().GetFadeState(1), -1);
  ASSERT_TRUE(GetHudHooks().FadeOut(0, HudHooks::kFadeActionNone));
  // The state changes in the FadeOut call itself, with no update or draw in between.
  EXPECT_EQ(GetPlayerHudOps().GetFadeState(0), cHudScreenFade::kFadingOut);
  ASSERT_TRUE(GetHudHooks().FadeIn(0));
  EXPECT_EQ(GetPlayerHudOps().GetFadeState(0), cHudScreenFade::kFadingIn);
  // Taking the hooks away takes the players' view with them.
  RemoveHudHooks();
  // The viewport and its HUD still exist here, so -1 comes from the missing hooks alone.
  EXPECT_EQ(GetPlayerHudOps().GetFadeState(0), -1);
  // Puts the hooks back, since other tests here use them without installing them first.
  InstallHudHooks();
  viewport.RemoveChild(hud, cDisplayObjectList::kRemoveDestroy);
  host.viewports.clear();
}

}  // namespace

// The bonus games' turns: the top-score mode's score table is viewport 0's
// bonus-game scores, rebuilt for the mode's players and given each best as
// it is judged (listed best first).
TEST_F(HudTest, TheTopScoreModesTableReachesViewport0sBonusScores) {
  const int32_t type = GetGameSetup().mMissionType;
  // Set before AddHud, because the mission type decides which slots are filled when the HUD is
  // built.
  GetGameSetup().mMissionType = 14;
  Viewport viewport(nullptr, 0);
  viewport.SetRect(cRect(-1.0f, -1.0f, 2.0f, 2.0f));
  host.viewports = {&viewport};
  ASSERT_TRUE(viewport.AddHud());
  Hud* hud = GetViewportHud(0);
  ASSERT_NE(hud, nullptr);
  const auto* table = hud->GetElementAs<cHudBonusGameScores>(kHudBonusGameScores);
  ASSERT_NE(table, nullptr);
  GetPartyWorld().SetScoreTablePlayers(2);
  EXPECT_EQ(table->GetCount(), 2);
  GetPartyWorld().SetScoreTableScore(0, 28.06f);
  GetPartyWorld().SetScoreTableScore(1, 33.37f);
  EXPECT_STREQ(table->GetLineText(0), "Player 2 Score 33.37");
  EXPECT_STREQ(table->GetLineText(1), "Player 1 Score 28.06");
  EXPECT_FALSE(GetHudHooks().SetBonusScore(1, 0, 1.0f));
  viewport.RemoveChild(hud, cDisplayObjectList::kRemoveDestroy);
  host.viewports.clear();
  GetGameSetup().mMissionType = type;
}

// The map entities' score-watcher bar: only a HUD built with the session's
// flag has one; the hooks set its number and show and hide slot 10.
TEST_F(HudTest, TheScoreWatcherHooksReachViewport0sBar) {
  for (uint32_t watcher : {0u, 1u}) {
    SCOPED_TRACE(testing::Message() << "score-watcher flag " << watcher);
    GetHudSwitches().mScoreWatcher = watcher;
    Viewport viewport(nullptr, 0);
    viewport.SetRect(cRect(-1.0f, -1.0f, 2.0f, 2.0f));
    host.viewports = {&viewport};
    ASSERT_TRUE(viewport.AddHud());
    Hud* hud = GetViewportHud(0);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(GetHudHooks().SetScoreWatcherScore(0, 250), watcher != 0);
    // The bar starts hidden, so this one show brings it up. Unlike a hide on the Hud itself, the
    // hook says false for an empty slot.
    EXPECT_EQ(GetHudHooks().ShowElement(0, kHudScoreWatcherBar, true), watcher != 0);
    EXPECT_FALSE(GetHudHooks().SetScoreWatcherScore(1, 250));
    EXPECT_FALSE(GetHudHooks().ShowElement(0, kHudSlotCount, true));
    if (watcher != 0) {
      const auto* bar = hud->GetElementAs<cHudScoreWatcherBar>(kHudScoreWatcherBar);
      ASSERT_NE(bar, nullptr);
      // The number is padded on the left to five characters, so 250 gets two leading spaces.
      EXPECT_STREQ(bar->mValueText, "  250");
      EXPECT_FALSE(hud->IsElementHidden(kHudScoreWatcherBar));
      EXPECT_TRUE(GetHudHooks().HideElement(0, kHudScoreWatcherBar, true));
      EXPECT_TRUE(hud->IsElementHidden(kHudScoreWatcherBar));
    }
    viewport.RemoveChild(hud, cDisplayObjectList::kRemoveDestroy);
    host.viewports.clear();
  }
}

// The map entities' screen centre message and viewport 0's scroll list: the
// hooks reach them once they exist, and say no before.
TEST_F(HudTest, TheMessageHooksReachTheCentreMessageAndTheScrollList) {
  HudHooks& hooks = GetHudHooks();
  EXPECT_FALSE(hooks.ShowCentreText("early")) << "no centre message yet";
  EXPECT_FALSE(hooks.SetScrollListText(0, "early")) << "no HUD yet";
  EXPECT_FALSE(hooks.HideScrollList(0));

  // The message hangs on the manager's top-level page and not on a viewport's HUD, so it can be
  // shown before a viewport exists.
  hooks.CreateCentreMessage();
  auto* message = static_cast<cViewportMessage*>(
      mManager->GetTopLevelPage()->GetChildList()->FindByID("ID_VIEWPORT_MESSAGE", false));
  ASSERT_NE(message, nullptr);
  // A null text is refused and must not bring up the empty message.
  EXPECT_FALSE(hooks.ShowCentreText(nullptr));
  EXPECT_FALSE(message->IsShown());
  EXPECT_TRUE(hooks.ShowCentreText("Three tricks in one jump"));
  EXPECT_TRUE(message->IsShown());
  ASSERT_NE(message->mpLabel, nullptr);
  EXPECT_STREQ(message->mpLabel->mpLabelText, "Three tricks in one jump");
  Step(message, cViewportMessage::kShowSeconds + 0.1f);
  EXPECT_FALSE(message->IsShown()) << "gone after five seconds";

  Viewport viewport(nullptr, 0);
  viewport.SetRect(cRect(-1.0f, -1.0f, 2.0f, 2.0f));
  host.viewports = {&viewport};
  ASSERT_TRUE(viewport.AddHud());
  Hud* hud = GetViewportHud(0);
  ASSERT_NE(hud, nullptr);
  auto* list = hud->GetElementAs<cHudScrollList>(kHudScrollList);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(hooks.SetScrollListText(1, "other viewport"));
  EXPECT_FALSE(hooks.SetScrollListText(0, nullptr));
  EXPECT_TRUE(hooks.SetScrollListText(0, "Ride to the gate"));
  EXPECT_STREQ(list->GetLine(0), "Ride to the gate");
  EXPECT_TRUE(hooks.ShowElement(0, kHudScrollList, true));
  EXPECT_FALSE(hud->IsElementHidden(kHudScrollList));
  EXPECT_TRUE(hooks.HideScrollList(0));
  EXPECT_TRUE(hooks.HideElement(0, kHudScrollList, true));
  EXPECT_TRUE(hud->IsElementHidden(kHudScrollList));

  // The pointer fetched above must not be used after this; the next check goes through the hook
  // instead.
  hooks.DestroyCentreMessage();
  EXPECT_FALSE(hooks.ShowCentreText("late")) << "the message went with its level";
  viewport.RemoveChild(hud, cDisplayObjectList::kRemoveDestroy);
  host.viewports.clear();
}
