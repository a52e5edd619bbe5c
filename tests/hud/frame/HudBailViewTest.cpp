// The Hud's bail view: gauges out and cinema bars in while the rider is
// down, EndBailView at once, the split-screen fade, the item bars held and
// released by session event 11, and the player-events subscription.
#include <string>

#include <gtest/gtest.h>

#include "game/objectives/Objectives.h"
#include "game/session/Session.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "hud/gauges/Gauges.h"
#include "tests/hud/tricks/TrickDisplayFixture.h"
#include "world/mapentity/MapEntities.h"

namespace {

using hudtest::kFrame;
using trickstest::TrickDisplayTest;

using HudBailViewTest = TrickDisplayTest;

TEST_F(HudBailViewTest, ACrashSlidesTheGaugesOutAndEndBailViewRestoresThemAtOnce) {
  Hud* hud = MakeHud();
  // Other reasons may already hold the bar hidden, so the bail view is measured against this
  // starting count: one more while it runs, and the same number again after it.
  const int32_t held = hud->GetSlot(kHudItemCollectBar)->mHideCount;
  queries.down = true;
  // The crash is noticed by polling the queries in Update, so one frame is needed before the view
  // can change.
  hud->Update(kFrame);
  EXPECT_TRUE(hud->IsBailView());
  EXPECT_EQ(hud->GetSlot(kHudItemCollectBar)->mHideCount, held + 1);
  EXPECT_FALSE(hud->IsElementHidden(kHudTopCinemaBar));
  Step(hud, 0.25f);
  // A quarter of a second is still within the slide, so EndBailView is called on a bar in motion
  // and must put it away without finishing the movement.
  EXPECT_EQ(hud->GetSlot(kHudTopCinemaBar)->mCurrent, HudSlot::kSlidingIn);
  hud->EndBailView();
  // No update runs between the call and these checks, which shows that the reset happens inside
  // EndBailView itself.
  EXPECT_FALSE(hud->IsBailView());
  EXPECT_EQ(hud->GetSlot(kHudTopCinemaBar)->mCurrent, HudSlot::kHidden);
  EXPECT_EQ(hud->GetSlot(kHudItemCollectBar)->mHideCount, held);
  // Still down: the next update starts the bail view again; the end of the
  // crash slides it away.
  hud->Update(kFrame);
  EXPECT_TRUE(hud->IsBailView());
  queries.down = false;
  hud->Update(kFrame);
  EXPECT_FALSE(hud->IsBailView());
  EXPECT_TRUE(hud->IsElementHidden(kHudTopCinemaBar));
}

TEST_F(HudBailViewTest, InSplitScreenTheGaugesFadeInsteadOfABailView) {
  // Player count and viewport count are both set before the Hud is made, so that it is built for a
  // split screen.
  GetGameSetup().mPlayerCount = 2;
  host.count = 2;
  Hud* hud = MakeHud();
  ASSERT_TRUE(hud->IsSplitScreen());
  EXPECT_EQ(hud->GetLegend(), nullptr);
  queries.down = true;
  Step(hud, 0.5f);
  // The fade falls by 1 a second, so half a second takes it from 1 to 0.5. The tolerance of 0.02
  // is a little more than one frame of 1/64 s.
  EXPECT_NEAR(hud->GetSplitFade(), 0.5f, 0.02f);
  EXPECT_FALSE(hud->IsBailView());
  Step(hud, 1.0f);
  // After 1.5 s the fade would be at -0.5 if it were not held at 0, and the exact comparison
  // relies on that limit.
  EXPECT_EQ(hud->GetSplitFade(), 0.0f);
  EXPECT_EQ(hud->GetElement(kHudItemCollectBar)->mAlpha, 0.0f);
  queries.down = false;
  Step(hud, 0.25f);
  // It climbs again at the same rate, from 0 to 0.25 in a quarter of a second.
  EXPECT_NEAR(hud->GetSplitFade(), 0.25f, 0.02f);
}

TEST_F(HudBailViewTest, TheReplayShowsItsIconAndFlickeringTextAndHidesTheArrows) {
  Hud* hud = MakeHud();
  queries.replay = true;
  Step(hud, 0.5f);
  EXPECT_TRUE(hud->GetReplayIcon()->IsVisible());
  EXPECT_TRUE(hud->GetReplayText()->IsVisible());
  EXPECT_EQ(hud->GetReplayJitter()->mEnabled, 1u);
  // The jitter keeps changing the alpha, so only its lower limit can be checked, not a value.
  EXPECT_GE(hud->GetReplayText()->mAlpha, 0.5f);
  EXPECT_FALSE(hud->GetAftertouchIcon()->IsVisible());
  queries.replay = false;
  hud->Update(kFrame);
  EXPECT_FALSE(hud->GetReplayIcon()->IsVisible());
  EXPECT_TRUE(hud->GetAftertouchIcon()->IsVisible());
}

TEST_F(HudBailViewTest, SessionEvent11HoldsAndReleasesAnItemBarOncePerChange) {
  // The flag is set before the Hud is made, so bar 0 starts out released.
  GetHudSwitches().mViewportFlags[0] = 1;
  Hud* hud = MakeHud();
  // The bar's own hide count follows where the bar is built.
  const bool built = hud->GetElement(kHudPlayerItemBar0) != nullptr;
  GameSession& session = GetGameSession();
  // Event 11 carries only an index; whether to hold or release is read from the session's flag,
  // which must therefore be changed before the event is sent.
  session.Viewports().SetViewportFlag(0, 0);
  hud->OnSessionEvent(11, 0);
  // The repeated event must not add a second hold, or the single release later would leave the
  // count at 1 and the bar hidden.
  hud->OnSessionEvent(11, 0);
  EXPECT_TRUE(hud->IsItemBarHeld(0));
  EXPECT_EQ(hud->GetSlot(kHudPlayerItemBar0)->mHideCount, built ? 1 : 0);
  session.Viewports().SetViewportFlag(0, 1);
  hud->OnSessionEvent(11, 0);
  hud->OnSessionEvent(11, 0);
  EXPECT_FALSE(hud->IsItemBarHeld(0));
  EXPECT_EQ(hud->GetSlot(kHudPlayerItemBar0)->mHideCount, 0);
  // Another viewport flag index leaves bar 0 alone.
  hud->OnSessionEvent(11, 1);
  EXPECT_FALSE(hud->IsItemBarHeld(0));
  // The session is not owned by this test, so its flag is set back to 0 for whoever uses it next.
  session.Viewports().SetViewportFlag(0, 0);
}

TEST_F(HudBailViewTest, SubscribingPutsTheHudAndItsTrickDisplayOnThePlayersEvents) {
  Hud* hud = MakeHud();
  ASSERT_NE(hud->GetElementAs<cHudTrickDisplay>(kHudTrickDisplay), nullptr);
  hud->SubscribePlayerEvents();
  PlayerEvents& events = player->GetEvents();
  for (int32_t event : {PlayerEvents::kRunEnded, PlayerEvents::kRespotPrompt, PlayerEvents::kSplitTime,
                        PlayerEvents::kBloodMark, PlayerEvents::kCrashStarted}) {
    // At least one and not exactly one, as the Hud and its trick display may both listen to the
    // same event.
    EXPECT_GE(events.CountListeners(event), 1) << event;
  }
  events.Fire(PlayerEvents::kBloodMark, 0, 6);
  // The third argument of Fire arrives as the mark's length, which proves that the trick display
  // itself was subscribed and not just the Hud.
  EXPECT_EQ(hud->GetElementAs<cHudTrickDisplay>(kHudTrickDisplay)->mSkidLength, 6);
  hud->UnsubscribePlayerEvents();
  for (int32_t event : {PlayerEvents::kRunEnded, PlayerEvents::kRespotPrompt, PlayerEvents::kSplitTime,
                        PlayerEvents::kBloodMark, PlayerEvents::kCrashStarted}) {
    // Here the count must be exactly 0, since a listener left behind would be called after its Hud
    // is gone.
    EXPECT_EQ(events.CountListeners(event), 0) << event;
  }
}

TEST_F(HudBailViewTest, SplitScreenClearsTheTrickDisplaysCrashSwitches) {
  struct Case {
    int32_t players, type;
    uint32_t blood, subtotal;
  };
  // Each row gives players, mission type and the two expected switches. A second player turns
  // blood, X-rays and bail summary off together, so one column serves all three; the subtotal goes
  // off only in the row with type 12.
  const Case cases[] = {{1, 1, 1, 1}, {2, 1, 0, 1}, {2, 12, 0, 0}};
  for (const Case& c : cases) {
    GetGameSetup().mPlayerCount = c.players;
    GetGameSetup().mMissionType = c.type;
    host.count = c.players;
    const cHudTrickDisplay* tricks = MakeHud()->GetElementAs<cHudTrickDisplay>(kHudTrickDisplay);
    ASSERT_NE(tricks, nullptr);
    EXPECT_EQ(tricks->mBloodOn, c.blood) << c.players << " " << c.type;
    EXPECT_EQ(tricks->mXraysOn, c.blood);
    EXPECT_EQ(tricks->mBailSummaryOn, c.blood);
    EXPECT_EQ(tricks->mSubtotalOn, c.subtotal);
  }
}

TEST_F(HudBailViewTest, TheGameReachesTheViewportsTrickDisplayThroughTheHooks) {
  // The Hud is made through the viewport and not with MakeHud, so that GetViewportHud and the
  // hooks can find it by viewport index.
  ASSERT_TRUE(viewport->AddHud());
  Hud* hud = GetViewportHud(0);
  ASSERT_NE(hud, nullptr);
  cHudTrickDisplay* tricks = hud->GetElementAs<cHudTrickDisplay>(kHudTrickDisplay);
  ASSERT_NE(tricks, nullptr);
  // What the game's render host does for Viewport::AddHud and SetDriver.
  GetHudHooks().SubscribeHud(hud, player.get());
  EXPECT_EQ(player->GetEvents().CountListeners(PlayerEvents::kBloodMark), 1);
  EXPECT_EQ(GetHudHooks().GetTrickLinePoints(0), 0);
  Open(4, 320);
  tricks->Update(kFrame);
  // The hook reports what the trick display last worked out, so the 320 points of the opened line
  // appear only after an update.
  EXPECT_EQ(GetHudHooks().GetTrickLinePoints(0), 320);
  GetHudHooks().SetTrickLineValue(0, 7);
  EXPECT_EQ(tricks->mpLines[0]->mLineValue, 7);
  // The player's result clears the rows at the next update.
  GetPlayerHudOps().FlagResults(0);
  // FlagResults only leaves a request. The rows are cleared in the next Update, which also sets
  // the request back to 0, so both are checked on each side of it.
  EXPECT_EQ(tricks->mClearRequest, 1);
  player->Crash().mbResultShown = 1;
  tricks->Update(kFrame);
  EXPECT_FALSE(tricks->mpLines[0]->IsVisible());
  EXPECT_EQ(tricks->mClearRequest, 0);
  GetHudHooks().UnsubscribeHud(hud);
  EXPECT_EQ(player->GetEvents().CountListeners(PlayerEvents::kBloodMark), 0);
}

TEST_F(HudBailViewTest, PlayerEventsOfItsOwnPlayerReachTheLapsBarAndThePrompt) {
  Hud* hud = MakeHud();
  auto* laps = hud->GetElementAs<cHudLapsBar>(kHudLapsBar);
  auto* notices = hud->GetElementAs<cHudNotices>(kHudNotices);
  ASSERT_NE(laps, nullptr);
  ASSERT_NE(notices, nullptr);
  hud->SubscribePlayerEvents();
  PlayerEvents& events = player->GetEvents();
  // A gap of 65.5 s is one minute, 5 seconds and 500 thousandths, written as "-001.05.500". The
  // value is exact in a float, so the last digits do not suffer from rounding.
  player->mSplitGap = -65.5f;
  events.Fire(PlayerEvents::kSplitTime, 1, 0);
  // The second argument of Fire is the player number, and events for a number other than the Hud's
  // own player must be ignored.
  EXPECT_EQ(laps->mSplitTimer, 0.0f) << "another player's split";
  events.Fire(PlayerEvents::kSplitTime, 0, 0);
  EXPECT_EQ(laps->mSplitTimer, cHudLapsBar::kSplitSeconds);
  EXPECT_STREQ(laps->mSplitText, "-001.05.500");
  // The prompt is switched on by hand, so that only its removal by the event is tested.
  notices->mPromptShown = true;
  events.Fire(PlayerEvents::kRunEnded, 1, 0);
  EXPECT_TRUE(notices->mPromptShown);
  events.Fire(PlayerEvents::kRunEnded, 0, 0);
  EXPECT_FALSE(notices->mPromptShown);
  hud->UnsubscribePlayerEvents();
}

TEST_F(HudBailViewTest, AnUnlockNoticeWaitsWhileTheNoticesAreBusy) {
  Hud* hud = MakeHud();
  auto* notices = hud->GetElementAs<cHudNotices>(kHudNotices);
  ASSERT_NE(notices, nullptr);
  ASSERT_TRUE(hud->CanShowUnlockNotice());
  notices->mRecordCount = 1;
  EXPECT_FALSE(hud->CanShowUnlockNotice());
  notices->mRecordCount = 0;
  // The answer is worked out again at each call, so the notice becomes possible as soon as the
  // record count is back to 0.
  EXPECT_TRUE(hud->CanShowUnlockNotice());
}

TEST_F(HudBailViewTest, TheTaskReminderStaysTenSecondsFirstThenFiveEachMinute) {
  Hud* hud = MakeHud();
  auto* notices = hud->GetElementAs<cHudNotices>(kHudNotices);
  ASSERT_NE(notices, nullptr);
  int32_t steps = 0;
  // The first argument is the total number of steps since the start, not a number to add: run(20)
  // after run(1) makes 19 more steps and ends at 10 s.
  auto run = [&](int32_t until, bool wanted) {
    for (; steps < until; ++steps) hud->StepTaskReminder(0.5f, wanted);
  };
  // Half-second steps: shown from the first, still at 10 s, gone at 11 s.
  run(1, true);
  EXPECT_TRUE(hud->IsTaskReminderShown());
  EXPECT_EQ(notices->mBarTarget, 0.0f);
  run(20, true);
  EXPECT_TRUE(hud->IsTaskReminderShown());
  run(22, true);
  EXPECT_FALSE(hud->IsTaskReminderShown());
  // The bar's target moves with the shown state: 0 is its place on screen and kBarOut its place
  // off it.
  EXPECT_EQ(notices->mBarTarget, cHudNotices::kBarOut);
  // A minute's wait, then five seconds.
  run(141, true);
  EXPECT_FALSE(hud->IsTaskReminderShown());
  // From step 22 to step 142 there are 120 half-second steps, the 60 s wait. Step 152 is 5 s after
  // that and still shows the reminder, while step 154 is a second later and does not.
  run(142, true);
  EXPECT_TRUE(hud->IsTaskReminderShown());
  run(152, true);
  EXPECT_TRUE(hud->IsTaskReminderShown());
  run(154, true);
  EXPECT_FALSE(hud->IsTaskReminderShown());
  // Conditions lost while shown: taken back, and the wait starts again.
  run(274, true);
  ASSERT_TRUE(hud->IsTaskReminderShown());
  hud->StepTaskReminder(0.5f, false);
  EXPECT_FALSE(hud->IsTaskReminderShown());
  EXPECT_EQ(hud->GetTaskReminderWait(), 60.0f);
  // The show time stays at five seconds after the interruption; the ten seconds belong to the
  // first showing alone.
  EXPECT_EQ(hud->GetTaskReminderShowTime(), 5.0f);
  // Outside a running story level (as here) the reminder never shows.
  for (int i = 0; i < 10; ++i) hud->UpdateTaskReminder(1.0f);
  EXPECT_FALSE(hud->IsTaskReminderShown());
}

TEST_F(HudBailViewTest, SessionEvent7QueuesThePassedObjectiveAndIgnoresIndicesTheListLacks) {
  ASSERT_TRUE(CreateObjectiveList());
  const std::string file =
      "<Root FileVersion=\"1.0\"><DeportationObjectiveList LevelName=\"demo\">"
      "<DeportationObjective Type=\"CarJump\" TargetCount=\"1\"/></DeportationObjectiveList></Root>";
  // The level name given here equals the LevelName in the text, and the list it loads holds a
  // single objective, so 0 is the only valid index.
  ASSERT_TRUE(GetObjectiveList()->LoadFromMemory(file.data(), static_cast<uint32_t>(file.size()), "demo"));
  Hud* hud = MakeHud();
  auto* notices = hud->GetElementAs<cHudNotices>(kHudNotices);
  ASSERT_NE(notices, nullptr);
  // 1 equals the number of objectives and -1 lies below the first, so the two calls test both ends
  // of the range.
  hud->OnSessionEvent(7, 1);
  hud->OnSessionEvent(7, -1);
  EXPECT_EQ(notices->mPassedCount, 0);
  hud->OnSessionEvent(7, 0);
  ASSERT_EQ(notices->mPassedCount, 1);
  EXPECT_EQ(notices->mPassedIds[0], GetObjectiveList()->GetObjective(0)->mShortDescription);
  // The list is global and was created by this test, so it is deleted here, after the last use of
  // its objective.
  DeleteObjectiveList();
}

// A game mode that stays in whatever state it is given: Update returns the state unchanged, and
// the score and player for the captions are fixed by the test.
class TurnMode : public GameMode {
 public:
  int32_t Update(float) override { return mState; }
  int32_t GetScoreToPass() override { return 500; }
  void* GetCurrentPlayer() override { return turn; }
  Player* turn = nullptr;
};

TEST_F(HudBailViewTest, TheStuntFightCaptionFollowsTheModesStateOnSessionEvent19) {
  // The mission type has to be set before MakeHud, as the caption is expected to exist as soon as
  // the Hud is made.
  GetGameSetup().mMissionType = kMissionTypeElimination;
  Hud* hud = MakeHud();
  ASSERT_NE(hud->GetStuntCaption(), nullptr);
  EXPECT_FALSE(hud->GetStuntCaption()->IsVisible());
  TurnMode mode;
  mode.turn = player.get();
  // Player numbers count from 0 and the caption from 1, so number 1 is shown as player 2.
  player->mPlayerNumber = 1;
  GameMode::SetCurrent(&mode);
  struct Case {
    int32_t state;
    bool shown;
    std::string text;
  };
  // State 3 follows a state with a caption, so it shows that the event also takes a caption away.
  // State 4 uses the mode's score of 500 and state 5 its current player.
  const Case cases[] = {
      {2, true, std::string("    ") + HudText("MP_GO_VERB") + "   "},
      {3, false, ""},
      {4, true, std::string(HudText("MP_SCORE_TO_PASS")) + " : 500"},
      {5, true, std::string(HudText("MP_PLAYER_NOUN")) + " 2"},
  };
  for (const Case& c : cases) {
    mode.SetState(c.state);
    hud->OnSessionEvent(19, 0);
    EXPECT_EQ(hud->GetStuntCaption()->IsVisible(), c.shown) << c.state;
    if (c.shown) {
      // The caption keeps at most 51 characters, so the expected text is cut to the same length in
      // case the strings of the table are longer.
      EXPECT_EQ(std::string(hud->GetStuntCaptionText()), c.text.substr(0, 51)) << c.state;
    }
  }
  // The mode is a local object, so the global pointer must be cleared before it goes out of scope.
  GameMode::SetCurrent(nullptr);
}

}  // namespace
