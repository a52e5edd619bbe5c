// The front end's script functions.
#include "script/LuaFrontEndBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "frontend/spine/Spine.h"
#include "game/session/Session.h"

namespace {

int SetFrontendEvent(lua_State*) {
  cFrontEnd* frontEnd = GetFrontEnd();
  if (frontEnd == nullptr) {
    DebugPrintf("SetFrontendEvent: there is no front end to request\n");
    return 0;
  }
  GameStateMachine::RequestState(frontEnd);
  return 0;
}

// A script that cannot go on (the developer script given a level the content
// lacks) leaves for the main menu rather than leaving the game empty; asked
// while the game is entering, the in-game state acts at its first frame.
// The host's own: not one of the game's script functions.
int QuitToMainMenu(lua_State*) {
  DebugPrintf("QuitToMainMenu: back to the main menu\n");
  GetGameSession().QuitToMainMenu();
  return 0;
}

}  // namespace

void RegisterLuaFrontEndBindings(lua_State* state) {
  lua_pushstring(state, "QuitToMainMenu");
  lua_pushcfunction(state, &QuitToMainMenu);
  lua_settable(state, LUA_GLOBALSINDEX);
  lua_pushstring(state, "SetFrontendEvent");
  lua_pushcfunction(state, &SetFrontendEvent);
  lua_settable(state, LUA_GLOBALSINDEX);
}
