// The profile manager's script functions (see LuaProfileBindings.h).
#include "script/LuaProfileBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "game/profiles/Profiles.h"
#include "script/ScriptArgs.h"
#include "script/ScriptFamilies.h"

namespace {

// The results go to the log; the script hears nothing either way.
int SaveData(lua_State*) {
  SaveGameDataFile();
  return 0;
}

int LoadData(lua_State*) {
  LoadGameDataFile();
  return 0;
}

int ControllerVibration(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeBoolean);
  GameDataManager* profiles = GetGameDataManager();
  if (profiles == nullptr) {
    DebugPrintf("ControllerVibration: there is no profile manager; nothing done\n");
  } else {
    profiles->SetVibrationEnabled(LuaArgBool(L, 1));
  }
  return 0;
}

}  // namespace

const luaL_Reg kLuaProfileGlobals[] = {
    {"ControllerVibration", &ControllerVibration},
    {nullptr, nullptr},
};

const luaL_Reg kLuaProfileLevel[] = {
    {"SaveData", &SaveData},
    {"LoadData", &LoadData},
    {nullptr, nullptr},
};
