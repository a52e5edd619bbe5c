// The Replay table as scripts call it: the echo of every call, the modes
// it starts, Reset back to live play from a playback, and the calls that
// need the buffers refused before Initialise.
#include <lua.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/lua/Lua.h"
#include "game/replay/Replay.h"
#include "script/ScriptBindings.h"
#include "support/DebugCapture.h"
#include "world/ObjectList.h"

namespace {

using R = ReplayRecorder;

// The warning hook is a bare function with no context argument, so what it catches has to land in
// a global. SetUp empties it, which keeps one test's warnings out of the next.
std::vector<std::string> gWarnings;
void KeepWarning(const char* text) { gWarnings.push_back(text); }

// Both clocks step a fixed sixtieth of a second and nothing is ever pressed or shown, so mode
// changes in these tests come from the script calls. The respot request is the one call that
// leaves a trace, in mRespots.
struct QuietInputs : ReplayInputs {
  float GetFrameTime() override { return 1.0f / 60.0f; }
  float GetRealFrameTime() override { return 1.0f / 60.0f; }
  bool IsCutsceneActive() override { return false; }
  bool IsFirstRiderOffVehicle() override { return false; }
  float GetFirstVehicleTimer() override { return 0.0f; }
  bool IsFirstPadPressed(uint32_t) override { return false; }
  float GetFirstPadValue(uint32_t) override { return 0.0f; }
  bool IsFirstResultShown() override { return false; }
  void RequestFirstRespot() override { ++mRespots; }
  void SelectFollowCameras(int32_t) override {}
  float GetPhysicsScale() override { return 1.0f; }
  int mRespots = 0;
};

class LuaReplayTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ObjectList::InitDefaults());
    R::Uninitialise();
    R::SetInputs(&mInputs);
    gWarnings.clear();
    ClearLuaGuardFlags();
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
    SetLuaWarningHook(&KeepWarning);
    L = GetLuaState(0);
  }
  // The recorder holds a pointer to mInputs, a member of this fixture, so it is uninitialised and
  // given null before the fixture is destroyed.
  void TearDown() override {
    SetLuaWarningHook(nullptr);
    SetLuaRegistrar(nullptr);
    CloseLuaState(0);
    R::Uninitialise();
    R::SetInputs(nullptr);
    ObjectList::Shutdown();
  }
  // The results of the chunk, as text.
  std::string Results(const std::string& code) {
    // The chunk may return any number of values, so they are counted from the height noted here:
    // `return 3, f` leaves two above top and reads "3;function;". Both exits restore that height.
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
      std::string error = lua_tostring(L, -1);
      lua_settop(L, top);
      return "error: " + error;
    }
    std::string out;
    for (int i = top + 1; i <= lua_gettop(L); ++i) {
      // lua_tostring gives null for a boolean or a table, so chunks passed here may return only
      // nil, functions, strings and numbers.
      out += lua_isnil(L, i) ? "nil" : (lua_isfunction(L, i) ? "function" : lua_tostring(L, i));
      out += ";";
    }
    lua_settop(L, top);
    return out;
  }

  lua_State* L = nullptr;
  QuietInputs mInputs;
  DebugCapture mDebug;
};

TEST_F(LuaReplayTableTest, RecordPlayAndRestartBeforeInitialiseAreRefused) {
  for (const char* name : {"Record", "Play", "Restart"}) {
    gWarnings.clear();
    // A refused call returns no value at all, which reads as "" here; a returned nil would read
    // "nil;".
    EXPECT_EQ(Results(std::string("return Replay.") + name + "(7)"), "") << "no result: " << name;
    ASSERT_EQ(gWarnings.size(), 1u) << name;
    EXPECT_NE(gWarnings[0].find(std::string("Replay.") + name + ": the replay is not initialised"), std::string::npos);
  }
  EXPECT_FALSE(R::IsInitialised());
  EXPECT_EQ(mInputs.mRespots, 0);
  EXPECT_EQ(Results("return Replay.Reset(3), Replay.Uninitialise()"), "3;function;") << "harmless, so not refused";
  // Still the one warning from Restart, the last name in the loop, so neither Reset nor
  // Uninitialise added any.
  EXPECT_EQ(gWarnings.size(), 1u);
}

TEST_F(LuaReplayTableTest, EveryCallEchoesAndDrivesTheRecorder) {
  EXPECT_EQ(Results("return Replay.Initialise('a')"), "a;");
  ASSERT_TRUE(R::IsInitialised());
  R::Enable();
  EXPECT_EQ(Results("return Replay.Record(1)"), "1;");
  EXPECT_EQ(R::GetMode(), kReplayModeRecording);
  EXPECT_EQ(Results("return Replay.Play()"), "function;");
  EXPECT_EQ(R::GetMode(), kReplayModePlaying);
  EXPECT_EQ(mInputs.mRespots, 1) << "playback starts with the first player's respot";
  EXPECT_EQ(Results("return Replay.Restart(2)"), "2;");
  // Called during playback, Restart still echoes its argument but leaves no request pending.
  EXPECT_FALSE(R::IsRestartRequested());
  // Reset during playback: live play again.
  EXPECT_EQ(Results("return Replay.Reset(4)"), "4;");
  EXPECT_EQ(R::GetMode(), kReplayModeLive);
  EXPECT_EQ(Results("return Replay.Uninitialise(5)"), "5;");
  EXPECT_FALSE(R::IsInitialised());
  EXPECT_TRUE(gWarnings.empty());
}

}  // namespace
