// The AI and map-entity script functions (see LuaTrafficBindings.h).
#include "script/LuaTrafficBindings.h"

#include <lua.hpp>

#include "core/lua/Lua.h"
#include "game/session/Session.h"
#include "script/ScriptArgs.h"

namespace {

// Turns script calls into operations on the session's traffic object and its AI tuning object,
// fetched from the session on each call. The cross offset functions instead write two fields of
// the script globals, a flag and a value, through one helper. Arguments are read by position after
// a check that only reports, so each function must cope with missing ones itself. The arrays at
// the end give the names scripts use.
constexpr int N = kLuaTypeNumber;
constexpr int B = kLuaTypeBoolean;
constexpr int S = kLuaTypeString;

int AddAITraffic(lua_State* L) {
  LuaCheckArgs(L, 2, S, N);
  const char* name = LuaArgString(L, 1);
  // The argument check only reports, so a missing name still arrives here as null and has to stop
  // before the traffic object gets it. A number passes, because Lua converts it to text.
  if (name == nullptr) {
    LuaRefuse("AddAITraffic", 1, "no vehicle name");
    return 0;
  }
  GetGameSession().Traffic().AddAITraffic(name, LuaArgInt(L, 2));
  return 0;
}

// The fifth argument (B) is not among the checked ones.
int ColorAITraffic(lua_State* L) {
  LuaCheckArgs(L, 4, N, N, N, N);
  // The script gives this value second, but the traffic object takes it last: ColorAITraffic(2, 1,
  // 0.5, 0.25, 0) is passed on as (2, 0.5, 0.25, 0, 1). A missing fifth argument reads as 0.
  const float a = LuaArgFloat(L, 2);
  GetGameSession().Traffic().ColorAITraffic(LuaArgInt(L, 1), LuaArgFloat(L, 3), LuaArgFloat(L, 4), LuaArgFloat(L, 5),
                                            a);
  return 0;
}

int RemoveAllAITraffic(lua_State*) {
  GetGameSession().Traffic().RemoveAllAITraffic();
  return 0;
}

int SetMinCatchupFactor(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSession().AITuning().SetMinCatchupFactor(LuaArgFloat(L, 1));
  return 0;
}

int SetMaxCatchupFactor(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSession().AITuning().SetMaxCatchupFactor(LuaArgFloat(L, 1));
  return 0;
}

int SetDevilsMinCatchupFactor(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSession().AITuning().SetDevilsMinCatchupFactor(LuaArgFloat(L, 1));
  return 0;
}

int SetDevilsMaxCatchupFactor(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSession().AITuning().SetDevilsMaxCatchupFactor(LuaArgFloat(L, 1));
  return 0;
}

int SetMaxDist2FinishDiff(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSession().AITuning().SetMaxDist2FinishDiff(LuaArgFloat(L, 1));
  return 0;
}

int SetAIDist2FinishAddon(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSession().AITuning().SetAIDist2FinishAddon(LuaArgFloat(L, 1));
  return 0;
}

void ForceCrossOffset(int32_t forced, float offset) {
  // Flag and value are written together, so a forced offset is never paired with the value of an
  // earlier call.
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
  // Left is the positive end and right the negative one, the same as ForceAICrossOffset(1) and
  // ForceAICrossOffset(-1).
  ForceCrossOffset(1, 1.0f);
  return 0;
}

int ForceAICrossOffsetAlwaysRight(lua_State*) {
  ForceCrossOffset(1, -1.0f);
  return 0;
}

int AllowAI2ChoseCrossOffset(lua_State*) {
  // Only the flag is cleared. After ForceAICrossOffset(0.5) the 0.5 stays in mCrossOffset, so the
  // value means something only while the flag is 1.
  GetScriptGlobals().mCrossOffsetForced = 0;
  return 0;
}

int MapEntityActionLogging(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  (void)LuaArgBool(L, 1);
  return 0;
}

}  // namespace

// The text on the left is the name scripts must write; the AlwaysLeft and AlwaysRight entries have
// an underscore there that their C++ functions lack.
const luaL_Reg kLuaTrafficGlobals[] = {
    {"AddAITraffic", &AddAITraffic},
    {"ColorAITraffic", &ColorAITraffic},
    {"RemoveAllAITraffic", &RemoveAllAITraffic},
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
