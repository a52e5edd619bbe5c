// Fuzzes the table `Sound` and SetSoundVolume from script: each input is a
// run of calls, each a function of the table (by index) with up to six
// arguments of any type (nil, booleans, numbers from NaN to the largest
// doubles, texts, cue names). No call may raise a Lua error or leave a cue
// slot or engine layer outside the database or the world ambience record
// outside its list, and a frame of the game sound
// system runs after the calls, with one vehicle's engine, collision and
// floor sounds in it (the engine functions start and stop its layers).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Platform/System.h"
#include "audio/EngineSoundEmitter.h"
#include "audio/GameSoundSystem.h"
#include "audio/SoundCueDatabase.h"
#include "audio/cSoundResourceManager.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "fuzz/support/QuietLog.h"
#include "script/ScriptBindings.h"

namespace {

constexpr int kMaxCalls = 16;
constexpr int kMaxArguments = 6;
// Cue names, and sample names for the lookup and the world ambience.
const char* const kCueNames[] = {"Accept", "Loop", "Quiet", "accept", "none", "wind", "wind1", "wind2", "wind0"};
const char kCues[] =
    "<Root FileVersion=\"1.0\"><SoundCues>"
    "<Cue CueName=\"Accept\" NumberOfSounds=\"1\" SoundName1=\"tone\" />"
    "<Cue CueName=\"Loop\" NumberOfSounds=\"2\" SoundName1=\"tone\" IsStereo=\"1\" />"
    "<Cue CueName=\"Quiet\" NumberOfSounds=\"0\" />"
    "</SoundCues></Root>";

// A local player's vehicle rolling along with its throttle half open.
struct FuzzVehicle : SoundVehicle {
  cVector3 GetSoundPosition() const override { return {1.0f, 0.0f, 2.0f}; }
  bool IsPlayerLocal() const override { return true; }
  int32_t GetSoundWheelCount() const override { return 2; }
  bool IsSoundWheelOnGround(int32_t) const override { return true; }
  int32_t GetSoundWheelSurface(int32_t) const override { return 3; }
  void ApplySoundEngineSetup(VehicleSoundSet* set) override { GameSoundSystem::Get()->ApplyVehicleEngineSetup(set, 0); }
  void GetSoundDrive(SoundDrive& drive) const override {
    drive.mThrottle = 0.5f;
    drive.mVelocity = {0.0f, 0.0f, 8.0f};
    drive.mSpeed = 8.0f;
    drive.mWheelsInContact = 2;
    drive.mMaxRevs = 6000.0f;
  }
};

struct Bindings {
  Bindings() {
    QuietLog quiet;
    Platform::UseVirtualCounter(true, 0);
    cSoundResourceManager::SetStreamThreadEnabled(false);
    mpSound = GetGameSoundSystem();
    mpSound->AddVehicleSounds(&mVehicle);
    SetLuaRegistrar(&RegisterScriptBindings);
    if (!InitLuaState(0)) abort();
    SetLuaWarningHook(&LuaDiscardText);
    mpState = GetLuaState(0);
    lua_getglobal(mpState, "Sound");
    for (lua_pushnil(mpState); lua_next(mpState, -2) != 0; lua_pop(mpState, 1)) {
      mNames.push_back(std::string("Sound.") + lua_tostring(mpState, -2));
    }
    lua_pop(mpState, 1);
    std::sort(mNames.begin(), mNames.end());  // the table's order is no order
    mNames.push_back("SetSoundVolume");
    SoundCueDatabase::Create();
  }
  // The fixed cues again (a call may have reloaded an empty database).
  void LoadCues() {
    std::vector<char> bytes(kCues, kCues + sizeof kCues - 1);
    cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<int32_t>(bytes.size()),
                              kOpenRead);
    SoundCueDatabase::Get()->LoadFromStream(&stream, mpSound->GetLookupTable());
  }

