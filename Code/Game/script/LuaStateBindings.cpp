// The in-game state's script functions (see LuaStateBindings.h).
#include "script/LuaStateBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "game/modes/Modes.h"
#include "game/session/Session.h"
#include "script/ScriptArgs.h"
#include "script/ScriptFamilies.h"

namespace {

// Forwards script calls to the in-game state, which each call looks up afresh through GetInGame,
// so no pointer to it is kept between calls. The commands go through Game, which logs the
// script-side name when the state is missing, while the two queries push a default without a
// message. The tag setters bypass that state and write straight into the tag settings. The two
// arrays at the end are the lists the registrar binds, one as globals and one as the table State.
constexpr int B = kLuaTypeBoolean;
constexpr int N = kLuaTypeNumber;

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

int GetMissionState(lua_State* L) {
  const cInGame* game = GetInGame();
  // A script cannot tell the 0 given for a missing state from a sub-state that is itself 0.
  lua_pushnumber(L, game != nullptr ? game->GetSubState() : 0);
  return 1;
}

int PauseForCutscene(lua_State*) {
  if (cInGame* game = Game("State.PauseForCutscene")) game->PauseForCutscene(false);
  return 0;
}

int ResumeAfterCutscene(lua_State*) {
  if (cInGame* game = Game("State.ResumeAfterCutscene")) game->ResumeAfterCutscene();
  return 0;
}

// The tag game's values: a new tag game resets them, so scripts set them
// after the game mode is made.
int TagImmuneTime(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetTagSettings().mImmuneTime = LuaArgFloat(L, 1);
  return 0;
}

int TagRadius(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetTagSettings().mRadius = LuaArgFloat(L, 1);
  return 0;
}

int TagHandicap(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetTagSettings().mHandicap = LuaArgFloat(L, 1);
  return 0;
}

}  // namespace

// The null name ends the list: the registrar's loop stops there, so an entry placed after it would
// not be bound.
const luaL_Reg kLuaStateGlobals[] = {
    {"IsPaused", &IsPaused},   {"SetPaused", &SetPaused},     {"TagImmuneTime", &TagImmuneTime},
    {"TagRadius", &TagRadius}, {"TagHandicap", &TagHandicap}, {nullptr, nullptr},
};

// Bound as fields of the table State, so these names do not clash with globals of the same name.
const luaL_Reg kLuaStateTable[] = {
    {"GetMissionState", &GetMissionState},
    {"StartMission", &StartMission},
    {"PauseForCutscene", &PauseForCutscene},
    {"ResumeAfterCutscene", &ResumeAfterCutscene},
    {"EndMission", &EndMission},
    {nullptr, nullptr},
};
