// What a mission's end writes into the profiles: a story race won in the
// profile's own level and mission moves its story on, and a Vedar Odid's
// score goes into the level's best three.
#include <gtest/gtest.h>

#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/race/Race.h"
#include "game/session/InGame.h"
#include "game/setup/Setup.h"
#include "tests/game/session/SessionFakes.h"
#include "tests/support/DebugCapture.h"

namespace {

// Real players with a race tracker, and no vehicle.
class RacerOps : public SessionPlayerOps {
 public:
  Player* Create(int32_t slot, const PlayerSelection& selection, const cVector3&, const cMatrix33&) override {
    auto* player = new Player();
    player->mPlayerNumber = slot;
    player->mControllerType = static_cast<int32_t>(selection.mControllerType);
    player->mpRaceTracker = new RaceTracker(player);
    return player;
  }
  void Destroy(Player* player) override { delete player; }
};

class MissionEndTest : public session_fakes::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    SetSessionPlayerOps(&mRacers);
    ASSERT_TRUE(CreateRaceRecord());
    mpProfiles = GameDataManager::Create();
    ASSERT_NE(mpProfiles, nullptr);
    mpProfiles->SetCurrentProfile(0);
    GetGameSetup().mLevel = 1;
    GetGameSetup().mMissionSlot = 0;
    PlayerSelection selection;
    selection.SetVehicleName("TestDirtBike");
    selection.mControllerType = kControllerPad;
    selection.mVehicleClass = 2;
    Session().CreatePlayer(0, selection, cVector3(0.0f, 0.0f, 0.0f), kMatrix33Identity);
    mpPlayer = Session().GetPlayer(0);
    ASSERT_NE(mpPlayer, nullptr);
    ASSERT_NE(mpPlayer->mpRaceTracker, nullptr);
  }
  void TearDown() override {
    SessionTest::TearDown();
    DeleteRaceRecord();
    GameDataManager::Destroy();
  }
  void Finish(int32_t place) {
    mpPlayer->mpRaceTracker->mState = RaceTracker::kStateFinished;
    mpPlayer->mpRaceTracker->mFinalPosition = place;
    mpPlayer->mpRaceTracker->mFinishTime = 42.5f;
  }
  RacerOps mRacers;
  GameDataManager* mpProfiles = nullptr;
  Player* mpPlayer = nullptr;
};

// Only a win in the profile's current level and mission advances it.
TEST_F(MissionEndTest, AStoryRaceWonInTheProfilesOwnMissionAdvancesIt) {
  const struct {
    int32_t place;
    uint32_t storyLevel;
    uint32_t storyMission;
    bool advances;
  } kCases[] = {
      {1, 1, 0, true},   // won, the profile's own mission
      {2, 1, 0, false},  // second place
      {1, 2, 0, false},  // won, but the profile is in another level
      {1, 1, 3, false},  // won, but the profile is at another mission
  };
  DebugCapture debug;
  for (const auto& c : kCases) {
    ProfileRecord& profile = *mpProfiles->GetCurrentProfile();
    profile.mStoryLevel = c.storyLevel;
    profile.mStoryMission = c.storyMission;
    profile.mCompletionCounter = 0;
    Finish(c.place);
    cInGame::EndStoryRace();
    const bool moved = profile.mStoryLevel != c.storyLevel || profile.mStoryMission != c.storyMission ||
                       profile.mCompletionCounter != 0;
    EXPECT_EQ(moved, c.advances) << "place " << c.place << ", level " << c.storyLevel << ", mission " << c.storyMission;
  }
  EXPECT_TRUE(debug.Contains("story race ended (won, 42.50 s)")) << debug.Text();
  EXPECT_FALSE(debug.Contains("not built yet")) << debug.Text();
}

TEST_F(MissionEndTest, AVedarOdidScoreGoesIntoTheLevelsBestThree) {
  ScoreTable* table = mpProfiles->GetScoreTable(1);
  ASSERT_NE(table, nullptr);
  table->Reset();
  for (int32_t score : {300, 500, 100}) {
    mpPlayer->mMissionScore = score;
    cInGame::InsertRushScore();
  }
  EXPECT_EQ(table->mBest[0], 500);
  EXPECT_EQ(table->mBest[1], 300);
  EXPECT_EQ(table->mBest[2], 100);
  EXPECT_EQ(mpProfiles->GetScoreTable(0)->mBest[0], 0) << "another level's table";
}

}  // namespace
