// A start-up script that requests a top-level state: the main loop runs that
// state frame by frame until a script asks for no state, then ends.
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "core/lua/Lua.h"
#include "core/shell/GameStateMachine.h"
#include "core/shell/TopLevelState.h"
#include "support/ContentFolder.h"

namespace {

// A state whose every frame calls the script function Frame in state 0.
class ScriptedState : public TopLevelState {
 public:
  void Enter() override { ++mEnters; }
  void Update() override {
    ++mFrames;
    lua_State* state = GetLuaState(0);
    lua_getglobal(state, "Frame");
    lua_pushnumber(state, mFrames);
    if (lua_pcall(state, 1, 0, 0) != 0) lua_pop(state, 1);
  }
  void Exit() override { ++mExits; }

  int mEnters = 0, mFrames = 0, mExits = 0;
};

ScriptedState* gState = nullptr;

// RequestTestState(true) asks for the scripted state, (false) for none.
int ScriptRequestTestState(lua_State* state) {
  LuaCheckArgs(state, 1, kLuaTypeBoolean);
  GameStateMachine::RequestState(lua_toboolean(state, 1) ? gState : nullptr);
  return 0;
}

void RegisterStateFunctions(lua_State* state) { lua_register(state, "RequestTestState", &ScriptRequestTestState); }

class StartupScriptTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    GameStateMachine::Reset();
    gState = &mState;
    SetLuaRegistrar(&RegisterStateFunctions);
    ASSERT_TRUE(InitLuaState(0));
  }
  void TearDown() override {
    SetLuaRegistrar(nullptr);
    CloseLuaState(0);
    GameStateMachine::Reset();
    gState = nullptr;
    ContentFolderTest::TearDown();
  }
  // The main loop of the game; returns the number of Ticks.
  int RunMainLoop() {
    int ticks = 0;
    while (GameStateMachine::IsRunning() != nullptr && ticks < 1000) {
      GameStateMachine::Tick();
      ++ticks;
    }
    return ticks;
  }
  ScriptedState mState;
};

TEST_F(StartupScriptTest, TheRequestedStateRunsUntilTheScriptRequestsNone) {
  Put("scripts/startup.lua",
      "function Frame(n)\n"
      "  if n == 5 then RequestTestState(false) end\n"
      "end\n"
      "RequestTestState(true)\n");
  ASSERT_EQ(DoScript("scripts/startup.lua", 0), nullptr);
  EXPECT_EQ(RunMainLoop(), 6);
  EXPECT_EQ(mState.mEnters, 1);
  EXPECT_EQ(mState.mFrames, 5);
  EXPECT_EQ(mState.mExits, 1);
}

TEST_F(StartupScriptTest, WithoutARequestTheLoopEndsAtOnce) {
  Put("scripts/startup.lua", "print('nothing to start')\n");
  ASSERT_EQ(DoScript("scripts/startup.lua", 0), nullptr);
  EXPECT_EQ(RunMainLoop(), 0);
  EXPECT_EQ(mState.mEnters, 0);
}

}  // namespace
