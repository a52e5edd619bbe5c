// The fixture of the page wings' state tests (boot, menus): a display
// manager, the front end's shared words back at program start, and a
// machine to install states in.
#pragma once

#include <gtest/gtest.h>

#include "Platform/Pads.h"
#include "core/shell/Shell.h"
#include "frontend/spine/Spine.h"
#include "game/profiles/Profiles.h"
#include "gui/display/Display.h"
#include "gui/pages/Pages.h"

namespace festate {

class StateTest : public ::testing::Test {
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
  cFrontEndState* Current() const { return static_cast<cFrontEndState*>(mMachine->GetCurrentState()); }
  static cDisplayMessage Message(uint32_t code, const char* target) {
    return cDisplayMessage("ID_TEST_SENDER", code, 0, 0, 0, 0.0f, target);
  }
  static InputEvent Press(uint32_t action, uint8_t pad = 0) {
    InputEvent event;
    event.mAction = action;
    event.mPlayer = pad;
    event.mPressed = 1;
    event.mTriggered = 1;
    return event;
  }
  // The machine emptied and the screen cleared between the cases of a table.
  void Clear() {
    mMachine->ChangeState(nullptr);
    mMachine->Update(0.0f);
    mManager->DeleteAllObjects();
  }

  DisplayManager* mManager = nullptr;
  cStateMachine* mMachine = nullptr;
};

// The save dialog the pages offer: answered at once, counting its openings.
class SilentDialogBox : public ProfilesDialogBox {
 public:
  bool RunModal(const char*, Callback, void*) override {
    ++mOpened;
    return false;
  }
  void SetTitle(const char*) override {}
  void SetMessage(const char*) override {}
  void SetMessageFormatted(const char*, int32_t) override {}
  void ShowYesNo(bool, bool) override {}
  void SetYesNo(bool, bool, const char*, const char*) override {}
  void SetMidPosition() override {}
  void SetLowPosition() override {}
  void SetPulse(float) override {}
  void SetWaitForPress(bool) override {}
  bool WasConfirmPressed() override { return false; }
  bool IsFirstAnswerSelected() override { return true; }
  int mOpened = 0;
};

}  // namespace festate
