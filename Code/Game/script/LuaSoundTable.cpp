// The script table `Sound` and SetSoundVolume (see LuaSoundTable.h).
#include "script/LuaSoundTable.h"

#include <lua.hpp>

#include "audio/EngineSoundEmitter.h"
#include "audio/GameSoundSystem.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundLookupTable.h"
#include "audio/cSoundResourceManager.h"
#include "core/lua/Lua.h"
#include "script/ScriptArgs.h"

namespace {

// Turns script calls into calls on the game sound system, so that scripts can name its cues, tune
// its engines, set its volumes and play one-shots. A typical function checks its argument types,
// reads the values from the Lua stack and hands them to one method; setters of the same shape
// share a template and differ only in their row of kSoundFunctions. No state is kept here: it
// lives in the sound system, its lookup table and the cue database. RegisterLuaSoundTable
// publishes the array as the table Sound, while RegisterLuaSoundGlobals makes SetSoundVolume a
// plain global.
constexpr int S = kLuaTypeString;
constexpr int N = kLuaTypeNumber;
constexpr int B = kLuaTypeBoolean;

// Fetched again on each call instead of being kept, so this code holds no pointer that could go
// stale.
GameSoundSystem* System() { return GetGameSoundSystem(); }

// ---- Cue slot setters, by their names' count --------------------------------------------

using SetOneName = void (GameSoundSystem::*)(const char*);
using SetTwoNames = void (GameSoundSystem::*)(const char*, const char*);
using SetFourNames = void (GameSoundSystem::*)(const char*, const char*, const char*, const char*);
using SetNameAndNumber = void (GameSoundSystem::*)(const char*, int32_t);

// A lua_CFunction cannot carry data, so the setter is fixed at compile time and each table row
// gets its own function. Sound.SetupSoundFireCue("x") runs SetOne<&G::SetupSoundFireCue>, which
// calls that method with "x". A new cue with one name needs only the method and a row.
template <SetOneName kSetter>
int SetOne(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  (System()->*kSetter)(LuaArgString(L, 1));
  return 0;
}

// For cues that take a pair of names; the script's order is kept, first name to first parameter.
template <SetTwoNames kSetter>
int SetTwo(lua_State* L) {
  LuaCheckArgs(L, 2, S, S);
  (System()->*kSetter)(LuaArgString(L, 1), LuaArgString(L, 2));
  return 0;
}

// The strings are read by fixed stack positions 1 to 4, so it does not matter that C++ leaves open
// the order in which call arguments are evaluated.
template <SetFourNames kSetter>
int SetFour(lua_State* L) {
  LuaCheckArgs(L, 4, S, S, S, S);
  (System()->*kSetter)(LuaArgString(L, 1), LuaArgString(L, 2), LuaArgString(L, 3), LuaArgString(L, 4));
  return 0;
}

// The number reaches the setter as an integer without its fraction: ("x", 2.9) arrives as "x" and
// 2.
template <SetNameAndNumber kSetter>
int SetNumbered(lua_State* L) {
  LuaCheckArgs(L, 2, S, N);
  (System()->*kSetter)(LuaArgString(L, 1), LuaArgInt(L, 2));
  return 0;
}

// Has its own function because no template above fits two names followed by a number.
int SetupFloorMaterialCue(lua_State* L) {
  LuaCheckArgs(L, 3, S, S, N);
  System()->SetupFloorMaterialCue(LuaArgString(L, 1), LuaArgString(L, 2), LuaArgInt(L, 3));
  return 0;
}

// The number comes first here, while in SetupFloorMaterialCue it is the last argument.
int SetupFloorMaterialTreatAsAir(lua_State* L) {
  LuaCheckArgs(L, 2, N, B);
  System()->SetupFloorMaterialTreatAsAir(LuaArgInt(L, 1), LuaArgBool(L, 2));
  return 0;
}

int SetupGroundCrossfade(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  System()->SetGroundCrossfade(LuaArgFloat(L, 1));
  return 0;
}

// ---- Sample lookup table ----------------------------------------------------------------

SoundLookupTable* LookupTable() { return System()->GetLookupTable(); }

// The sound system may have no lookup table to give; then this function and the three after it do
// nothing, and the script gets no message.
int CreateSoundLookupTable(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  if (SoundLookupTable* table = LookupTable()) table->Create(LuaArgInt(L, 1));
  return 0;
}

// Adds one element per call, so a script repeats it to fill a table. Both numbers are passed as
// integers, so 3.9 arrives as 3.
int AddSoundLookupElement(lua_State* L) {
  LuaCheckArgs(L, 3, S, N, N);
  if (SoundLookupTable* table = LookupTable()) table->AddElement(LuaArgString(L, 1), LuaArgInt(L, 2), LuaArgInt(L, 3));
  return 0;
}

int InitSoundLookupData(lua_State*) {
  if (SoundLookupTable* table = LookupTable()) table->InitData();
  return 0;
}

int ClearSoundLookupTable(lua_State*) {
  if (SoundLookupTable* table = LookupTable()) table->Clear();
  return 0;
}

// ---- Slow motion, reload, weather, debug ------------------------------------------------

int SetSlowMoSampleInfo(lua_State* L) {
  // Covers samples only; the pair for streams goes through SetSlowMoStreamInfo, so a script that
  // wants to set both makes two calls.
  LuaCheckArgs(L, 2, N, N);
  System()->SetSlowMoSampleInfo(LuaArgFloat(L, 1), LuaArgFloat(L, 2));
  return 0;
}

int SetSlowMoStreamInfo(lua_State* L) {
  LuaCheckArgs(L, 2, N, N);
  System()->SetSlowMoStreamInfo(LuaArgFloat(L, 1), LuaArgFloat(L, 2));
  return 0;
}

// Stored cue indices keep their numbers.
int ReloadSoundDataBase(lua_State*) {
  if (SoundCueDatabase* database = SoundCueDatabase::Get()) {
    // The old cues are cleared before the load, so the two sets are not mixed.
    database->Clear();
    // The load is given the sound system's current lookup table, so a script that wants its
    // elements used must not call ClearSoundLookupTable just before.
    database->Load(System()->GetLookupTable());
  }
  return 0;
}

// ---- One-shots by cue name -----------------------------------------------------------------

// The cue the name finds, -1 for none (which plays nothing).
int32_t CueByName(const char* name) {
  const SoundCueDatabase* database = SoundCueDatabase::Get();
  // A missing database, a null name and an unknown name all end as -1, so callers need only one
  // case for a cue that cannot be played.
  return database != nullptr && name != nullptr ? database->FindCue(name) : -1;
}

int PlayLua2DSoundOneShot(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* name = nullptr;
  // A refused argument ends the call before the lookup. A readable name that matches no cue goes
  // on as -1, and the call is then silent.
  if (!LuaArgText(L, 1, "PlayLua2DSoundOneShot", 0, &name)) return 0;
  System()->PlayOneShot2D(CueByName(name));
  return 0;
}

int PlayLua3DSoundOneShot(lua_State* L) {
  LuaCheckArgs(L, 4, S, N, N, N);
  const char* name = nullptr;
  cVector3 position{0.0f, 0.0f, 0.0f};
  // The tests stop at the first bad argument, so one call reports one problem, and a sound is not
  // started with a position only partly read.
  if (!LuaArgText(L, 1, "PlayLua3DSoundOneShot", 0, &name) ||
      !LuaArgFinite(L, 2, "PlayLua3DSoundOneShot", &position.x) ||
      !LuaArgFinite(L, 3, "PlayLua3DSoundOneShot", &position.y) ||
      !LuaArgFinite(L, 4, "PlayLua3DSoundOneShot", &position.z)) {
    return 0;
  }
  System()->PlayOneShot3D(CueByName(name), position);
  return 0;
}

int ResetDebugSoundPeakValues(lua_State*) {
  System()->ResetDebugSoundPeakValues();
  return 0;
}

template <void (GameSoundSystem::*kSetter)(int32_t)>
int SetDebugSwitch(lua_State* L) {
  // The setters behind these switches take an int32_t, so the script's boolean is turned into 1 or
  // 0. SetSentenceDebugInfo and SetOneShotDebugInfo share this one body.
  LuaCheckArgs(L, 1, B);
  (System()->*kSetter)(LuaArgBool(L, 1) ? 1 : 0);
  return 0;
}

// ---- World ambience: recorded, not played -------------------------------------------------

int SetupSoundWorld(lua_State* L) {
  LuaCheckArgs(L, 5, S, B, N, N, N);
  const char* name = nullptr;
  float values[2] = {0.0f, 0.0f};
  // Arguments 1, 4 and 5 can refuse the call, and they are tested before the sound system is
  // touched, so a refused call records nothing. The boolean and the integer, arguments 2 and 3,
  // are read afterwards in the call itself.
  if (!LuaArgText(L, 1, "Sound.SetupSoundWorld", 0, &name) ||
      !LuaArgFinite(L, 4, "Sound.SetupSoundWorld", &values[0]) ||
      !LuaArgFinite(L, 5, "Sound.SetupSoundWorld", &values[1]))
    return 0;
  System()->SetupSoundWorld(name, LuaArgBool(L, 2), LuaArgInt(L, 3), values[0], values[1]);
  return 0;
}

int AddSoundWorldOneShot(lua_State* L) {
  LuaCheckArgs(L, 2, N, S);
  float period = 0.0f;
  const char* name = nullptr;
  // The period is argument 1 and the name argument 2, the reverse of the name-first order used by
  // most cue setters. Both must pass before anything is recorded.
  if (!LuaArgFinite(L, 1, "Sound.AddSoundWorldOneShot", &period) ||
      !LuaArgText(L, 2, "Sound.AddSoundWorldOneShot", 0, &name))
    return 0;
  System()->AddSoundWorldOneShot(period, name);
  return 0;
}

int SetUseMinWeatherVol(lua_State* L) {
  LuaCheckArgs(L, 1, B);
  // The method takes a number, so true is passed as 1 and false as 0.
  System()->SetUseMinWeatherVolume(LuaArgBool(L, 1) ? 1 : 0);
  return 0;
}

// Reads its numbers and makes no sound.
int PlaySoundEnv3D(lua_State* L) {
  LuaCheckArgs(L, 4, S, N, N, N);
  (void)LuaArgFloat(L, 2);
  (void)LuaArgFloat(L, 3);
  (void)LuaArgFloat(L, 4);
  return 0;
}

int SetupReverbDepth(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  (void)LuaArgInt(L, 1);
  // The depth was read and dropped above; calling Create on the resource manager is the only thing
  // this function does beyond checking its argument.
  cSoundResourceManager::Create();
  return 0;
}

// The order is effects, music, speech: SetSoundVolume(1, 0.5, 0.8) gives music 0.5 and speech 0.8.
// All three are set on each call, so a script that changes one has to pass the other two again. It
// is a global and has no row in the Sound table.
int SetSoundVolume(lua_State* L) {
  LuaCheckArgs(L, 3, N, N, N);
  GameSoundSystem* system = System();
  system->SetEffectsVolume(LuaArgFloat(L, 1));
  system->SetMusicVolume(LuaArgFloat(L, 2));
  system->SetSpeechVolume(LuaArgFloat(L, 3));
  return 0;
}

// ---- Engines: layers, pops, tuning, test engines, traffic ----------------------------------

// The layer setter of a vehicle type: (name, layer 1 to 8).
template <int32_t kType>
int SetEngineLayer(lua_State* L) {
  LuaCheckArgs(L, 2, S, N);
  // The type comes from the table row and not from the script: Sound.SetupSoundTrikeEngineCue("x",
  // 3) becomes SetEngineLayerCue(8, "x", 3). The layer is passed on as given, counted from 1, with
  // no shift to a zero-based index here.
  System()->SetEngineLayerCue(kType, LuaArgString(L, 1), LuaArgInt(L, 2));
  return 0;
}

// The spelling in the script name is part of what scripts call, so correcting it in the table
// would leave existing calls with a nil function.
int SetupSoundExhuastPopCue(lua_State* L) {
  LuaCheckArgs(L, 5, S, N, N, N, N);
  System()->SetExhaustPopCue(LuaArgString(L, 1), LuaArgInt(L, 2), LuaArgFloat(L, 3), LuaArgFloat(L, 4),
                             LuaArgFloat(L, 5));
  return 0;
}

// A tuning setter: (type, value).
template <EngineTuningField kField>
int SetEngineValue(lua_State* L) {
  LuaCheckArgs(L, 2, N, N);
  // Here the script gives the type and the table row fixes the field, the opposite of
  // SetEngineLayer: Sound.VehicleSetRevRate(2, 0.5) becomes SetEngineTuning(2, kRevRate, 0.5). A
  // new tuning value needs an enum entry that SetEngineTuning handles and a row in the table.
  System()->SetEngineTuning(LuaArgInt(L, 1), kField, LuaArgFloat(L, 2));
  return 0;
}

// Not a SetEngineValue row, because its second argument is a boolean and it has its own method.
int VehicleSetUseSin(lua_State* L) {
  LuaCheckArgs(L, 2, N, B);
  System()->SetEngineUseSin(LuaArgInt(L, 1), LuaArgBool(L, 2));
  return 0;
}

// Sets one entry per call: (2, 1, 0.7) is passed on as the integers 2 and 1 and the float 0.7.
// VehicleSetGearLevels has the same shape but goes to a different method.
int VehicleSetGearInfoRevs(lua_State* L) {
  LuaCheckArgs(L, 3, N, N, N);
  System()->SetEngineGearInfoRev(LuaArgInt(L, 1), LuaArgInt(L, 2), LuaArgFloat(L, 3));
  return 0;
}

int VehicleSetGearLevels(lua_State* L) {
  LuaCheckArgs(L, 3, N, N, N);
  System()->SetEngineGearLevel(LuaArgInt(L, 1), LuaArgInt(L, 2), LuaArgFloat(L, 3));
  return 0;
}

// The count is set by a call of its own; neither VehicleSetGearInfoRevs nor VehicleSetGearLevels
// passes one.
int VehicleSetNoOfGears(lua_State* L) {
  LuaCheckArgs(L, 2, N, N);
  System()->SetEngineNoOfGears(LuaArgInt(L, 1), LuaArgInt(L, 2));
  return 0;
}

int VehicleReloadVehicleEngineSetups(lua_State*) {
  System()->ReloadVehicleEngineSetups();
  return 0;
}

// The engine of vehicle sound set n; null for an empty slot or a number
// outside the eight.
EngineSoundEmitter* EngineOfSet(int32_t n) {
  VehicleSoundSet* set = System()->GetVehicleSet(n);
  return set != nullptr ? set->GetEngine() : nullptr;
}

// A set number outside the eight is refused with a message; an empty set
// does nothing.
int InitSoundVehicleEngine(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  int32_t set = 0;
  // kSoundSetSlots is a count, so with eight slots 7 is taken and 8 is refused. The range is
  // tested here because EngineOfSet answers null both for an empty slot and for a number outside,
  // and only the second deserves a message.
  if (!LuaArgRange(L, 1, "Sound.InitSoundVehicleEngine", 0, GameSoundSystem::kSoundSetSlots - 1, &set)) return 0;
  if (EngineSoundEmitter* engine = EngineOfSet(set)) engine->StartLayers();
  return 0;
}

int ClearSoundVehicleEngine(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  int32_t set = 0;
  // The same range test as in InitSoundVehicleEngine, so both functions accept exactly the same
  // set numbers.
  if (!LuaArgRange(L, 1, "Sound.ClearSoundVehicleEngine", 0, GameSoundSystem::kSoundSetSlots - 1, &set)) return 0;
  if (EngineSoundEmitter* engine = EngineOfSet(set)) engine->StopLayers();
  return 0;
}

int VehInitTestEngine(lua_State*) {
  // The test engine is not a separate object: it is whatever engine sits in sound set 0, so this
  // does the same as InitSoundVehicleEngine with 0 and can act on a vehicle already using that
  // set.
  if (EngineSoundEmitter* engine = EngineOfSet(0)) engine->StartLayers();
  return 0;
}

int VehClearTestEngine(lua_State*) {
  // Stops the layers of set 0, whether VehInitTestEngine or InitSoundVehicleEngine started them.
  if (EngineSoundEmitter* engine = EngineOfSet(0)) engine->StopLayers();
  return 0;
}

// Ties a name to an engine type number, one pair per call, so a script repeats it for each traffic
// vehicle it wants to list.
int SetupTrafficVehcileEngineTypeLookup(lua_State* L) {
  LuaCheckArgs(L, 2, S, N);
  System()->SetTrafficEngineTypeLookup(LuaArgString(L, 1), LuaArgInt(L, 2));
  return 0;
}

using G = GameSoundSystem;

// The strings are the names scripts use, odd spellings included, and must stay as they are. The
// SetEngineLayer rows fix the type numbers 0 to 11, so changing a number sends that script's cues
// to another type. Rows bound to LuaNoOp keep their names callable; without them a script would
// call a nil field, which is an error in Lua. The null pair must stay last, since luaL_register
// stops there.
const luaL_Reg kSoundFunctions[] = {
    {"SetupSoundUIAcceptCue", &SetOne<&G::SetupSoundUIAcceptCue>},
    {"SetupSoundUICancelCue", &SetOne<&G::SetupSoundUICancelCue>},
    {"SetupSoundUINavigateCue", &SetOne<&G::SetupSoundUINavigateCue>},
    {"SetupSoundUINavigateBikeOffCue", &SetOne<&G::SetupSoundUINavigateBikeOffCue>},
    {"SetupSoundUINavigateBikeOnCue", &SetOne<&G::SetupSoundUINavigateBikeOnCue>},
    {"SetupSoundUINavigateBikeLandCue", &SetOne<&G::SetupSoundUINavigateBikeLandCue>},
    {"SetupSoundUICountDownCue", &SetNumbered<&G::SetupSoundUICountDownCue>},
    {"SetupSoundUISlowmoCue", &SetTwo<&G::SetupSoundUISlowmoCue>},
    {"SetupSoundUISlowmoHeartCue", &SetOne<&G::SetupSoundUISlowmoHeartCue>},
    {"SetupSoundUIBloodBagSwingCue", &SetTwo<&G::SetupSoundUIBloodBagSwingCue>},
    {"SetupSoundUIBloodBagGurgleCue", &SetTwo<&G::SetupSoundUIBloodBagGurgleCue>},
    {"SetupSoundUIBoneBrakeFlashCue", &SetOne<&G::SetupSoundUIBoneBrakeFlashCue>},
    {"SetupSoundUIBloodNumbersCue", &SetOne<&G::SetupSoundUIBloodNumbersCue>},
    {"SetupSoundUIDeadToneCue", &SetOne<&G::SetupSoundUIDeadToneCue>},
    {"SetupSoundUIZorvexPointsCue", &SetOne<&G::SetupSoundUIZorvexPointsCue>},
    {"SetupSoundUIDeportObjPassedCue", &SetOne<&G::SetupSoundUIDeportObjPassedCue>},
    {"SetupSoundUIRecordBrokenCue", &SetOne<&G::SetupSoundUIRecordBrokenCue>},
    {"SetupSoundUITargetMetCue", &SetOne<&G::SetupSoundUITargetMetCue>},
    {"SetupSoundUILandTrickCue", &SetOne<&G::SetupSoundUILandTrickCue>},
    {"SetupSoundUnlockedCue", &SetOne<&G::SetupSoundUnlockedCue>},
    {"SetupSoundMalePedsCue", &SetFour<&G::SetupSoundMalePedsCue>},
    {"SetupSoundFemalePedsCue", &SetFour<&G::SetupSoundFemalePedsCue>},
    {"SetupSoundVehicleCollCue", &SetTwo<&G::SetupSoundVehicleCollCue>},
    {"SetupSoundWheelCollCue", &SetTwo<&G::SetupSoundWheelCollCue>},
    {"SetupSoundWeatherCue", &SetTwo<&G::SetupSoundWeatherCue>},
    {"SetupSoundRiderCollCue", &SetTwo<&G::SetupSoundRiderCollCue>},
    {"SetupSoundRiderBoneCue", &SetOne<&G::SetupSoundRiderBoneCue>},
    {"SetupSoundSplashCue", &SetTwo<&G::SetupSoundSplashCue>},
    {"SetupSoundNitroCues", &SetTwo<&G::SetupSoundNitroCues>},
    {"SetupSoundGrindCue", &SetOne<&G::SetupSoundGrindCue>},
    {"SetupSoundFireCue", &SetOne<&G::SetupSoundFireCue>},
    {"SetupSoundFireLoopCue", &SetOne<&G::SetupSoundFireLoopCue>},
    {"SetupSoundChangeVehicle", &SetOne<&G::SetupSoundChangeVehicle>},
    {"SetupSoundCheerCue", &SetOne<&G::SetupSoundCheerCue>},
    {"SetupSoundBigAirCue", &SetOne<&G::SetupSoundBigAirCue>},
    {"SetupSoundVehicleScrapesCue", &SetOne<&G::SetupSoundVehicleScrapesCue>},
    {"SetupFloorMaterialCue", &SetupFloorMaterialCue},
    {"SetupFloorMaterialTreatAsAir", &SetupFloorMaterialTreatAsAir},
    {"SetupGroundCrossfade", &SetupGroundCrossfade},
    {"SetupSoundTrafficVehicleStoppedCue", &SetOne<&G::SetupSoundTrafficVehicleStoppedCue>},
    {"SetupSoundTrafficVehicleStillStoppedCue", &SetOne<&G::SetupSoundTrafficVehicleStillStoppedCue>},
    {"SetupTrafficVehicleEngineCue", &SetNumbered<&G::SetupTrafficVehicleEngineCue>},
    {"PlaySoundEnv3D", &PlaySoundEnv3D},
    {"CreateSoundLookupTable", &CreateSoundLookupTable},
    {"AddSoundLookupElement", &AddSoundLookupElement},
    {"InitSoundLookupData", &InitSoundLookupData},
    {"ClearSoundLookupTable", &ClearSoundLookupTable},
    {"SetSlowMoSampleInfo", &SetSlowMoSampleInfo},
    {"SetSlowMoStreamInfo", &SetSlowMoStreamInfo},
    {"ReloadSoundDataBase", &ReloadSoundDataBase},
    {"PlayLua2DSoundOneShot", &PlayLua2DSoundOneShot},
    {"PlayLua3DSoundOneShot", &PlayLua3DSoundOneShot},
    {"ResetDebugSoundPeakValues", &ResetDebugSoundPeakValues},
    {"SetUseMinWeatherVol", &SetUseMinWeatherVol},
    {"SetupReverbDepth", &SetupReverbDepth},
    {"SetupSoundDirtBikeEngineCue", &SetEngineLayer<0>},
    {"SetupSoundSuperMotoEngineCue", &SetEngineLayer<1>},
    {"SetupSoundATVEngineCue", &SetEngineLayer<2>},
    {"SetupSoundIceCreamVanEngineCue", &SetEngineLayer<3>},
    {"SetupSoundMiniCarEngineCue", &SetEngineLayer<4>},
    {"SetupSoundGolfKartEngineCue", &SetEngineLayer<5>},
    {"SetupSoundVovivTruckEngineCue", &SetEngineLayer<6>},
    {"SetupSoundBeachBuggyEngineCue", &SetEngineLayer<7>},
    {"SetupSoundTrikeEngineCue", &SetEngineLayer<8>},
    {"SetupSoundGoKartEngineCue", &SetEngineLayer<9>},
    {"SetupSoundLawnMowerEngineCue", &SetEngineLayer<10>},
    {"SetupSoundMiniMotoEngineCue", &SetEngineLayer<11>},
    {"SetupSoundExhuastPopCue", &SetupSoundExhuastPopCue},
    {"VehicleSetMaxRevsDropAmount", &SetEngineValue<EngineTuningField::kMaxRevsDropAmount>},
    {"VehicleSetRevRate", &SetEngineValue<EngineTuningField::kRevRate>},
    {"VehicleSetAirRevFalloff", &SetEngineValue<EngineTuningField::kAirRevFalloff>},
    {"VehicleSetAirPitchBandFalloff", &SetEngineValue<EngineTuningField::kAirPitchBandFalloff>},
    {"VehicleSetNoAccelRate", &SetEngineValue<EngineTuningField::kNoAccelRate>},
    {"VehicleSetAccelRate", &SetEngineValue<EngineTuningField::kAccelRate>},
    {"VehicleSetCollisionModifier", &SetEngineValue<EngineTuningField::kCollisionModifier>},
    {"VehicleSetWheelCollMod", &SetEngineValue<EngineTuningField::kWheelCollMod>},
    {"VehicleSetSlowingMod", &SetEngineValue<EngineTuningField::kSlowingMod>},
    {"VehicleSetRandDropRate", &SetEngineValue<EngineTuningField::kRandDropRate>},
    {"VehicleSetRandDropAmount", &SetEngineValue<EngineTuningField::kRandDropAmount>},
    {"VehicleSetAccVolMod", &SetEngineValue<EngineTuningField::kAccVolMod>},
    {"VehicleSetPitchVolMod", &SetEngineValue<EngineTuningField::kPitchVolMod>},
    {"VehicleSetAccVolModRate", &SetEngineValue<EngineTuningField::kAccVolModRate>},
    {"VehicleSetWheelRotVelMod", &SetEngineValue<EngineTuningField::kWheelRotVelMod>},
    {"VehicleSetGearLevelsMax", &SetEngineValue<EngineTuningField::kGearLevelsMax>},
    {"VehicleSetUseSin", &VehicleSetUseSin},
    {"VehicleSetGearInfoRevs", &VehicleSetGearInfoRevs},
    {"VehicleSetGearLevels", &VehicleSetGearLevels},
    {"VehicleSetNoOfGears", &VehicleSetNoOfGears},
    {"VehicleReloadVehicleEngineSetups", &VehicleReloadVehicleEngineSetups},
    {"InitSoundVehicleEngine", &InitSoundVehicleEngine},
    {"ClearSoundVehicleEngine", &ClearSoundVehicleEngine},
    {"VehInitTestEngine", &VehInitTestEngine},
    {"VehClearTestEngine", &VehClearTestEngine},
    {"SetupTrafficVehcileEngineTypeLookup", &SetupTrafficVehcileEngineTypeLookup},
    {"SetupSoundWorld", &SetupSoundWorld},
    {"AddSoundWorldOneShot", &AddSoundWorldOneShot},
    {"WantSentanceDebugInfo", &SetDebugSwitch<&G::SetSentenceDebugInfo>},
    {"WantOneShotDebugInfo", &SetDebugSwitch<&G::SetOneShotDebugInfo>},
    {"SetupSoundAISuperMotoEngineCue", &LuaNoOp},
    {"PlaySoundUI3D", &LuaNoOp},
    {"PlaySoundEnv2D", &LuaNoOp},
    {"PlaySoundUI2D", &LuaNoOp},
    {"PlayPedsSound", &LuaNoOp},
    {"ClearTestEngine", &LuaNoOp},
    {"AddTestEngineBand", &LuaNoOp},
    {"InitTestEngine", &LuaNoOp},
    {"VehAddTestEngineBand", &LuaNoOp},
    {nullptr, nullptr},
};

}  // namespace

void RegisterLuaSoundTable(lua_State* state) {
  // With a name given, luaL_register finds or makes the global table Sound, adds the functions to
  // it and leaves it on the stack. The pop that follows takes it off again, so the caller's stack
  // is as it was.
  luaL_register(state, "Sound", kSoundFunctions);
  lua_pop(state, 1);
}

void RegisterLuaSoundGlobals(lua_State* state) {
  // lua_settable wants the key below the value, so the name is pushed before the function. It pops
  // both, which leaves the stack balanced without a lua_pop.
  lua_pushstring(state, "SetSoundVolume");
  lua_pushcfunction(state, &SetSoundVolume);
  lua_settable(state, LUA_GLOBALSINDEX);
}
