// The main-loop state machine: switches at the start of a Tick, the pending
// state read again after Exit and after Enter, and the loop's end.
#include "core/shell/GameStateMachine.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/shell/TopLevelState.h"

namespace {

// Drives GameStateMachine with states that append each call to this shared log, so one string
// comparison checks both which calls were made and their order. Optional hooks let a state request
// another from inside Enter, Update or Exit, the points where the pending state can change during
// a Tick. Tests clear the log after their set-up Ticks, so the expected text covers just the step
// under test. The machine is static, so the fixture resets it around each test.
std::string gLog;

class RecordingState : public TopLevelState {
 public:
  explicit RecordingState(const char* name) : mName(name) {}
  void Enter() override {
    gLog += mName + ".Enter ";
    // Calling an empty std::function throws, so a hook is run only when a test has set one.
    if (mOnEnter) mOnEnter();
  }
  void Update() override {
    gLog += mName + ".Update ";
    if (mOnUpdate) mOnUpdate();
  }
  void Exit() override {
    gLog += mName + ".Exit ";
    if (mOnExit) mOnExit();
  }

  std::string mName;
  std::function<void()> mOnEnter, mOnUpdate, mOnExit;
};

class GameStateMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameStateMachine::Reset();
    gLog.clear();
  }
  // The machine holds plain pointers to mA, mB and mC; resetting it here drops them before the
  // members are destroyed.
  void TearDown() override { GameStateMachine::Reset(); }

  RecordingState mA{"A"}, mB{"B"}, mC{"C"};
};

TEST_F(GameStateMachineTest, ASwitchRunsExitEnterAndUpdateInOneTick) {
  EXPECT_EQ(GameStateMachine::IsRunning(), nullptr);
  GameStateMachine::RequestState(&mA);
  EXPECT_EQ(GameStateMachine::IsRunning(), &mA);  // pending counts
  EXPECT_EQ(gLog, "");
  GameStateMachine::Tick();
  EXPECT_EQ(gLog, "A.Enter A.Update ");

  // A request during Update lets the frame finish; the switch is next Tick.
  gLog.clear();
  mA.mOnUpdate = [this] { GameStateMachine::RequestState(&mB); };
  GameStateMachine::Tick();
  EXPECT_EQ(gLog, "A.Update ");
  mA.mOnUpdate = nullptr;
  gLog.clear();
  GameStateMachine::Tick();
  EXPECT_EQ(gLog, "A.Exit B.Enter B.Update ");

  // Requesting the current state does nothing.
  gLog.clear();
  GameStateMachine::RequestState(&mB);
  GameStateMachine::Tick();
  EXPECT_EQ(gLog, "B.Update ");
}

TEST_F(GameStateMachineTest, TheLastRequestBeforeATickWins) {
  GameStateMachine::RequestState(&mA);
  GameStateMachine::RequestState(&mB);
  GameStateMachine::Tick();
  EXPECT_EQ(gLog, "B.Enter B.Update ");
}

TEST_F(GameStateMachineTest, ExitCanRedirectTheSwitch) {
  GameStateMachine::RequestState(&mA);
  GameStateMachine::Tick();
  gLog.clear();
  // B is pending when the Tick calls A.Exit, and this hook replaces it with C. The machine reads
  // the pending state after Exit, so B is never entered.
  mA.mOnExit = [this] { GameStateMachine::RequestState(&mC); };
  GameStateMachine::RequestState(&mB);
  GameStateMachine::Tick();
  EXPECT_EQ(gLog, "A.Exit C.Enter C.Update ");
  EXPECT_EQ(GameStateMachine::GetCurrentState(), &mC);
}

TEST_F(GameStateMachineTest, EnterCanHandOverWithoutTheOtherEnter) {
  GameStateMachine::RequestState(&mA);
  GameStateMachine::Tick();
  gLog.clear();
  mB.mOnEnter = [this] { GameStateMachine::RequestState(&mC); };
  GameStateMachine::RequestState(&mB);
  GameStateMachine::Tick();
  // C becomes current without its Enter; B gets no Exit.
  EXPECT_EQ(gLog, "A.Exit B.Enter C.Update ");
  gLog.clear();
  // A second Tick shows the handover is complete: no late C.Enter or B.Exit follows.
  GameStateMachine::Tick();
  EXPECT_EQ(gLog, "C.Update ");
}

TEST_F(GameStateMachineTest, RequestingNoStateEndsTheLoop) {
  GameStateMachine::RequestState(&mA);
  int frames = 0;
  mA.mOnUpdate = [&frames] {
    // The third Update requests no state, but A is still current, so IsRunning stays non-null and
    // a fourth Tick runs. That one calls only Exit, hence 4 ticks for 3 frames.
    if (++frames == 3) GameStateMachine::RequestState(nullptr);
  };
  int ticks = 0;
  // The limit of 100 turns a machine that never stops into a failed count instead of a hang.
  while (GameStateMachine::IsRunning() != nullptr && ticks < 100) {
    GameStateMachine::Tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(gLog, "A.Enter A.Update A.Update A.Update A.Exit ");
  EXPECT_EQ(GameStateMachine::GetCurrentState(), nullptr);
}

}  // namespace
