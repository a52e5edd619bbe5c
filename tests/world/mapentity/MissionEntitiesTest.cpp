// The mission flow: the controller's run from activate to the success or
// failure pair, the timer's arming and countdown, the score target, the
// stop and the level exit, and the game-mode controller with and without a
// mode.
#include "world/mapentity/MissionEntities.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/world/mapentity/MapEntityFakes.h"

using mapentity_fakes::FakeServices;
using mapentity_fakes::MapEntityFixture;

namespace {

// Records the calls in the order the mode gets them.
class FakeMode : public GameMode {
 public:
  // Borrows the services' log and does not own it, so calls to the mode and calls to the services
  // land in one list in their true order. The vector has to outlive the mode.
  explicit FakeMode(std::vector<std::string>* calls) : mpCalls(calls) {}
  void SetupParticipants() override { mpCalls->push_back("mode SetupParticipants"); }
  void Begin() override { mpCalls->push_back("mode Begin"); }
  void SetParams(uint32_t, uint32_t) override { mpCalls->push_back("mode SetParams"); }
  void Activate() override { mpCalls->push_back("mode Activate"); }
  void Deactivate() override { mpCalls->push_back("mode Deactivate"); }
  // Ignores the time step and returns the stored state, so a mode ends exactly when a test sets
  // that state.
  int32_t Update(float) override { return mState; }
  std::vector<std::string>* mpCalls;
};

// Stands in for the mission services: requests are logged, and the answers (sub-state, score,
// replay, mission type) come from fields a test changes between updates. Some calls also feed
// back. BeginMission stores the id that GetRunningMissionId then returns, and NotifySessionEvent
// passes the event on to the session listeners, so one entity's notice can reach another as it
// would in a running level.
class MissionServices : public FakeServices {
 public:
  int32_t GetInGameSubState() override { return mSubState; }
  void StartMission() override { Log("StartMission"); }
  void EndMission() override { Log("EndMission"); }
  void StopForEnding() override { Log("StopForEnding"); }
  void NotifySessionEvent(int32_t event, intptr_t value) override {
    // Logged before it is passed on, so the entry stands ahead of any calls the listeners make in
    // response.
    Log("Notify " + std::to_string(event));
    NotifySession(event, value);
  }
  void BeginMission(uint32_t id, uint32_t) override {
    mMission = id;
    Log("BeginMission " + std::to_string(id));
  }
  uint32_t GetRunningMissionId() override { return mMission; }
  void SetProgressFlag(int32_t flag, uint32_t id) override {
    Log("Progress " + std::to_string(flag) + " " + std::to_string(id));
  }
  void ShowNotice(const char* text, int32_t kind) override {
    Log(std::string("Notice ") + text + " " + std::to_string(kind));
  }
  void ShowPlayerResult(int32_t slot) override { Log("Result " + std::to_string(slot)); }
  void SetMissionTime(float seconds) override { mShownTime = seconds; }
  int32_t GetMissionScore() override { return mScore; }
  bool IsReplayPlaying() override { return mbReplay; }
  void GoToLevel(int32_t level, int32_t slot) override {
    Log("GoToLevel " + std::to_string(level) + " " + std::to_string(slot));
  }
  int32_t GetMissionType() override { return mMissionType; }
  GameMode* CreateGameMode(int32_t index) override {
    Log("CreateGameMode " + std::to_string(index));
    // The mode writes into this object's own mCalls. mpMode is the tests' handle on the mode
    // created last, and each new call replaces it.
    mpMode = new FakeMode(&mCalls);
    return mpMode;
  }
  void ShowBonusGameScores(int32_t index) override { Log("BonusScores " + std::to_string(index)); }
  void ShowRetryBox() override { Log("RetryBox"); }

