// The level's look as scripts set it on real viewports: Fog.ApplySettings
// on every camera of every viewport (and only the switch while the fog is
// off), the screen filter functions, and the camera switches that the
// replay and the ending sub-state hold back.
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/lua/Lua.h"
#include "script/LuaCameraBindings.h"
#include "script/ScriptArgs.h"
#include "script/ScriptFamilies.h"
#include "support/DebugCapture.h"
#include "tests/worldfx/WorldFxSupport.h"
#include "worldfx/cameras/cCamera.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/view/ScreenFilterSettings.h"
#include "worldfx/view/Viewport.h"

namespace {

// Runs short Lua scripts against the fog, screen filter and camera functions and reads the outcome
// back from two real viewports. The fixture's host is the state both sides share: a test writes
// fog values, the replay state or the sub-state into it, runs a script, then looks at the render
// cameras, the filter settings or a Lua global. Warnings collect in gWarnings through a hook that
// is in place only from SetUp to TearDown.
std::vector<std::string> gWarnings;
void KeepWarning(const char* text) { gWarnings.push_back(text); }

class LuaEnvironmentBindingsTest : public worldfxtest::WorldFxTest {
 protected:
  void SetUp() override {
    WorldFxTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the set-up would go on over an unfinished host.
    if (HasFatalFailure()) return;
    for (int32_t i = 0; i < 2; ++i) {
      viewports.push_back(std::make_unique<Viewport>(nullptr, i));
      // The host gets a plain pointer while the fixture's vector keeps ownership, which is why
      // TearDown empties the host's list before it destroys the viewports.
      host.viewports.push_back(viewports.back().get());
    }
    L = luaL_newstate();
    RegisterLuaCameraBindings(L);
    // luaL_register leaves the table on the stack, hence the pop after it.
    luaL_register(L, "Fog", kLuaFogTable);
    lua_pop(L, 1);
    // The filter functions are plain globals in scripts, not members of a table, so each is set by
    // name until the entry with a null name ends the list.
    for (const luaL_Reg* entry = kLuaFilterGlobals; entry->name != nullptr; ++entry) {
      lua_pushcfunction(L, entry->func);
      lua_setglobal(L, entry->name);
    }
    gWarnings.clear();
    SetLuaWarningHook(&KeepWarning);
  }
  void TearDown() override {
    SetLuaWarningHook(nullptr);
    // L is still null when SetUp returned early; TearDown runs even then.
    if (L != nullptr) lua_close(L);
    host.viewports.clear();
    viewports.clear();
    WorldFxTest::TearDown();
  }
  // The assertion leaves only this helper, so after a script error the test itself carries on with
  // its next line.
  void Run(const std::string& code) { ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1); }
  // Every render camera of every viewport's five cameras.
  std::vector<const RenderCamera*> Cameras() const {
    std::vector<const RenderCamera*> cameras;
    for (const auto& viewport : viewports)
      for (int32_t type = 0; type < cCameraDirector::kCameraCount; ++type)
        if (const cCamera* camera = viewport->GetCameraDirector()->GetCamera(type))
          if (camera->GetRenderCamera() != nullptr) cameras.push_back(camera->GetRenderCamera());
    return cameras;
  }
  // A global that is nil or not a number reads as 0.
  double Number(const char* name) {
    lua_getglobal(L, name);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
  }

  std::vector<std::unique_ptr<Viewport>> viewports;
  lua_State* L = nullptr;
};

TEST_F(LuaEnvironmentBindingsTest, FogReachesEveryCameraAndOffPassesOnlyTheSwitch) {
  host.fog.mEnable = 1;
  host.fog.mColour = cARGB(0.5f, 0.25f, 0.0f, 1.0f);
  host.fog.mDensity = 0.3f;
  Run("Fog.ApplySettings()");
  // Cameras() skips missing cameras, so this count keeps the loops below from passing over an
  // empty list.
  ASSERT_GE(Cameras().size(), 10u) << "five cameras in each of the two viewports";
  for (const RenderCamera* camera : Cameras()) {
    EXPECT_NE(camera->mFog, 0);
    EXPECT_EQ(camera->mFogColour, cARGB(0.5f, 0.25f, 0.0f, 1.0f));
    EXPECT_EQ(camera->mFogDensity, 0.3f);
  }
  host.fog.mEnable = 0;
  // Both values differ from the first pass, so a copy made while the fog is off would show in the
  // cameras.
  host.fog.mColour = cARGB(1.0f, 1.0f, 1.0f, 1.0f);
  host.fog.mDensity = 0.9f;
  Run("Fog.ApplySettings()");
  for (const RenderCamera* camera : Cameras()) {
    EXPECT_EQ(camera->mFog, 0);
    EXPECT_EQ(camera->mFogColour, cARGB(0.5f, 0.25f, 0.0f, 1.0f)) << "no value but the switch";
    EXPECT_EQ(camera->mFogDensity, 0.3f);
  }
  host.viewports.clear();
  Run("Fog.ApplySettings()");  // no viewports: nothing to do
  EXPECT_TRUE(gWarnings.empty());
}

