// Fuzzes the Object table: each input is a run of steps, each either a call
// of an Object function (by index) with 0 to 8 arguments of any kind
// (live, freed and foreign object handles among them), a frame of the
// objects, a physics substep of them (with the light physics of ropes and
// the ragdoll), the reaping of killed ones, or player 0 (whose vehicle the
// ropes and passenger holds tie to) coming or going. No
// call may raise a Lua error or leave values on the stack; what the objects
// hold is freed when the input ends (the leak check sees the rest).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Platform/System.h"
#include "anim/JigPhysics.h"
#include "core/lua/Lua.h"
#include "fuzz/support/QuietLog.h"
#include "physics/body/cPhysicsBody.h"
#include "script/ScriptBindings.h"
#include "script/object/ScriptObject.h"
#include "world/ObjectList.h"

namespace {

constexpr int kMaxSteps = 24;
constexpr int kMaxArguments = 8;

// A script that yields forever and, on some codes, calls back into the
// table (destroying its body inside a substep among them).
constexpr const char* kScript = R"(
function InitF() end
function CreateF(object)
  return coroutine.create(function(me)
    while true do
      local t, code = coroutine.yield()
      if code == 10 then Object.DestroyPhysicalBody(me) end
      if code == 3 then Object.CreateChildScriptedObject(me, "F", 0, 0, 0) end
      if code == 5 then error("fuzzed fault") end
    end
  end)
end
)";

// Player 0 alone, with a vehicle body that comes and goes.
class OnePlayer : public ScriptObjectWorld {
 public:
  bool HasPlayer(int32_t slot) override { return slot == 0 && mbPresent; }
  bool GetVehiclePosition(int32_t slot, cVector3* p) override {
    if (!HasPlayer(slot)) return false;
    *p = mVehicle.mPosition;
    return true;
  }
  cPhysicsBody* GetVehicleBody(int32_t slot) override { return HasPlayer(slot) ? &mVehicle : nullptr; }
  bool IsHuman(int32_t slot) override { return HasPlayer(slot); }
  const void* GetPlayerId(int32_t slot) override { return HasPlayer(slot) ? this : nullptr; }
  bool AddPlayerListener(int32_t, int32_t, PlayerEventListener*) override { return false; }
  void RemovePlayerListener(int32_t, int32_t, PlayerEventListener*) override {}
  int32_t GetViewportCount() override { return 0; }
  float GetFrameTime() override { return 1.0f / 60.0f; }
  bool IsPaused() override { return false; }
  int32_t GetPedestrianRagdollClip() override { return -1; }
  void AllowPedestrianRagdolls() override {}
  cPhysicsBody mVehicle;
  bool mbPresent = false;
};

struct Table {
  Table() {
    QuietLog quiet;
    Platform::UseVirtualCounter(true, 0);
    if (!ObjectList::InitDefaults()) abort();
    SetLuaRegistrar(&RegisterScriptBindings);
    if (!InitLuaState(0)) abort();
    SetLuaWarningHook(&LuaDiscardText);
    SetScriptObjectWorld(&world);
    lua_State* L = GetLuaState(0);
    if (luaL_loadstring(L, kScript) != 0 || lua_pcall(L, 0, 0, 0) != 0) abort();
    lua_getglobal(L, "Object");
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      lua_pop(L, 1);
      names.push_back(lua_tostring(L, -1));
    }
    lua_pop(L, 1);
    std::sort(names.begin(), names.end());
    freed = ScriptObject::Create("F", {0, 0, 0}, kMatrix33Identity);
    delete freed;
  }
  std::vector<std::string> names;
  ScriptObject* freed = nullptr;  // an address that once was an object
  int32_t foreign = 0;
  OnePlayer world;
};

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  double Double() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | Byte();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
};

void PushArgument(lua_State* L, Reader& in, Table& table, const std::vector<ScriptObject*>& live) {
  switch (in.Byte() % 9) {
    case 0: lua_pushnil(L); break;
    case 1: lua_pushboolean(L, in.Byte() & 1); break;
    case 2: lua_pushnumber(L, in.Double()); break;
    case 3: lua_pushnumber(L, static_cast<int8_t>(in.Byte())); break;
    case 4: {
      const double kOdd[] = {std::nan(""), std::numeric_limits<double>::infinity(), -1e30, 1e300, -0.0};
      lua_pushnumber(L, kOdd[in.Byte() % std::size(kOdd)]);
      break;
    }
    case 5: {
      std::string text(in.Byte() % 48, '\0');
      for (char& c : text) c = static_cast<char>(in.Byte());
      lua_pushlstring(L, text.data(), text.size());
      break;
    }
    case 6: {
      const uint8_t pick = in.Byte();
      if (!live.empty() && pick % 4 != 0) {
        lua_pushlightuserdata(L, live[pick % live.size()]);
      } else {
        void* const kOthers[] = {table.freed, &table.foreign, nullptr};
        lua_pushlightuserdata(L, kOthers[pick % 3]);
      }
      break;
    }
    case 7: lua_pushstring(L, "F"); break;
    default: lua_pushstring(L, "box.hsc"); break;
  }
}

std::vector<ScriptObject*> Live() {
  std::vector<ScriptObject*> out;
  // Handles come from the registry itself: only live objects are listed.
  for (int32_t i = 0; i < ScriptObject::GetLiveCount(); ++i) out.push_back(ScriptObject::GetLive(i));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Table table;
  QuietLog quiet;
  lua_State* L = GetLuaState(0);
  Reader in{data, size};
  ScriptObject::Create("F", {0, 0, 0}, kMatrix33Identity);
  for (int step = 0; step < kMaxSteps && in.More(); ++step) {
    const uint8_t what = in.Byte();
    if (what % 8 == 0) {
      ObjectList::UpdateRenderables();
      continue;
    }
    if (what % 8 == 1) {
      ObjectList::ClearContactsPass();
      ObjectList::ForcesPass(1.0f / 120.0f);
      ObjectList::PostPhysicsPass(1.0f / 120.0f);
      GetWorldJigPhysics().Step(1.0f / 120.0f, 0);
      continue;
    }
    if (what % 8 == 2) {
      ObjectList::UpdateLifeStates(1.0f / 60.0f);
      ObjectList::PostUpdateAndReap();
      continue;
    }
    if (what % 8 == 3) {
      for (ScriptObject* o : Live()) o->Resume(0.0f, in.Byte() % 17);
      continue;
    }
    if (what % 8 == 4 && (what & 0x80) != 0) {
      // The vehicle goes as the game lets it go: its holds first.
      if (table.world.mbPresent) ReleaseVehicleHolds(0);
      table.world.mbPresent = !table.world.mbPresent;
      continue;
    }
    const std::string& name = table.names[in.Byte() % table.names.size()];
    lua_getglobal(L, "Object");
    lua_getfield(L, -1, name.c_str());
    lua_remove(L, -2);
    if (!lua_isfunction(L, -1)) abort();
    const std::vector<ScriptObject*> live = Live();
    const int arguments = in.Byte() % (kMaxArguments + 1);
    for (int i = 0; i < arguments; ++i) PushArgument(L, in, table, live);
    if (lua_pcall(L, arguments, 0, 0) != 0) abort();
    if (lua_gettop(L) != 0) abort();
  }
  ObjectList::DeleteAutoDeleteEntities();
  ClearScriptTables();
  table.world.mbPresent = false;
  // The calls' garbage goes with the run: memory still held at a run's end
  // makes the fuzzer re-run it and scan the whole process for leaks.
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}
