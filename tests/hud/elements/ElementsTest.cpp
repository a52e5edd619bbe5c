// The simple HUD elements: countdown, aftertouch arrows, stats table,
// bonus-game scores, the row-0 mission bars, the centre message, and the
// warning sign with its skulls.
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "game/controls/Controls.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "tests/hud/HudTestSupport.h"

namespace {

using hudtest::HudTest;
using hudtest::kFrame;

// ---- Countdown ----

TEST_F(HudTest, CountdownPlaysFiveCuesEightTenthsApartAndStartsAtTheFifth) {
  cHudCountdown countdown(0);
  countdown.SetVisible(true);
  Step(&countdown, 1.0f);
  EXPECT_EQ(countdown.mCuesPlayed, 0) << "idle until triggered";
  countdown.Trigger();
  std::vector<std::pair<int32_t, float>> cues;  // number, time
  float t = 0.0f;
  bool goSeen = false;
  // The 512 steps of 1/64 s allow 8 s, so a countdown that does not stop fails the checks below
  // instead of hanging the run.
  for (int i = 0; i < 64 * 8 && countdown.IsStarted(); ++i) {
    const int32_t before = countdown.mCuesPlayed;
    countdown.Update(kFrame);
    t += kFrame;
    // A cue shows itself only as a rise in mCuesPlayed across one update, so its time is that of
    // the frame's end and can be late by up to a frame.
    if (countdown.mCuesPlayed != before) cues.push_back({countdown.mLastCue, t});
    // goSeen limits these sprite checks to the very frame of the fifth cue, as the count stays at
    // 5 for the rest of the loop.
    if (countdown.mCuesPlayed == 5 && !goSeen) {
      goSeen = true;
      EXPECT_TRUE(countdown.mpSprites[9]->IsVisible()) << "go lights with the last cue";
      EXPECT_FALSE(countdown.mpSprites[10]->IsVisible());
    }
  }
  ASSERT_EQ(cues.size(), 5u);
  for (size_t i = 0; i < cues.size(); ++i) {
    // The cue numbers count down, 4, 3, 2, 1, 0, so the fifth cue is number 0.
    EXPECT_EQ(cues[i].first, int32_t(4 - i));
    if (i > 0) {
      // 0.8 s is 51.2 frames of 1/64 s, so the gaps seen are whole frames on either side of it;
      // two frames, about 0.031 s, cover that.
      EXPECT_NEAR(cues[i].second - cues[i - 1].second, 0.8f, 2.0f * kFrame);
    }
  }
  EXPECT_FALSE(countdown.IsStarted());
  EXPECT_EQ(countdown.GetStage(), cHudCountdown::kLastStage);
  // A second trigger plays nothing and stops at once.
  countdown.Trigger();
  countdown.Update(kFrame);
  EXPECT_FALSE(countdown.IsStarted());
  EXPECT_EQ(countdown.mCuesPlayed, 5);
}

TEST_F(HudTest, CountdownSetsTheRaceStartOnlyWithARace) {
  // The loop value serves twice: it is the race-present switch and also the value expected in
  // mRaceStarted, 0 without a race and 1 with one.
  for (uint32_t race : {0u, 1u}) {
    GetHudSwitches() = HudSwitches();
    GetHudSwitches().mRacePresent = race;
    cHudCountdown countdown(0);
    countdown.SetVisible(true);
    countdown.Trigger();
    // The four gaps between the five cues take 3.2 s, so 6 s is enough for the whole countdown to
    // run out.
    Step(&countdown, 6.0f);
    EXPECT_EQ(GetHudSwitches().mRaceStarted, race);
  }
}

TEST_F(HudTest, CountdownAndFadeHalveForTwoViewports) {
  // The count is read through the host that SetUp installed, and the split flag picks the halved
  // side: 1 halves the width, 0 the height.
  host.count = 2;
  GetGameSetup().mHorizontalSplit = 1;
  cHudCountdown countdown(0);
  // A copy has to be taken first, because AdjustForViewport changes mRect in place.
  const cRect full = countdown.mRect;
  countdown.AdjustForViewport();
  EXPECT_FLOAT_EQ(countdown.mRect.w, full.w * 0.5f);
  EXPECT_FLOAT_EQ(countdown.mRect.h, full.h);
  EXPECT_FLOAT_EQ(countdown.mRect.y, 0.2f);
  GetGameSetup().mHorizontalSplit = 0;
  cHudScreenFade fade(0);
  fade.AdjustForViewport();
  // The fade ends 2 wide and 1 high, the full width and half the height of a screen that runs from
  // -1 to 1.
  EXPECT_FLOAT_EQ(fade.mRect.h, 1.0f);
  EXPECT_FLOAT_EQ(fade.mRect.w, 2.0f);
}

// ---- Aftertouch arrows ----

class FakeQueries : public HudPlayerQueries {
 public:
  // Both answers ignore the player pointer, so the fake says the same for a null player as for a
  // real one.
  int32_t GetCollectedItems(const Player*) override { return items; }
  bool IsRagdollAirborne(const Player*) override { return airborne; }
  int32_t items = 0;
  bool airborne = false;
};

TEST_F(HudTest, ArrowsStayHiddenWithoutAPlayer) {
  FakeQueries queries;
  // The fake reports an airborne ragdoll, so the missing player is the only thing left that can
  // keep the arrows hidden.
  queries.airborne = true;
  SetHudPlayerQueries(&queries);
  cHudAftertouchIcon icon(0);
  icon.SetVisible(true);
  Step(&icon, 0.5f);
  for (cDOWidget* arrow : icon.mpArrows) EXPECT_FALSE(arrow->IsVisible());
  // The queries object lives on this test's stack, so the global pointer to it must be cleared
  // before the test returns.
  SetHudPlayerQueries(nullptr);
}

// ---- Stats table ----

TEST_F(HudTest, StatsRowsListTheBrokenPartsInOrder) {
  cHudStatsTable table(0);
  // Only the counters at 1 and 3 are above zero. They fill rows 0 and 1 without a gap, and row 2
  // stays hidden although its own counter, like that of row 0, is zero.
  const int32_t counters[cHudStatsTable::kRows] = {0, 3, 0, 1};
  table.SetRows(counters);
  EXPECT_TRUE(table.mpRows[0]->IsVisible());
  EXPECT_TRUE(table.mpRows[1]->IsVisible());
  EXPECT_FALSE(table.mpRows[2]->IsVisible());
  EXPECT_STREQ(table.mpRows[0]->mpLabel->mpLabelText, HudText("BROKEN_LIMB_HEAD"));
  EXPECT_STREQ(table.mpRows[1]->mpLabel->mpLabelText, HudText("BROKEN_LIMB_ARM_LR"));
  table.HideRows();
  EXPECT_FALSE(table.mpRows[0]->IsVisible());
  // INT_MIN is the longest value, 11 characters with its sign, and has no positive counterpart in
  // 32 bits, so it tests both the buffer and the handling of the sign.
  EXPECT_TRUE(table.SetPlayerTotal(1, INT_MIN));
  EXPECT_STREQ(table.mpHeaders[1]->mValueText, "-2147483648");
  EXPECT_FALSE(table.SetPlayerTotal(2, 5));
}

// ---- Bonus-game scores ----

TEST_F(HudTest, BonusScoresListBestFirstLowerIndexOnATie) {
  cHudBonusGameScores scores(0);
  // Indices count from 0 and the printed names from 1. Players 1 and 2 tie at 5.00, so index 1
  // comes first, as "Player 2", and index 0 with 2.50 comes last.
  ASSERT_TRUE(scores.Build(3));
  scores.SetPlayerScore(1, 5.0f);
  scores.SetPlayerScore(2, 5.0f);
  scores.SetPlayerScore(0, 2.5f);
  EXPECT_STREQ(scores.GetLineText(0), "Player 2 Score 5.00");
  EXPECT_STREQ(scores.GetLineText(1), "Player 3 Score 5.00");
  EXPECT_STREQ(scores.GetLineText(2), "Player 1 Score 2.50");
  // An index equal to the count changes nothing.
  EXPECT_FALSE(scores.SetPlayerScore(3, 9.0f));
  EXPECT_STREQ(scores.GetLineText(0), "Player 2 Score 5.00");
}

TEST_F(HudTest, BonusScoresRefuseBadCountsAndScoresThatAreNoNumbers) {
  cHudBonusGameScores scores(0);
  EXPECT_FALSE(scores.Build(-1));
  // A count that is too high is cut to kMaxLines and not refused. Index 5 is then the last one
  // accepted and 6 the first refused.
  ASSERT_TRUE(scores.Build(9));
  EXPECT_EQ(scores.GetCount(), cHudBonusGameScores::kMaxLines);
  EXPECT_TRUE(scores.SetPlayerScore(5, 1.0f));
  EXPECT_FALSE(scores.SetPlayerScore(6, 1.0f));
  // A NaN compares false with every number and would leave the sort without a valid order, so it
  // is turned away before it is stored.
  EXPECT_FALSE(scores.SetPlayerScore(0, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(scores.SetPlayerScore(0, std::numeric_limits<float>::infinity()));
  EXPECT_STREQ(scores.GetLineText(0), "Player 6 Score 1.00");
  // A huge score still fits its line.
  EXPECT_TRUE(scores.SetPlayerScore(1, 3.0e38f));
  // 3.0e38 has 39 digits before the point. Only the start of the line is compared, as float
  // rounding decides the later digits; rfind from position 0 is a starts-with test.
  EXPECT_EQ(std::string(scores.GetLineText(0)).rfind("Player 2 Score 3", 0), 0u);
  ASSERT_TRUE(scores.Build(2));
  // Building again replaces the old lines: two children remain, not the earlier ones plus two.
  EXPECT_EQ(scores.GetChildList()->Count(), 2u);
}

// ---- Mission bars ----

TEST_F(HudTest, ScoreWatcherFormatsAnyValueInItsField) {
  cHudScoreWatcherBar bar(0);
  EXPECT_STREQ(bar.mValueText, "    0");
  struct Case {
    int32_t value;
    const char* text;
  };
  // The field is at least five characters wide and aligned right, so 250 gets two blanks in front.
  // The two extreme values are wider than the field and must come out whole.
  for (const Case& c :
       {Case{250, "  250"}, Case{-12, "  -12"}, Case{INT_MIN, "-2147483648"}, Case{INT_MAX, "2147483647"}}) {
    bar.SetScore(c.value);
    EXPECT_STREQ(bar.mValueText, c.text);
    // This compares addresses, not characters: the label points into the bar's own buffer, so
    // writing the buffer changes what the label shows.
    EXPECT_EQ(bar.mpValue->mpLabelText, bar.mValueText);
  }
}

TEST_F(HudTest, ItemBarKeepsItsCountWithoutAPlayer) {
  FakeQueries queries;
  // With 7 items in the fake, a bar that asked about a missing player would show a count; the
  // empty text proves that nothing was written.
  queries.items = 7;
  SetHudPlayerQueries(&queries);
  cHudItemCollectBar bar(2);
  bar.Update(kFrame);
  EXPECT_STREQ(bar.mCountText, "");
  SetHudPlayerQueries(nullptr);
}

// ---- Centre message ----

TEST_F(HudTest, CentreMessageShowsForFiveSecondsAndANewTextRestartsThem) {
  cViewportMessage message("ID_MESSAGE");
  message.SetVisible(true);
  message.ShowText("first");
  Step(&message, 3.0f);
  message.ShowText("second");
  // By now 7.9 s have passed since the first text, well over its five seconds, so the message can
  // still be up only because the second text restarted the time.
  Step(&message, 4.9f);
  EXPECT_TRUE(message.IsShown());
  EXPECT_TRUE(message.mpLabel->IsVisible());
  EXPECT_STREQ(message.mpLabel->mpLabelText, "second");
  Step(&message, 0.2f);
  EXPECT_FALSE(message.IsShown());
  EXPECT_FALSE(message.mpLabel->IsVisible());
  EXPECT_FALSE(message.ShowString("NO_SUCH_STRING_NAME"));
}

// ---- Warning sign ----

TEST_F(HudTest, SignColoursByKind) {
  float colour[4];
  // Kinds 5 and -3 lie outside the known range and get the same red and blue as kind 0.
  for (int32_t kind : {0, 5, -3}) {
    cHudWarningSign::GetKindColour(kind, colour);
    EXPECT_FLOAT_EQ(colour[0], 204.0f / 255.0f) << kind;
    EXPECT_FLOAT_EQ(colour[2], 204.0f / 255.0f) << kind;
  }
  cHudWarningSign::GetKindColour(4, colour);
  EXPECT_FLOAT_EQ(colour[0], 206.0f / 255.0f);
  EXPECT_FLOAT_EQ(colour[1], 5.0f / 255.0f);
}

TEST_F(HudTest, SignRunsItsSequenceAndShowRestartsIt) {
  cHudWarningSign sign(cRect(-0.2f, 0.0f, 0.4f, 0.4f), 0);
  sign.Show(3, 1);
  EXPECT_EQ(sign.mState, cHudWarningSign::kSlidingIn);
  std::vector<int32_t> states{sign.mState};
  bool bigB = false;
  for (int i = 0; i < 64 * 5 && sign.mState != cHudWarningSign::kIdle; ++i) {
    sign.Update(kFrame);
    // Only changes are stored, so the list holds the order of the states and not how long each
    // lasted. It starts with the state that Show itself set.
    if (states.back() != sign.mState) states.push_back(sign.mState);
    // Sequence 3: skull B's zoom stays off, so it shows at full size.
    if (sign.mState == cHudWarningSign::kActive)
      bigB = sign.mpSkullB->mpZoom->mEnabled == 0 && sign.mpSkullB->IsVisible();
  }
  EXPECT_EQ(states, (std::vector<int32_t>{1, 4, 3, 5, 2, 0}));
  EXPECT_TRUE(bigB);
  EXPECT_FALSE(sign.IsVisible());
  // Show during state 3 hides both skulls and slides in again from below.
  sign.Show(1, 2);
  Step(&sign, 0.6f);
  // The restart below means something only if the sign has really reached the active state, hence
  // the fatal check.
  ASSERT_EQ(sign.mState, cHudWarningSign::kActive);
  sign.Show(1, 2);
  EXPECT_EQ(sign.mState, cHudWarningSign::kSlidingIn);
  EXPECT_FALSE(sign.mpSkullA->IsVisible());
  EXPECT_FALSE(sign.mpSkullB->IsVisible());
  // The slide starts from one sign height, 0.4, beyond the screen edge at -1, so the sign is
  // wholly out of view at -1.4.
  EXPECT_FLOAT_EQ(sign.mpSlide->mTargetY, -1.0f - 0.4f);
}

TEST_F(HudTest, APulseThatRunsOutMidGrowthEndsOnAShrinkingSwing) {
  cHudSkull skull(cRect(0, 0, 1, 1), 0);
  skull.StartPulse(0.8f, 1.3f);
  // Run until the 2 s are nearly over, then to the end.
  Step(&skull, 2.0f);
  int32_t guard = 0;
  float lastTo = 0.0f, lastFrom = 0.0f;
  while (skull.mState != cHudSkull::kIdle && guard++ < 200) {
    // The scales are read before the update, so after the loop they belong to the swing that was
    // running when the skull went idle, whatever that last update did to the zoom.
    lastTo = skull.mpZoom->mToScale;
    lastFrom = skull.mpZoom->mFromScale;
    skull.Update(kFrame);
  }
  EXPECT_EQ(skull.mState, cHudSkull::kIdle);
  EXPECT_LT(lastTo, lastFrom) << "the last swing shrinks";
  // A zoom that has not moved counts as not in flight.
  cHudSkull idle(cRect(0, 0, 1, 1), 0);
  EXPECT_TRUE(idle.IsDone());
}

}  // namespace
