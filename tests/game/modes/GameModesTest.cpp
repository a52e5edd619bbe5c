// The timed modes' clock, the ranking's shared places, the factory's
// table and the screen-rectangle conversion.
#include <gtest/gtest.h>

#include <memory>

#include "game/controls/Controls.h"
#include "game/modes/GameModes.h"
#include "game/setup/Setup.h"
#include "physics/vehicle/FeatureFlags.h"
#include "vehicles/GameplayFeatureFlags.h"

namespace {

// The setup and the feature flags are global, and tests here change both, so they are put back
// after each one.
class GameModesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    GetGameSetup().Reset();
    ResetFeatureFlags();
  }
};

// Frames of a quarter second (exact in floats) until the mode reports the
// end.
int32_t FramesToFinish(GameMode& mode) {
  // Begin sets the clock, so it must come before the first Update. The result counts the frame
  // that reported the end, starting from 1. The loop's upper bound turns a mode that never ends
  // into -1 instead of a hang.
  mode.Begin();
  for (int32_t frame = 1; frame < 100000; ++frame) {
    if (mode.Update(0.25f) == GameMode::kStateFinished) return frame;
  }
  return -1;
}

TEST_F(GameModesTest, NoMinutesStillRunsOneSecondAndAFrame) {
  GetGameSetup().mMinutes = 0;
  TimedMode grab;
  SimpleTimedMode contest;
  // Before Begin the clock shows its own default and not the setup's minutes, which are 0 here.
  EXPECT_FLOAT_EQ(contest.GetTimeLeft(), 180.0f) << "before its start";
  // Four quarter-second frames use up the one second, and the fifth finds it past.
  EXPECT_EQ(FramesToFinish(grab), 5);
  EXPECT_EQ(FramesToFinish(contest), 5);
  GetGameSetup().mMinutes = 2;
  TimedMode longer;
  // Two minutes and the extra second are 121 seconds, or 484 frames, and one more ends the mode at
  // 485.
  EXPECT_EQ(FramesToFinish(longer), 121 * 4 + 1);
}

TEST_F(GameModesTest, TheCrashGrabTurnsCrashScoringOffAndTheContestLeavesIt) {
  // The contest has to come first: once the crash grab has switched flag 14 off, it stays off
  // until TearDown.
  SimpleTimedMode contest;
  contest.Begin();
  EXPECT_TRUE(IsFeatureEnabled(14));
  TimedMode grab;
  grab.Begin();
  EXPECT_EQ(grab.GetState(), GameMode::kStateStarting);
  EXPECT_FALSE(IsFeatureEnabled(14));
}

TEST_F(GameModesTest, EqualScoresShareAPlace) {
  struct Case {
    int32_t mScores[3];
    int32_t mPlaces[3];
  };
  const Case cases[] = {
      {{100, 100, 50}, {1, 1, 3}},
      {{10, 20, 30}, {3, 2, 1}},
      {{0, 0, 0}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    Player players[3];
    // The gap at index 1 stands for an empty seat. Ranking must step over it and still place the
    // two players after it.
    Player* list[4] = {&players[0], nullptr, &players[1], &players[2]};
    for (int32_t i = 0; i < 3; ++i) players[i].mMissionScore = c.mScores[i];
    // A place is one more than the number of players with a higher score: 100, 100, 50 gives 1, 1,
    // 3, with no second place. The last argument picks the mission score.
    RankPlayers(list, 4, true);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(players[i].mPosition, c.mPlaces[i]) << c.mScores[0] << " case, " << i;
    // The plain score ranks the crash grab.
    RankPlayers(list, 4, false);
    // The plain scores were not set, so they are equal and everyone comes first, whatever the
    // mission scores say.
    for (const Player& player : players) EXPECT_EQ(player.mPosition, 1);
  }
}

TEST_F(GameModesTest, TheFactoryMakesTheTimedModesAndNoneOutsideTheTable) {
  std::unique_ptr<GameMode> contest(CreateGameModeById(7));
  std::unique_ptr<GameMode> grab(CreateGameModeById(8));
  EXPECT_NE(dynamic_cast<SimpleTimedMode*>(contest.get()), nullptr);
  EXPECT_NE(dynamic_cast<TimedMode*>(grab.get()), nullptr);
  // The two modes are separate types, so this cast tells them apart. Ids 7 and 8 are the end of
  // the table, and 9 already gives null.
  EXPECT_EQ(dynamic_cast<SimpleTimedMode*>(grab.get()), nullptr);
  for (int32_t id : {-1, 9, 400}) EXPECT_EQ(CreateGameModeById(id), nullptr) << id;
}

TEST_F(GameModesTest, ScreenRectanglesBecomeDisplaySpace) {
  const DisplayRect whole = ScreenRectToViewport(0.0f, 0.0f, 640.0f, 480.0f);
  EXPECT_FLOAT_EQ(whole.mLeft, -1.0f);
  EXPECT_FLOAT_EQ(whole.mBottom, -1.0f);
  EXPECT_FLOAT_EQ(whole.mWidth, 2.0f);
  EXPECT_FLOAT_EQ(whole.mHeight, 2.0f);
  // The top-right quarter: y counts from the top.
  const DisplayRect quarter = ScreenRectToViewport(320.0f, 0.0f, 320.0f, 240.0f);
  EXPECT_FLOAT_EQ(quarter.mLeft, 0.0f);
  // Halves of 640 by 480 become 1 unit. The left edge is 320 / 320 - 1 = 0, and the bottom is 1 -
  // (0 + 240) / 240 = 0, because display space counts y upwards and the rectangle is named by its
  // lower edge.
  EXPECT_FLOAT_EQ(quarter.mBottom, 0.0f);
  EXPECT_FLOAT_EQ(quarter.mWidth, 1.0f);
  EXPECT_FLOAT_EQ(quarter.mHeight, 1.0f);
}

}  // namespace
