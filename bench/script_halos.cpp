// A halo setter from script: Halo.SetColour with its argument check, the
// handle checked against the current level's halos (20 of them, the halo
// coloured the last one made) and the colour reordered, beside a bare C
// function that reads four numbers into a colour on a bare Lua state. Both
// measure one lua_pcall of a Lua function that makes the call once.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "Kiln/cARGB.h"
#include "Platform/System.h"
#include "core/lua/Lua.h"
#include "game/session/Session.h"
#include "script/ScriptBindings.h"
#include "world/ObjectList.h"
#include "worldfx/halos/Halos.h"

namespace {

constexpr const char* kCaller = "function Paint(h) Halo.SetColour(h, 1, 0.5, 0.25, 0) end";

void CallPerIteration(benchmark::State& run, lua_State* state) {
  for (auto _ : run) {
    lua_getglobal(state, "Paint");
    lua_getglobal(state, "Target");
    lua_pcall(state, 1, 0, 0);
  }
}

// A level without files: its halo array is made all the same.
void BM_HaloSetColourThroughTheHandleCheck(benchmark::State& run) {
  Platform::SetDebugEcho(false);
  ObjectList::InitDefaults();
  CreateHaloManager();
  SetLuaRegistrar(&RegisterScriptBindings);
  InitLuaState(0);
  lua_State* state = GetLuaState(0);
  luaL_dostring(state,
                "StartLoadingScreen('Bench', 0) LoadLevel('Bench')"
                " for i = 1, 20 do Target = Halo.Create() end");
  luaL_dostring(state, kCaller);
  lua_getglobal(state, "Target");
  if (lua_touserdata(state, -1) == nullptr) run.SkipWithError("no halo was made");
  lua_pop(state, 1);
  CallPerIteration(run, state);
  GetGameSession().UnloadLevel();
  CloseLuaState(0);
  SetLuaRegistrar(nullptr);
  DestroyHaloManager();
  ObjectList::Shutdown();
}
BENCHMARK(BM_HaloSetColourThroughTheHandleCheck);

cARGB gColour{0.0f, 0.0f, 0.0f, 0.0f};

int BareColour(lua_State* state) {
  gColour = {static_cast<float>(lua_tonumber(state, 3)), static_cast<float>(lua_tonumber(state, 4)),
             static_cast<float>(lua_tonumber(state, 5)), static_cast<float>(lua_tonumber(state, 2))};
  return 0;
}

// Baseline: a bare state and a table function of four numbers after the handle.
void BM_BareFourNumbersFromLua(benchmark::State& run) {
  lua_State* state = luaL_newstate();
  luaL_openlibs(state);
  const luaL_Reg table[] = {{"SetColour", &BareColour}, {nullptr, nullptr}};
  luaL_register(state, "Halo", table);
  lua_pop(state, 1);
  lua_pushlightuserdata(state, &gColour);
  lua_setglobal(state, "Target");
  luaL_dostring(state, kCaller);
  CallPerIteration(run, state);
  benchmark::DoNotOptimize(gColour);
  lua_close(state);
}
BENCHMARK(BM_BareFourNumbersFromLua);

}  // namespace
