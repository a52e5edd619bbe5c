// The registrar of both script states (see ScriptBindings.h).
#include "script/ScriptBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "script/LuaAnimTable.h"
#include "script/LuaCameraBindings.h"
#include "script/LuaComboBindings.h"
#include "script/LuaFrontEndBindings.h"
#include "script/LuaHudBindings.h"
#include "script/LuaMapEntityBindings.h"
#include "script/LuaObjectiveBindings.h"
#include "script/LuaPedestrianBindings.h"
#include "script/LuaReplayTable.h"
#include "script/LuaRiderBindings.h"
#include "script/LuaSoundTable.h"
#include "script/LuaTuningBindings.h"
#include "script/ScriptArgs.h"
#include "script/ScriptFamilies.h"

namespace {

// Each global in three steps: its name, the function, stored in the globals.
void SetGlobals(lua_State* state, const luaL_Reg* functions) {
  // The list must end with a null name, the loop's only stop.
  for (const luaL_Reg* entry = functions; entry->name != nullptr; ++entry) {
    lua_pushstring(state, entry->name);
    lua_pushcclosure(state, entry->func, 0);
    // A global that already has this name is replaced, so of two lists sharing a name the one
    // bound later wins.
    lua_settable(state, LUA_GLOBALSINDEX);
  }
}

// The table of the name, made first when missing, with the functions.
void SetTable(lua_State* state, const char* name, const luaL_Reg* functions) {
  lua_pushstring(state, name);
  // The raw read looks only at the globals table itself, without running a metamethod; a missing
  // name gives nil.
  lua_rawget(state, LUA_GLOBALSINDEX);
  // Any value other than a table is dropped and replaced. An existing table is kept, and its other
  // fields with it.
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushstring(state, name);
    // With the name on top, -2 is the new table. The copy goes into the globals, and the original
    // stays on the stack for the loop below.
    lua_pushvalue(state, -2);
    lua_settable(state, LUA_GLOBALSINDEX);
  }
  // A null list is accepted and just makes sure that the table exists.
  for (const luaL_Reg* entry = functions; entry != nullptr && entry->name != nullptr; ++entry) {
    lua_pushstring(state, entry->name);
    lua_pushcclosure(state, entry->func, 0);
    // The table lies under the key and the value, hence -3; both are taken off again, so the index
    // holds for each pass.
    lua_settable(state, -3);
  }
  lua_pop(state, 1);
}

// Each name still has a function behind it, so a script that calls one carries on instead of
// failing on a nil value.
const luaL_Reg kBloomTable[] = {
    {"SetEnabled", &LuaNoOp},         {"SetUseAlpha", &LuaNoOp},    {"SetColourAdjust", &LuaNoOp},
    {"SetColourThreshold", &LuaNoOp}, {"SetColourScale", &LuaNoOp}, {"SetBaseAmount", &LuaNoOp},
    {"SetBloomAmount", &LuaNoOp},     {"SetBlurLevel", &LuaNoOp},   {nullptr, nullptr},
};

ScriptGlobals sScriptGlobals;

}  // namespace

// One object serves whichever script state calls in, so a value set from one state is seen by the
// other.
ScriptGlobals& GetScriptGlobals() { return sScriptGlobals; }

// The part of the bindings that needs no level functions; RegisterScriptBindings starts with the
// same set.
void RegisterLuaGlobals(lua_State* state) {
  SetGlobals(state, kLuaFlowGlobals);
  SetGlobals(state, kLuaPlatformGlobals);
  SetGlobals(state, kLuaProfileGlobals);
  RegisterLuaSoundGlobals(state);
  RegisterLuaTuningBindings(state);
}

// Adds to what is already bound and removes nothing.
void RegisterLuaLevelBindings(lua_State* state) {
  SetGlobals(state, kLuaLevelGlobals);
  SetGlobals(state, kLuaSessionGlobals);
  SetGlobals(state, kLuaStateGlobals);
  SetGlobals(state, kLuaPlayerGlobals);
  SetGlobals(state, kLuaProfileLevel);
  SetGlobals(state, kLuaTrafficGlobals);
  SetGlobals(state, kLuaMapEntityGlobals);
  SetGlobals(state, kLuaFilterGlobals);
  SetTable(state, "Fog", kLuaFogTable);
  SetTable(state, "Sun", kLuaSunTable);
  SetTable(state, "Halo", kLuaHaloTable);
  RegisterLuaAnimTable(state);
  SetTable(state, "State", kLuaStateTable);
  // Camera and ParticleEditor, with the camera globals.
  RegisterLuaCameraBindings(state);
  SetTable(state, "HeatHaze", kLuaHeatHazeTable);
  SetTable(state, "Bloom", kBloomTable);
  SetTable(state, "Replay", kLuaReplayTable);
  SetTable(state, "Pedestrian", kLuaPedestrianTable);
}

// Binds the full set: the globals, the level functions, then the remaining tables and families.
void RegisterScriptBindings(lua_State* state) {
  RegisterLuaGlobals(state);
  RegisterLuaLevelBindings(state);
  RegisterLuaSoundTable(state);
  RegisterLuaObjectTable(state);
  RegisterLuaFrontEndBindings(state);
  RegisterLuaHudBindings(state);
  RegisterLuaComboBindings(state);
  RegisterLuaObjectiveBindings(state);
  // Runs after RegisterLuaGlobals, which made the table GlobalSettings, so that table is there
  // when the rider bindings add BailTime to it.
  RegisterLuaRiderBindings(state);
  RegisterLuaMapEntityBindings(state);
}
