// Script argument readers and the shared script functions (see ScriptArgs.h).
#include "script/ScriptArgs.h"

#include <cmath>
#include <cstring>

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"
#include "core/lua/Lua.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"

// Converts script arguments to C++ values and reports those that are refused. The plain readers
// always give some value, while the checking readers return false, or null for game objects, after
// calling LuaRefuse, so a caller only has to return. They build on each other: content paths on
// the text reader, vehicles on the player reader, and ranges and slots on the integer reader.
// LuaEcho and LuaNoOp are complete script functions, to be bound directly.
int32_t LuaArgInt(lua_State* state, int index) {
  const double value = lua_tonumber(state, index);
  // NaN is the one value unequal to itself. It has to be caught first, because both comparisons
  // below are false for it and the cast would be undefined.
  if (!(value == value)) return 0;
  // Out-of-range numbers are held at the limits, since casting them is undefined too: 3e9 gives
  // 2147483647. In range the cast drops the fraction, so -2.9 gives -2.
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// NaN and infinities pass through; a caller that must not store them uses LuaArgFinite.
float LuaArgFloat(lua_State* state, int index) { return static_cast<float>(lua_tonumber(state, index)); }

// Lua's own truth applies: only false, nil and a missing argument are false, so the number 0 and
// an empty string count as true.
bool LuaArgBool(lua_State* state, int index) { return lua_toboolean(state, index) != 0; }

// Null when the argument is neither a string nor a number. The text belongs to Lua, so a caller
// that keeps it past the call must copy it.
const char* LuaArgString(lua_State* state, int index) { return lua_tostring(state, index); }

float LuaArgTopFloat(lua_State* state) {
  return lua_gettop(state) > 0 ? static_cast<float>(lua_tonumber(state, -1)) : 0.0f;
}

void LuaRefuse(const char* name, int32_t argument, const char* what) {
  char text[kDebugLineBytes];
  strnformat(text, kDebugLineBytes, "%s: argument %d: %s", name, static_cast<int>(argument), what);
  LuaWarning(text);
}

bool LuaArgText(lua_State* state, int index, const char* name, int32_t maxBytes, const char** out) {
  // Numbers are let in because Lua turns them into text, 12 becoming "12". With other types
  // refused here, the conversion below has a text to return.
  if (lua_type(state, index) != LUA_TSTRING && lua_type(state, index) != LUA_TNUMBER) {
    LuaRefuse(name, index, "no text given; nothing done");
    return false;
  }
  size_t length = 0;
  const char* text = lua_tolstring(state, index, &length);
  // Leaves room for the ending zero: with maxBytes 256 a text of 255 bytes passes and one of 256
  // is refused.
  if (maxBytes > 0 && length >= static_cast<size_t>(maxBytes)) {
    char what[96];
    strnformat(what, sizeof what, "a text of %d bytes refused (at most %d)", static_cast<int>(length),
               static_cast<int>(maxBytes - 1));
    LuaRefuse(name, index, what);
    return false;
  }
  // Lua strings may hold zero bytes, where C code would stop reading. For "ab", a zero byte and
  // "c", Lua counts 4 bytes and strlen 2, so the text is refused rather than cut short.
  if (std::strlen(text) != length) {
    LuaRefuse(name, index, "a text with a zero byte refused");
    return false;
  }
  *out = text;
  return true;
}

bool LuaArgRange(lua_State* state, int index, const char* name, int32_t first, int32_t last, int32_t* out) {
  const double raw = lua_tonumber(state, index);
  const int32_t value = LuaArgInt(state, index);
  // Tested on the raw number, because LuaArgInt has already made NaN a 0 and an infinity a limit,
  // which could lie within the range.
  if (!std::isfinite(raw)) {
    LuaRefuse(name, index, "not a finite number; nothing done");
    return false;
  }
  // The truncated value is compared, so for 0 to 3 both 3.9 and -0.5 are accepted, as 3 and 0.
  if (value < first || value > last) {
    char what[96];
    strnformat(what, sizeof what, "%d is outside %d to %d; nothing done", static_cast<int>(value),
               static_cast<int>(first), static_cast<int>(last));
    LuaRefuse(name, index, what);
    return false;
  }
  *out = value;
  return true;
}

bool LuaArgFinite(lua_State* state, int index, const char* name, float* out) {
  const double raw = lua_tonumber(state, index);
  if (!std::isfinite(raw) || std::fabs(raw) > 3.0e38) {
    LuaRefuse(name, index, "not a finite number; nothing done");
    return false;
  }
  *out = static_cast<float>(raw);
  return true;
}

bool LuaArgContentPath(lua_State* state, int index, const char* name, const char** out) {
  const char* path = nullptr;
  if (!LuaArgText(state, index, name, kLuaPathBytes, &path)) return false;
  bool safe = path[0] != '\0' && path[0] != '/' && path[0] != '\\' && std::strchr(path, ':') == nullptr;
  // ".." as a whole part of the path climbs out of the content.
  for (const char* part = path; safe && *part != '\0';) {
    // Either slash ends a part: "a/../b" splits into "a", ".." and "b" and is refused, while
    // "a..b" is one longer part and passes.
    const size_t length = std::strcspn(part, "/\\");
    if (length == 2 && part[0] == '.' && part[1] == '.') safe = false;
    part += length;
    // Steps over the slash; without this the next part would have length 0 and the loop would
    // never move on.
    if (*part != '\0') ++part;
  }
  if (!safe) {
    LuaRefuse(name, index, "not a content path (absolute, with a drive or climbing out); refused");
    return false;
  }
  *out = path;
  return true;
}

Viewport* LuaArgViewport(lua_State* state, int index, const char* name) {
  const int32_t slot = LuaArgInt(state, index);
  // The slot is compared with the bounds before the session is asked. A missing or non-numeric
  // argument reads as 0 and so names viewport 0.
  Viewport* viewport = slot >= 0 && slot < GameSession::kMaxViewports ? GetGameSession().GetViewport(slot) : nullptr;
  if (viewport == nullptr) LuaRefuse(name, index, "no such viewport; nothing done");
  return viewport;
}

Player* LuaArgPlayer(lua_State* state, int index, const char* name) {
  const int32_t slot = LuaArgInt(state, index);
  Player* player = slot >= 0 && slot < GameSession::kMaxPlayers ? GetGameSession().GetPlayer(slot) : nullptr;
  if (player == nullptr) LuaRefuse(name, index, "no such player; nothing done");
  return player;
}

Vehicle* LuaArgVehicle(lua_State* state, int index, const char* name) {
  Player* player = LuaArgPlayer(state, index, name);
  // LuaArgPlayer has already reported this, so a second message is left out.
  if (player == nullptr) return nullptr;
  Vehicle* vehicle = player->GetVehicle();
  if (vehicle == nullptr) LuaRefuse(name, index, "the player has no vehicle; nothing done");
  return vehicle;
}

int LuaEcho(lua_State* state) {
  if (lua_gettop(state) > 0) {
    lua_pushvalue(state, -1);
    return 1;
  }
  // No arguments: the topmost value of the call is the function itself.
  lua_Debug frame;
  // Level 0 is the running function, and the "f" request pushes it onto the stack, where it
  // becomes the result. Nil stands in if Lua cannot supply it.
  if (lua_getstack(state, 0, &frame) != 0 && lua_getinfo(state, "f", &frame) != 0) return 1;
  lua_pushnil(state);
  return 1;
}

int LuaNoOp(lua_State*) { return 0; }
