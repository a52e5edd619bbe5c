// The combo script functions (see LuaComboBindings.h).
#include "script/LuaComboBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "script/ScriptArgs.h"

namespace {

// The player of the slot, or null with a message naming the function.
Player* SlotPlayer(const char* function, int32_t slot) {
  // The range test runs before GetPlayer, so a number straight from a script never indexes the
  // session.
  if (slot < 0 || slot >= GameSession::kMaxPlayers) {
    DebugPrintf("%s: player %d refused (0 to %d)\n", function, static_cast<int>(slot), GameSession::kMaxPlayers - 1);
    return nullptr;
  }
  Player* player = GetGameSession().GetPlayer(slot);
  if (player == nullptr) DebugPrintf("%s: no player %d\n", function, static_cast<int>(slot));
  return player;
}

int AddZFPoints(lua_State* L) {
  LuaCheckArgs(L, 2, kLuaTypeNumber, kLuaTypeNumber);
  const int32_t slot = LuaArgInt(L, 1);
  // Read as a Lua number and not with LuaArgInt, so the saturating helper does the conversion:
  // 12.9 becomes 12, and 1e12 is held at the 32-bit limit.
  const int32_t points = ComboSaturatingTruncate(lua_tonumber(L, 2));
  if (Player* player = SlotPlayer("AddZFPoints", slot)) player->Combo().AddZFPoints(points);
  return 0;
}

int AddBailMultiplier(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeNumber);
  if (Player* player = SlotPlayer("AddBailMultiplier", LuaArgInt(L, 1))) player->Combo().AddBailMultiplier();
  return 0;
}

}  // namespace

void RegisterLuaComboBindings(lua_State* state) {
  // lua_settable pops the key and the value pushed before it, so the stack is level again after
  // each function. Scripts find both under these names as globals.
  lua_pushstring(state, "AddZFPoints");
  lua_pushcfunction(state, &AddZFPoints);
  lua_settable(state, LUA_GLOBALSINDEX);
  lua_pushstring(state, "AddBailMultiplier");
  lua_pushcfunction(state, &AddBailMultiplier);
  lua_settable(state, LUA_GLOBALSINDEX);
}
