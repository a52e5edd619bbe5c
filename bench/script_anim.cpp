// Anim.LoadAnimation of a name already loaded (the canonical form of the
// name, the case-blind search of the nineteen script clips, one reference
// more) called from Lua, beside the baseline of a bare C function on a bare
// Lua state that takes the same text and returns a number.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "Platform/System.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimSets.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "script/ScriptBindings.h"

namespace {

constexpr const char* kCaller = "function CallLoad() return Anim.LoadAnimation('Animations/Script/wave.bac') end";

void CallPerIteration(benchmark::State& run, lua_State* state) {
  double total = 0;
  for (auto _ : run) {
    lua_getglobal(state, "CallLoad");
    lua_pcall(state, 0, 1, 0);
    total += lua_tonumber(state, -1);
    lua_pop(state, 1);
  }
  benchmark::DoNotOptimize(total);
}

void BM_LoadAnimationOfALoadedName(benchmark::State& run) {
  Platform::SetDebugEcho(false);
  cFileSystemManager files;
  AnimClipLibrary::Create();
  SetLuaRegistrar(&RegisterScriptBindings);
  InitLuaState(0);
  lua_State* state = GetLuaState(0);
  luaL_loadstring(state, kCaller);
  lua_pcall(state, 0, 0, 0);
  // The first call takes the slot (the clip file is not there: the slot
  // keeps its name all the same); every measured call finds it.
  AnimSets::LoadAnimation("Animations/Script/wave.bac");
  CallPerIteration(run, state);
  CloseLuaState(0);
  SetLuaRegistrar(nullptr);
  AnimSets::Clear();
  AnimClipLibrary::Destroy();
}
BENCHMARK(BM_LoadAnimationOfALoadedName);

int BareLoad(lua_State* state) {
  benchmark::DoNotOptimize(lua_tostring(state, 1));
  lua_pushnumber(state, 241);
  return 1;
}

// Baseline: a bare state, a bare C function, the same Lua caller.
void BM_BareCFunctionWithAName(benchmark::State& run) {
  lua_State* state = luaL_newstate();
  luaL_openlibs(state);
  lua_newtable(state);
  lua_pushcfunction(state, &BareLoad);
  lua_setfield(state, -2, "LoadAnimation");
  lua_setglobal(state, "Anim");
  luaL_loadstring(state, kCaller);
  lua_pcall(state, 0, 0, 0);
  CallPerIteration(run, state);
  lua_close(state);
}
BENCHMARK(BM_BareCFunctionWithAName);

}  // namespace
