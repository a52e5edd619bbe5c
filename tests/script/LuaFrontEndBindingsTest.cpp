// SetFrontendEvent as a script calls it: the front end becomes the pending
// top-level state; without one the call says so and requests nothing.
#include <lua.hpp>

#include <gtest/gtest.h>

#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "frontend/spine/Spine.h"
#include "script/ScriptBindings.h"
#include "support/DebugCapture.h"

namespace {

class LuaFrontEndBindingsTest : public ::testing::Test {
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
  lua_State* L = nullptr;
};

TEST_F(LuaFrontEndBindingsTest, SetFrontendEventRequestsTheFrontEnd) {
  {
    DebugCapture capture;
    ASSERT_EQ(luaL_dostring(L, "SetFrontendEvent()"), 0);
    EXPECT_EQ(GameStateMachine::GetPendingState(), nullptr);
    EXPECT_TRUE(capture.Contains("no front end"));
  }
  cFrontEnd frontEnd;
  ASSERT_EQ(luaL_dostring(L, "SetFrontendEvent(1, 'ignored')"), 0);
  EXPECT_EQ(GameStateMachine::GetPendingState(), &frontEnd);
}

}  // namespace
