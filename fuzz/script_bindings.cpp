// Fuzzes every registered script function: each input is a run of calls,
// each a listed global or table field (by index) with 0 to 8 arguments of
// any kind (nil, booleans, numbers with NaN and the infinities, long texts,
// live, freed and foreign light userdata: the player, a halo of the level,
// a halo the level does not hold, the player's vehicle as a halo, tables,
// the script clip ids 241 to 260 and the names the Anim, Replay and
// Pedestrian tables look up), made through lua_pcall on a started level
// with a player, or with neither for inputs that begin with 0. No call may
// raise a Lua error or leave values on the stack; the players' frame and
// the reaping of killed entities run after the calls.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Platform/System.h"
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "core/lua/Lua.h"
#include "fuzz/support/FuzzFlags.h"
#include "fuzz/support/QuietLog.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "script/ScriptBindings.h"
#include "script/ScriptNames.h"
#include "world/ObjectList.h"
#include "worldfx/halos/Halos.h"

namespace {

constexpr int kMaxCalls = 12;
constexpr int kMaxArguments = 8;

// Names whose work leaves the level or the program: the frame after them
// would no longer be the level under test.
bool Skipped(const std::string& name) {
  return name == "QuickLoadLevel" || name == "SetMissionEvent" || name == "SetFrontendEvent" ||
         name == "StartLoadingScreen" || name == "EndLoadingScreen" || name == "LoadLevel" ||
         name == "LoadDevLevelFromSetup" || name == "PushMemoryHeap" || name == "PopMemoryHeap" ||
         name == "CreateViewports" || name == "CreateMPViewports";
}

struct Bindings {
  Bindings() {
    QuietLog quiet;
    Platform::UseVirtualCounter(true, 0);
    // On the virtual clock a sound wait is no wait at all: no device plays
    // the fade a level unload waits out (60 steps), and the steps' own work
    // still runs.
    SetSoundSleepHook([](uint32_t) {});
    if (!ObjectList::InitDefaults()) abort();
    InstallPlayerServices();
    SetLuaRegistrar(&RegisterScriptBindings);
    if (!InitLuaState(0)) abort();
    SetLuaWarningHook(&LuaDiscardText);
    for (const char* const* list : {kLuaGlobalNames, kLuaLevelGlobalNames})
      for (const char* const* name = list; *name != nullptr; ++name)
        if (!Skipped(*name)) mNames.push_back(*name);
    for (const LuaTableNames* table = kLuaTableNames; table->mName != nullptr; ++table)
      for (const char* const* field = table->mFields; *field != nullptr; ++field)
        mNames.push_back(std::string(table->mName) + "." + *field);
    mpFreed = new int32_t(0);
    delete mpFreed;
  }

  // The level, started once (starting one per input costs a second), and a
  // pad player in slot 0 whenever the last input left none.
  void StartLevel() {
    if (!mbLevel) GetGameSession().StartLoadingScreen();
    mbLevel = true;
    if (GetGameSession().GetPlayer(0) == nullptr)
      GetGameSession().AssignBike(0, "TestDirtBike", kControllerPad, cVector3(0.0f, 0.0f, 0.0f), kMatrix33Identity);
    // A halo of the level, made through the script once; nil when the level
    // has no halo array.
    if (mpHalo == nullptr) {
      lua_State* L = GetLuaState(0);
      luaL_dostring(L, "return Halo.CreateFlicker()");
      mpHalo = lua_touserdata(L, -1);
      lua_settop(L, 0);
    }
  }

  // Most unloads skip the sound's 60-step fade, which cost as much as the
  // rest of the unload: a fade of no steps aims the master volume at 0, one
  // long sound frame brings it there, and the unload's fade then has
  // nothing left to do. Every fourth unload fades in full so the fade's own
  // loop stays covered. The sound frame is not run after every input: the
  // edges it adds to each run cost libFuzzer's bookkeeping more than the
  // skipped fades save.
  void StopLevel() {
    if (mbLevel) {
      GameSoundSystem* sound = GameSoundSystem::Existing();
      if (sound != nullptr && mUnloads++ % 4 != 0) {
        sound->FadeOutAndWait(0);
        sound->Update(0.5f);
        GameSoundSystem::SoundManagerUpdate();
      }
      GetGameSession().UnloadLevel();
    }
    mbLevel = false;
    mpHalo = nullptr;
  }

