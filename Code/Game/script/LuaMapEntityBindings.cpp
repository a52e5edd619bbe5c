// The map-entity script functions (see LuaMapEntityBindings.h).
#include "script/LuaMapEntityBindings.h"

#include <cmath>

#include <lua.hpp>

#include "core/lua/Lua.h"
#include "script/ScriptArgs.h"
#include "script/object/ScriptObject.h"
#include "world/DelegateHolder.h"
#include "world/mapentity/MapEntities.h"

namespace {

constexpr int S = kLuaTypeString;

int LoadMapEntities(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* path = nullptr;
  // A restart reads no file; the name is checked only when one is read.
  if (!GetMapEntityServices().IsRestarting() && !LuaArgContentPath(L, 1, "LoadMapEntities", &path)) return 0;
  // During a restart path is still null here, because the test above stops before it reads the
  // argument; the entity code then resets what exists and needs no name.
  cMapEntity::LoadMapEntities(path);
  return 0;
}

int InitialiseMapEntities(lua_State*) {
  cMapEntity::InitialiseAll();
  return 0;
}

// Shared by the four message functions below, which only choose the message. The argument is
// checked here, once, and a missing name sends nothing.
void Send(lua_State* L, uint32_t message) {
  LuaCheckArgs(L, 1, S);
  const char* name = LuaArgString(L, 1);
  if (name != nullptr) cMapEntity::SendMessageByName(name, message);
}

int TriggerMapEntity(lua_State* L) {
  Send(L, kMapEntityTrigger);
  return 0;
}

int ActivateMapEntity(lua_State* L) {
  Send(L, kMapEntityActivate);
  return 0;
}

int DeactivateMapEntity(lua_State* L) {
  Send(L, kMapEntityDeactivate);
  return 0;
}

int ResetMapEntity(lua_State* L) {
  Send(L, kMapEntityReset);
  return 0;
}

// Stored only: the mission timers count plain game time.
int SetMissionTimerSpeedMultiplier(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeNumber);
  const float factor = LuaArgFloat(L, 1);
  // A NaN or an infinity is refused and the earlier factor stays. The call below needs its leading
  // colons, since the plain name means this binding.
  if (!std::isfinite(factor)) {
    LuaRefuse("SetMissionTimerSpeedMultiplier", 1, "not a finite number");
    return 0;
  }
  ::SetMissionTimerSpeedMultiplier(factor);
  return 0;
}

// No null pair at the end: the range-based loop below knows the array's size, and a null entry
// would be registered as a function.
const luaL_Reg kFunctions[] = {
    {"LoadMapEntities", &LoadMapEntities},
    {"InitialiseMapEntities", &InitialiseMapEntities},
    {"TriggerMapEntity", &TriggerMapEntity},
    {"ActivateMapEntity", &ActivateMapEntity},
    {"DeactivateMapEntity", &DeactivateMapEntity},
    {"ResetMapEntity", &ResetMapEntity},
    {"SetMissionTimerSpeedMultiplier", &SetMissionTimerSpeedMultiplier},
};

// The spawners' scripted objects: the object hears its owner's messages
// through the owner holder and tells the spawner its events through its
// map-entity link.
Entity* MakeSpawnedObject(const char* name, bool physical, const cVector3& position, const cMatrix33& orientation,
                          DelegateHolder* owner, DelegateHolder** eventLink) {
  // Both routes take the same name and pose; only the first asks for a physical object.
  ScriptObject* object = physical ? ScriptObject::CreatePhysical(name, position, orientation, false)
                                  : ScriptObject::Create(name, position, orientation);
  // On failure nothing is bound and eventLink is left untouched, so the caller must judge by the
  // null result.
  if (object == nullptr) return nullptr;
  if (owner != nullptr) owner->Bind(object, &ScriptObject::OnMapEntityMessage);
  // The spawner receives a pointer to the object's link, not a copy of it.
  if (eventLink != nullptr) *eventLink = &object->GetMapEntityLink();
  return object;
}

}  // namespace

void RegisterLuaMapEntityBindings(lua_State* state) {
  // Besides the globals, this hands the spawners their maker, so it must run before a spawner is
  // to make a scripted object.
  SetSpawnedObjectMaker(&MakeSpawnedObject);
  for (const luaL_Reg& function : kFunctions) {
    lua_pushstring(state, function.name);
    lua_pushcfunction(state, function.func);
    lua_settable(state, LUA_GLOBALSINDEX);
  }
}
