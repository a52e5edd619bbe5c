// The session's map-entity services as the entities reach them: the player
// action's seconds land on the timer the session shows (only while a
// mission runs), the level exit's go-to-level hands the quick-load level to
// the front end, and the event relay's trick tests read the trick table.
#include <string>

#include <gtest/gtest.h>

#include "game/session/GameSetup.h"
#include "support/DebugCapture.h"
#include "tests/game/session/SessionFakes.h"
#include "vehicles/TrickTable.h"
#include "world/mapentity/MapEntities.h"

namespace {

class SessionMapEntitiesTest : public session_fakes::SessionTest {
 protected:
  void TearDown() override {
    cMapEntity::DestroyAll();
    TrickTable::Destroy();
    SessionTest::TearDown();
  }
  // A shown mission timer of 30 s, started (it shows itself on the session).
  cMissionTimerEntity* MakeTimer(uint32_t id) {
    cMissionTimerEntity::Payload payload{};
    payload.mSeconds = 30;
    payload.mShown = 1;
    cMapEntity* entity = MapEntityFactory(60, id, &payload, sizeof payload);
    cMissionTimerEntity* timer = entity != nullptr ? entity->AsMissionTimer() : nullptr;
    if (timer == nullptr) return nullptr;
    timer->HandleMessage(kMapEntityTrigger);
    return timer;
  }
};

TEST_F(SessionMapEntitiesTest, ActionSecondsGoToTheShownTimerWhileAMissionRuns) {
  cMissionTimerEntity* timer = MakeTimer(700);
  ASSERT_NE(timer, nullptr);
  const float start = timer->GetRemaining();
  MapEntityServices& services = GetMapEntityServices();

  services.AddMissionTimerSeconds(5);
  EXPECT_EQ(timer->GetRemaining(), start) << "no mission runs";

  Session().BeginMission(3, false);
  Session().SetMissionTimerState(false, 700);
  services.AddMissionTimerSeconds(5);
  EXPECT_EQ(timer->GetRemaining(), start) << "the timer is not shown";

  Session().SetMissionTimerState(true, 700);
  services.AddMissionTimerSeconds(5);
  EXPECT_EQ(timer->GetRemaining(), start + 5.0f);

  Session().SetMissionTimerState(true, 701);
  services.AddMissionTimerSeconds(5);
  EXPECT_EQ(timer->GetRemaining(), start + 5.0f) << "the shown id names no timer";
}

TEST_F(SessionMapEntitiesTest, GoToLevelLeavesForTheFrontEndsQuickLoad) {
  DebugCapture debug;
  GetMapEntityServices().GoToLevel(2, 1);
  EXPECT_EQ(GetGameSetup().mQuickLevel, 2);
  EXPECT_EQ(GetGameSetup().mQuickMission, 1);
  EXPECT_EQ(FrontEndEntryReason, 7) << "the front end's quick-load entry";
  EXPECT_FALSE(debug.Contains("no game session")) << debug.Text();
  FrontEndEntryReason = 0;
}

TEST_F(SessionMapEntitiesTest, TrickTestsReadTheTrickTable) {
  MapEntityServices& services = GetMapEntityServices();
  EXPECT_FALSE(services.IsAirTrick(40)) << "no trick table";
  TrickTable* table = TrickTable::Create();
  ASSERT_NE(table, nullptr);
  table->mTricks[40].mIsAirTrick = 1;
  table->mTricks[40].mIsGroundTrick = 0;
  table->mTricks[41].mIsAirTrick = 0;
  table->mTricks[41].mIsGroundTrick = 1;
  EXPECT_TRUE(services.IsAirTrick(40));
  EXPECT_FALSE(services.IsGroundTrick(40));
  EXPECT_FALSE(services.IsAirTrick(41));
  EXPECT_TRUE(services.IsGroundTrick(41));
  EXPECT_FALSE(services.IsAirTrick(-1));
  EXPECT_FALSE(services.IsAirTrick(TrickTable::kTrickCount));
}

}  // namespace