  bool mbLevel = false;
  uint32_t mUnloads = 0;

  std::vector<std::string> mNames;
  int32_t* mpFreed = nullptr;  // an address that once was a block
  void* mpHalo = nullptr;
  cHalo mStray;  // a halo no level holds
  int32_t mForeign = 0;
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

void PushArgument(lua_State* L, Reader& in, Bindings& bindings) {
  switch (in.Byte() % 11) {
    case 0: lua_pushnil(L); break;
    case 1: lua_pushboolean(L, in.Byte() & 1); break;
    case 2: lua_pushnumber(L, in.Double()); break;
    case 3: lua_pushnumber(L, static_cast<int8_t>(in.Byte())); break;
    case 4: {
      const double kOdd[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 1e300, -0.0};
      lua_pushnumber(L, kOdd[in.Byte() % std::size(kOdd)]);
      break;
    }
    case 5: {
      std::string text(in.Byte() % 80, '\0');
      for (char& c : text) c = static_cast<char>(in.Byte());
      lua_pushlstring(L, text.data(), text.size());
      break;
    }
    case 6: lua_pushstring(L, std::string(512 + in.Byte() * 4, 'x').c_str()); break;
    case 7: {
      Player* live = GetGameSession().GetPlayer(0);
      void* vehicle = live != nullptr ? static_cast<void*>(live->GetVehicle()) : nullptr;
      void* const kPointers[] = {
          live, bindings.mpFreed, &bindings.mForeign, nullptr, bindings.mpHalo, &bindings.mStray, vehicle};
      lua_pushlightuserdata(L, kPointers[in.Byte() % std::size(kPointers)]);
      break;
    }
    case 8: lua_newtable(L); break;
    case 9: {
      // Names the tables look up: a level, a clip file in two cases (one
      // counted script clip) and a trick set.
      const char* const kNames[] = {"Demo", "Animations/Script/wave.bac", "ANIMATIONS/script/WAVE.BAC",
                                    "DirtBike_BarHop", "Pedestrians/Man"};
      lua_pushstring(L, kNames[in.Byte() % std::size(kNames)]);
      break;
    }
    default: lua_pushnumber(L, 241 + in.Byte() % 20); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bindings bindings;
  QuietLog quiet;
  Reader in{data, size};
  // A first byte of 0 runs the calls with no level and no player at all
  // (the level unloaded; the next other input starts it again).
  if (size > 1 && data[0] == 0) {
    bindings.StopLevel();
    in.Byte();
  } else {
    bindings.StartLevel();
  }
  // Taken after the level's start or unload, which may make the state anew.
  lua_State* L = GetLuaState(0);
  for (int call = 0; call < kMaxCalls && in.More(); ++call) {
    const std::string& name = bindings.mNames[in.Byte() % bindings.mNames.size()];
    const size_t dot = name.find('.');
    if (dot == std::string::npos) {
      lua_getglobal(L, name.c_str());
    } else {
      lua_getglobal(L, name.substr(0, dot).c_str());
      lua_getfield(L, -1, name.c_str() + dot + 1);
      lua_remove(L, -2);
    }
    if (!lua_isfunction(L, -1)) abort();
    const int arguments = in.Byte() % (kMaxArguments + 1);
    for (int i = 0; i < arguments; ++i) PushArgument(L, in, bindings);
    if (lua_pcall(L, arguments, 0, 0) != 0) abort();
    if (lua_gettop(L) != 0) abort();
  }
  GameSession& session = GetGameSession();
  for (int32_t slot = 0; slot < GameSession::kMaxPlayers; ++slot) {
    if (Player* player = session.GetPlayer(slot)) GetSessionPlayerOps().Update(player, 1.0f / 60.0f);
  }
  // The frame's end: entities killed by the calls (a replaced vehicle) are
  // marked for removal and go.
  ObjectList::UpdateLifeStates(1.0f / 60.0f);
  ObjectList::PostUpdateAndReap();
  return 0;
}

// No leak scan after each run: the level, its entities and the Lua state
// carry over from run to run on purpose, so most runs end holding more than
// they started with. libFuzzer then re-runs the input and scans the whole
// heap (the level included) up to a thousand times before it gives up on
// its own, which took most of the target's time. Memory nothing points to
// any more is still reported when the process ends; -detect_leaks=1 brings
// the per-run scan back.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzflags::DefaultFlag(argc, argv, "-detect_leaks=0");
  return 0;
}
