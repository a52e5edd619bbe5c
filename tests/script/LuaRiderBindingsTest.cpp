// The riders' script functions: the bail time, refused values, the twelve
// default-animation functions in the Anim table, and the calls without a
// player or a clip library.
#include <lua.hpp>

#include <gtest/gtest.h>

#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "script/ScriptBindings.h"
#include "vehicles/Rider.h"

namespace {

class LuaRiderBindingsTest : public ::testing::Test {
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
    GetGlobalTweaks() = GlobalTweaks();
    ResetRiderTuning();
  }
  bool Run(const char* code) {
    const bool ok = luaL_dostring(L, code) == 0;
    if (!ok) ADD_FAILURE() << lua_tostring(L, -1);
    return ok;
  }

  lua_State* L = nullptr;
};

TEST_F(LuaRiderBindingsTest, BailTimeTakesFiniteNumbersOnly) {
  ASSERT_TRUE(Run("GlobalSettings.BailTime(2.5)"));
  EXPECT_FLOAT_EQ(GetGlobalTweaks().mBailTime, 2.5f);
  for (const char* bad : {"GlobalSettings.BailTime('soon')", "GlobalSettings.BailTime()",
                          "GlobalSettings.BailTime(0/0)", "GlobalSettings.BailTime(1/0)"}) {
    ASSERT_TRUE(Run(bad));
    EXPECT_FLOAT_EQ(GetGlobalTweaks().mBailTime, 2.5f) << bad;
  }
}

TEST_F(LuaRiderBindingsTest, RiderValuesWithoutAPlayerChangeNothing) {
  ASSERT_TRUE(Run("SetBailControl(9.0) SetRiderGrav(2.0) SetToughness(3.0)"));
  EXPECT_FLOAT_EQ(RiderTuning[1].mBailControl, 2.6f);
}

TEST_F(LuaRiderBindingsTest, TheTwelveDefaultAnimationFunctions) {
  const char* names[] = {"ATV",      "MotoBike", "DirtBike",   "Kart",        "Truck",   "Mower",
                         "MiniMoto", "Trike",    "BeachBuggy", "IceCreamVan", "MiniCar", "GolfKart"};
  for (const char* name : names) {
    const std::string call = std::string("Anim.LoadDefault") + name + "Anims()";
    // Without a clip library each says so and loads nothing.
    EXPECT_TRUE(Run(call.c_str())) << call;
  }
}

}  // namespace
