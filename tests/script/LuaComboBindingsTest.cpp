// The combo script functions refuse a slot outside the session and an
// empty slot with a message, and never fail the script.
#include "script/LuaComboBindings.h"

#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "core/lua/Lua.h"
#include "support/DebugCapture.h"

namespace {

TEST(LuaComboBindings, BadSlotsAreRefusedWithAMessage) {
  ClearLuaGuardFlags();
  SetLuaRegistrar(&RegisterLuaComboBindings);
  ASSERT_TRUE(InitLuaState(0));
  lua_State* L = GetLuaState(0);
  DebugCapture debug;
  const char* source = "AddZFPoints(7, 250)\nAddZFPoints(0, 1e12)\nAddBailMultiplier(-1)\nAddBailMultiplier(0)\n";
  ASSERT_EQ(luaL_loadstring(L, source), 0);
  EXPECT_EQ(lua_pcall(L, 0, 0, 0), 0);
  EXPECT_TRUE(debug.Contains("AddZFPoints: player 7 refused (0 to 5)"));
  EXPECT_TRUE(debug.Contains("AddZFPoints: no player 0"));
  EXPECT_TRUE(debug.Contains("AddBailMultiplier: player -1 refused (0 to 5)"));
  EXPECT_TRUE(debug.Contains("AddBailMultiplier: no player 0"));
  CloseLuaState(0);
  SetLuaRegistrar(nullptr);
}

}  // namespace