  FuzzVehicle mVehicle;
  GameSoundSystem* mpSound = nullptr;
  lua_State* mpState = nullptr;
  std::vector<std::string> mNames;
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

void PushArgument(lua_State* L, Reader& in) {
  switch (in.Byte() % 6) {
    case 0: lua_pushnil(L); break;
    case 1: lua_pushboolean(L, in.Byte() & 1); break;
    case 2: lua_pushnumber(L, in.Double()); break;
    case 3: lua_pushnumber(L, static_cast<int8_t>(in.Byte())); break;
    case 4: lua_pushstring(L, kCueNames[in.Byte() % std::size(kCueNames)]); break;
    default: {
      std::string text(in.Byte() % 80, '\0');
      for (char& c : text) c = static_cast<char>(in.Byte());
      lua_pushlstring(L, text.data(), text.size());
    }
  }
}

bool InRange(int32_t cue, int32_t count) { return cue >= -1 && cue < count; }

// Every cue index of the slots and the engine tunings, and of the engine
// that runs.
bool SlotsInRange(const GameSoundSystem& sound, int32_t count) {
  CueSlots slots = sound.GetCueSlots();
  for (EngineTuning& tuning : slots.mEngineTuning) {
    for (int32_t cue : tuning.mLayerCues)
      if (!InRange(cue, count)) return false;
    if (!InRange(tuning.mExhaustPopCue, count)) return false;
    if (tuning.mNoOfGears < 1 || tuning.mNoOfGears > EngineTuning::kGearLevels) return false;
  }
  // The words that are no cue indices.
  std::memset(static_cast<void*>(slots.mEngineTuning), 0xFF, sizeof slots.mEngineTuning);
  std::memset(static_cast<void*>(&slots.mTrafficEngineLookup), 0xFF, sizeof slots.mTrafficEngineLookup);
  const int32_t* words = reinterpret_cast<const int32_t*>(&slots);
  for (size_t i = 0; i < sizeof slots / sizeof(int32_t); ++i) {
    if (!InRange(words[i], count)) return false;
  }
  if (sound.GetCueSlots().mTrafficEngineLookup.mCount > TrafficEngineLookup::kEntries) return false;
  // The world ambience record stays within its list, its timers within their periods.
  const SoundWorldRecord& world = sound.GetSoundWorld();
  if (world.mOneShotCount < 0 || world.mOneShotCount > SoundWorldRecord::kMaxOneShots) return false;
  if (world.mbSetUp != 0 && world.mFound < 1) return false;
  for (int32_t i = 0; i < world.mOneShotCount; ++i) {
    const SoundWorldOneShot& shot = world.mOneShots[i];
    if (shot.mTimer < 0.0f || (shot.mPeriod > 0.0f && shot.mTimer >= shot.mPeriod)) return false;
  }
  const VehicleSoundSet* set = sound.GetVehicleSet(0);
  if (set == nullptr || set->GetEngine() == nullptr) return false;
  for (int32_t layer = 0; layer < EngineSoundEmitter::kLayers; ++layer)
    if (!InRange(set->GetEngine()->GetLayerCue(layer), count)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bindings bindings;
  QuietLog quiet;
  if (SoundCueDatabase::Get()->GetCount() == 0) bindings.LoadCues();
  lua_State* L = bindings.mpState;
  Reader in{data, size};
  for (int call = 0; call < kMaxCalls && in.More(); ++call) {
    const std::string& name = bindings.mNames[in.Byte() % bindings.mNames.size()];
    const size_t dot = name.find('.');
    if (dot == std::string::npos) {
      lua_getglobal(L, name.c_str());
    } else {
      lua_getglobal(L, "Sound");
      lua_getfield(L, -1, name.c_str() + dot + 1);
      lua_remove(L, -2);
    }
    const int arguments = in.Byte() % (kMaxArguments + 1);
    for (int i = 0; i < arguments; ++i) PushArgument(L, in);
    if (lua_pcall(L, arguments, 0, 0) != 0) abort();
    const int32_t count = SoundCueDatabase::Get()->GetCount();
    // A reload may have emptied the database: the slots then hold older indices.
    if (count > 0 && !SlotsInRange(*bindings.mpSound, count)) abort();
  }
  bindings.mpSound->Update(1.0f / 60.0f);
  GameSoundSystem::SoundManagerUpdate();
  if (lua_gettop(L) != 0) abort();
  return 0;
}
