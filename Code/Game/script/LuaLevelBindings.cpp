// The level bindings (see LuaLevelBindings.h).
#include "script/LuaLevelBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "level/LevelWorld.h"
#include "script/ScriptArgs.h"
#include "script/ScriptFamilies.h"
#include "worldfx/view/ScreenFilterSettings.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/ViewportOps.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

// Abbreviations for the argument lists given to LuaCheckArgs: S, N, N means a string followed by
// two numbers.
constexpr int S = kLuaTypeString;
constexpr int N = kLuaTypeNumber;
constexpr int B = kLuaTypeBoolean;
constexpr int32_t kEntryReasonQuickLoad = 7;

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
  // The type check only reports, so a call without a string still gets here and the null has to be
  // caught before LevelSetup.
  if (path == nullptr) {
    DebugPrintf("LoadLevel: no level path given\n");
    return 0;
  }
  if (LevelWorld* level = Level("LoadLevel")) level->LevelSetup(path);
  return 0;
}

// The quick-load text is kept only; longer ones are refused.
constexpr int32_t kQuickLoadTextBytes = 256;

int QuickLoadLevel(lua_State* L) {
  LuaCheckArgs(L, 3, N, N, S);
  int32_t level = 0;
  const char* text = nullptr;
  // Everything that can be refused is tested before anything is stored. The highest level accepted
  // is kLevelCount - 1, and the longest text is 255 bytes, one below the limit.
  if (!LuaArgRange(L, 1, "QuickLoadLevel", 0, ProfileRecord::kLevelCount - 1, &level) ||
      !LuaArgText(L, 3, "QuickLoadLevel", kQuickLoadTextBytes, &text))
    return 0;
  GameSetup& setup = GetGameSetup();
  // The text is stored first because SetQuickLoadText can still refuse it; leaving here keeps the
  // earlier level, mission and entry reason.
  if (!setup.SetQuickLoadText(text)) return 0;
  setup.mQuickLevel = level;
  setup.mQuickMission = LuaArgInt(L, 2);
  // The reason is set before the exit is asked for, because the front end picks its first screen
  // by it. Level and mission are in place by then too.
  FrontEndEntryReason = kEntryReasonQuickLoad;
  GetGameSession().ExitToFrontEnd(false);
  return 0;
}

