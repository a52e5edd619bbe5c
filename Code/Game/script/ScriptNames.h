// The names the script states hold: the 93 globals of RegisterLuaGlobals,
// the 80 globals of RegisterLuaLevelBindings and the fields of every table
// both routines install, in installation order. The registrar checks
// itself against these lists, and names whose game side is not built yet
// are bound to a pending function by InstallPendingScriptNames.
//
// Rules: each list is null-terminated and holds no name twice.
#pragma once

#include <cstdint>

struct lua_State;

constexpr int32_t kLuaGlobalCount = 93;
constexpr int32_t kLuaLevelGlobalCount = 80;

extern const char* const kLuaGlobalNames[];
extern const char* const kLuaLevelGlobalNames[];

struct LuaTableNames {
  const char* mName;
  const char* const* mFields;  // null-terminated
};
// GlobalSettings (of RegisterLuaGlobals), then the eleven tables of
// RegisterLuaLevelBindings in their order; ends with a null name.
extern const LuaTableNames kLuaTableNames[];

// Binds every listed global and table field that is still nil to a pending
// function that says once that it is not built yet; makes missing tables.
void InstallPendingScriptNames(lua_State* state);
