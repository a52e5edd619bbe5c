// The level bindings (see LuaLevelBindings.h).
#include "script/LuaLevelBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "level/LevelWorld.h"
#include "script/ScriptArgs.h"

namespace {

constexpr int S = kLuaTypeString;
constexpr int N = kLuaTypeNumber;
constexpr int B = kLuaTypeBoolean;
constexpr int U = kLuaTypeLightUserData;

// The current level world, or null with the caller's name in the log.
LevelWorld* Level(const char* caller) {
  LevelWorld* level = GetLevelWorld();
  if (level == nullptr) DebugPrintf("%s: no level is being loaded (StartLoadingScreen first); nothing done\n", caller);
  return level;
}

// ---- Globals ----------------------------------------------------------------------------

int LoadLevel(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* path = LuaArgString(L, 1);
  if (path == nullptr) {
    DebugPrintf("LoadLevel: no level path given\n");
    return 0;
  }
  if (LevelWorld* level = Level("LoadLevel")) level->LevelSetup(path);
  return 0;
}

int DisableLevelInstanceLoading(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  LevelWorld::SetInstanceLoadingDisabled(LuaArgBool(L, 1));
  return 0;
}

int LoadAllSmashers(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  LevelWorld::SetLoadAllSmashers(LuaArgBool(L, 1));
  return 0;
}

int LoadSkyDome(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  if (LevelWorld* level = Level("LoadSkyDome")) level->LoadSkyDome(LuaArgString(L, 1));
  return 0;
}

int LoadSkyDomeClouds(lua_State* L) {
  LuaCheckArgs(L, 3, S, N, N);
  if (LevelWorld* level = Level("LoadSkyDomeClouds"))
    level->LoadSkyDomeClouds(LuaArgString(L, 1), LuaArgFloat(L, 2), LuaArgFloat(L, 3));
  return 0;
}

// ---- Fog, Sun, HeatHaze -----------------------------------------------------------------

int FogEnable(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  if (LevelWorld* level = Level("Fog.Enable")) level->EnableFog(LuaArgBool(L, 1));
  return 0;
}

int FogSetDistance(lua_State* L) {
  LuaCheckArgs(L, 2, N, N);
  if (LevelWorld* level = Level("Fog.SetDistance")) level->SetFogDistance(LuaArgFloat(L, 1), LuaArgFloat(L, 2));
  return 0;
}

int FogSetColour(lua_State* L) {
  LuaCheckArgs(L, 4, N, N, N, N);
  if (LevelWorld* level = Level("Fog.SetColour"))
    level->SetFogColour(LuaArgFloat(L, 1), LuaArgFloat(L, 2), LuaArgFloat(L, 3), LuaArgFloat(L, 4));
  return 0;
}

int FogSetRange(lua_State* L) {
  LuaCheckArgs(L, 2, N, N);
  if (LevelWorld* level = Level("Fog.SetRange")) level->SetFogRange(LuaArgFloat(L, 1), LuaArgFloat(L, 2));
  return 0;
}

int FogSetDensity(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  if (LevelWorld* level = Level("Fog.SetDensity")) level->SetFogDensity(LuaArgFloat(L, 1));
  return 0;
}

int SunSetLevelBrightnessScalar(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  if (LevelWorld* level = Level("Sun.SetLevelBrightnessScalar")) level->SetSunBrightness(LuaArgFloat(L, 1));
  return 0;
}

int HeatHazeSetEnable(lua_State*) {
  if (LevelWorld* level = Level("HeatHaze.SetEnable")) level->SetHeatHazeEnabled(true);
  return 0;
}

int HeatHazeSetDisable(lua_State*) {
  if (LevelWorld* level = Level("HeatHaze.SetDisable")) level->SetHeatHazeEnabled(false);
  return 0;
}

int HeatHazeSetStartDistance(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  if (LevelWorld* level = Level("HeatHaze.SetStartDistance")) level->SetHeatHazeStartDistance(LuaArgFloat(L, 1));
  return 0;
}

int HeatHazeSetColour(lua_State* L) {
  LuaCheckArgs(L, 4, N, N, N, N);
  if (LevelWorld* level = Level("HeatHaze.SetColour"))
    level->SetHeatHazeColour(LuaArgFloat(L, 1), LuaArgFloat(L, 2), LuaArgFloat(L, 3), LuaArgFloat(L, 4));
  return 0;
}

int HeatHazeApplySettings(lua_State*) {
  if (LevelWorld* level = Level("HeatHaze.ApplySettings")) level->ApplyHeatHaze();
  return 0;
}

// ---- Halo -------------------------------------------------------------------------------

template <HaloClass kKind>
int HaloCreate(lua_State* L) {
  LevelWorld* level = Level("Halo.Create");
  cHalo* halo = level != nullptr ? level->CreateHalo(kKind) : nullptr;
  if (halo != nullptr) {
    lua_pushlightuserdata(L, halo);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int HaloFlickerSetRanges(lua_State* L) {
  LuaCheckArgs(L, 7, U, N, N, N, N, N, N);
  LevelWorld* level = Level("Halo.FlickerSetRanges");
  auto* halo = static_cast<cHalo*>(lua_touserdata(L, 1));
  if (level != nullptr)
    level->FlickerSetRanges(halo, LuaArgFloat(L, 2), LuaArgFloat(L, 3), LuaArgFloat(L, 4), LuaArgFloat(L, 5),
                            LuaArgFloat(L, 6), LuaArgFloat(L, 7));
  return 0;
}

const luaL_Reg kGlobals[] = {
    {"LoadLevel", &LoadLevel},
    {"DisableLevelInstanceLoading", &DisableLevelInstanceLoading},
    {"LoadAllSmashers", &LoadAllSmashers},
    {"LoadSkyDome", &LoadSkyDome},
    {"LoadSkyDomeClouds", &LoadSkyDomeClouds},
    {nullptr, nullptr},
};

const luaL_Reg kFog[] = {
    {"Enable", &FogEnable},     {"SetDistance", &FogSetDistance}, {"SetColour", &FogSetColour},
    {"SetRange", &FogSetRange}, {"SetDensity", &FogSetDensity},   {nullptr, nullptr},
};

const luaL_Reg kSun[] = {
    {"SetLevelBrightnessScalar", &SunSetLevelBrightnessScalar},
    {nullptr, nullptr},
};

const luaL_Reg kHeatHaze[] = {
    {"SetEnable", &HeatHazeSetEnable},
    {"SetDisable", &HeatHazeSetDisable},
    {"SetStartDistance", &HeatHazeSetStartDistance},
    {"SetColour", &HeatHazeSetColour},
    {"ApplySettings", &HeatHazeApplySettings},
    {nullptr, nullptr},
};

const luaL_Reg kHalo[] = {
    {"Create", &HaloCreate<HaloClass::kPlain>},
    {"CreateSwitch", &HaloCreate<HaloClass::kSwitch>},
    {"CreateFlicker", &HaloCreate<HaloClass::kFlicker>},
    {"FlickerSetRanges", &HaloFlickerSetRanges},
    {nullptr, nullptr},
};

void RegisterTable(lua_State* state, const char* name, const luaL_Reg* functions) {
  luaL_register(state, name, functions);
  lua_pop(state, 1);
}

void SetPendingGlobal(lua_State* state, const char* name) {
  lua_pushstring(state, name);
  PushLuaPending(state, nullptr, name);
  lua_settable(state, LUA_GLOBALSINDEX);
}

}  // namespace

void RegisterLuaLevelBindings(lua_State* state) {
  for (const luaL_Reg* entry = kGlobals; entry->name != nullptr; ++entry) {
    lua_pushstring(state, entry->name);
    lua_pushcfunction(state, entry->func);
    lua_settable(state, LUA_GLOBALSINDEX);
  }
  SetPendingGlobal(state, "LoadDevLevelFromSetup");
  RegisterTable(state, "Fog", kFog);
  RegisterTable(state, "Sun", kSun);
  RegisterTable(state, "HeatHaze", kHeatHaze);
  RegisterTable(state, "Halo", kHalo);
  // The pedestrian table: only its level function so far, not built yet.
  lua_newtable(state);
  lua_pushstring(state, "LoadCharacter");
  PushLuaPending(state, "Pedestrian", "LoadCharacter");
  lua_settable(state, -3);
  lua_setglobal(state, "Pedestrian");
}