TEST_F(LuaEnvironmentBindingsTest, FilterSwitchesNamesAndValues) {
  DebugCapture log;
  // Viewports count from 0 in scripts: 1 is the second of the two, and 5 does not exist.
  Run("FilterEffectsOff(1)");
  EXPECT_TRUE(viewports[0]->IsFilterEnabled());
  EXPECT_FALSE(viewports[1]->IsFilterEnabled());
  Run("FilterEffectsOn(1) FilterEffectsOff(5)");
  EXPECT_TRUE(viewports[1]->IsFilterEnabled());
  EXPECT_TRUE(log.Contains("there is no viewport")) << "a missing viewport is refused";

  const std::string longest(127, 'a');
  Run("SetXBoxFilterTexture('" + longest + "')");
  EXPECT_EQ(std::string(host.filter.mTexture), longest);
  Run("SetXBoxFilterTexture('" + longest + "b') SetXBoxFilterTexture()");
  EXPECT_EQ(std::string(host.filter.mTexture), longest) << "128 characters or none are refused";

  // In Lua 0/0 is NaN and 1/0 is infinity; both are refused, so the 0.25 and 0.5 set just before
  // stay.
  Run("SetXBoxFilterBlur(0.5) SetXBoxFilterIntensity(0.25) SetXBoxFilterIntensity(0/0) SetXBoxFilterBlur(1/0)");
  EXPECT_EQ(host.filter.mBlur, 0.5f);
  EXPECT_EQ(host.filter.mIntensity, 0.25f);
  host.filter.Reset();  // what the loading of a level does
  EXPECT_STREQ(host.filter.mTexture, ScreenFilterSettings::kDefaultTexture);
}

// Camera changes are held back during replay playback, and while the game
// ends (sub-state 6) all but the pose camera's; the current type again
// still resets the effects and hands over.
TEST_F(LuaEnvironmentBindingsTest, CameraSwitchesTheReplayAndTheEndingHoldBack) {
  cCameraDirector& director = *viewports[0]->GetCameraDirector();
  host.replayState = CameraHost::kReplayPlayback;
  Run("Camera.SetFreeCamera(0) t = Camera.GetType(0)");
  EXPECT_EQ(Number("t"), 0.0);
  host.replayState = 0;
  host.subState = CameraHost::kSubStateStoppedForEnding;
  // The scripted camera is held back, so a is still 0, while type 2, the pose camera, goes through
  // and b is 2.
  Run("Camera.SetScriptedCamera(0) a = Camera.GetType(0) Camera.SetType(0, 2) b = Camera.GetType(0)");
  EXPECT_EQ(Number("a"), 0.0);
  EXPECT_EQ(Number("b"), 2.0);
  host.subState = 0;

  const int resets = host.effectsResets;
  cCamera* current = director.GetCurrentCamera();
  Run("Camera.SetType(0, 2)");
  EXPECT_EQ(host.effectsResets, resets + 1);
  EXPECT_EQ(director.GetCurrentCamera(), current);
  EXPECT_TRUE(current->IsActive());

  DebugCapture log;
  // Both refusals come before the effects reset: the counter stays at the one reset of the
  // repeated type 2.
  Run("Camera.SetType(0, 5) Camera.SetType(0, -1) c = Camera.GetType(0)");
  EXPECT_EQ(Number("c"), 2.0) << "a type outside 0 to 4 is refused";
  EXPECT_TRUE(log.Contains("camera type 5 is not one of 0 to 4"));
  EXPECT_EQ(host.effectsResets, resets + 1);

  // The position goes to the scripted camera while type 2 is still current, so the render camera's
  // eye must not move until the switch and an update.
  Run("Camera.SetScriptedCameraPosition(0, 4, 5, 6) ParticleEditor.PESave(0)");
  EXPECT_NE(director.GetRenderCamera()->mEye, cVector3(4.0f, 5.0f, 6.0f)) << "not current yet";
  Run("Camera.SetScriptedCamera(0)");
  director.UpdateAll(1.0f / 60.0f);
  Run("x, y, z = GetCameraPosition(0)");
  EXPECT_EQ(Number("x"), 4.0);
  EXPECT_EQ(Number("z"), 6.0);
}

}  // namespace
