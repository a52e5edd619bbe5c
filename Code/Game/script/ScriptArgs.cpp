// Script argument readers and the shared script functions (see ScriptArgs.h).
#include "script/ScriptArgs.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"

int32_t LuaArgInt(lua_State* state, int index) {
  const double value = lua_tonumber(state, index);
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

float LuaArgFloat(lua_State* state, int index) { return static_cast<float>(lua_tonumber(state, index)); }

bool LuaArgBool(lua_State* state, int index) { return lua_toboolean(state, index) != 0; }

const char* LuaArgString(lua_State* state, int index) { return lua_tostring(state, index); }

int LuaNoOp(lua_State*) { return 0; }

namespace {

// Upvalue 1: the name; upvalue 2: whether it has spoken.
int LuaPending(lua_State* state) {
  if (lua_toboolean(state, lua_upvalueindex(2)) != 0) return 0;
  DebugPrintf("Script: %s: not built yet; the call does nothing\n", lua_tostring(state, lua_upvalueindex(1)));
  lua_pushboolean(state, 1);
  lua_replace(state, lua_upvalueindex(2));
  return 0;
}

}  // namespace

void PushLuaPending(lua_State* state, const char* table, const char* name) {
  if (table != nullptr) {
    lua_pushfstring(state, "%s.%s", table, name);
  } else {
    lua_pushstring(state, name);
  }
  lua_pushboolean(state, 0);
  lua_pushcclosure(state, &LuaPending, 2);
}
