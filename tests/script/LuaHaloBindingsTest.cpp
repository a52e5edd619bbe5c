// The Halo and Sun tables with the real halos: the colour order, the kind
// checks, handles of no live level, values that are not finite, and the
// sun's set-up without a "sun" light.
#include <lua.hpp>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/lua/Lua.h"
#include "game/session/Session.h"
#include "level/LevelWorld.h"
#include "script/ScriptBindings.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "world/ObjectList.h"
#include "world/WorldFakes.h"
#include "worldfx/halos/Halos.h"

namespace {

// Tests the Halo and Sun script tables against a real halo manager, with fakes for the rest of the
// level's hooks. Each test starts and loads the level "Demo" from Lua; its script, written by
// SetUp, leaves three halo handles in the globals H, S and F, which later scripts pass to the
// setters. The C++ side fetches the same handles and compares the halo's fields. Refusals show up
// in gWarnings, one string that the hook appends to, or in the captured debug log.
std::string gWarnings;
void KeepWarning(const char* text) { gWarnings += text; }

class LuaHaloBindingsTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    ASSERT_TRUE(ObjectList::InitDefaults());
    ClearLuaGuardFlags();
    // The registrar has to be set before InitLuaState, so that the new state gets the bindings.
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
    SetLuaWarningHook(&KeepWarning);
    gWarnings.clear();
    ASSERT_TRUE(CreateHaloManager());  // the real halo hooks over the fakes
    Put("Levels/Demo/Scripts/Demo.luc", "H = Halo.Create()\nS = Halo.CreateSwitch()\nF = Halo.CreateFlicker()\n");
  }
  void TearDown() override {
    // The level goes first, while the halo manager that holds its halos and the Lua state still
    // exist.
    GetGameSession().UnloadLevel();
    DestroyHaloManager();
    SetLuaWarningHook(nullptr);
    SetLuaRegistrar(nullptr);
    CloseLuaState(0);
    ObjectList::Shutdown();
    ContentFolderTest::TearDown();
  }
  // Returns an empty string on success, otherwise Lua's message. A compile error and a run-time
  // error both leave the message on top of the stack, and it is popped so that the stack does not
  // grow.
  static std::string Run(const std::string& source) {
    lua_State* L = GetLuaState(0);
    if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    return "";
  }
  // lua_touserdata gives null for a global that is nil or no userdata, so a halo that was never
  // created comes back as null.
  static cHalo* Global(const char* name) {
    lua_State* L = GetLuaState(0);
    lua_getglobal(L, name);
    auto* halo = static_cast<cHalo*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return halo;
  }

  // As a member it exists before SetUp and outlasts TearDown, so the fakes cover the level's whole
  // life.
  world_fakes::HookScope mHooks;
  DebugCapture mDebug;
};

