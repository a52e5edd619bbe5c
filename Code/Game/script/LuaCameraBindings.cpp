// The camera script functions (see LuaCameraBindings.h).
#include "script/LuaCameraBindings.h"

#include <lua.hpp>

#include "core/lua/Lua.h"
#include "render/camera/Camera.h"
#include "script/ScriptArgs.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/cameras/FollowCamera.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/ViewportOps.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

// The director of the viewport named by argument 1, or null (with a message).
cCameraDirector* Director(lua_State* L, const char* caller) {
  // The caller's name is passed along for the message, so each binding gives the name it wants
  // shown there.
  Viewport* viewport = ViewportOps::Find(LuaArgInt(L, 1), caller);
  return viewport != nullptr ? viewport->GetCameraDirector() : nullptr;
}

// Accepts null and returns null when the director, its group or the group's camera is missing, so
// callers can chain it straight onto Director and test once.
cFollowCamera* FollowCamera(cCameraDirector* director) {
  cFollowCameraGroup* group = director != nullptr ? director->GetGroup() : nullptr;
  return group != nullptr ? group->GetFollowCamera() : nullptr;
}

// The type is a template argument, so each instance is a plain C function that fits in a luaL_Reg
// table without an upvalue. The script passes only the viewport.
template <int32_t kType>
int SelectType(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeNumber);
  if (cCameraDirector* director = Director(L, "Camera.SetType")) director->SetType(kType);
  return 0;
}

// The script gives the type as a number, and it goes to the director without a range check here.
int SetType(lua_State* L) {
  LuaCheckArgs(L, 2, kLuaTypeNumber, kLuaTypeNumber);
  if (cCameraDirector* director = Director(L, "Camera.SetType")) director->SetType(LuaArgInt(L, 2));
  return 0;
}

int GetType(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeNumber);
  const cCameraDirector* director = Director(L, "Camera.GetType");
  // Returning 0 gives the script no value, so a variable assigned from the call becomes nil.
  if (director == nullptr) return 0;
  lua_pushnumber(L, director->GetType());
  return 1;
}

int GetPosition(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeNumber);
  const cCameraDirector* director = Director(L, "Camera.GetPosition");
  // Position comes from the render camera, whichever camera type is selected. Scripts receive
  // three separate numbers, x, y and z, or none when the viewport, director or camera is missing.
  const RenderCamera* camera = director != nullptr ? director->GetRenderCamera() : nullptr;
  if (camera == nullptr) return 0;
  lua_pushnumber(L, camera->mEye.x);
  lua_pushnumber(L, camera->mEye.y);
  lua_pushnumber(L, camera->mEye.z);
  return 3;
}

int SetMaxHeight(lua_State* L) {
  LuaCheckArgs(L, 2, kLuaTypeNumber, kLuaTypeNumber);
  if (cCameraDirector* director = Director(L, "Camera.SetMaxHeight")) director->SetMaxCameraHeight(LuaArgFloat(L, 2));
  return 0;
}

int SetFreeCameraSpeed(lua_State* L) {
  LuaCheckArgs(L, 3, kLuaTypeNumber, kLuaTypeNumber, kLuaTypeNumber);
  cCameraDirector* director = Director(L, "Camera.SetFreeCameraSpeed");
  // The cast is not checked at run time: it relies on the director's free camera really being a
  // cFreeCamera. A null pointer stays null through it.
  auto* camera = director != nullptr ? static_cast<cFreeCamera*>(director->GetFreeCamera()) : nullptr;
  if (camera != nullptr) camera->SetSpeeds(LuaArgFloat(L, 2), LuaArgFloat(L, 3));
  return 0;
}

// Starts at argument 2 because argument 1 is the viewport in the functions that use it. They must
// require four arguments.
cVector3 ArgVector(lua_State* L) { return {LuaArgFloat(L, 2), LuaArgFloat(L, 3), LuaArgFloat(L, 4)}; }

int SetScriptedCameraPosition(lua_State* L) {
  LuaCheckArgs(L, 4, kLuaTypeNumber, kLuaTypeNumber, kLuaTypeNumber, kLuaTypeNumber);
  cCameraDirector* director = Director(L, "Camera.SetScriptedCameraPosition");
  // Fetches the scripted camera whatever type is selected, so a script can place it before
  // switching to it.
  auto* camera = director != nullptr ? static_cast<cScriptedCamera*>(director->GetScriptedCamera()) : nullptr;
  if (camera != nullptr) camera->SetPosition(ArgVector(L));
  return 0;
}

// Sets only the look-at point; the position has its own call, so a script that moves both makes
// two calls.
int SetScriptedCameraLookat(lua_State* L) {
  LuaCheckArgs(L, 4, kLuaTypeNumber, kLuaTypeNumber, kLuaTypeNumber, kLuaTypeNumber);
  cCameraDirector* director = Director(L, "Camera.SetScriptedCameraLookat");
  auto* camera = director != nullptr ? static_cast<cScriptedCamera*>(director->GetScriptedCamera()) : nullptr;
  if (camera != nullptr) camera->SetLookAt(ArgVector(L));
  return 0;
}

int GetFollowCameraExtraOffset(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeNumber);
  const cFollowCamera* camera = FollowCamera(Director(L, "Camera.GetFollowCameraExtraOffset"));
  // A missing follow camera gives no results rather than zeros, so a script can tell it from an
  // offset of 0, 0, 0.
  if (camera == nullptr) return 0;
  lua_pushnumber(L, camera->GetExtraOffset().x);
  lua_pushnumber(L, camera->GetExtraOffset().y);
  lua_pushnumber(L, camera->GetExtraOffset().z);
  return 3;
}

