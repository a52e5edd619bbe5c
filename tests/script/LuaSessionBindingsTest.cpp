// The session's script functions as level and mission scripts call them,
// on the demo level's own files: loading, players and vehicles, refused
// input, and a restart in place that carries the collision skin over.
#include "script/LuaSessionBindings.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "core/lua/Lua.h"
#include "game/session/Session.h"
#include "level/LevelWorld.h"
#include "script/ScriptBindings.h"
#include "support/DebugCapture.h"
#include "tests/game/session/SessionFakes.h"

namespace {

using session_fakes::FakePlayer;

class LuaSessionBindingsTest : public session_fakes::SessionTest {
 protected:
  void SetUp() override {
    session_fakes::SessionTest::SetUp();
    GetGameSession().UnloadLevel();  // the scripts start their own level
    const std::filesystem::path content = std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "Content";
    for (const char* folder : {"Levels", "Settings"})
      std::filesystem::copy(content / folder, mTop / folder, std::filesystem::copy_options::recursive);
    ClearLuaGuardFlags();
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
  }
  void TearDown() override {
    session_fakes::SessionTest::TearDown();
    SetLuaRegistrar(nullptr);
    CloseLuaState(0);
    LevelWorld::FreeKeptCollisionSkin();
  }
  static std::string Run(const std::string& source) {
    lua_State* L = GetLuaState(0);
    if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    return "";
  }
};

TEST_F(LuaSessionBindingsTest, ALevelScriptLoadsCreatesAndFinalises) {
  DebugCapture debug;
  ASSERT_EQ(Run("StartLoadingScreen('Demo', 3)\nLoadLevel('Demo')\nCreateViewports(5)\n"
                "CreateBike('Dirt_Bike', 1)\nCreateKart('QX_Kart_1', 2)\nAssignATV('QX_ATV_1', 1)\n"
                "LoadingFinalise()\n"),
            "");
  EXPECT_STREQ(GetGameSession().GetLevelName(), "Demo");
  EXPECT_EQ(GetGameSession().GetLevelNumber(), 3u);
  ASSERT_NE(GetLevelWorld(), nullptr);
  EXPECT_TRUE(debug.Contains("CreateViewports: 5 viewports refused"));
  const FakePlayer* first = FakePlayer::Of(GetGameSession().GetPlayer(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->mVehicle, "QX_ATV_1") << "assigned over the bike";
  EXPECT_EQ(first->mVehicleClass, kVehicleClassATV);
  EXPECT_EQ(GetGameSession().GetAIPlayerCount(), 1);
  EXPECT_EQ(first->mCellCount, GetGameSession().GetRegionCellCount());
  EXPECT_GT(GetGameSession().GetRegionCellCount(), 0) << "the demo level's skin spans cells";

  // A name too long for the loading page is refused, never cut; the level
  // starts all the same.
  debug.Clear();
  ASSERT_EQ(Run("EndLoadingScreen()\nStartLoadingScreen('" + std::string(32, 'x') + "', 1)\n"), "");
  EXPECT_TRUE(debug.Contains("StartLoadingScreen: level name of 32 bytes refused"));
  EXPECT_STREQ(GetGameSession().GetLevelName(), "Demo");
  EXPECT_NE(GetLevelWorld(), nullptr);
  EXPECT_EQ(GetGameSession().GetPlayer(0), nullptr) << "the last level went first";
}

// A restart keeps the level's collision skin for the reload; leaving the
// game keeps nothing.
TEST_F(LuaSessionBindingsTest, ARestartCarriesTheSkinOverAnExitDoesNot) {
  Put("Scripts/Mission.lua", "StartLoadingScreen('Demo', 0)\nLoadLevel('Demo')\nEndLoadingScreen()\n");
  ASSERT_EQ(Run("SetMissionScript('Scripts/Mission.lua')\n"), "");
  EXPECT_STREQ(GetMissionScript(), "Scripts/Mission.lua");
  GetGameSession().RunMissionScript();
  ASSERT_NE(GetLevelWorld(), nullptr);
  ASSERT_NE(GetLevelWorld()->GetCollisionSkin(), nullptr);

  DebugCapture debug;
  mFrame.mbRestart = true;
  GetGameSession().Shutdown();
  EXPECT_TRUE(debug.Contains("the kept collision skin of Demo is used again"));
  ASSERT_NE(GetLevelWorld(), nullptr);
  EXPECT_NE(GetLevelWorld()->GetCollisionSkin(), nullptr);

  mFrame.mbRestart = false;
  GetGameSession().UnloadLevel();
  EXPECT_EQ(GetLevelWorld(), nullptr);
  EXPECT_FALSE(LevelWorld::HasKeptCollisionSkin());
}

}  // namespace