int GetLevelFromSetup(lua_State* L) {
  // The setup may hold no name. The script then gets nil, which it can test before it tries to
  // load.
  const char* name = GetGameSetup().mpDevLevelName;
  if (name != nullptr) {
    lua_pushstring(L, name);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int LoadDevLevelFromSetup(lua_State*) {
  const char* name = GetGameSetup().mpDevLevelName;
  // Tested before the level is looked up, so a setup without a name gives its own message and not
  // one about a missing level.
  if (name == nullptr) {
    DebugPrintf("LoadDevLevelFromSetup: the game setup names no level; nothing loaded\n");
    return 0;
  }
  if (LevelWorld* level = Level("LoadDevLevelFromSetup")) level->LevelSetup(name);
  return 0;
}

int LoadSkyDome(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* name = nullptr;
  // The name is checked ahead of the level lookup; a bad name ends the call with the dome
  // unchanged.
  if (!LuaArgText(L, 1, "LoadSkyDome", 0, &name)) return 0;
  if (LevelWorld* level = Level("LoadSkyDome")) level->LoadSkyDome(name);
  return 0;
}

int LoadSkyDomeClouds(lua_State* L) {
  LuaCheckArgs(L, 3, S, N, N);
  const char* name = nullptr;
  // Only the name can refuse the call here. The two numbers are converted while the level is being
  // called and go on in script order.
  if (!LuaArgText(L, 1, "LoadSkyDomeClouds", 0, &name)) return 0;
  if (LevelWorld* level = Level("LoadSkyDomeClouds"))
    level->LoadSkyDomeClouds(name, LuaArgFloat(L, 2), LuaArgFloat(L, 3));
  return 0;
}

// ---- Fog, HeatHaze (Sun and Halo: LuaHaloBindings.cpp)
// -----------------------------------------------------------------

int FogEnable(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  // The Fog setters change values stored in the level. The cameras take them over in
  // Fog.ApplySettings, so a script calls that after its last setter.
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
  // The four components keep the script's order, unlike the halo colours, which are rearranged
  // before they are stored.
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
  // Like the other Fog setters this stores one value and leaves the rest of the fog alone, so the
  // setters can come in any order before ApplySettings.
  if (LevelWorld* level = Level("Fog.SetDensity")) level->SetFogDensity(LuaArgFloat(L, 1));
  return 0;
}

// Every viewport's cameras take the stored fog; with the fog off only the
// switch is passed, so the cameras keep their last values for the next time.
int FogApplySettings(lua_State*) {
  // Goes to the viewports directly and so makes no level check of its own.
  ViewportOps::ApplyFogAll();
  return 0;
}

int HeatHazeSetEnable(lua_State*) {
  // Scripts switch the haze with two functions without arguments, where fog takes one boolean;
  // both end in SetHeatHazeEnabled.
  if (LevelWorld* level = Level("HeatHaze.SetEnable")) level->SetHeatHazeEnabled(true);
  return 0;
}

int HeatHazeSetDisable(lua_State*) {
  if (LevelWorld* level = Level("HeatHaze.SetDisable")) level->SetHeatHazeEnabled(false);
  return 0;
}

int HeatHazeSetStartDistance(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  // Reaches the level's haze settings only; HeatHaze.ApplySettings is the separate step that
  // applies them.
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
  // The counterpart of Fog.ApplySettings, but it works through the level and so does nothing when
  // there is none.
  if (LevelWorld* level = Level("HeatHaze.ApplySettings")) level->ApplyHeatHaze();
  return 0;
}

// ---- Screen filter ----------------------------------------------------------------------
// The settings every viewport shares are the session's, reached through the
// render host as the viewports reach them.

// No argument check, as the game has it; the viewport must exist.
template <bool kOn>
int FilterEffects(lua_State* L) {
  // kOn picks both the value set and the name shown when Find refuses the index, so the two table
  // entries share this body.
  if (Viewport* viewport = ViewportOps::Find(LuaArgInt(L, 1), kOn ? "FilterEffectsOn" : "FilterEffectsOff"))
    viewport->SetFilterEnabled(kOn);
  return 0;
}

// The loading of the next level puts the default name back.
int SetXBoxFilterTexture(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* name = nullptr;
  // A name that does not fit kNameBytes is refused and the current texture name stays.
  if (LuaArgText(L, 1, "SetXBoxFilterTexture", ScreenFilterSettings::kNameBytes, &name))
    GetWorldRenderHost().GetFilterSettings().SetTexture(name);
  return 0;
}

int SetXBoxFilterBlur(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  float value = 0.0f;
  // The settings belong to the session and not to a level, so this works before a level is loaded.
  // A value that is not finite is refused and the old blur stays.
  if (LuaArgFinite(L, 1, "SetXBoxFilterBlur", &value)) GetWorldRenderHost().GetFilterSettings().SetBlur(value);
  return 0;
}

int SetXBoxFilterIntensity(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  float value = 0.0f;
  // Same route and same refusal as the blur setter; the two values are independent of each other.
  if (LuaArgFinite(L, 1, "SetXBoxFilterIntensity", &value))
    GetWorldRenderHost().GetFilterSettings().SetIntensity(value);
  return 0;
}

}  // namespace

// These entries become globals, as their name says, and the null pair marks the end of the list.
const luaL_Reg kLuaFilterGlobals[] = {
    {"FilterEffectsOn", &FilterEffects<true>},           {"FilterEffectsOff", &FilterEffects<false>},
    {"SetXBoxFilterTexture", &SetXBoxFilterTexture},     {"SetXBoxFilterBlur", &SetXBoxFilterBlur},
    {"SetXBoxFilterIntensity", &SetXBoxFilterIntensity}, {nullptr, nullptr},
};

// The names here are what level scripts call; renaming one breaks the scripts that use it, while
// the C++ function can be renamed freely.
const luaL_Reg kLuaLevelGlobals[] = {
    {"LoadLevel", &LoadLevel},
    {"QuickLoadLevel", &QuickLoadLevel},
    {"GetLevelFromSetup", &GetLevelFromSetup},
    {"LoadDevLevelFromSetup", &LoadDevLevelFromSetup},
    {"LoadSkyDome", &LoadSkyDome},
    {"LoadSkyDomeClouds", &LoadSkyDomeClouds},
    {nullptr, nullptr},
};

// ApplySettings stands beside the setters but takes no arguments; it publishes what they stored.
const luaL_Reg kLuaFogTable[] = {
    {"Enable", &FogEnable},     {"SetDistance", &FogSetDistance}, {"SetColour", &FogSetColour},
    {"SetRange", &FogSetRange}, {"SetDensity", &FogSetDensity},   {"ApplySettings", &FogApplySettings},
    {nullptr, nullptr},
};

// SetEnable and SetDisable take no argument, so passing false to SetEnable still switches the haze
// on.
const luaL_Reg kLuaHeatHazeTable[] = {
    {"SetEnable", &HeatHazeSetEnable},
    {"SetDisable", &HeatHazeSetDisable},
    {"SetStartDistance", &HeatHazeSetStartDistance},
    {"SetColour", &HeatHazeSetColour},
    {"ApplySettings", &HeatHazeApplySettings},
    {nullptr, nullptr},
};
