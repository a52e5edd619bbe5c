// The riders' script functions (see LuaRiderBindings.h).
#include "script/LuaRiderBindings.h"

#include <cmath>

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "script/ScriptArgs.h"
#include "vehicles/Rider.h"
#include "vehicles/TrickTable.h"

namespace {

// A finite number argument (at index, 1 or -1 for the top of the stack), or
// false with a message naming the function.
bool FiniteArg(lua_State* L, const char* function, float* value, int index = 1) {
  *value = lua_gettop(L) > 0 ? static_cast<float>(lua_tonumber(L, index)) : 0.0f;
  if (lua_gettop(L) == 0 || lua_type(L, index) != LUA_TNUMBER || !std::isfinite(*value)) {
    DebugPrintf("%s: a finite number is needed\n", function);
    return false;
  }
  return true;
}

Player* PlayerZero() { return GetGameSession().GetPlayer(0); }

// The row of player 0's rider number; a player without one (made by the
// Create functions) is refused rather than writing some other rider's row.
int SetBailControl(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeNumber);
  float value = 0.0f;
  if (!FiniteArg(L, "SetBailControl", &value)) return 0;
  Player* player = PlayerZero();
  const int32_t id = player != nullptr ? player->GetRiderId() : 0;
  if (id < 1 || id >= kRiderTuningRows) {
    DebugPrintf("SetBailControl: player 0 has no rider number; nothing done\n");
    return 0;
  }
  RiderTuning[id].mBailControl = value;
  return 0;
}

int SetRiderGrav(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeNumber);
  float value = 0.0f;
  if (!FiniteArg(L, "SetRiderGrav", &value)) return 0;
  Player* player = PlayerZero();
  Rider* rider = player != nullptr ? player->GetRider() : nullptr;
  if (rider == nullptr) return 0;
  for (JigRagdollPart& part : rider->mRagdoll.mParts) part.mGravityScale = value;
  return 0;
}

int SetToughness(lua_State* L) {
  float value = 0.0f;
  if (!FiniteArg(L, "SetToughness", &value)) return 0;
  Player* player = PlayerZero();
  Rider* rider = player != nullptr ? player->GetRider() : nullptr;
  if (rider != nullptr) rider->mRagdoll.mInjuryScale = value;
  return 0;
}

// Like the other GlobalSettings setters it reads the last argument.
int BailTime(lua_State* L) {
  LuaCheckArgs(L, 1, kLuaTypeNumber);
  float value = 0.0f;
  if (!FiniteArg(L, "GlobalSettings.BailTime", &value, -1)) return 0;
  GetGlobalTweaks().mBailTime = value;
  return 0;
}

// The table of that name, made when the state has none; left on the stack.
void PushTable(lua_State* state, const char* name) {
  lua_getglobal(state, name);
  if (lua_istable(state, -1)) return;
  lua_pop(state, 1);
  lua_newtable(state);
  lua_pushvalue(state, -1);
  lua_setglobal(state, name);
}

}  // namespace

void RegisterLuaRiderBindings(lua_State* state) {
  const struct {
    const char* mpName;
    lua_CFunction mFunction;
  } globals[] = {{"SetBailControl", &SetBailControl}, {"SetRiderGrav", &SetRiderGrav}, {"SetToughness", &SetToughness}};
  for (const auto& g : globals) {
    lua_pushcfunction(state, g.mFunction);
    lua_setglobal(state, g.mpName);
  }

  PushTable(state, "GlobalSettings");
  lua_pushcfunction(state, &BailTime);
  lua_setfield(state, -2, "BailTime");
  lua_pop(state, 1);
}
