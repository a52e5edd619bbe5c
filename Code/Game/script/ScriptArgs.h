// What every script function shares: reading its arguments by position and
// the one do-nothing function that several script names are bound to.
//
// Rules: main thread only. Readers never raise a Lua error: a missing number
// reads as 0, a missing boolean as false, a missing string as null.
// Integers are truncated toward zero and held within 32 bits (NaN gives 0).
#pragma once

#include <cstdint>

struct lua_State;

int32_t LuaArgInt(lua_State* state, int index);
float LuaArgFloat(lua_State* state, int index);
bool LuaArgBool(lua_State* state, int index);
const char* LuaArgString(lua_State* state, int index);

// Takes any arguments, does nothing, returns no values.
int LuaNoOp(lua_State* state);

// A script function whose game side is not built yet: it says once per
// script state that the call did nothing. Pushes it as a closure that names
// itself "table.name" (or "name" for a null table).
void PushLuaPending(lua_State* state, const char* table, const char* name);
