// The camera script functions over a session of one viewport: switching the
// camera type, the scripted camera's place, the follow camera's extra
// offset, the particle editor's table, the global switches, argument
// checks and a viewport the session lacks.
#include <lua.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/lua/Lua.h"
#include "script/LuaCameraBindings.h"
#include "support/DebugCapture.h"
#include "tests/worldfx/WorldFxSupport.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/cameras/FollowCamera.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/view/Viewport.h"

namespace {

std::vector<std::string> gWarnings;
void KeepWarning(const char* text) { gWarnings.push_back(text); }

// The base fixture supplies the host through which the script functions find viewports. This one
// adds a single viewport as index 0 and a Lua state of its own, with only the camera functions
// registered and no standard libraries opened.
class LuaCameraBindingsTest : public worldfxtest::WorldFxTest {
 protected:
  void SetUp() override {
    WorldFxTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here. L then stays null, which is why TearDown tests it.
    if (HasFatalFailure()) return;
    viewport = std::make_unique<Viewport>(nullptr, 0);
    host.viewports.push_back(viewport.get());
    L = luaL_newstate();
    RegisterLuaCameraBindings(L);
    gWarnings.clear();
    SetLuaWarningHook(&KeepWarning);
  }
  void TearDown() override {
    SetLuaWarningHook(nullptr);
    if (L != nullptr) lua_close(L);
    // The host holds a raw pointer, so its list is emptied before the viewport is destroyed.
    host.viewports.clear();
    viewport.reset();
    // Both switches are global and would otherwise stay on for the next test.
    SetFirstPersonCamera(false);
    SetParticleEditorMode(false);
    WorldFxTest::TearDown();
  }
  void Run(const char* code) { ASSERT_EQ(luaL_dostring(L, code), 0) << lua_tostring(L, -1); }
  // A global that is nil also reads as 0, so the test for a missing viewport looks at the Lua
  // stack directly.
  double Number(const char* name) {
    lua_getglobal(L, name);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
  }
  cCameraDirector& director() { return *viewport->GetCameraDirector(); }

  std::unique_ptr<Viewport> viewport;
  lua_State* L = nullptr;
};

TEST_F(LuaCameraBindingsTest, TypesSwitchAndTheScriptedCameraIsPlaced) {
  Run("t0 = Camera.GetType(0)");
  EXPECT_EQ(Number("t0"), 0.0);
  Run("Camera.SetScriptedCameraPosition(0, 1, 2, 3) Camera.SetScriptedCameraLookat(0, 1, 2, 9)");
  Run("Camera.SetScriptedCamera(0) t = Camera.GetType(0)");
  EXPECT_EQ(Number("t"), 3.0);
  // One frame's step runs between placing the camera and reading its position back.
  director().UpdateAll(1.0f / 60.0f);
  Run("x, y, z = GetCameraPosition(0)");
  EXPECT_EQ(Number("x"), 1.0);
  EXPECT_EQ(Number("y"), 2.0);
  EXPECT_EQ(Number("z"), 3.0);
  Run("SetFreeCamera(0) t = Camera.GetType(0) SetFreeCameraSpeed(0, 9, 0.5)");
  EXPECT_EQ(Number("t"), 1.0);
  EXPECT_EQ(static_cast<cFreeCamera*>(director().GetFreeCamera())->GetMoveSpeed(), 9.0f);
  // Switching the editor off leads to type 0, not back to the free camera (type 1) that was active
  // before.
  Run("ParticleEditor.PEEnable(0) a = Camera.GetType(0) ParticleEditor.PEDisable(0) b = Camera.GetType(0)");
  EXPECT_EQ(Number("a"), 4.0);
  EXPECT_EQ(Number("b"), 0.0);
  Run("SetCameraMaxHeight(0, 12.5)");
  EXPECT_EQ(director().GetMaxCameraHeight(), 12.5f);
  EXPECT_TRUE(gWarnings.empty());
}

TEST_F(LuaCameraBindingsTest, TheFollowCamerasOffsetBufferingAndSwitches) {
  Run("Camera.SetFollowCameraExtraOffset(0, 1, 2, 3) x, y, z = Camera.GetFollowCameraExtraOffset(0)");
  EXPECT_EQ(Number("x") + Number("y") + Number("z"), 6.0);
  Run("SetCamBuffering(false)");
  EXPECT_FALSE(director().GetGroup()->GetFollowCamera()->IsBuffering());
  Run("SetFirstPersonCamera(true) ParticleEditor.EnableParticleEditorMode()");
  EXPECT_TRUE(IsFirstPersonCamera());
  EXPECT_TRUE(IsParticleEditorMode());
  // The first value becomes the window width of the group's first three members. Narrowing Lua's
  // 0.9 to float gives exactly 0.9f, so plain equality works.
  Run("SetScales(0.9, 0.6)");
  for (int32_t member = 0; member < 3; ++member)
    EXPECT_EQ(director().GetGroup()->GetMember(member)->GetRenderCamera()->mWindowWidth, 0.9f);
}

TEST_F(LuaCameraBindingsTest, BadArgumentsWarnAndAMissingViewportIsRefused) {
  DebugCapture log;
  Run("t = Camera.GetType(3)");
  lua_getglobal(L, "t");
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);
  Run("Camera.SetType(7, 1) x = GetCameraPosition(2)");
  // One message for each call so far: viewports 3, 7 and 2 do not exist. These refusals go to the
  // debug log and not to the warning hook, whose count starts with the next call.
  EXPECT_EQ(log.Count("there is no viewport"), 3);
  EXPECT_EQ(director().GetType(), 0);
  Run("Camera.SetType('a', 1)");
  EXPECT_EQ(gWarnings.size(), 1u);
  Run("SetFirstPersonCamera(1)");
  // The number 1 is not accepted as a boolean. The list is not emptied in between, so this is the
  // second warning.
  EXPECT_EQ(gWarnings.size(), 2u);
}

}  // namespace
