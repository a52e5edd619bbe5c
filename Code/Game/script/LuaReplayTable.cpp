// The Replay script table (see LuaReplayTable.h).
#include "script/LuaReplayTable.h"

#include <cstdio>

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "game/replay/Replay.h"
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

// What the recorder holds, for the log: a recorder that is off (a racing
// or multiplayer bike, or paused) records and plays nothing.
void SayHeld(const char* name, const char* doing) {
  if (!ReplayRecorder::IsWorking()) {
    DebugTrace("%s: the recorder is off; nothing recorded or played\n", name);
    return;
  }
  const float oldest = ReplayRecorder::GetSegmentStartTime(ReplayRecorder::GetOldestSegment());
  DebugTrace("%s: %s, %.2f s held (%d objects, %d bytes)\n", name, doing,
             static_cast<double>(ReplayRecorder::GetClock() - oldest),
             static_cast<int>(ReplayRecorder::GetEntityRecordCount()),
             static_cast<int>(ReplayRecorder::GetBytesUsed()));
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
  if (ReplayRecorder::IsInitialised()) DebugTrace("Replay.Reset: live play\n");
  return LuaEcho(L);
}

int Record(lua_State* L) {
  if (!Initialised("Replay.Record")) return 0;
  ReplayRecorder::Start(kReplayModeRecording);
  SayHeld("Replay.Record", "recording");
  return LuaEcho(L);
}

int Play(lua_State* L) {
  if (!Initialised("Replay.Play")) return 0;
  SayHeld("Replay.Play", "playing back");
  ReplayRecorder::Start(kReplayModePlaying);
  return LuaEcho(L);
}

int Restart(lua_State* L) {
  if (!Initialised("Replay.Restart")) return 0;
  ReplayRecorder::Restart();
  if (ReplayRecorder::IsWorking()) {
    DebugTrace("Replay.Restart: from the oldest record again\n");
  } else {
    SayHeld("Replay.Restart", "");
  }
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
