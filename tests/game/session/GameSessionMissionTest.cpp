// The session's mission state: a mission's begin, result, fade and finish,
// its times, and the progress flags of the current profile.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/profiles/Profiles.h"
#include "game/replay/Replay.h"
#include "game/session/GameSession.h"
#include "game/setup/Setup.h"
#include "tests/game/session/SessionFakes.h"
#include "world/mapentity/MapEntities.h"

namespace {

using session_fakes::EventRecorder;

// Viewport 0's screen fade as the HUD would answer it.
class FakeFadeHud : public HudHooks {
 public:
  // Leaves the state at 1, which the mission code takes as still fading. Nothing here moves it on;
  // a test sets the end state itself.
  bool FadeOut(int32_t viewport, int32_t action) override {
    mCalls.push_back("fade out " + std::to_string(viewport) + " action " + std::to_string(action));
    mState = 1;
    return true;
  }
  bool FadeIn(int32_t viewport) override {
    mCalls.push_back("fade in " + std::to_string(viewport));
    return true;
  }
  // One state answers for whichever viewport is asked about.
  int32_t GetFadeState(int32_t) override { return mState; }
  void SetFadeInstant(int32_t viewport, bool instant) override {
    mCalls.push_back("instant " + std::to_string(viewport) + " " + (instant ? "on" : "off"));
  }
  void SetHudOn(bool on) override { mCalls.push_back(on ? "hud on" : "hud off"); }
  // Each call is kept as a line of text with its arguments, so one comparison checks the calls,
  // their order and their values.
  std::vector<std::string> mCalls;
  int32_t mState = 0;
};

// Puts a fake HUD, a replay recorder and an event listener around the session. The session holds
// pointers to the fake and the listener, which are members here, so TearDown detaches both before
// the base class takes the session down.
class GameSessionMissionTest : public session_fakes::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    SetHudHooks(&mHud);
    ASSERT_TRUE(ReplayRecorder::Initialise());
    for (int32_t event : {kMissionBegun, kMissionFinished, kMissionTimerChanged}) {
      ASSERT_TRUE(Session().Subscribe(event, &mEvents));
    }
  }
  void TearDown() override {
    for (int32_t event : {kMissionBegun, kMissionFinished, kMissionTimerChanged})
      Session().Unsubscribe(event, &mEvents);
    SetHudHooks(nullptr);
    ReplayRecorder::Uninitialise();
    SessionTest::TearDown();
  }
  FakeFadeHud mHud;
  // Declared ahead of mEvents, which is given its address: members are built in this order and
  // destroyed in reverse, so the log outlives its writer.
  std::vector<std::string> mLog;
  EventRecorder mEvents{"session", &mLog};
};

TEST_F(GameSessionMissionTest, AMissionEndsThroughViewportZerosFadeAndGivesTheReplayBack) {
  ReplayRecorder::Enable();
  ASSERT_TRUE(ReplayRecorder::IsEnabled());
  // The second argument asks for the replay to be stopped. The recorder is on at this moment, and
  // that is remembered for the end of the mission.
  Session().Mission().BeginMission(3, true);
  EXPECT_TRUE(Session().IsMissionRunning());
  EXPECT_EQ(Session().Mission().GetRunningMissionId(), 3);
  EXPECT_FALSE(ReplayRecorder::IsEnabled()) << "stop replay";
  Session().Mission().BeginMission(5, false);
  EXPECT_EQ(Session().Mission().GetRunningMissionId(), 3) << "a second begin is ignored";

  Session().Mission().ShowMissionResult(false);
  // A second result while the first still fades out starts the fade again.
  Session().Mission().ShowMissionResult(true);
  // Each result gives three calls: HUD on, fade out, then the instant switch, which follows the
  // argument. The first result passes false and gives off, the second passes true and gives on.
  EXPECT_EQ(mHud.mCalls, (std::vector<std::string>{"hud on", "fade out 0 action 1", "instant 0 off", "hud on",
                                                   "fade out 0 action 1", "instant 0 on"}));
  EXPECT_TRUE(Session().Mission().HasMissionEnded());

  // FadeOut left the fake's state at 1, so this step must leave the mission running.
  Session().Mission().PreUpdate();
  EXPECT_TRUE(Session().IsMissionRunning()) << "still fading out";
  // State 3 is what PreUpdate waits for: the next step finishes the mission, clears its id to -1
  // and restores the recorder.
  mHud.mState = 3;
  Session().Mission().PreUpdate();
  EXPECT_FALSE(Session().IsMissionRunning());
  EXPECT_FALSE(Session().Mission().HasMissionEnded());
  EXPECT_EQ(Session().Mission().GetRunningMissionId(), -1);
  EXPECT_TRUE(ReplayRecorder::IsEnabled()) << "enabled again, as it was at the begin";
  // Each entry holds the listener's name, the event number and its value. There is one for the
  // begin and one for the finish; the ignored begin and the repeated result add none.
  EXPECT_EQ(mLog, (std::vector<std::string>{"session 0 0", "session 4 0"}));

  // Without a mission, the result and the finish do nothing.
  mHud.mCalls.clear();
  Session().Mission().ShowMissionResult(false);
  Session().Mission().FinishMission();
  EXPECT_TRUE(mHud.mCalls.empty());
  EXPECT_EQ(mLog.size(), 2u);
}

