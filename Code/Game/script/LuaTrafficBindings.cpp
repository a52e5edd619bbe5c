// The AI and map-entity script functions (see LuaTrafficBindings.h).
#include "script/LuaTrafficBindings.h"

#include <lua.hpp>

#include "core/lua/Lua.h"
#include "game/session/GameSession.h"
#include "script/ScriptArgs.h"

namespace {

constexpr int N = kLuaTypeNumber;
constexpr int B = kLuaTypeBoolean;

int SetMinCatchupFactor(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSession().SetMinCatchupFactor(LuaArgFloat(L, 1));
  return 0;
}

int SetMaxCatchupFactor(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSession().SetMaxCatchupFactor(LuaArgFloat(L, 1));
  return 0;
}

int SetDevilsMinCatchupFactor(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSession().SetDevilsMinCatchupFactor(LuaArgFloat(L, 1));
  return 0;
}

int SetDevilsMaxCatchupFactor(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSession().SetDevilsMaxCatchupFactor(LuaArgFloat(L, 1));
  return 0;
}

int SetMaxDist2FinishDiff(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSession().SetMaxDist2FinishDiff(LuaArgFloat(L, 1));
  return 0;
}

int SetAIDist2FinishAddon(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSession().SetAIDist2FinishAddon(LuaArgFloat(L, 1));
  return 0;
}

void ForceCrossOffset(int32_t forced, float offset) {
  ScriptGlobals& globals = GetScriptGlobals();
  globals.mCrossOffsetForced = forced;
  globals.mCrossOffset = offset;
}

int ForceAICrossOffset(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  ForceCrossOffset(1, LuaArgFloat(L, 1));
  return 0;
}

int ForceAICrossOffsetAlwaysLeft(lua_State*) {
  ForceCrossOffset(1, 1.0f);
  return 0;
}

int ForceAICrossOffsetAlwaysRight(lua_State*) {
  ForceCrossOffset(1, -1.0f);
  return 0;
}

int AllowAI2ChoseCrossOffset(lua_State*) {
  GetScriptGlobals().mCrossOffsetForced = 0;
  return 0;
}

int MapEntityActionLogging(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  (void)LuaArgBool(L, 1);
  return 0;
}

}  // namespace

const luaL_Reg kLuaTrafficGlobals[] = {
    {"SetMinCatchupFactor", &SetMinCatchupFactor},
    {"SetMaxCatchupFactor", &SetMaxCatchupFactor},
    {"SetDevilsMinCatchupFactor", &SetDevilsMinCatchupFactor},
    {"SetDevilsMaxCatchupFactor", &SetDevilsMaxCatchupFactor},
    {"SetMaxDist2FinishDiff", &SetMaxDist2FinishDiff},
    {"SetAIDist2FinishAddon", &SetAIDist2FinishAddon},
    {"ForceAICrossOffset", &ForceAICrossOffset},
    {"ForceAICrossOffset_AlwaysLeft", &ForceAICrossOffsetAlwaysLeft},
    {"ForceAICrossOffset_AlwaysRight", &ForceAICrossOffsetAlwaysRight},
    {"AllowAI2ChoseCrossOffset", &AllowAI2ChoseCrossOffset},
    {nullptr, nullptr},
};

const luaL_Reg kLuaMapEntityGlobals[] = {
    {"MapEntityActionLogging", &MapEntityActionLogging},
    {nullptr, nullptr},
};
