// The game session's script functions (see LuaSessionBindings.h).
#include "script/LuaSessionBindings.h"

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "core/lua/Lua.h"
#include "game/session/GameSession.h"
#include "script/ScriptArgs.h"

namespace {

constexpr int S = kLuaTypeString;
constexpr int N = kLuaTypeNumber;

const cVector3 kOrigin{0.0f, 0.0f, 0.0f};

// ---- Loading ----------------------------------------------------------------------------

int StartLoadingScreen(lua_State* L) {
  LuaCheckArgs(L, 2, S, N);
  GameSession& session = GetGameSession();
  if (!session.IsLoadingPageShown() && session.SetLevel(LuaArgString(L, 1), static_cast<uint32_t>(LuaArgInt(L, 2)))) {
    session.ShowLevelLoadingPage();
  }
  session.StartLoadingScreen();
  return 0;
}

int LoadingFinalise(lua_State*) {
  GetGameSession().LoadingFinalise();
  return 0;
}

int EndLoadingScreen(lua_State*) {
  GameSession& session = GetGameSession();
  session.LoadingFinalise();
  session.CloseLoadingPage();
  return 0;
}

// ---- Viewports and players --------------------------------------------------------------

int CreateViewports(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  GetGameSession().CreateViewports(LuaArgInt(L, 1));
  return 0;
}

template <uint32_t kClass>
int CreateOfClass(lua_State* L) {
  LuaCheckArgs(L, 2, S, N);
  GetGameSession().CreateOfClass(kClass, LuaArgString(L, 1), static_cast<uint32_t>(LuaArgInt(L, 2)), kOrigin,
                                 kMatrix33Identity);
  return 0;
}

template <uint32_t kClass>
int AssignOfClass(lua_State* L) {
  LuaCheckArgs(L, 2, S, N);
  GetGameSession().AssignOfClass(kClass, 0, LuaArgString(L, 1), static_cast<uint32_t>(LuaArgInt(L, 2)), kOrigin,
                                 kMatrix33Identity);
  return 0;
}

// ---- Game flow --------------------------------------------------------------------------

int SetMissionScriptFunction(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  SetMissionScript(LuaArgString(L, 1));
  return 0;
}

int SetMissionEvent(lua_State*) {
  GetSessionFrameOps().RequestInGame();
  return 0;
}

const luaL_Reg kGlobals[] = {
    {"StartLoadingScreen", &StartLoadingScreen},
    {"LoadingFinalise", &LoadingFinalise},
    {"EndLoadingScreen", &EndLoadingScreen},
    {"CreateViewports", &CreateViewports},
    {"CreateTrike", &CreateOfClass<kVehicleClassTrike>},
    {"CreateCar", &CreateOfClass<kVehicleClassCar>},
    {"CreateKart", &CreateOfClass<kVehicleClassKart>},
    {"CreateATV", &CreateOfClass<kVehicleClassATV>},
    {"MPCreateATV", &CreateOfClass<kVehicleClassATV>},
    {"CreateBike", &CreateOfClass<kVehicleClassMotorbike>},
    {"AssignTrike", &AssignOfClass<kVehicleClassTrike>},
    {"AssignCar", &AssignOfClass<kVehicleClassCar>},
    {"AssignKart", &AssignOfClass<kVehicleClassKart>},
    {"AssignATV", &AssignOfClass<kVehicleClassATV>},
    {"AssignBike", &AssignOfClass<kVehicleClassMotorbike>},
    {"SetMissionScript", &SetMissionScriptFunction},
    {"SetMissionEvent", &SetMissionEvent},
    {nullptr, nullptr},
};

}  // namespace

void RegisterLuaSessionBindings(lua_State* state) {
  for (const luaL_Reg* entry = kGlobals; entry->name != nullptr; ++entry) {
    lua_pushstring(state, entry->name);
    lua_pushcfunction(state, entry->func);
    lua_settable(state, LUA_GLOBALSINDEX);
  }
}