// The result's fade runs from its callers: out at the result, back in when
// the player acknowledges it.
TEST_F(GameSessionMissionTest, AnAcknowledgedResultFadesViewportZeroBackIn) {
  Session().Mission().BeginMission(1, false);
  Session().Mission().ShowMissionResult(false);
  // Drops the entries of the fade out, so that the list below holds only what the acknowledgement
  // causes.
  mHud.mCalls.clear();
  Session().Mission().AcknowledgeResult();
  EXPECT_EQ(mHud.mCalls, (std::vector<std::string>{"fade in 0"}));
  EXPECT_TRUE(Session().Mission().IsResultAcknowledged());
}

// The recorder's state is noted at the begin even when the mission does not ask for a stop.
// Switching it on during the mission does not count: the finish puts back the off state that was
// found.
TEST_F(GameSessionMissionTest, AReplayOffAtTheBeginStaysOffAfterTheMission) {
  ReplayRecorder::Disable();
  Session().Mission().BeginMission(0, false);
  ReplayRecorder::Enable();
  // The finish is called directly, with no result shown and no fade to wait for.
  Session().Mission().FinishMission();
  EXPECT_FALSE(ReplayRecorder::IsEnabled());
}

// Both times go through the same rule: a finite value above zero is kept, everything else is
// stored as 0. Positive infinity becomes 0 too and is not cut to some largest value.
TEST_F(GameSessionMissionTest, MissionTimesNeverStoreLessThanZeroOrNoNumber) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float mIn;
    float mOut;
  } cases[] = {{2.5f, 2.5f}, {-3.0f, 0.0f}, {0.0f, 0.0f}, {std::nanf(""), 0.0f}, {kInf, 0.0f}, {-kInf, 0.0f}};
  for (const auto& c : cases) {
    Session().Mission().SetMissionTime(c.mIn);
    Session().Mission().SetMissionTimeB(c.mIn);
    EXPECT_EQ(Session().Mission().GetMissionTime(), c.mOut) << c.mIn;
    EXPECT_EQ(Session().Mission().GetMissionTimeB(), c.mOut) << c.mIn;
  }
  Session().Mission().SetMissionTimerState(true, 7);
  EXPECT_TRUE(Session().Mission().IsMissionTimerShown());
  EXPECT_EQ(Session().Mission().GetMissionTimerValue(), 7u);
  // One entry only, from the timer state with its value 7: the twelve time settings in the loop
  // above raise none of the subscribed events.
  EXPECT_EQ(mLog, (std::vector<std::string>{"session 10 7"}));

  // Only the reset gives the unset -1.0 back; a running mission stays.
  Session().Mission().BeginMission(2, false);
  // A value other than 0, so that the reset has something to clear.
  Session().SetActivityType(2);
  Session().Mission().ResetMissionState();
  // The setters cannot produce this value, since they turn a negative time into 0, so -1.0 tells
  // an unset time from a stored one.
  EXPECT_EQ(Session().Mission().GetMissionTime(), -1.0f);
  EXPECT_EQ(Session().Mission().GetMissionTimeB(), -1.0f);
  EXPECT_FALSE(Session().Mission().IsMissionTimerShown());
  EXPECT_EQ(Session().GetActivityType(), 0u);
  EXPECT_EQ(Session().Mission().GetRunningMissionId(), 2);
}