TEST_F(LuaHaloBindingsTest, SettersKindChecksAndHandles) {
  ASSERT_EQ(Run("StartLoadingScreen('Demo', 0)\nLoadLevel('Demo')\n"), "");
  cHalo* plain = Global("H");
  auto* toggle = dynamic_cast<cSwitchHalo*>(Global("S"));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(toggle, nullptr);
  ASSERT_NE(dynamic_cast<cFlickerHalo*>(Global("F")), nullptr);
  EXPECT_EQ(GetHaloManager()->GetCount(), 3);
  EXPECT_EQ(plain->mOn, 1);
  EXPECT_EQ(plain->mReflectionLength, 15.0f);

  // Colours are given as alpha, red, green, blue, while cARGB takes alpha last: (1, 1, 0, 0)
  // becomes cARGB(1, 0, 0, 1). The flare type 2.9 is cut to 2. The switch time on H and the
  // flicker ranges on S are meant to fail the kind check without stopping the script.
  ASSERT_EQ(Run("Halo.SetColour(H, 1, 1, 0, 0)\n"
                "Halo.Enable(H, false)\n"
                "Halo.SetFlareType(H, 2.9)\n"
                "Halo.SetPosition(H, 1, 2, 3)\n"
                "Halo.SetPosition(H, 0/0, 5, 6)\n"
                "Halo.SwitchSetSwitchTime(H, 2)\n"
                "Halo.SwitchSetSwitchTime(S, 2)\n"
                "Halo.SwitchSetOnOffColours(S, 1, 1, 1, 1, 1, 0, 0, 0)\n"
                "Halo.FlickerSetRanges(S, 1, 2, 3, 4, 5, 6)\n"
                "Halo.FlickerSetRanges(F, 1, 2, 3, 4, 5, 6)\n"),
            "");
  EXPECT_EQ(plain->mColour, cARGB(1.0f, 0.0f, 0.0f, 1.0f)) << "alpha comes first";
  EXPECT_EQ(plain->mEnabled, 0);
  EXPECT_EQ(plain->mFlareType, 2);
  EXPECT_EQ(plain->mPosition, cVector3(1.0f, 2.0f, 3.0f)) << "a NaN is refused";
  EXPECT_EQ(toggle->mSwitchTime, 2.0f);
  EXPECT_EQ(toggle->mOffColour, cARGB(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_NE(gWarnings.find("not a switch or flicker halo"), std::string::npos) << gWarnings;
  EXPECT_TRUE(mDebug.Contains("not a flicker halo"));
  EXPECT_EQ(dynamic_cast<cFlickerHalo*>(Global("F"))->mToggleMax, 6.0f);

  // A handle of no live level is refused, whatever it points at.
  GetGameSession().UnloadLevel();
  EXPECT_EQ(GetHaloManager()->GetCount(), 0);
  gWarnings.clear();
  mDebug.Clear();
  // H and S outlive the level in Lua and still hold the old addresses, so the setters have to
  // check a handle before they use the halo.
  ASSERT_EQ(Run("Halo.SetGlow(H, 3)\nHalo.SwitchSetSwitchTime(S, 1)\n"), "");
  EXPECT_TRUE(gWarnings.find("not a halo of the current level") != std::string::npos ||
              mDebug.Contains("not a halo of the current level"))
      << gWarnings;
}

TEST_F(LuaHaloBindingsTest, SunEnableWithoutASunLightAndItsSetters) {
  // Order matters here: the sharpness 3 is set before Enable and is lost, while the colour and
  // flare type come after it and stay.
  ASSERT_EQ(Run("StartLoadingScreen('Demo', 0)\nLoadLevel('Demo')\n"
                "Sun.SetSharpness(3)\nSun.Enable()\nSun.SetColour(1, 0.5, 0.25, 0)\nSun.SetFlareType(1.5)\n"),
            "");
  HaloManager* manager = GetHaloManager();
  EXPECT_TRUE(manager->IsSunEnabled());
  cSunHalo& sun = manager->GetSun();
  EXPECT_EQ(sun.mPosition, cVector3(0.0f, 80.0f, 500.0f)) << "not normalised";
  EXPECT_EQ(sun.mSharpness, 1.0f) << "Enable overwrites the look";
  EXPECT_EQ(sun.mReflectionBrightness, 0.0f);
  EXPECT_EQ(sun.mColour, cARGB(0.5f, 0.25f, 0.0f, 1.0f));
  EXPECT_EQ(sun.mFlareType, 1);
  manager->ResetAll();  // the next level's loading
  EXPECT_FALSE(manager->IsSunEnabled());
}

// The sun stands along the level's "sun" point turned round, no higher than
// 0.2 before it is scaled to length 1; a level without the point keeps the
// fixed place.
TEST_F(LuaHaloBindingsTest, SunEnableStandsAlongTheLevelsSunPoint) {
  struct Case {
    bool hasPoint;
    cVector3 point;
    cVector3 expected;
  };
  const float s = 1.0f / std::sqrt(30.0f * 30.0f + 0.2f * 0.2f + 40.0f * 40.0f);
  // For (30, -10, 40) the turned point is (-30, 10, -40); its height is cut from 10 to 0.2, and
  // the length of about 50 brings it to roughly (-0.6, 0.004, -0.8). The first case keeps only the
  // height 0.2, which scales to 1. The third has height -0.1, under the limit, and keeps it.
  const Case cases[] = {
      {true, {0, -100, 0}, {0, 1, 0}},
      {true, {30, -10, 40}, {-30 * s, 0.2f * s, -40 * s}},
      {true, {0, 0.1f, -2}, {0, -0.1f / std::sqrt(4.01f), 2 / std::sqrt(4.01f)}},
      {false, {}, {0, 80, 500}},
  };
  world_fakes::PointFiles points;
  SetPointFileHooks(&points);
  Put("Levels/Demo/World/Demo.pts", "points");
  for (const Case& c : cases) {
    // Drops the previous case's point, so that the last case really has none.
    points.mFiles.clear();
    if (c.hasPoint) points.Put("\\Levels\\Demo\\World\\Demo.pts", {{"Sun", c.point}});
    ASSERT_EQ(Run("StartLoadingScreen('Demo', 0)\nLoadLevel('Demo')\nSun.Enable()\n"), "");
    const cVector3 at = GetHaloManager()->GetSun().mPosition;
    EXPECT_NEAR((at - c.expected).Length(), 0.0f, 1e-5f) << "point (" << c.point.x << ", " << c.point.y << ", "
                                                         << c.point.z << "): " << at.x << ", " << at.y << ", " << at.z;
    GetGameSession().UnloadLevel();
  }
  EXPECT_EQ(points.mLive, 0) << "the level frees its point file";
  // The fake is a local, so the hook must let go of it before the test returns.
  SetPointFileHooks(nullptr);
}

}  // namespace
