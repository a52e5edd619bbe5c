// Calling into Lua from the game: a script-callable C function (registered
// through the host, starting with LuaCheckArgs as every script function
// does) called from Lua, beside the baseline of the same path on a bare Lua
// state: a plain C function registered with lua_register, with no checks.
// Both measure, per iteration, one lua_pcall of a Lua function that calls
// the C function once. Then the script function GetVehiclePosition (its
// check, the player's slot, the pose through the session) beside a bare C
// function that pushes three numbers.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "Platform/System.h"
#include "core/lua/Lua.h"
#include "game/session/Session.h"
#include "script/ScriptBindings.h"

namespace {

int ScriptAdd(lua_State* state) {
  LuaCheckArgs(state, 2, kLuaTypeNumber, kLuaTypeNumber);
  lua_pushnumber(state, lua_tonumber(state, 1) + lua_tonumber(state, 2));
  return 1;
}

void Register(lua_State* state) { lua_register(state, "Add", &ScriptAdd); }

// What each benchmark measures: one call of the global Lua function with
// (1, 2) per iteration, its result taken off the stack.
void CallPerIteration(benchmark::State& run, lua_State* state, const char* function) {
  double total = 0;
  for (auto _ : run) {
    lua_getglobal(state, function);
    lua_pushnumber(state, 1);
    lua_pushnumber(state, 2);
    lua_pcall(state, 2, 1, 0);
    total += lua_tonumber(state, -1);
    lua_pop(state, 1);
  }
  benchmark::DoNotOptimize(total);
}

// A Lua function that calls the registered C function once.
void BM_RegisteredCFunctionFromLua(benchmark::State& run) {
  Platform::SetDebugEcho(false);
  SetLuaRegistrar(&Register);
  InitLuaState(0);
  lua_State* state = GetLuaState(0);
  luaL_loadstring(state, "function CallAdd(a, b) return Add(a, b) end");
  lua_pcall(state, 0, 0, 0);
  CallPerIteration(run, state, "CallAdd");
  CloseLuaState(0);
  SetLuaRegistrar(nullptr);
}
BENCHMARK(BM_RegisteredCFunctionFromLua);

int BareAdd(lua_State* state) {
  lua_pushnumber(state, lua_tonumber(state, 1) + lua_tonumber(state, 2));
  return 1;
}

// Baseline: a bare state, a bare C function, the same Lua caller.
void BM_BareCFunctionFromLua(benchmark::State& run) {
  lua_State* state = luaL_newstate();
  luaL_openlibs(state);
  lua_register(state, "Add", &BareAdd);
  luaL_loadstring(state, "function CallAdd(a, b) return Add(a, b) end");
  lua_pcall(state, 0, 0, 0);
  CallPerIteration(run, state, "CallAdd");
  lua_close(state);
}
BENCHMARK(BM_BareCFunctionFromLua);

// The session's player ops for the benchmark: one stand-in player whose
// vehicle stands at a fixed pose; nothing else is asked of it.
class PoseOnlyPlayers : public SessionPlayerOps {
 public:
  Player* Create(int32_t, const PlayerSelection&, const cVector3&, const cMatrix33&) override {
    return reinterpret_cast<Player*>(&mStandIn);
  }
  void Destroy(Player*) override {}
  bool GetVehiclePose(Player*, cVector3* position, cMatrix33* rotation) override {
    *position = cVector3(1.0f, 2.0f, 3.0f);
    *rotation = kMatrix33Identity;
    return true;
  }

 private:
  alignas(16) uint8_t mStandIn[64] = {};
};

// One call of the Lua function with the player index per iteration, its
// three results taken off the stack.
void CallPositionPerIteration(benchmark::State& run, lua_State* state) {
  double total = 0;
  for (auto _ : run) {
    lua_getglobal(state, "CallPosition");
    lua_pushnumber(state, 0);
    lua_pcall(state, 1, 3, 0);
    total += lua_tonumber(state, -3) + lua_tonumber(state, -1);
    lua_pop(state, 3);
  }
  benchmark::DoNotOptimize(total);
}

void BM_GetVehiclePositionFromLua(benchmark::State& run) {
  Platform::SetDebugEcho(false);
  PoseOnlyPlayers players;
  SetSessionPlayerOps(&players);
  GetGameSession().StartLoadingScreen();
  GetGameSession().CreateBike("Bench", 1, cVector3(0.0f, 0.0f, 0.0f), kMatrix33Identity);
  SetLuaRegistrar(&RegisterScriptBindings);
  InitLuaState(0);
  lua_State* state = GetLuaState(0);
  luaL_loadstring(state, "function CallPosition(p) return GetVehiclePosition(p) end");
  lua_pcall(state, 0, 0, 0);
  CallPositionPerIteration(run, state);
  CloseLuaState(0);
  SetLuaRegistrar(nullptr);
  GetGameSession().UnloadLevel();
  SetSessionPlayerOps(nullptr);
}
BENCHMARK(BM_GetVehiclePositionFromLua);

int BarePosition(lua_State* state) {
  lua_pushnumber(state, 1.0);
  lua_pushnumber(state, 2.0);
  lua_pushnumber(state, 3.0);
  return 3;
}

// Baseline: a bare state, a bare C function pushing three numbers.
void BM_BareThreeNumbersFromLua(benchmark::State& run) {
  lua_State* state = luaL_newstate();
  luaL_openlibs(state);
  lua_register(state, "GetVehiclePosition", &BarePosition);
  luaL_loadstring(state, "function CallPosition(p) return GetVehiclePosition(p) end");
  lua_pcall(state, 0, 0, 0);
  CallPositionPerIteration(run, state);
  lua_close(state);
}
BENCHMARK(BM_BareThreeNumbersFromLua);

}  // namespace
