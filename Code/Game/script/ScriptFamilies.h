// The families of script functions inside the script library: one
// luaL_Reg array per family file, which the registration routines
// (ScriptBindings.cpp) install; and the few words that script functions
// keep which no game object owns yet.
//
// Rules: each array ends with a null name; no name appears in two arrays.
// Main thread only.
#pragma once

#include <cstdint>

#include <lua.hpp>

// ---- RegisterLuaGlobals --------------------------------------------------------------------
extern const luaL_Reg kLuaPlatformGlobals[];  // LuaPlatformBindings.cpp
extern const luaL_Reg kLuaFlowGlobals[];      // LuaSessionBindings.cpp
extern const luaL_Reg kLuaProfileGlobals[];   // LuaProfileBindings.cpp

// ---- RegisterLuaLevelBindings --------------------------------------------------------------
extern const luaL_Reg kLuaLevelGlobals[];      // LuaLevelBindings.cpp
extern const luaL_Reg kLuaSessionGlobals[];    // LuaSessionBindings.cpp
extern const luaL_Reg kLuaStateGlobals[];      // LuaStateBindings.cpp
extern const luaL_Reg kLuaPlayerGlobals[];     // LuaPlayerBindings.cpp
extern const luaL_Reg kLuaProfileLevel[];      // LuaProfileBindings.cpp
extern const luaL_Reg kLuaTrafficGlobals[];    // LuaTrafficBindings.cpp
extern const luaL_Reg kLuaMapEntityGlobals[];  // LuaTrafficBindings.cpp
extern const luaL_Reg kLuaFilterGlobals[];     // LuaLevelBindings.cpp

// The level tables' functions built so far.
extern const luaL_Reg kLuaFogTable[];  // LuaLevelBindings.cpp
extern const luaL_Reg kLuaSunTable[];
extern const luaL_Reg kLuaHaloTable[];
extern const luaL_Reg kLuaHeatHazeTable[];
extern const luaL_Reg kLuaStateTable[];  // LuaStateBindings.cpp

// Words set by script functions and read by nothing yet.
struct ScriptGlobals {
  // The AI's cross offset: forced flag and offset (1.0 left, -1.0 right).
  int32_t mCrossOffsetForced = 0;
  float mCrossOffset = 0.0f;
  // RenderUnsafeRegion: the focus border offsets and whether it is on.
  float mUnsafeBorder[2] = {0.0f, 0.0f};
  int32_t mbUnsafeBorderShown = 0;
};
ScriptGlobals& GetScriptGlobals();
