// The HUD's script functions (see LuaHudBindings.h).
#include "script/LuaHudBindings.h"

#include <lua.hpp>

#include "core/lua/Lua.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "script/ScriptArgs.h"
#include "worldfx/view/ViewportOps.h"

namespace {

constexpr int N = kLuaTypeNumber;
constexpr int B = kLuaTypeBoolean;

int AddHud(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  // The index goes on as it comes; ViewportOps does the refusing.
  ViewportOps::AddHud(LuaArgInt(L, 1));
  return 0;
}

int HideAllHud(lua_State*) {
  GetGameSession().Viewports().HideAllHud();
  return 0;
}

int ShowAllHud(lua_State*) {
  GetGameSession().Viewports().ShowAllHud();
  return 0;
}

int EnableRushScoreOnHud(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  // In Lua only nil and false are false. As a type mismatch does not stop the call, a script
  // passing the number 0 switches the bar on.
  GetGameSession().Mission().EnableRushScoreOnHud(lua_toboolean(L, 1) != 0);
  return 0;
}

const luaL_Reg kGlobals[] = {
    {"AddHud", &AddHud},         {"HideAllHud", &HideAllHud},
    {"ShowAllHud", &ShowAllHud}, {"EnableRushScoreOnHud", &EnableRushScoreOnHud},
    {nullptr, nullptr},
};

}  // namespace

void RegisterLuaHudBindings(lua_State* state) {
  // The walk ends at the null name, so the last pair of kGlobals must stay. Each lua_settable pops
  // its key and value, leaving the stack as it was found.
  for (const luaL_Reg* entry = kGlobals; entry->name != nullptr; ++entry) {
    lua_pushstring(state, entry->name);
    lua_pushcfunction(state, entry->func);
    lua_settable(state, LUA_GLOBALSINDEX);
  }
}
