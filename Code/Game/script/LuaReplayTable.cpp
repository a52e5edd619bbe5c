// The Replay script table (see LuaReplayTable.h).
#include "script/LuaReplayTable.h"

#include <cstdio>

#include <lua.hpp>

#include "core/lua/Lua.h"
#include "game/replay/ReplayRecorder.h"
#include "script/ScriptArgs.h"

namespace {

// The recorder has no buffers to record into or play from before
// Initialise: refuse rather than pretend.
bool Initialised(const char* name) {
  if (ReplayRecorder::IsInitialised()) return true;
  char text[96];
  std::snprintf(text, sizeof text, "%s: the replay is not initialised (Replay.Initialise first); nothing done", name);
  LuaWarning(text);
  return false;
}

int Initialise(lua_State* L) {
  ReplayRecorder::Initialise();
  return LuaEcho(L);
}

int Uninitialise(lua_State* L) {
  ReplayRecorder::Uninitialise();
  return LuaEcho(L);
}

int Reset(lua_State* L) {
  ReplayRecorder::Reset();
  return LuaEcho(L);
}

int Record(lua_State* L) {
  if (!Initialised("Replay.Record")) return 0;
  ReplayRecorder::Start(kReplayModeRecording);
  return LuaEcho(L);
}

int Play(lua_State* L) {
  if (!Initialised("Replay.Play")) return 0;
  ReplayRecorder::Start(kReplayModePlaying);
  return LuaEcho(L);
}

int Restart(lua_State* L) {
  if (!Initialised("Replay.Restart")) return 0;
  ReplayRecorder::Restart();
  return LuaEcho(L);
}

}  // namespace

const luaL_Reg kLuaReplayTable[] = {
    {"Initialise", &Initialise},
    {"Uninitialise", &Uninitialise},
    {"Reset", &Reset},
    {"Record", &Record},
    {"Play", &Play},
    {"Restart", &Restart},
    {nullptr, nullptr},
};
