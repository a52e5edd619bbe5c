// The names the script states hold: the 93 globals of RegisterLuaGlobals,
// the 80 globals of RegisterLuaLevelBindings and the fields of every table
// both routines install, in installation order. The registrar's tests check
// it against these lists: every name bound, none twice.
//
// Rules: each list is null-terminated and holds no name twice.
#pragma once

#include <cstdint>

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
