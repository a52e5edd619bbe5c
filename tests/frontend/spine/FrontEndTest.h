// The front-end tests' fixture: a display manager, the shared words back at
// program start, and a machine to install states in.
#pragma once

#include <gtest/gtest.h>

#include "Platform/Pads.h"
#include "core/shell/Shell.h"
#include "frontend/spine/Spine.h"
#include "gui/display/Display.h"
#include "gui/pages/Pages.h"

namespace fetest {

class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::ResetPads();
    SetPadReader(nullptr);
    ResetFrontEndWords();
    ResetFrontEndStateWords();
    GameStateMachine::Reset();
    mManager = new DisplayManager(4, 0);
    mMachine = new cStateMachine(kFrontEndMachineName);
  }
  void TearDown() override {
    delete mMachine;
    delete mManager;
    ResetFrontEndStateWords();
    ResetFrontEndWords();
    GameStateMachine::Reset();
    SetPadReader(nullptr);
  }
  // The state of the index installed in the machine (doors off).
  cFrontEndState* Install(int32_t index) {
    cFrontEndState* state = cFrontEndState::CreateByIndex(index, nullptr);
    EXPECT_NE(state, nullptr);
    EXPECT_TRUE(mMachine->ChangeState(state));
    GetFrontEndDoors().mDoorsEnabled = 0;
    return state;
  }
  // One machine update, then more of 0.1 s while the doors close (they
  // shut over 0.75 s): a request queued behind them is built as they shut.
  void UpdateThroughDoors() {
    mMachine->Update(0.0f);
    for (int i = 0; i < 20 && GetFrontEndDoors().mDoorState == FrontEndDoorWords::kClosing; ++i) {
      mMachine->Update(0.1f);
    }
  }
  cFrontEndState* Current() const { return static_cast<cFrontEndState*>(mMachine->GetCurrentState()); }
  static cDisplayMessage Message(uint32_t code, const char* target, uint32_t int1 = 0, uint32_t int2 = 0) {
    return cDisplayMessage("ID_TEST_SENDER", code, 0, int1, int2, 0.0f, target);
  }

  DisplayManager* mManager = nullptr;
  cStateMachine* mMachine = nullptr;
};

}  // namespace fetest
