// The objectives' script functions (see LuaObjectiveBindings.h).
#include "script/LuaObjectiveBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "script/ScriptArgs.h"

namespace {

// Registers two Lua globals that pass their work to the game's own objects and push 1 whether or
// not the work was done, so a script cannot tell a refusal from a success. Loading needs a live
// objective list and both strings, and the list is tested first, so its message wins when several
// things are missing. Restoring takes no arguments.
int LoadDeportationObjectives(lua_State* L) {
  LuaCheckArgs(L, 2, kLuaTypeString, kLuaTypeString);
  const char* file = LuaArgString(L, 1);
  const char* level = LuaArgString(L, 2);
  ObjectiveList* list = GetObjectiveList();
  if (list == nullptr) {
    DebugPrintf("LoadDeportationObjectives: there is no objective list outside a level; nothing loaded\n");
  } else if (file == nullptr || level == nullptr) {
    DebugPrintf("LoadDeportationObjectives: a file and a level name are needed; nothing loaded\n");
  } else {
    // The list pointer above serves only as a test; the load itself goes through the session's
    // mission.
    GetGameSession().Mission().LoadDeportationObjectives(file, level);
  }
  lua_pushnumber(L, 1);
  return 1;
}

int LoadObjectives(lua_State* L) {
  GameDataManager* profiles = GetGameDataManager();
  if (profiles == nullptr) {
    DebugPrintf("LoadObjectives: there is no profile manager; nothing restored\n");
  } else {
    profiles->RestoreLevelState(GetGameSetup().mLevel, GetGameSetup().mMissionSlot);
  }
  lua_pushnumber(L, 1);
  return 1;
}

}  // namespace

void RegisterLuaObjectiveBindings(lua_State* state) {
  const struct {
    const char* mName;
    lua_CFunction mFunction;
  } functions[] = {{"LoadDeportationObjectives", &LoadDeportationObjectives}, {"LoadObjectives", &LoadObjectives}};
  for (const auto& function : functions) {
    // The key must be pushed before the value. lua_settable pops both, so each pass leaves the
    // stack as it found it.
    lua_pushstring(state, function.mName);
    lua_pushcfunction(state, function.mFunction);
    lua_settable(state, LUA_GLOBALSINDEX);
  }
}
