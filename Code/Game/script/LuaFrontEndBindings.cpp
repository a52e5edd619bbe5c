// The front end's script functions.
#include "script/LuaFrontEndBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "frontend/spine/Spine.h"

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

}  // namespace

void RegisterLuaFrontEndBindings(lua_State* state) {
  lua_pushstring(state, "SetFrontendEvent");
  lua_pushcfunction(state, &SetFrontendEvent);
  lua_settable(state, LUA_GLOBALSINDEX);
}
