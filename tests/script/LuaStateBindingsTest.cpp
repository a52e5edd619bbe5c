// The in-game state's script functions as a mission script calls them:
// pausing and asking, the mission start of two viewports, the mission end,
// and the calls without an in-game state.
#include <lua.hpp>

#include <gtest/gtest.h>

#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "game/session/Session.h"
#include "script/ScriptBindings.h"

namespace {

// Does nothing except report two viewports, and that number matters: it is why a mission needs two
// StartMission calls before it runs.
class QuietServices : public InGameServices {
 public:
  void InitDeviceStates() override {}
  void Present() override {}
  void ResetRenderStates() override {}
  void ClearTarget(uint32_t) override {}
  void RenderDisplay() override {}
  void CallFrameHook() override {}
  void UnbindTextures() override {}
  void SaveProgress(bool) override {}
  float TickStopwatch() override { return 0.0f; }
  void ZeroStopwatchFrameTime() override {}
  int32_t GetViewportCount() override { return 2; }
  int32_t GetViewport0FadeState() override { return 0; }
};

// Counts the session's mission starts.
class StartCounter : public SessionListener {
 public:
  void OnSessionEvent(int32_t, intptr_t) override { ++mStarts; }
  int mStarts = 0;
};

class LuaStateBindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameStateMachine::Reset();
    ClearLuaGuardFlags();
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
    L = GetLuaState(0);
  }
  void TearDown() override {
    SetLuaRegistrar(nullptr);
    CloseLuaState(0);
    GameStateMachine::Reset();
  }
  // A script error becomes a test failure with Lua's own message, so callers that only want the
  // side effect may ignore the result.
  bool Run(const char* code) {
    const bool ok = luaL_dostring(L, code) == 0;
    if (!ok) ADD_FAILURE() << lua_tostring(L, -1);
    return ok;
  }
  // Asks through the script function, not the C++ state, so the binding itself is tested. The
  // answer passes through a global and is popped again, leaving the stack level.
  bool Paused() {
    Run("paused = IsPaused()");
    lua_getglobal(L, "paused");
    const bool paused = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return paused;
  }

  lua_State* L = nullptr;
};

TEST_F(LuaStateBindingsTest, PauseAndMissionFlowReachTheInGameState) {
  QuietServices services;
  StartCounter starts;
  GetGameSession().Subscribe(kMissionStarted, &starts);
  cInGame game(&services);
  game.Enter();
  game.BeginRaceStart();
  // Each call stands for one viewport being ready. With two viewports the first leaves the race
  // start in place and the second sets the mission running.
  Run("State.StartMission()");
  EXPECT_EQ(game.GetSubState(), kInGameRaceStart);
  Run("State.StartMission()");
  EXPECT_EQ(game.GetSubState(), kInGameRunning);
  EXPECT_EQ(starts.mStarts, 2) << "once for the race start, once for the mission";
  // The session holds the address of a local object, so it is removed before the test returns.
  GetGameSession().Unsubscribe(kMissionStarted, &starts);

  EXPECT_FALSE(Paused());
  Run("SetPaused(true)");
  EXPECT_TRUE(Paused());
  Run("SetPaused(false)");
  EXPECT_FALSE(Paused());
  EXPECT_EQ(game.GetSubState(), kInGameRunning);

  Run("State.EndMission()");
  EXPECT_EQ(game.GetSubState(), kInGameFinished);
  EXPECT_TRUE(game.IsLeaving());
}

TEST_F(LuaStateBindingsTest, WithoutTheInGameStateNothingHappens) {
  ASSERT_EQ(GetInGame(), nullptr);
  EXPECT_FALSE(Paused());
  // The four calls share one chunk, and Run fails the test on any script error, so each has to
  // return quietly for the next to be reached.
  Run("SetPaused(true)\nState.StartMission()\nState.EndMission()\nState.PauseForCutscene()");
  EXPECT_FALSE(Paused());
}

// A cutscene: the mission state reads 5 while it runs and 4 after it,
// and a mission start during it keeps the cutscene.
TEST_F(LuaStateBindingsTest, CutsceneAndTheMissionState) {
  QuietServices services;
  cInGame game(&services);
  game.Enter();
  game.BeginRaceStart();
  // The steps act on one game and depend on their order. The two starts would normally set the
  // mission running, but here the cutscene holds. Resuming then leads to running, although the
  // cutscene began during the race start.
  const struct {
    const char* mCall;
    uint32_t mState;
  } kSteps[] = {
      {"State.PauseForCutscene()", kInGameCutscene},
      {"State.StartMission() State.StartMission()", kInGameCutscene},
      {"State.ResumeAfterCutscene()", kInGameRunning},
  };
  for (const auto& step : kSteps) {
    ASSERT_TRUE(Run(step.mCall));
    ASSERT_TRUE(Run("state = State.GetMissionState()"));
    lua_getglobal(L, "state");
    // lua_tonumber gives 0 for a missing value, which matches neither expected state, so a call
    // that returned nothing fails here.
    EXPECT_EQ(lua_tonumber(L, -1), step.mState) << step.mCall;
    lua_pop(L, 1);
  }
  EXPECT_TRUE(game.IsWorldRunning());
}

}  // namespace