int SetFollowCameraExtraOffset(lua_State* L) {
  LuaCheckArgs(L, 4, kLuaTypeNumber, kLuaTypeNumber, kLuaTypeNumber, kLuaTypeNumber);
  if (cFollowCamera* camera = FollowCamera(Director(L, "Camera.SetFollowCameraExtraOffset")))
    camera->SetExtraOffset(ArgVector(L));
  return 0;
}

// The two scale values of every viewport's follow-style cameras.
int SetScales(lua_State* L) {
  LuaCheckArgs(L, 2, kLuaTypeNumber, kLuaTypeNumber);
  WorldRenderHost& host = GetWorldRenderHost();
  // There is no viewport argument here, so arguments 1 and 2 are the scale values themselves. A
  // viewport without a director or group is skipped and the others are still set.
  for (int32_t i = 0; i < host.GetViewportCount(); ++i) {
    Viewport* viewport = host.GetViewport(i);
    cCameraDirector* director = viewport != nullptr ? viewport->GetCameraDirector() : nullptr;
    if (cFollowCameraGroup* group = director != nullptr ? director->GetGroup() : nullptr)
      group->SetAspect(LuaArgFloat(L, 1), LuaArgFloat(L, 2));
  }
  return 0;
}

int SetCamBuffering(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeBoolean);
  // Always viewport 0: the only argument is the on/off value, so scripts cannot choose another
  // viewport.
  Viewport* viewport = ViewportOps::Find(0, "SetCamBuffering");
  if (cFollowCamera* camera = FollowCamera(viewport != nullptr ? viewport->GetCameraDirector() : nullptr))
    camera->SetBuffering(LuaArgBool(L, 1));
  return 0;
}

// Takes no viewport and goes through a free function, not through a director.
int SetFirstPerson(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeBoolean);
  SetFirstPersonCamera(LuaArgBool(L, 1));
  return 0;
}

// Can only switch the mode on. PEDisable changes the camera type and does not clear it.
int EnableParticleEditorMode(lua_State*) {
  SetParticleEditorMode(true);
  return 0;
}

int PELoad(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeNumber);
  ViewportOps::LoadCamera(LuaArgInt(L, 1));
  return 0;
}

int PESave(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeNumber);
  ViewportOps::SaveCamera(LuaArgInt(L, 1));
  return 0;
}

// Three setters are instances of SelectType and do the same as SetType with a fixed number.
const luaL_Reg kCamera[] = {
    {"GetType", &GetType},
    {"SetType", &SetType},
    {"SetFollowCamera", &SelectType<cCameraDirector::kTypeFollow>},
    {"SetFreeCamera", &SelectType<cCameraDirector::kTypeFree>},
    {"SetScriptedCamera", &SelectType<cCameraDirector::kTypeScripted>},
    {"GetPosition", &GetPosition},
    {"SetMaxHeight", &SetMaxHeight},
    {"SetFreeCameraSpeed", &SetFreeCameraSpeed},
    {"SetScriptedCameraPosition", &SetScriptedCameraPosition},
    {"SetScriptedCameraLookat", &SetScriptedCameraLookat},
    {"GetFollowCameraExtraOffset", &GetFollowCameraExtraOffset},
    {"SetFollowCameraExtraOffset", &SetFollowCameraExtraOffset},
    {nullptr, nullptr},
};

// PEDisable selects the follow camera; the type in use before PEEnable is not remembered.
const luaL_Reg kParticleEditor[] = {
    {"EnableParticleEditorMode", &EnableParticleEditorMode},
    {"PEEnable", &SelectType<cCameraDirector::kTypeParticleEditor>},
    {"PEDisable", &SelectType<cCameraDirector::kTypeFollow>},
    {"PELoad", &PELoad},
    {"PESave", &PESave},
    {nullptr, nullptr},
};

const luaL_Reg kGlobals[] = {
    {"SetFollowCamera", &SelectType<cCameraDirector::kTypeFollow>},
    {"SetFreeCamera", &SelectType<cCameraDirector::kTypeFree>},
    {"SetFreeCameraSpeed", &SetFreeCameraSpeed},
    {"SetCameraMaxHeight", &SetMaxHeight},
    {"GetCameraPosition", &GetPosition},
    {"SetScales", &SetScales},
    {"SetCamBuffering", &SetCamBuffering},
    {"SetFirstPersonCamera", &SetFirstPerson},
    {nullptr, nullptr},
};

}  // namespace

// The globals are written one by one through LUA_GLOBALSINDEX, which exists in Lua 5.1 but not in
// 5.2 and later. lua_settable pops both key and value, so the loop leaves nothing on the stack.
void RegisterLuaCameraBindings(lua_State* state) {
  for (const luaL_Reg* entry = kGlobals; entry->name != nullptr; ++entry) {
    lua_pushstring(state, entry->name);
    lua_pushcfunction(state, entry->func);
    lua_settable(state, LUA_GLOBALSINDEX);
  }
  luaL_register(state, "Camera", kCamera);
  // luaL_register leaves its table on the stack, so each of the two calls needs its own pop.
  lua_pop(state, 1);
  luaL_register(state, "ParticleEditor", kParticleEditor);
  lua_pop(state, 1);
}
