// The in-game state's script functions (see LuaStateBindings.h).
#include "script/LuaStateBindings.h"

#include <lua.hpp>

#include <initializer_list>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "game/session/InGame.h"
#include "script/ScriptArgs.h"

namespace {

constexpr int B = kLuaTypeBoolean;

// The in-game state, or null with the caller's name in the log.
cInGame* Game(const char* caller) {
  cInGame* game = GetInGame();
  if (game == nullptr) DebugPrintf("%s: there is no in-game state; nothing done\n", caller);
  return game;
}

int IsPaused(lua_State* L) {
  const cInGame* game = GetInGame();
  lua_pushboolean(L, game != nullptr && game->IsPaused());
  return 1;
}

int SetPaused(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  if (cInGame* game = Game("SetPaused")) game->SetPaused(LuaArgBool(L, 1));
  return 0;
}

int StartMission(lua_State*) {
  if (cInGame* game = Game("State.StartMission")) game->StartMission();
  return 0;
}

int EndMission(lua_State*) {
  if (cInGame* game = Game("State.EndMission")) game->EndMission();
  return 0;
}

}  // namespace

void RegisterLuaStateBindings(lua_State* state) {
  lua_pushstring(state, "IsPaused");
  lua_pushcfunction(state, &IsPaused);
  lua_settable(state, LUA_GLOBALSINDEX);
  lua_pushstring(state, "SetPaused");
  lua_pushcfunction(state, &SetPaused);
  lua_settable(state, LUA_GLOBALSINDEX);

  lua_pushstring(state, "State");
  lua_newtable(state);
  lua_pushstring(state, "StartMission");
  lua_pushcfunction(state, &StartMission);
  lua_settable(state, -3);
  lua_pushstring(state, "EndMission");
  lua_pushcfunction(state, &EndMission);
  lua_settable(state, -3);
  for (const char* name : {"GetMissionState", "PauseForCutscene", "ResumeAfterCutscene"}) {
    lua_pushstring(state, name);
    PushLuaPending(state, "State", name);
    lua_settable(state, -3);
  }
  lua_settable(state, LUA_GLOBALSINDEX);
}
