// The HUD's gauges: nitro dial, ZF gauge and combo display, laps bar,
// player item bars, notices and radar, and their slots in the Hud.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "game/session/Session.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "hud/gauges/Gauges.h"
#include "tests/hud/HudTestSupport.h"

namespace {

using hudtest::HudTest;
using hudtest::kFrame;

// Checks the HUD gauges by driving them directly: a test builds a gauge, feeds it values and frame
// times, then reads its fields and widgets. Construction already reads the session, the game
// setup, the HUD switches and the host's viewport count, so tests that vary these set them before
// building the gauge. Timed effects are stepped by hand with kFrame or a chosen step, which makes
// durations measurable. Expected sizes are often written as pixels turned into screen units, with
// 2 units across 640 by 480 pixels. The last test builds a whole Hud and checks how the gauges sit
// in it.
constexpr float kPi = 3.14159265f;

// Blinking shows in the sprite's alpha and not in its visibility, so the nitro test reads the
// brightness here.
float Alpha(const cDOWidget* widget) { return widget->mpSprite->mColour.a; }

// ---- Nitro gauge ----

TEST_F(HudTest, NitroSegmentsCountWholeStepsBelowFullWithTheEmptyTankAtTwentyOne) {
  // The angle runs from 0 for a full tank down to minus 21 segments for an empty one. Part of a
  // step lights nothing, as -0.1 shows, and -30 is held at 21.
  struct Case {
    float angle;
    int32_t lit;
  } cases[] = {{0.0f, 0},
               {-0.1f, 0},
               {-cHudNitroGauge::kSegmentAngle, 1},
               {-0.5f, 2},
               // Mended: an empty tank's angle reads 21, not 20.
               {-21.0f * cHudNitroGauge::kSegmentAngle, 21},
               {-30.0f, 21}};
  for (const Case& c : cases) EXPECT_EQ(cHudNitroGauge::LitSegments(c.angle), c.lit) << c.angle;
}

// The fall speed equals the size of the target angle, so a fall from full to empty takes about one
// second whatever the segment angle is. A rise has no such speed limit and lands in a single
// update.
TEST_F(HudTest, NitroNeedleFallsOverAboutASecondAndRisesAtOnce) {
  cHudNitroGauge gauge(0);
  gauge.UpdateNitro(kFrame, 1.0f, false, false);
  EXPECT_FLOAT_EQ(gauge.mNeedleAngle, 0.0f);
  EXPECT_EQ(gauge.mLit, 0) << "a full tank lights nothing";
  const float empty = -21.0f * cHudNitroGauge::kSegmentAngle;
  float t = 0.0f;
  // The 3 s limit ends the loop if the needle gets stuck, so the time check below fails instead of
  // the test hanging.
  while (gauge.mNeedleAngle > empty && t < 3.0f) {
    gauge.UpdateNitro(kFrame, 0.0f, false, false);
    t += kFrame;
  }
  EXPECT_NEAR(t, 1.0f, 0.05f) << "the needle falls at |target| radians a second";
  // It may pass the target by one frame; the lit count is the whole ring.
  gauge.UpdateNitro(kFrame, 0.0f, false, false);
  EXPECT_EQ(gauge.mLit, 21);
  gauge.UpdateNitro(kFrame, 1.0f, false, false);
  EXPECT_FLOAT_EQ(gauge.mNeedleAngle, 0.0f) << "a refill moves the needle at once";
  EXPECT_FLOAT_EQ(gauge.mpNeedle->mpSprite->mRotation, 0.0f);
}

TEST_F(HudTest, NitroBlinksOnlyWhileLowOrWhileTheVehicleSaysSo) {
  cHudNitroGauge gauge(0);
  // On screen, so that the low warning can start.
  gauge.mDisplayState = cDisplayObjectBase::ACTIVE;
  // A vehicle without the nitro-state answer, half full: steady 0.5.
  for (int i = 0; i < 20; ++i) gauge.UpdateNitro(kFrame, 0.5f, false, false);
  EXPECT_FLOAT_EQ(Alpha(gauge.mpSegments[0]), 0.5f);
  // Below 10 %: 1.0 and 0.5 in turn, every 0.1 s.
  std::string pattern;
  // Each step is 0.05 s and the blink half-period 0.1 s, so a level lasts two steps. HHLL must
  // therefore appear, and three equal letters in a row would mean a missed or late toggle.
  for (int i = 0; i < 40; ++i) {
    gauge.UpdateNitro(0.05f, 0.05f, false, false);
    pattern += Alpha(gauge.mpSegments[0]) == 1.0f ? 'H' : 'L';
  }
  EXPECT_NE(pattern.find("HHLL"), std::string::npos) << pattern;
  EXPECT_EQ(pattern.find("HHH"), std::string::npos) << pattern;
  EXPECT_EQ(pattern.find("LLL"), std::string::npos) << pattern;
  // The nitro state blinks a half-full tank and spins the case after a low.
  const float before = gauge.mSpinAngle;
  // The third argument is the vehicle's nitro state. It turns the case at half a tank because the
  // low phase above came first; the 0.95 below then ends the spin even though the state is still
  // true.
  gauge.UpdateNitro(0.1f, 0.5f, true, false);
  EXPECT_GT(gauge.mSpinAngle, before);
  gauge.UpdateNitro(0.1f, 0.95f, true, false);
  EXPECT_EQ(gauge.mSpin, 0) << "a tank above 90 % stops the spin";
}

TEST_F(HudTest, NitroBalanceBarHiddenAtMinusTwoAndArrowTravelsUpWithTheBalance) {
  cHudNitroGauge gauge(0);
  gauge.UpdateBalance(-2.0f);
  EXPECT_FALSE(gauge.mpBalanceFill->IsVisible());
  EXPECT_FALSE(gauge.mpBalanceArrow->IsVisible());
  gauge.UpdateBalance(0.0f);
  EXPECT_TRUE(gauge.mpBalanceFill->IsVisible());
  // Balance 0 puts the arrow at its lowest point and a balance of size 1 at its highest. Screen y
  // grows upwards, so top minus bottom is positive: 120 pixels of 480 over 2 units give 0.5.
  const float bottom = gauge.mpBalanceArrow->mRect.y;
  gauge.UpdateBalance(-1.0f);
  const float top = gauge.mpBalanceArrow->mRect.y;
  gauge.UpdateBalance(1.0f);
  EXPECT_FLOAT_EQ(gauge.mpBalanceArrow->mRect.y, top) << "the sign of the balance does not matter";
  EXPECT_NEAR(top - bottom, 120.0f * 2.0f / 480.0f, 1e-5f) << "120 pixels of travel";
}

// ---- ZF gauge ----

TEST_F(HudTest, ZFGaugeScaleAndLayoutFollowTheSession) {
  {
    // The layout is chosen while the gauge is built, so every change of the setup below needs a
    // new gauge to show its effect.
    cHudZFGauge gauge(0);
    EXPECT_EQ(gauge.mLayout, cHudZFGauge::kLayoutB);
    EXPECT_NE(gauge.mpFill, nullptr);
    EXPECT_NE(gauge.mpScoreFail, nullptr);
    EXPECT_FLOAT_EQ(gauge.mpNumber->mpTextStrategy->mTextSize, 0.7f);
  }
  GetGameSetup().mPlayerCount = 2;
  host.count = 2;
  {
    cHudZFGauge gauge(0);
    EXPECT_EQ(gauge.mLayout, cHudZFGauge::kLayoutC);
    EXPECT_EQ(gauge.mpFill, nullptr) << "layout C has no fill and no score-fail icon";
    EXPECT_EQ(gauge.mpScoreFail, nullptr);
    EXPECT_NE(gauge.mpBar[1], nullptr);
    EXPECT_FLOAT_EQ(gauge.mpNumber->mpTextStrategy->mTextSize, 0.595f);
    // Layout C leaves mpFill null, so the colour update has to cope without it.
    gauge.UpdateFillColour();  // no fill: nothing to colour, no crash
  }
  // Two players and two viewports are still set here, so this also shows that mission type 16
  // takes precedence over the split-screen layout.
  GetGameSetup().mMissionType = 16;
  {
    cHudZFGauge gauge(0);
    EXPECT_EQ(gauge.mLayout, cHudZFGauge::kLayoutA);
    EXPECT_EQ(gauge.mpNumber->mpTextStrategy->mLayout, 0u) << "left-aligned number";
  }
  host.count = 3;
  cHudZFGauge gauge(0);
  EXPECT_FLOAT_EQ(gauge.mpCombo->mpTextStrategy->mTextSize, 0.525f);
}

TEST_F(HudTest, ZFComboExtendGivesFivePulsesAndASecondExtendRestartsTheCount) {
  cHudZFGauge gauge(0);
  gauge.StartCombo();
  EXPECT_TRUE(gauge.IsComboShown());
  EXPECT_TRUE(gauge.mpGhost->IsVisible());
  float shown = 0.0f;
  while (gauge.mpGhost->IsVisible() && shown < 2.0f) {
    // A quarter of a frame per step keeps the measured time fine enough for the 0.01 s tolerance
    // around 5 * 0.125 = 0.625 s.
    gauge.UpdateCombo(kFrame / 4.0f);
    shown += kFrame / 4.0f;
  }
  EXPECT_NEAR(shown, 0.625f, 0.01f) << "five pulses of 0.125 s";
  gauge.ExtendCombo(4);
  // 0.2 s is longer than one 0.125 s pulse, so the combo is well into its pulses when the second
  // extend arrives. That call sets the count back to 4 but must leave the growth where it was, or
  // the text would jump in size.
  gauge.UpdateCombo(0.2f);
  const float growth = gauge.mPulseGrowth;
  gauge.ExtendCombo(4);
  EXPECT_EQ(gauge.mPulseCount, 4);
  EXPECT_FLOAT_EQ(gauge.mPulseGrowth, growth) << "the growth is not reset";
}

// The flag given to EndCombo is true for a lost combo. Once an end has begun, a later call must
// not turn a banked result into a lost one; a new StartCombo makes ending possible again, as the
// second half shows.
TEST_F(HudTest, ZFComboEndsBankedOrLostAndASecondEndIsIgnored) {
  cHudZFGauge gauge(0);
  gauge.StartCombo();
  gauge.EndCombo(false);
  EXPECT_FLOAT_EQ(gauge.mpCombo->mpTextStrategy->mTopColour.g, 0.741f) << "banked: green";
  gauge.EndCombo(true);
  EXPECT_FLOAT_EQ(gauge.mpCombo->mpTextStrategy->mTopColour.g, 0.741f) << "the first end stands";
  EXPECT_FALSE(gauge.mpFailIcon->IsVisible());
  float t = 0.0f;
  while (gauge.IsComboShown() && t < 2.0f) {
    gauge.UpdateCombo(kFrame);
    t += kFrame;
  }
  EXPECT_NEAR(t, cHudZFGauge::kPopSeconds, 2.0f * kFrame);

  gauge.StartCombo();
  gauge.EndCombo(true);
  EXPECT_FLOAT_EQ(gauge.mpCombo->mpTextStrategy->mTopColour.r, 0.808f) << "lost: crimson";
  EXPECT_TRUE(gauge.mpFailIcon->IsVisible());
  EXPECT_FALSE(gauge.mpJitter->IsEnabled()) << "a lost end stands still";
  // 0.6 s reaches into the closing 0.5 s, where the cross is already narrower than its full 78
  // pixels of 640.
  gauge.UpdateCombo(0.6f);
  EXPECT_LT(gauge.mpFailIcon->mRect.w, 78.0f * 2.0f / 640.0f) << "the cross shrinks over the last 0.5 s";
  gauge.ResetCombo();
  EXPECT_FALSE(gauge.IsComboShown());
  EXPECT_FALSE(gauge.mpFailIcon->IsVisible());
}

TEST_F(HudTest, ZFTierColoursRunFromCrimsonToBlue) {
  float rgb[3];
  cHudZFGauge::TierColour(0, rgb);
  EXPECT_NEAR(rgb[0], 210.0f / 255.0f, 1e-6f);
  cHudZFGauge::TierColour(4, rgb);
  EXPECT_NEAR(rgb[2], 205.0f / 255.0f, 1e-6f);
  cHudZFGauge::TierColour(9, rgb);
  EXPECT_NEAR(rgb[2], 205.0f / 255.0f, 1e-6f) << "beyond the table: the top tier";
}

// ---- Laps bar ----

TEST_F(HudTest, LapsBarSplitTextsForAnyDifference) {
  // The fields are minutes, seconds and milliseconds. -65.5 is one minute and 5.5 s; -1.0e9 is
  // 16666666 minutes and 40 s, so the minutes may outgrow their three digits and the buffer must
  // hold them. Values that are not finite read as zero.
  struct Case {
    float d;
    const char* text;
  } cases[] = {{0.0f, "+000.00.000"}, {1.25f, "+000.01.250"},    {-65.5f, "-001.05.500"},
               {NAN, "+000.00.000"},  {INFINITY, "+000.00.000"}, {-1.0e9f, "-16666666.40.000"}};
  char text[cHudLapsBar::kSplitBytes];
  for (const Case& c : cases) {
    cHudLapsBar::FormatSplit(c.d, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.d;
  }
  cHudLapsBar bar(0, true);
  bar.ShowSplitTime(-2.0f);
  EXPECT_TRUE(bar.mpSplitLabel->IsVisible());
  EXPECT_FLOAT_EQ(bar.mpSplitLabel->mpTextStrategy->mTopColour.r, 0.808f) << "behind: crimson";
  // The first call uses up more than the 2 s a split is shown, and the check follows one further
  // frame.
  bar.UpdateRaceProgress(2.1f);
  bar.UpdateRaceProgress(kFrame);
  EXPECT_FALSE(bar.mpSplitLabel->IsVisible()) << "a split shows for 2 s";
}

TEST_F(HudTest, LapsBarClockDigits) {
  cHudLapsBar bar(0, false);
  struct Case {
    // The tens of minutes are looked up separately from the last minute digit, and above 21 they
    // read as 0. 220 minutes has 22 tens and so gives 00. For -1 the unsigned value is 71582788
    // minutes and 15 s: the tens are far too large, the last digit 8 stays, and 08:15 results.
    int64_t t;
    const char* text;
  } cases[] = {{155, "02:35"},
               {0, "00:00"},
               {59 * 60 + 59, "59:59"},
               // 220 minutes: the tens of minutes have no text above 21.
               {220 * 60, "00:00"},
               // A negative time keeps its large digits (4294967295 s).
               {-1, "08:15"}};
  for (const Case& c : cases) {
    bar.ShowClock(c.t);
    EXPECT_STREQ(bar.mTimeText, c.text) << c.t;
  }
}

TEST_F(HudTest, LapsBarClampsTheLapAndPulsesTheLeader) {
  cHudLapsBar bar(0, true);
  bar.mLapTotal = 3;
  // The arguments are the position and the number of laps finished. The lap shown is one more than
  // the finished laps, held at the total: 0 finished reads 1, and 5 finished with a total of 3
  // reads 3.
  bar.ShowRaceState(2, 0);
  EXPECT_STREQ(bar.mLapText, "1");
  EXPECT_STREQ(bar.mLapTotalText, "/0");
  bar.ShowRaceState(1, 5);
  EXPECT_STREQ(bar.mLapText, "3") << "the lap after the last finish stays at the total";
  EXPECT_STREQ(bar.mPositionText, "1");
  auto* position = static_cast<cDOLabel*>(bar.mpPosRow[3]);
  EXPECT_NE(position->mpTextStrategy->mFlags & cDSText::kPulse, 0u);
  bar.ShowRaceState(2, 5);
  EXPECT_EQ(position->mpTextStrategy->mFlags & cDSText::kPulse, 0u);
  bar.ShowRaceState(9, 5);
  EXPECT_STREQ(bar.mPositionText, "6") << "clamped to the racer count";
  bar.SetCounter(4);  // single view: no counter strip, nothing happens
  EXPECT_STREQ(bar.mCounterText, "");
}

// ---- Player item bars ----

TEST_F(HudTest, ItemBarsRefreshBothOnAnyValueChange) {
  GameSession& session = GetGameSession();
  cHudPlayerItemBar first(0, 0);
  cHudPlayerItemBar second(0, 1);
  // Value A is the total behind the slash and value B the count in front of it, each stored per
  // item index.
  session.Viewports().SetViewportValueA(0, 10);
  session.Viewports().SetViewportValueB(0, 3);
  first.Update(kFrame);
  EXPECT_STREQ(first.mCountText, "3");
  EXPECT_STREQ(first.mTotalText, "/10");
  EXPECT_FLOAT_EQ(first.mpCount->mpTextStrategy->mTopColour.g, 0.757f) << "amber count";
  // Only index 1 changes, yet both bars must be marked: the event cannot tell them whose value
  // moved, so each refreshes at its own next Update.
  session.Viewports().SetViewportValueB(1, 7);
  EXPECT_EQ(first.mRefreshPending, 1) << "the event names no index";
  EXPECT_EQ(second.mRefreshPending, 1);
  second.Update(kFrame);
  EXPECT_STREQ(second.mCountText, "7");
  GetHudSwitches().mScoreWatcher = 1;
  // The switch is read when a bar is built, so the earlier bar keeps its place and serves as the
  // reference. A smaller y is lower on the screen.
  cHudPlayerItemBar shifted(0, 0);
  EXPECT_LT(shifted.mCountRect.y, first.mCountRect.y) << "the score watcher keeps the first row";
}

// ---- Notices ----

TEST_F(HudTest, NoticesObjectiveQueueKeepsThreeAndMissionStartClearsOnlyIt) {
  cHudNotices notices(0);
  const char* texts[] = {"one", "two", "three", "four"};
  for (const char* t : texts) notices.ShowMessage(t, 2);
  EXPECT_EQ(notices.mObjectiveCount, 3) << "a fourth is lost";
  // The oldest message sits at the highest index: with three queued, "one" is at 2, and "four" was
  // dropped rather than pushing it out.
  EXPECT_STREQ(notices.mObjectives[2].mpText, "one");
  for (int i = 0; i < 20; ++i) notices.ShowMessage("record", 5);
  EXPECT_EQ(notices.mRecordCount, 15);
  notices.ShowObjectivePassed(1);
  notices.Reset();
  EXPECT_EQ(notices.mObjectiveCount, 0);
  EXPECT_EQ(notices.mRecordCount, 15) << "records survive the mission start";
  EXPECT_EQ(notices.mPassedCount, 1);
  EXPECT_TRUE(notices.IsBusy());
  notices.ShowMessage("bad", 9);  // unknown kind: nothing
  // A null text of a known kind still takes a place in the queue, unlike the unknown kind before
  // it, so the count goes from 0 to 1.
  notices.ShowMessage(nullptr, 2);
  EXPECT_EQ(notices.mObjectiveCount, 1);
}

TEST_F(HudTest, NoticesObjectiveMessagesShowOneAfterAnotherOldestFirst) {
  cHudNotices notices(0);
  // Kinds 3 and 4 go into the same queue as kind 2, so messages of different kinds still wait for
  // one another.
  notices.ShowMessage("first", 3);
  notices.ShowMessage("second", 4);
  notices.Update(kFrame);
  EXPECT_STREQ(notices.mpObjective->mpTextStrategy->GetText(), "first");
  Step(&notices, 1.6f);
  EXPECT_EQ(notices.mObjectiveCount, 1);
  Step(&notices, kFrame * 2.0f);
  EXPECT_STREQ(notices.mpObjective->mpTextStrategy->GetText(), "second");
}

// ShowIconMessage hands out a new number each time, and HideIconMessage acts only on the latest
// one. Without that, a caller finishing late would remove a message that another caller has since
// put up.
TEST_F(HudTest, NoticesIconMessagesBelongToTheirNumber) {
  cHudNotices notices(0);
  const int32_t first = notices.ShowIconMessage(0, "button rleft", 0);
  notices.Update(0.1f);
  notices.HideIconMessage(first);
  EXPECT_EQ(notices.mBarTarget, cHudNotices::kBarOut) << "taken back while still sliding in";
  const int32_t a = notices.ShowIconMessage(0, "button rleft", 0);
  const int32_t b = notices.ShowIconMessage(0, "button back", 1);
  EXPECT_NE(a, b);
  notices.HideIconMessage(a);
  EXPECT_EQ(notices.mBarTarget, 0.0f) << "an older number no longer takes the bar back";
  notices.HideIconMessage(-1);
  EXPECT_EQ(notices.mBarTarget, 0.0f);
  Step(&notices, 0.6f);
  EXPECT_EQ(notices.mBarX, 0.0f) << "a slide takes 0.5 s";
  // The button picture is centred in a 24 by 24 box. Aspect 2 keeps the width 24 and halves the
  // height to 12, leaving (24 - 12) / 2 = 6 above; the narrow case is 16 wide with (24 - 16) / 2 =
  // 4 at the side.
  struct Case {
    float aspect;
    float box[4];
  } cases[] = {{2.0f, {0, 6, 24, 12}}, {0.5f, {4, 0, 16, 24}}, {1.0f, {0, 0, 24, 24}}};
  for (const Case& c : cases) {
    notices.mButtonAspect = c.aspect;
    notices.Update(kFrame);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(notices.mButtonBox[i], c.box[i]) << c.aspect << " " << i;
  }
}

TEST_F(HudTest, NoticesTextsAreCutOnACharacterBoundaryAndPassedIdsStopAtTheList) {
  // The two bytes of the first accented character are at 254 and 255. Cutting at 255 bytes would
  // keep only its lead byte and leave invalid UTF-8, so the copy has to stop at 254.
  std::string long_text(254, 'a');
  long_text += "\xC3\xA9\xC3\xA9";  // a two-byte character across byte 255
  char out[cHudNotices::kTextBytes];
  cHudNotices::CopyNoticeText(out, long_text.c_str());
  EXPECT_EQ(std::strlen(out), 254u) << "the split character is left out whole";
  cHudNotices::CopyNoticeText(out, nullptr);
  EXPECT_STREQ(out, "");
  cHudNotices notices(0);
  for (int i = 0; i < 30; ++i) notices.ShowObjectivePassed(i);
  EXPECT_EQ(notices.mPassedCount, cHudNotices::kPassedIds);
}

// ---- Radar ----

TEST_F(HudTest, RadarBearingsRangeAndHeights) {
  cHudRadar radar(0);
  const cVector3 at(0.0f, 0.0f, 0.0f);
  // Camera looking along +z: F = z, R = (F.z, 0, -F.x) = x.
  struct Case {
    cVector3 target;
    float bearing;
    float radius;
    const char* frame;
  } cases[] = {
      {{0, 0, 20}, 0.0f, 0.2f, "objectives"},  // straight ahead: no NaN
      {{20, 0, 0}, kPi / 2.0f, 0.2f, "objectives"},
      {{-20, 0, 0}, 3.0f * kPi / 2.0f, 0.2f, "objectives"},
      {{0, 0, 47.5f}, 0.0f, 0.475f, "objectives"},
      {{0, 0, 48.0f}, 0.0f, 0.675f, "arrow"},
      {{0, 3.0f, 10}, 0.0f, 0.1f, "up"},
      {{0, -3.0f, 10}, 0.0f, 0.1f, "down"},
      {{0, 2.9f, 10}, 0.0f, 0.1f, "objectives"},
  };
  for (const Case& c : cases) {
    radar.AddTargetFrom(c.target, 0, kFrame, at, 0.0f, 1.0f);
    EXPECT_FALSE(std::isnan(radar.mLastBearing));
    // A bearing straight ahead may come out just below a full turn. Shifting by 0.001 before the
    // fmod wraps such a value to about 0, so it compares equal to the expected 0.
    EXPECT_NEAR(std::fmod(radar.mLastBearing + 0.001f, 2.0f * kPi) - 0.001f, c.bearing, 2e-3f) << c.frame;
    EXPECT_NEAR(radar.mLastRadius, c.radius, 1e-4f) << c.frame;
  }
  // At the player's own ground position: the centre.
  radar.AddTargetFrom(at, 0, kFrame, at, 0.0f, 1.0f);
  EXPECT_NEAR(radar.mLastRadius, 0.0f, 1e-4f);
  EXPECT_FALSE(std::isnan(radar.mLastBearing));
}

TEST_F(HudTest, RadarHasTwentyFiveTargetsAndHidesTheSpareOnes) {
  cHudRadar radar(0);
  const cVector3 at(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < 26; ++i) radar.AddTargetFrom(cVector3(float(i), 0.0f, 5.0f), 0, kFrame, at, 0.0f, 1.0f);
  EXPECT_EQ(radar.mUsed, cHudRadar::kTargets) << "a 26th marker is ignored";
  // Hiding the spare targets also starts the count again, so the next marker goes into target 0.
  // It therefore belongs once at the end of each round of markers, as in a frame.
  radar.HideSpareTargets();
  radar.AddTargetFrom(cVector3(1.0f, 0.0f, 5.0f), 0, kFrame, at, 0.0f, 1.0f);
  radar.HideSpareTargets();
  EXPECT_TRUE(radar.mpTargets[0]->IsVisible());
  for (int i = 1; i < cHudRadar::kTargets; ++i) EXPECT_FALSE(radar.mpTargets[i]->IsVisible()) << i;
  radar.HideSpareTargets();
  EXPECT_FALSE(radar.mpTargets[0]->IsVisible()) << "no markers: every target hidden";
}

TEST_F(HudTest, RadarBlinkingMarkersShareOneTimer) {
  cHudRadar radar(0);
  const cVector3 at(0.0f, 0.0f, 0.0f);
  int toggles[2] = {};
  bool before[2] = {true, true};
  for (int frame = 0; frame < 64; ++frame) {
    for (int m = 0; m < 2; ++m) {
      radar.AddTargetFrom(cVector3(float(m), 0.0f, 5.0f), 1, 0.1f, at, 0.0f, 1.0f);
      const bool now = radar.mpTargets[m]->IsVisible();
      // The first frame has no earlier state to compare with, so it is not counted. Since the
      // shared timer advances at each placement, a toggle can fall on either marker, and the check
      // below adds both counts.
      if (frame > 0 && now != before[m]) ++toggles[m];
      before[m] = now;
    }
    radar.HideSpareTargets();
    radar.Update(0.0f);
  }
  // The timer gains 0.2 s a frame: a toggle every third placement.
  EXPECT_GT(toggles[0] + toggles[1], 10);
}

TEST_F(HudTest, RadarFollowsTheSessionsRadarFlag) {
  GameSession& session = GetGameSession();
  session.Viewports().SetRadarFlag(1);
  cHudRadar radar(0);
  EXPECT_TRUE(radar.mpContainer->IsVisible());
  // No Update runs between the flag change and the checks: the radar has to react to the change
  // itself.
  session.Viewports().SetRadarFlag(0);
  EXPECT_FALSE(radar.mpContainer->IsVisible());
  EXPECT_FALSE(radar.mpBase->IsVisible());
  session.Viewports().SetRadarFlag(1);
  EXPECT_TRUE(radar.mpDot->IsVisible());
}

// ---- The slots ----

TEST_F(HudTest, HudBuildsTheGaugeSlotsWithTheNoticesPiecesAsItsOwnChildren) {
  // The switches come before MakeHud because they decide which elements it builds; without them
  // the radar and item bar slots are not certain to be filled.
  GetHudSwitches().mRadarEnabled = 1;
  GetHudSwitches().mViewportFlags[0] = 1;
  GetHudSwitches().mViewportFlags[1] = 1;
  Hud* hud = MakeHud();
  ASSERT_NE(hud, nullptr);
  for (int32_t slot :
       {kHudNitroGauge, kHudZFGauge, kHudLapsBar, kHudRadar, kHudNotices, kHudPlayerItemBar0, kHudPlayerItemBar1}) {
    EXPECT_NE(hud->GetElement(slot), nullptr) << slot;
  }
  auto* notices = hud->GetElementAs<cHudNotices>(kHudNotices);
  // The objective label and sign are children of the Hud, so the notices must not count them as
  // their own; two owners would each try to delete them.
  EXPECT_TRUE(hud->GetChildList()->Contains(notices->GetObjectiveLabel()));
  EXPECT_TRUE(hud->GetChildList()->Contains(notices->GetFirstSign()));
  EXPECT_FALSE(notices->mOwnsObjectivePieces);
  cRect zf;
  hud->GetElement(kHudZFGauge)->GetRect(&zf);
  EXPECT_FLOAT_EQ(zf.x, -1.07f) << "single view moves the ZF gauge";
  Step(hud, 0.5f);
}

}  // namespace
