// Object.GetPosition (the argument check, the handle's lookup among the
// live objects, three results) beside a bare C function that pushes three
// numbers; both called once per iteration from a Lua function.
#include <benchmark/benchmark.h>

#include <string>

#include <lua.hpp>

#include "Platform/System.h"
#include "core/lua/Lua.h"
#include "script/ScriptBindings.h"
#include "script/object/ScriptObject.h"
#include "world/ObjectList.h"

namespace {

int BarePosition(lua_State* state) {
  lua_pushnumber(state, 1.0);
  lua_pushnumber(state, 2.0);
  lua_pushnumber(state, 3.0);
  return 3;
}

void Measure(benchmark::State& run, const char* call) {
  Platform::SetDebugEcho(false);
  ObjectList::InitDefaults();
  SetLuaRegistrar(&RegisterScriptBindings);
  InitLuaState(0);
  lua_State* L = GetLuaState(0);
  lua_register(L, "BarePosition", &BarePosition);
  // Twenty objects live, the one asked for made last (the longest lookup).
  ScriptObject* object = nullptr;
  for (int i = 0; i < 20; ++i) object = ScriptObject::Create("Nothing", {1, 2, 3}, kMatrix33Identity);
  lua_pushlightuserdata(L, object);
  lua_setglobal(L, "P");
  luaL_loadstring(L, (std::string("function Call() local x, y, z = ") + call + " return x + y + z end").c_str());
  lua_pcall(L, 0, 0, 0);
  double total = 0;
  for (auto _ : run) {
    lua_getglobal(L, "Call");
    lua_pcall(L, 0, 1, 0);
    total += lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  benchmark::DoNotOptimize(total);
  ObjectList::DeleteAutoDeleteEntities();
  CloseLuaState(0);
  SetLuaRegistrar(nullptr);
  ObjectList::Shutdown();
}

void BM_ObjectGetPosition(benchmark::State& run) { Measure(run, "Object.GetPosition(P)"); }
BENCHMARK(BM_ObjectGetPosition);

void BM_BareThreeNumbers(benchmark::State& run) { Measure(run, "BarePosition(P)"); }
BENCHMARK(BM_BareThreeNumbers);

}  // namespace
