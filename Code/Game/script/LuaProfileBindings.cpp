// The profile manager's script functions (see LuaProfileBindings.h).
#include "script/LuaProfileBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "game/profiles/GameDataManager.h"
#include "game/profiles/GameProgression.h"
#include "script/ScriptArgs.h"

namespace {

int ReturnOne(lua_State* L) {
  lua_pushnumber(L, 1);
  return 1;
}

int SaveData(lua_State* L) {
  SaveGameDataFile();
  return ReturnOne(L);
}

int LoadData(lua_State* L) {
  LoadGameDataFile();
  return ReturnOne(L);
}

int ControllerVibration(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeBoolean);
  GameDataManager* profiles = GetGameDataManager();
  if (profiles == nullptr) {
    DebugPrintf("ControllerVibration: there is no profile manager; nothing done\n");
  } else {
    profiles->SetVibrationEnabled(LuaArgBool(L, 1));
  }
  return ReturnOne(L);
}

}  // namespace

void RegisterLuaProfileBindings(lua_State* state) {
  const struct {
    const char* mName;
    lua_CFunction mFunction;
  } functions[] = {{"SaveData", &SaveData}, {"LoadData", &LoadData}, {"ControllerVibration", &ControllerVibration}};
  for (const auto& function : functions) {
    lua_pushstring(state, function.mName);
    lua_pushcfunction(state, function.mFunction);
    lua_settable(state, LUA_GLOBALSINDEX);
  }
}