// The flags are read and written in the block of the current profile, the
// setup's level and slot at the time of the call.
TEST_F(GameSessionMissionTest, ProgressFlagsFollowTheCurrentProfileLevelAndSlot) {
  // The profile manager does not exist yet. A read must give 0 and a write must do nothing.
  EXPECT_EQ(Session().Mission().GetProgressFlagA(0), 0) << "no profiles: nothing";
  Session().Mission().SetProgressFlagA(0, 1);

  GameDataManager* profiles = GameDataManager::Create();
  ASSERT_NE(profiles, nullptr);
  GameSetup& setup = GetGameSetup();
  setup.mLevel = 1;
  setup.mMissionSlot = 0;
  profiles->SetCurrentProfile(2);
  Session().Mission().SetProgressFlagA(4, 1);
  Session().Mission().SetProgressFlagB(9, 1);
  // Flag C takes no value: the call can only set it to 1.
  Session().Mission().SetProgressFlagC(0);
  // The valid indices run from 0 to 9, as the write to 9 shows; 10 is the first past the end and
  // -1 the last before the start.
  Session().Mission().SetProgressFlagA(10, 1);
  Session().Mission().SetProgressFlagB(-1, 1);
  // The block is read straight from profile 2 at level 1 and slot 0, so the test proves where the
  // flags are stored and not merely that the getters agree with the setters.
  const MissionBlock* block = profiles->mProfiles[2].GetMissionBlock(1, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->mProgressA[4], 1);
  EXPECT_EQ(block->mProgressB[9], 1);
  EXPECT_EQ(block->mProgressC[0], 1);
  EXPECT_EQ(block->mProgressC[1], 0) << "index 10 and -1 write nothing";
  EXPECT_EQ(Session().Mission().GetProgressFlagA(4), 1);
  EXPECT_EQ(Session().Mission().GetProgressFlagA(10), 0);

  // Only the setup changes, with no call to the session, so the getter must look the block up anew
  // each time.
  setup.mMissionSlot = 1;
  EXPECT_EQ(Session().Mission().GetProgressFlagA(4), 0) << "another slot";
  // The slot is put back first, so that the profile is the only difference in the next check.
  setup.mMissionSlot = 0;
  profiles->SetCurrentProfile(3);
  EXPECT_EQ(Session().Mission().GetProgressFlagA(4), 0) << "another profile";
  // The manager is global, and the opening check of this test needs a start without one, so it is
  // not left behind for other tests.
  GameDataManager::Destroy();
}

// The map entities' mission calls reach the session: the controller's
// "not running" flag is the fade's jump, its progress flag array C.
TEST_F(GameSessionMissionTest, TheMapEntitiesMissionCallsReachTheSession) {
  GameDataManager* profiles = GameDataManager::Create();
  ASSERT_NE(profiles, nullptr);
  GetGameSetup().mLevel = 0;
  GetGameSetup().mMissionSlot = 0;
  MapEntityServices& services = GetMapEntityServices();
  services.BeginMission(4, 0);
  EXPECT_EQ(services.GetRunningMissionId(), 4u);
  // The begun flag lands in array C and the started flag in array B, while A stays untouched. The
  // checks go through the session, so a mix-up of the arrays would show.
  services.SetProgressFlag(MapEntityServices::kProgressBegun, 4);
  services.SetProgressFlag(MapEntityServices::kProgressStarted, 4);
  EXPECT_EQ(Session().Mission().GetProgressFlagC(4), 1);
  EXPECT_EQ(Session().Mission().GetProgressFlagB(4), 1);
  EXPECT_EQ(Session().Mission().GetProgressFlagA(4), 0);
  EXPECT_TRUE(services.GetProgressFlag(MapEntityServices::kProgressBegun, 4));
  // The services' path uses the session's own rule for times, so -2.0 is stored as 0.
  services.SetMissionTime(-2.0f);
  EXPECT_EQ(Session().Mission().GetMissionTime(), 0.0f);
  services.ShowMissionResult(4, true);
  EXPECT_EQ(mHud.mCalls.back(), "instant 0 on");
  GameDataManager::Destroy();
}

// The setup-player spawners fill the setup's local slots in order, each from
// its own entry; the slots the setup leaves free are never taken.
TEST_F(GameSessionMissionTest, SetupPlayersTakeTheSetupsLocalSlotsInOrder) {
  // Two entries are set to a pad and the others stay as they are. After two players
  // FindFreeLocalSlot must give -1, although slot 2 of the session is still empty.
  GameSetup& setup = GetGameSetup();
  for (int32_t slot : {0, 1}) {
    setup.mSelections[slot].mControllerType = kControllerPad;
    setup.mSelections[slot].SetVehicleName("QX_Dirt_1");
    setup.mSelections[slot].mVehicleClass = kVehicleClassMotorbike;
  }
  setup.mSelections[1].mPort = 2;
  MapEntityServices& services = GetMapEntityServices();
  const cVector3 at{3.0f, 0.0f, 6.0f};
  EXPECT_EQ(services.FindFreeLocalSlot(), 0);
  ASSERT_TRUE(services.CreateSetupPlayer(0, at, kMatrix33Identity));
  EXPECT_EQ(services.FindFreeLocalSlot(), 1);
  ASSERT_TRUE(services.CreateSetupPlayer(1, at, kMatrix33Identity));
  EXPECT_EQ(services.FindFreeLocalSlot(), -1);
  EXPECT_EQ(Session().GetLocalPlayerCount(), 2);
  EXPECT_EQ(Session().GetControllerType(1), uint32_t(kControllerPad));
  EXPECT_EQ(Session().GetPlayer(2), nullptr);
  // The two values just outside the range: -1 before the first slot and kMaxPlayers after the
  // last.
  for (int32_t slot : {-1, GameSession::kMaxPlayers})
    EXPECT_FALSE(services.CreateSetupPlayer(slot, at, kMatrix33Identity));
}

}  // namespace
