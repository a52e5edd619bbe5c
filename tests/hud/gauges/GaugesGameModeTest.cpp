// What the gauges read of the running game mode: the stunt fight's score to
// beat on the ZF gauge, the modes' clocks and the long jump's distance on
// the laps bar, and the mission timer ahead of them.
#include <string>

#include <gtest/gtest.h>

#include "game/modes/Modes.h"
#include "game/session/Session.h"
#include "hud/gauges/Gauges.h"
#include "tests/hud/tricks/TrickDisplayFixture.h"
#include "world/mapentity/MapEntities.h"

namespace {

using GaugesGameModeTest = trickstest::TrickDisplayTest;

class ScoreMode : public GameMode {
 public:
  int32_t Update(float) override { return mState; }
  int32_t GetScoreToPass() override { return 500; }
};

TEST_F(GaugesGameModeTest, TheStuntFightShowsTheScoreToBeatOnceAModeRuns) {
  GetGameSetup().mMissionType = 9;
  GameSession& session = GetGameSession();
  session.SetActivityType(1);
  cHudZFGauge gauge(0);
  gauge.RefreshNumber();
  EXPECT_STREQ(gauge.mNumberText, "0") << "no mode: nothing changes";
  ScoreMode mode;
  GameMode::SetCurrent(&mode);
  gauge.RefreshNumber();
  EXPECT_STREQ(gauge.mNumberText, "500");
  GameMode::SetCurrent(nullptr);
  session.SetActivityType(0);
}

TEST_F(GaugesGameModeTest, TheLapsBarShowsTheClockOfTheModeItsMissionTypeNames) {
  struct Case {
    int32_t type;
    bool shown;
    const char* text;
    int32_t strip;
  };
  // The stunt contest's mode starts with 180 seconds left; the crash grab
  // also shows its counter strip; the wrong kind of mode, or a type that
  // runs none, changes nothing.
  const Case cases[] = {{16, true, "03:00", 0}, {17, true, "03:00", 1}, {9, false, "", 0}, {15, false, "", 0}};
  for (const Case& c : cases) {
    GetGameSetup().mMissionType = c.type;
    cHudLapsBar bar(0, false);
    SimpleTimedMode mode;
    GameMode::SetCurrent(&mode);
    bar.UpdateTime(hudtest::kFrame);
    GameMode::SetCurrent(nullptr);
    EXPECT_EQ(bar.mTimeShown != 0, c.shown) << c.type;
    EXPECT_STREQ(bar.mTimeText, c.text) << c.type;
    EXPECT_EQ(bar.mCounterStrip, c.strip) << c.type;
  }
  // No mode at all: nothing either.
  GetGameSetup().mMissionType = 16;
  cHudLapsBar bar(0, false);
  bar.UpdateTime(hudtest::kFrame);
  EXPECT_EQ(bar.mTimeShown, 0);
}

TEST_F(GaugesGameModeTest, TheMissionTimerComesBeforeTheModesClock) {
  GetGameSetup().mMissionType = 16;
  GameSession& session = GetGameSession();
  session.Mission().SetMissionTimerState(true, 0);
  session.Mission().SetMissionTime(64.5f);
  SimpleTimedMode mode;
  GameMode::SetCurrent(&mode);
  cHudLapsBar bar(0, false);
  bar.UpdateTime(hudtest::kFrame);
  GameMode::SetCurrent(nullptr);
  session.Mission().SetMissionTimerState(false, 0);
  EXPECT_STREQ(bar.mTimeText, "01:05");
}

TEST_F(GaugesGameModeTest, TheLongJumpShowsItsDistanceOnlyForAMeasuringVariant) {
  GetGameSetup().mMissionType = 13;
  for (int32_t variant : {TopScoreMode::kScore, TopScoreMode::kJump}) {
    cHudLapsBar bar(0, false);
    TopScoreMode mode(variant);
    GameMode::SetCurrent(&mode);
    bar.Update(hudtest::kFrame);
    GameMode::SetCurrent(nullptr);
    EXPECT_EQ(bar.mDistanceShown, variant == TopScoreMode::kJump ? 1 : 0) << variant;
    if (variant == TopScoreMode::kJump) EXPECT_STREQ(bar.mTimeText, "00.00");
  }
}

}  // namespace
