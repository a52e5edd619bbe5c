// The players' script functions (see LuaPlayerBindings.h).
#include "script/LuaPlayerBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "script/ScriptArgs.h"
#include "script/ScriptFamilies.h"

namespace {

// Exposes one script global that checks the slot and the name before it looks up the session's
// player, so a refused call changes nothing.
int AddRider(lua_State* L) {
  LuaCheckArgs(L, 2, kLuaTypeNumber, kLuaTypeString);
  const int32_t slot = LuaArgInt(L, 1);
  const char* name = LuaArgString(L, 2);
  if (slot < 0 || slot >= GameSession::kMaxPlayers) {
    DebugPrintf("AddRider: player %d refused (0 to %d)\n", static_cast<int>(slot), GameSession::kMaxPlayers - 1);
    return 0;
  }
  if (name == nullptr) {
    DebugPrintf("AddRider: no rider name given\n");
    return 0;
  }
  // The range test has to stay ahead of this lookup, which gets the script's number as it is.
  if (Player* player = GetGameSession().GetPlayer(slot)) player->AddRider(name);
  return 0;
}

}  // namespace

const luaL_Reg kLuaPlayerGlobals[] = {
    {"AddRider", &AddRider},
    {nullptr, nullptr},
};