  int32_t mSubState = kSubStateRunning;
  uint32_t mMission = 0;
  float mShownTime = -1.0f;
  int32_t mScore = 0;
  bool mbReplay = false;
  int32_t mMissionType = 1;
  FakeMode* mpMode = nullptr;
};

class MissionTest : public MapEntityFixture {
 protected:
  void SetUp() override {
    MapEntityFixture::SetUp();
    SetMapEntityServices(&mMission);
  }
  static void Counter(MapEntityWriter& writer, const char* name) {
    writer.Begin(40, name);
    writer.I32(1000);
  }
  void LoadAll(MapEntityWriter& writer) {
    ASSERT_TRUE(Load(writer));
    cMapEntity::InitialiseAll();
  }
  // Dereferences the result of Find at once, so the name must belong to a counter that is loaded
  // at that moment.
  int32_t Counted(const char* name) { return Find<cCounterEntity>(name)->GetCount(); }
  // Counts the log entries that begin with the prefix; rfind with position 0 can match only at the
  // start. "Result 1" would also count an entry "Result 10", and "CreateGameMode" alone counts a
  // creation with any index.
  int Calls(const std::string& prefix) const {
    int n = 0;
    for (const std::string& call : mMission.mCalls) n += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  MissionServices mMission;
};

// The controller, the notices and the start entity as a level wires them.
TEST_F(MissionTest, ControllerSendsSuccessOrFailureAtTheEnd) {
  // Runs the same level twice, differing only in whether the success notice is sent. The services
  // object lives through both rounds, so its log and running mission id are cleared by hand first.
  for (const bool succeed : {true, false}) {
    SCOPED_TRACE(succeed ? "success" : "failure");
    mMission.mCalls.clear();
    mMission.mMission = 0;
    MapEntityWriter writer;
    // Each counter is the target of one thing the controller sends, which turns every outgoing
    // message into a number that can be checked.
    for (const char* name : {"won", "lost", "started", "ended"}) Counter(writer, name);
    writer.Begin(107, "mission");
    // This 7 is the mission id that comes back in "BeginMission 7" and in the progress calls.
    writer.U32(7);
    writer.Pair("won", kMapEntityTrigger);
    writer.Pair("lost", kMapEntityTrigger);
    writer.U32(0);
    writer.Id("started");
    writer.Id("ended");
    writer.Begin(132, "startNotice");
    writer.Begin(131, "successNotice");
    LoadAll(writer);
    auto* mission = Find<cMissionEntity>("mission");
    ASSERT_NE(mission, nullptr);

    // Its first update starts the mission unless it already runs.
    mMission.mSubState = 0;
    cMapEntity::UpdateAll(0.1f);
    EXPECT_EQ(Calls("StartMission"), 1);

    // The start notice before activate does not start it.
    cMapEntity::SendMessageByName("startNotice", kMapEntityTrigger);
    EXPECT_EQ(mission->GetState(), cMissionEntity::kIdle);
    // Activating begins the mission but does not make it run: "started" is counted only after the
    // start notice that follows. Starting therefore takes two messages in this order, and the same
    // notice sent earlier left the controller idle.
    cMapEntity::SendMessageByName("mission", kMapEntityActivate);
    EXPECT_EQ(Calls("BeginMission 7"), 1);
    EXPECT_EQ(Calls("Progress 2 7"), 1);
    cMapEntity::SendMessageByName("startNotice", kMapEntityTrigger);
    EXPECT_EQ(mission->GetState(), cMissionEntity::kRunning);
    EXPECT_EQ(Counted("started"), 1);
    // The notice itself shows whether or not a mission runs.
    EXPECT_EQ(Calls("Notice MESSAGEBOX_MISSIONSTART 0"), 2);
    EXPECT_EQ(Calls("Progress 1 7"), 1);

    // The success notice only settles the outcome; the end event is what returns the controller to
    // idle. Without the notice the same event leads to the "lost" pair, so failure is the result
    // unless success was reported first.
    if (succeed) cMapEntity::SendMessageByName("successNotice", kMapEntityTrigger);
    mMission.NotifySession(MapEntityServices::kEventMissionEnd, 0);
    EXPECT_EQ(mission->GetState(), cMissionEntity::kIdle);
    EXPECT_EQ(Counted("ended"), 1);
    EXPECT_EQ(Counted("won"), succeed ? 1 : 0);
    EXPECT_EQ(Counted("lost"), succeed ? 0 : 1);
    // A second end event finds it idle.
    mMission.NotifySession(MapEntityServices::kEventMissionEnd, 0);
    // Back in idle, the controller must not send its end message again, or a level would run its
    // closing steps twice.
    EXPECT_EQ(Counted("ended"), 1);
    cMapEntity::DestroyAll();
    // The services outlive the entities. A listener still registered here would be called in the
    // next round through a pointer to a destroyed entity.
    EXPECT_TRUE(mMission.mSessionSinks.empty());
  }
}

// Three players cover the cases: 0 rides normally, 1 has crashed and 2 is off the vehicle without
// the crash flag. The last one gets a result too, so being off counts like a crash here.
TEST_F(MissionTest, FailureNoticeShowsResultsOfCrashedPlayersOnly) {
  mMission.AddPlayer(0, {0, 0, 0});
  mMission.AddPlayer(1, {5, 0, 0});
  mMission.mPlayers[1].mbCrashed = true;
  mMission.AddPlayer(2, {9, 0, 0});
  mMission.mPlayers[2].mbRiderOn = false;
  MapEntityWriter writer;
  writer.Begin(104, "failed");
  LoadAll(writer);
  cMapEntity::SendMessageByName("failed", kMapEntityTrigger);
  EXPECT_EQ(Calls("Result 0"), 0);
  EXPECT_EQ(Calls("Result 1"), 1);
  EXPECT_EQ(Calls("Result 2"), 1);
  // One event and one notice go out for the whole failure, however many players had a result
  // shown.
  EXPECT_EQ(Calls("Notify 3"), 1);
  EXPECT_EQ(Calls("Notice MESSAGEBOX_MISSIONFAILED 2"), 1);
}

TEST_F(MissionTest, TimerArmsRunsOutAndResumes) {
  MapEntityWriter writer;
  Counter(writer, "out");
  writer.Begin(60, "timer");
  writer.I32(10);
  writer.Pair("out", kMapEntityTrigger);
  writer.U32(1);
  writer.Begin(60, "zero");
  writer.I32(0);
  writer.Pair("out", kMapEntityTrigger);
  LoadAll(writer);
  auto* timer = Find<cMissionTimerEntity>("timer");

  // A 0-second timer runs out on its first update.
  cMapEntity::SendMessageByName("zero", kMapEntityTrigger);
  // Even a step of 0.001 is enough, since nothing is left to count down. Time is checked on the
  // update, not at the moment of the trigger.
  cMapEntity::UpdateAll(0.001f);
  EXPECT_EQ(Counted("out"), 1);

  cMapEntity::SendMessageByName("timer", kMapEntityTrigger);
  EXPECT_FLOAT_EQ(mMission.mShownTime, 10.0f);
  // Four steps of one second take the timer from 10 to 6.
  for (int i = 0; i < 4; ++i) cMapEntity::UpdateAll(1.0f);
  EXPECT_FLOAT_EQ(timer->GetRemaining(), 6.0f);
  // Deactivated: stops and disarms; a trigger does nothing.
  cMapEntity::SendMessageByName("timer", kMapEntityDeactivate);
  // This trigger must neither resume the count nor refill it: the value stays at 6 through the
  // update that follows.
  cMapEntity::SendMessageByName("timer", kMapEntityTrigger);
  cMapEntity::UpdateAll(1.0f);
  EXPECT_FLOAT_EQ(timer->GetRemaining(), 6.0f);
  // Activated: resumes from what was left.
  cMapEntity::SendMessageByName("timer", kMapEntityActivate);
  // Resumes at 6 and loses one second, giving 5; a restart from the full time would give 9.
  cMapEntity::UpdateAll(1.0f);
  EXPECT_FLOAT_EQ(timer->GetRemaining(), 5.0f);
  // Replay playback does not count.
  mMission.mbReplay = true;
  cMapEntity::UpdateAll(1.0f);
  EXPECT_FLOAT_EQ(timer->GetRemaining(), 5.0f);
  mMission.mbReplay = false;
  // The speed factor is stored, not used.
  SetMissionTimerSpeedMultiplier(3.0f);
  EXPECT_FLOAT_EQ(GetMissionTimerSpeedMultiplier(), 3.0f);
  // With the factor applied this step would take off 3 seconds and leave 2. The expected 4 shows
  // that only the plain second is counted.
  cMapEntity::UpdateAll(1.0f);
  EXPECT_FLOAT_EQ(timer->GetRemaining(), 4.0f);
  // After a reset message a trigger starts from the full time.
  cMapEntity::SendMessageByName("timer", kMapEntityReset);
  cMapEntity::SendMessageByName("timer", kMapEntityTrigger);
  // Back to 10 although 4 seconds were left, which is how a reset differs from the activate
  // message above.
  EXPECT_FLOAT_EQ(timer->GetRemaining(), 10.0f);
  for (int i = 0; i < 10; ++i) cMapEntity::UpdateAll(1.0f);
  // The first of the two came from "zero" at the beginning and the second from this timer running
  // out. A timer that fired again after reaching its end would push the count higher.
  EXPECT_EQ(Counted("out"), 2);
  EXPECT_FALSE(timer->IsRunning());
  EXPECT_FALSE(timer->IsUpdating());
  // Every timer's reset puts the factor back to 1.
  timer->Reset();
  // The factor is read through a free function and not from a timer object, so a value left at 3
  // could carry over into whatever runs next.
  EXPECT_FLOAT_EQ(GetMissionTimerSpeedMultiplier(), 1.0f);
}

TEST_F(MissionTest, ScoreTargetCountsFromItsStart) {
  // With this single player the mission score is used; the last step adds a second one to show the
  // other case.
  mMission.AddPlayer(0, {0, 0, 0});
  MapEntityWriter writer;
  Counter(writer, "reached");
  writer.Begin(50, "target");
  writer.I32(100);
  writer.Pair("reached", kMapEntityTrigger);
  LoadAll(writer);
  // Never reset: the whole mission score counts.
  mMission.mScore = 150;
  cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(Counted("reached"), 1);
  // The score is still above the target on this update, but the pair has already been sent and
  // must not be sent again.
  cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(Counted("reached"), 1);
  // A reset message counts from the score then.
  cMapEntity::SendMessageByName("target", kMapEntityReset);
  // The reset took 150 as the new start, so the target of 100 is reached at 250. 249 is 99 points
  // on and sends nothing; 250 is exactly 100 on and does, so the limit itself counts.
  mMission.mScore = 249;
  cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(Counted("reached"), 1);
  mMission.mScore = 250;
  cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(Counted("reached"), 2);
  // With two human players nobody's score counts.
  mMission.AddPlayer(1, {0, 0, 0});
  cMapEntity::SendMessageByName("target", kMapEntityReset);
  // The mission score is 250 at this reset, yet the start is stored as 0 because no score is taken
  // with two players.
  EXPECT_EQ(Find<cScoreTargetEntity>("target")->GetStartScore(), 0);
}

// Both the stop and the exit only take note of their trigger and act on a later update, which is
// why each message below is followed by UpdateAll before anything is checked.
TEST_F(MissionTest, StopWaitsForTheRunningStateAndTheExitKeepsItsNumbers) {
  MapEntityWriter writer;
  Counter(writer, "after");
  writer.Begin(117, "stop");
  writer.Id("after");
  writer.Begin(108, "exit0");
  writer.U32(1);
  // Both numbers are stored less one: 0 and 2 here become the -1 and 1 seen in the GoToLevel call.
  writer.I32(0);
  writer.I32(2);
  writer.Begin(108, "exitLowest");
  writer.U32(1);
  // INT32_MIN less one has no int32_t value, and signed overflow is undefined in C++. The wrap to
  // 2147483647 expected below therefore has to come from unsigned arithmetic.
  writer.I32(INT32_MIN);
  writer.I32(INT32_MIN);
  // Written without any fields, this exit ends the mission where the other two go to a level.
  writer.Begin(108, "end");
  LoadAll(writer);
  mMission.mSubState = 0;
  cMapEntity::SendMessageByName("stop", kMapEntityTrigger);
  cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(Counted("after"), 0);
  // No second trigger is sent: the one given while the sub-state was 0 is remembered and takes
  // effect on the first update in the running state.
  mMission.mSubState = MapEntityServices::kSubStateRunning;
  cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(Counted("after"), 1);
  EXPECT_EQ(Calls("StopForEnding"), 1);
  // Once only.
  cMapEntity::SendMessageByName("stop", kMapEntityTrigger);
  cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(Counted("after"), 1);

  // Level number 0 is stored as -1, as the game always did; the level
  // loader is the one that refuses it.
  cMapEntity::SendMessageByName("exit0", kMapEntityTrigger);
  cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(Calls("GoToLevel -1 1"), 1);
  // The lowest word has no number below it: it wraps to the highest, which
  // the loader refuses too.
  cMapEntity::SendMessageByName("exitLowest", kMapEntityTrigger);
  cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(Calls("GoToLevel 2147483647 2147483647"), 1);
  cMapEntity::SendMessageByName("end", kMapEntityTrigger);
  cMapEntity::UpdateAll(0.1f);
  EXPECT_EQ(Calls("EndMission"), 1);
}

// The table has gaps on both sides. Types 12, 5 and 1 have no mode and give -1, and index 5
// belongs to none of the types listed, as 13 gives 4 and 14 gives 6. Code that uses the index must
// test for -1 first.
TEST_F(MissionTest, GameModeIndexTable) {
  const int32_t expected[][2] = {{7, 0},  {8, 1},  {9, 2},  {11, 3},  {13, 4}, {14, 6},
                                 {16, 7}, {17, 8}, {1, -1}, {12, -1}, {5, -1}};
  for (const auto& row : expected) EXPECT_EQ(cGameModeEntity::ModeIndexOf(row[0]), row[1]) << row[0];
}

TEST_F(MissionTest, GameModeWithoutAModeStillStartsTheMission) {
  mMission.mMissionType = 1;
  MapEntityWriter writer;
  Counter(writer, "over");
  writer.Begin(123, "mode");
  writer.Pair("over", kMapEntityTrigger);
  LoadAll(writer);
  EXPECT_EQ(Calls("CreateGameMode"), 0);
  EXPECT_EQ(GameMode::GetCurrent(), nullptr);
  // With type 1 the index is -1 and no mode object exists. Each message, and the updates after
  // them, must cope with that, while the mission is still started exactly once.
  for (uint32_t message : {kMapEntityTrigger, kMapEntityActivate, kMapEntityDeactivate}) {
    cMapEntity::SendMessageByName("mode", message);
  }
  for (int i = 0; i < 5; ++i) cMapEntity::UpdateAll(1.0f);
  EXPECT_EQ(Calls("StartMission"), 1);
  // Nothing reports an end without a mode, so the finishing pair is never sent, however long the
  // level runs.
  EXPECT_EQ(Counted("over"), 0);
}

TEST_F(MissionTest, GameModeRunsUntilItsEnd) {
  struct Row {
    int32_t mType;
    const char* mEnd;
  };
  // Each type closes in its own way once its mode has finished. For type 13 the logged 4 is the
  // mode index from the table above and not the mission type.
  for (const Row& row : {Row{16, "EndMission"}, Row{9, "RetryBox"}, Row{13, "BonusScores 4"}}) {
    SCOPED_TRACE(row.mType);
    mMission.mCalls.clear();
    mMission.mMissionType = row.mType;
    MapEntityWriter writer;
    Counter(writer, "over");
    writer.Begin(123, "mode");
    writer.Pair("over", kMapEntityTrigger);
    LoadAll(writer);
    // Holds before any trigger is sent: the mode is created and made current while the level loads
    // and initialises, and the trigger only starts it.
    ASSERT_EQ(GameMode::GetCurrent(), mMission.mpMode);
    cMapEntity::SendMessageByName("mode", kMapEntityTrigger);
    cMapEntity::SendMessageByName("mode", kMapEntityTrigger);
    // Takes the last four entries, so the log must hold at least that many here. The order
    // matters: the mission is started first, and the mode gets its parameters and participants
    // before Begin.
    const std::vector<std::string> start(mMission.mCalls.end() - 4, mMission.mCalls.end());
    EXPECT_EQ(start,
              (std::vector<std::string>{"StartMission", "mode SetParams", "mode SetupParticipants", "mode Begin"}));
    cMapEntity::UpdateAll(0.1f);
    EXPECT_EQ(Counted("over"), 0);
    mMission.mpMode->SetState(GameMode::kStateFinished);
    cMapEntity::UpdateAll(0.1f);
    // The mode still reports that it has finished on this second update; the pair and the closing
    // call must each have gone out just once.
    cMapEntity::UpdateAll(0.1f);
    EXPECT_EQ(Counted("over"), 1);
    EXPECT_EQ(Calls(row.mEnd), 1);
    cMapEntity::DestroyAll();
    // Destroying the entities must also clear the current mode, or GetCurrent would go on
    // returning a mode from the level just left.
    EXPECT_EQ(GameMode::GetCurrent(), nullptr);
  }
}

}  // namespace
