// The state machine: deferred changes, the first request of a frame, the
// change to the top itself, the refusal, time in state and nested machines.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/spine/Spine.h"

namespace {

// Shared by all the states, because deletions must still be readable after the state that logged
// them is gone.
std::vector<std::string> gLog;

class tState : public cState {
 public:
  explicit tState(const char* name) : cState(name) {}
  ~tState() override { gLog.push_back(std::string("delete ") + mName); }
  void Update(float dt) override {
    gLog.push_back(std::string("update ") + mName);
    // Requests are made from inside the machine's own update. The change is deferred, so this
    // state still exists when the list is cleared, and each request is made once.
    for (cState* next : mRequests) mpOwner->ChangeState(next);
    mRequests.clear();
  }
  std::vector<cState*> mRequests;
};

class StateMachineTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog.clear(); }
};

TEST_F(StateMachineTest, FirstChangeTakesEffectAtOnceLaterOnesAfterTheUpdate) {
  cStateMachine machine("m");
  tState* a = new tState("a");
  EXPECT_TRUE(machine.ChangeState(a));
  EXPECT_EQ(machine.GetCurrentState(), a);
  EXPECT_EQ(a->mpOwner, &machine);
  EXPECT_STREQ(machine.GetActiveName(), "a");

  tState* b = new tState("b");
  EXPECT_TRUE(machine.ChangeState(b));
  EXPECT_EQ(machine.GetCurrentState(), a);
  // The old state gets this update's 0.5 s, then b replaces it and a is deleted. The time in state
  // restarts at 0, and b is first updated in the next call.
  machine.Update(0.5f);
  EXPECT_EQ(machine.GetCurrentState(), b);
  EXPECT_EQ(gLog, (std::vector<std::string>{"update a", "delete a"}));
  EXPECT_FLOAT_EQ(machine.GetTimeInState(), 0.0f);
  machine.Update(0.25f);
  EXPECT_FLOAT_EQ(machine.GetTimeInState(), 0.25f);
}

TEST_F(StateMachineTest, TwoRequestsInOneFrameInstallOnlyTheFirstAndReportTheRefusal) {
  cStateMachine machine("m");
  tState* a = new tState("a");
  machine.ChangeState(a);
  tState* b = new tState("b");
  // A local, because a refused state stays with the caller: the machine neither sets its owner nor
  // deletes it.
  tState c("c");
  EXPECT_TRUE(machine.ChangeState(b));
  EXPECT_FALSE(machine.ChangeState(&c));
  EXPECT_EQ(c.mpOwner, nullptr);
  machine.Update(0.0f);
  EXPECT_EQ(machine.GetCurrentState(), b);
}

TEST_F(StateMachineTest, AStateThatRequestsItselfStaysAndIsNotDeleted) {
  cStateMachine machine("m");
  tState* a = new tState("a");
  machine.ChangeState(a);
  // Treating this as a normal change would delete the very state being installed. It stays, and
  // its time runs on to 1.0 instead of restarting.
  a->mRequests.push_back(a);
  machine.Update(1.0f);
  EXPECT_EQ(machine.GetCurrentState(), a);
  EXPECT_EQ(gLog, (std::vector<std::string>{"update a"}));
  EXPECT_FLOAT_EQ(machine.GetTimeInState(), 1.0f);
}

TEST_F(StateMachineTest, APopAtLevelZeroEmptiesTheMachineAndTimeStands) {
  cStateMachine machine("m");
  tState* a = new tState("a");
  machine.ChangeState(a);
  a->mRequests.push_back(nullptr);
  machine.Update(1.0f);
  EXPECT_EQ(machine.GetCurrentState(), nullptr);
  EXPECT_EQ(machine.GetLeafState(), nullptr);
  // With no state on the level, the second that passes here is not counted.
  machine.Update(1.0f);
  EXPECT_FLOAT_EQ(machine.GetTimeInState(), 0.0f);
  // The next change on the empty level is installed at once.
  tState* b = new tState("b");
  machine.ChangeState(b);
  EXPECT_EQ(machine.GetCurrentState(), b);
}

TEST_F(StateMachineTest, AnEmptiedNestedMachineMakesItsOwnerPopInTheSameUpdate) {
  cStateMachine outer("outer");
  cStateMachine* inner = new cStateMachine("inner");
  outer.ChangeState(inner);
  tState* leaf = new tState("leaf");
  inner->ChangeState(leaf);
  EXPECT_EQ(outer.GetLeafState(), leaf);
  EXPECT_STREQ(outer.GetActiveName(), "leaf");
  // The leaf's pop empties the inner machine, and the outer one must notice within the same call,
  // not a frame later. The inner machine is no tState, so its own removal is not logged.
  leaf->mRequests.push_back(nullptr);
  outer.Update(0.1f);
  EXPECT_EQ(outer.GetCurrentState(), nullptr);
  EXPECT_EQ(gLog, (std::vector<std::string>{"update leaf", "delete leaf"}));
}

TEST_F(StateMachineTest, DestructionDeletesTheStackAndAPendingChange) {
  {
    // The inner scope runs the destructor before the log is read. State b was never installed, but
    // the machine owned it from the accepted request on, so it is deleted too, after the stack.
    cStateMachine machine("m");
    machine.ChangeState(new tState("a"));
    machine.ChangeState(new tState("b"));
  }
  EXPECT_EQ(gLog, (std::vector<std::string>{"delete a", "delete b"}));
}

}  // namespace
