// What every script function shares: reading its arguments by position,
// refusing what the game cannot use, the results that echo, and the one
// do-nothing function that several script names are bound to.
//
// Rules: main thread only. No script function raises a Lua error or
// returns an error code:
// - A wrong-typed or missing number reads as 0, a boolean as false (the
//   argument check has already said "Incorrect arguments to lua function").
// - What the game cannot use is refused: a missing or over-long text, a
//   non-finite number where a position or colour is stored, an index that
//   names no viewport, player, vehicle or port, a path outside the content.
//   The refusal says "<name>: argument <n>: <what>" through the script
//   warning output (the log unless a hook is set); the call then does
//   nothing and returns nil or 0 where it has results.
// - Integers are truncated toward zero and held within 32 bits (NaN gives 0).
#pragma once

#include <cstdint>

struct lua_State;
class Player;
class Vehicle;
class Viewport;

int32_t LuaArgInt(lua_State* state, int index);
float LuaArgFloat(lua_State* state, int index);
bool LuaArgBool(lua_State* state, int index);
const char* LuaArgString(lua_State* state, int index);
// The value on top of the stack (the last argument), as a float: the few
// setters that read there take the last of several arguments.
float LuaArgTopFloat(lua_State* state);

// Says "<name>: argument <n>: <what>" through the script warning output.
void LuaRefuse(const char* name, int32_t argument, const char* what);

// The refusing readers: false after the refusal, *out untouched.
// A text of at most maxBytes - 1 bytes (maxBytes 0: any length).
bool LuaArgText(lua_State* state, int index, const char* name, int32_t maxBytes, const char** out);
// A truncated integer within first..last.
bool LuaArgRange(lua_State* state, int index, const char* name, int32_t first, int32_t last, int32_t* out);
// A finite number that fits a float.
bool LuaArgFinite(lua_State* state, int index, const char* name, float* out);
// A content path: relative, without "..", ':' or a leading slash, within
// kLuaPathBytes. Content paths are what scripts may name.
constexpr int32_t kLuaPathBytes = 256;
bool LuaArgContentPath(lua_State* state, int index, const char* name, const char** out);

// The game objects a number names: null after the refusal.
Viewport* LuaArgViewport(lua_State* state, int index, const char* name);
Player* LuaArgPlayer(lua_State* state, int index, const char* name);
// The vehicle of the player the number names.
Vehicle* LuaArgVehicle(lua_State* state, int index, const char* name);

// An echo result: the topmost value of the call (its last argument, or the
// function itself when it has none), pushed as the one result.
int LuaEcho(lua_State* state);

// Takes any arguments, does nothing, returns no values.
int LuaNoOp(lua_State* state);
