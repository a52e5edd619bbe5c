// GameSoundSystem: the engine tuning records, their application to an
// engine, the traffic engine lookup and the pending one-shots of the sound
// sets (see EngineTuning.h and GameSoundSystem.h).
#include "audio/EngineTuning.h"

#include "Kiln/DebugOutput.h"
#include "audio/EngineSoundEmitter.h"
#include "audio/GameSoundSystem.h"
#include "audio/SoundCueDatabase.h"
#include "audio/WorldSoundEmitter.h"

namespace {

bool CheckType(GameSoundSystem& sound, const char* what, int32_t type) {
  if (EngineTuning::IsType(type)) return true;
  // NoteRefusal decides only whether the message is printed; the call is refused either way.
  if (sound.NoteRefusal(what))
    DebugPrintf("Sound: %s refused: vehicle type %d is not 0 to %d\n", what, type, EngineTuning::kTypes - 1);
  return false;
}

// The count itself is out of range: a table of 10 takes 0 to 9, which is what the message shows.
bool CheckIndex(GameSoundSystem& sound, const char* what, int32_t index, int32_t count) {
  if (index >= 0 && index < count) return true;
  if (sound.NoteRefusal(what)) DebugPrintf("Sound: %s refused: index %d is not 0 to %d\n", what, index, count - 1);
  return false;
}

}  // namespace

// ---- Script setters -------------------------------------------------------------------------------

void GameSoundSystem::SetEngineLayerCue(int32_t type, const char* name, int32_t layer) {
  // Layers are counted from 1 here and stored from 0, so layer 1 goes to slot 0. Unlike the
  // setters below, this one refuses a bad type or layer without a message.
  if (!EngineTuning::IsType(type) || layer < 1 || layer > EngineTuning::kLayers) return;
  mCueSlots.mEngineTuning[type].mLayerCues[layer - 1] = Resolve(name);
}

bool GameSoundSystem::SetExhaustPopCue(const char* name, int32_t type, float popChance, float liftOffPopChance,
                                       float extra) {
  // The type is checked before anything is written, so a refused call leaves the records as they
  // were.
  if (!CheckType(*this, "SetupSoundExhuastPopCue", type)) return false;
  EngineTuning& t = mCueSlots.mEngineTuning[type];
  t.mExhaustPopCue = Resolve(name);
  t.mPopChance = popChance;
  t.mLiftOffPopChance = liftOffPopChance;
  t.mExhaustExtra = extra;
  return true;
}

// Changes only the stored record. An engine that is already set up takes the value when
// ApplyVehicleEngineSetup next runs for it; ReloadVehicleEngineSetups asks the vehicles for that.
bool GameSoundSystem::SetEngineTuning(int32_t type, EngineTuningField field, float value) {
  if (!CheckType(*this, "an engine tuning setter", type)) return false;
  EngineTuning& t = mCueSlots.mEngineTuning[type];
  switch (field) {
    case EngineTuningField::kMaxRevsDropAmount: t.mMaxRevsDropAmount = value; break;
    case EngineTuningField::kRevRate: t.mRevRate = value; break;
    case EngineTuningField::kAirRevFalloff: t.mAirRevFalloff = value; break;
    case EngineTuningField::kAirPitchBandFalloff: t.mAirPitchBandFalloff = value; break;
    case EngineTuningField::kNoAccelRate: t.mNoAccelRate = value; break;
    case EngineTuningField::kAccelRate: t.mAccelRate = value; break;
    case EngineTuningField::kCollisionModifier: t.mCollisionModifier = value; break;
    case EngineTuningField::kWheelCollMod: t.mWheelCollMod = value; break;
    case EngineTuningField::kSlowingMod: t.mSlowingMod = value; break;
    case EngineTuningField::kRandDropRate: t.mRandDropRate = value; break;
    case EngineTuningField::kRandDropAmount: t.mRandDropAmount = value; break;
    case EngineTuningField::kAccVolMod: t.mAccVolMod = value; break;
    case EngineTuningField::kPitchVolMod: t.mPitchVolMod = value; break;
    case EngineTuningField::kAccVolModRate: t.mAccVolModRate = value; break;
    case EngineTuningField::kWheelRotVelMod: t.mWheelRotVelMod = value; break;
    case EngineTuningField::kGearLevelsMax: t.mGearLevelsMax = value; break;
  }
  return true;
}

bool GameSoundSystem::SetEngineUseSin(int32_t type, bool useSin) {
  if (!CheckType(*this, "VehicleSetUseSin", type)) return false;
  mCueSlots.mEngineTuning[type].mUseSin = useSin ? 1 : 0;
  return true;
}

bool GameSoundSystem::SetEngineGearInfoRev(int32_t type, int32_t index, float value) {
  // The index is checked only once the type has passed, so a call with both wrong reports the type
  // alone.
  if (!CheckType(*this, "VehicleSetGearInfoRevs", type) ||
      !CheckIndex(*this, "VehicleSetGearInfoRevs", index, EngineTuning::kGearRevs))
    return false;
  mCueSlots.mEngineTuning[type].mGearInfoRevs[index] = value;
  return true;
}

bool GameSoundSystem::SetEngineGearLevel(int32_t type, int32_t index, float value) {
  // The index is checked against the full table and not the type's gear count, so a script may set
  // the levels before or after the number of gears.
  if (!CheckType(*this, "VehicleSetGearLevels", type) ||
      !CheckIndex(*this, "VehicleSetGearLevels", index, EngineTuning::kGearLevels))
    return false;
  mCueSlots.mEngineTuning[type].mGearLevels[index] = value;
  return true;
}

bool GameSoundSystem::SetEngineNoOfGears(int32_t type, int32_t count) {
  if (!CheckType(*this, "VehicleSetNoOfGears", type)) return false;
  // At least one gear is required because ApplyVehicleEngineSetup reads the level at count - 1,
  // and the upper limit keeps that read inside the table.
  if (count < 1 || count > EngineTuning::kGearLevels) {
    if (NoteRefusal("VehicleSetNoOfGears"))
      DebugPrintf("Sound: VehicleSetNoOfGears refused: %d gears is not 1 to %d\n", count, EngineTuning::kGearLevels);
    return false;
  }
  mCueSlots.mEngineTuning[type].mNoOfGears = count;
  return true;
}

// ---- Applying a record ----------------------------------------------------------------------------

void GameSoundSystem::ApplyVehicleEngineSetup(VehicleSoundSet* set, int32_t type) {
  // Copies the type's record into the set's engine. SetLayerCue appends, so an engine that was set
  // up before needs StopLayers first, or the new cues would land behind the old ones. The loops
  // are not started here; StartLayers does that afterwards.
  if (set == nullptr || !EngineTuning::IsType(type)) return;
  EngineSoundEmitter* engine = set->GetEngine();
  if (engine == nullptr) return;
  const EngineTuning& t = mCueSlots.mEngineTuning[type];
  int32_t layers = 0;
  for (int32_t cue : t.mLayerCues) {
    // Unset slots are left out and the rest close up: cues in slots 0 and 3 become the engine's
    // layers 0 and 1.
    if (cue == CueSlots::kNone) continue;
    engine->SetLayerCue(cue);
    ++layers;
  }
  DebugTrace("Sound: the engine of sound type %d set up with %d layers\n", static_cast<int>(type),
             static_cast<int>(layers));
  for (int32_t i = 0; i < EngineTuning::kGearRevs; ++i) engine->SetGearRev(i, t.mGearInfoRevs[i]);
  // The gear count goes in before the levels, because SetGearLevel ignores an index at or above
  // the engine's current count. Raising an engine from 5 gears to 9 in the other order would lose
  // levels 5 to 8.
  engine->SetNoOfGears(t.mNoOfGears);
  for (int32_t i = 0; i < t.mNoOfGears; ++i) engine->SetGearLevel(i, t.mGearLevels[i]);
  // The top of the rev axis is the highest gear level in use.
  engine->SetGearLevelsMax(t.mGearLevels[t.mNoOfGears - 1]);
  engine->SetExhaustPop(t.mExhaustPopCue, t.mPopChance, t.mLiftOffPopChance, t.mExhaustExtra);
  engine->SetTuning(t.mMaxRevsDropAmount, t.mRevRate, t.mAirRevFalloff, t.mAirPitchBandFalloff, t.mNoAccelRate,
                    t.mAccelRate, t.mCollisionModifier, t.mWheelCollMod, t.mSlowingMod, t.mRandDropRate,
                    t.mRandDropAmount, t.mAccVolMod, t.mPitchVolMod, t.mAccVolModRate, t.mUseSin);
  // This value is kept by the sound set and not by the engine, so it is not part of SetTuning.
  set->SetWheelRotVelMod(t.mWheelRotVelMod);
}

void GameSoundSystem::ReloadVehicleEngineSetups() {
  for (int32_t slot = 0; slot < kSoundSetSlots; ++slot) {
    VehicleSoundSet* set = mSoundSets.GetVehicleSet(slot);
    // The request goes through the vehicle because the loop knows only the set and not its sound
    // type. Empty slots and sets without a vehicle are passed over.
    if (set != nullptr && set->GetVehicle() != nullptr) set->GetVehicle()->ApplySoundEngineSetup(set);
  }
}

// ---- Traffic engines --------------------------------------------------------------------------------

bool GameSoundSystem::SetTrafficEngineTypeLookup(const char* name, int32_t type) {
  TrafficEngineLookup& lookup = mCueSlots.mTrafficEngineLookup;
  // Entries are only appended, and a full table refuses more, so the count stays a valid place for
  // the next write below.
  if (lookup.mCount >= TrafficEngineLookup::kEntries) {
    if (NoteRefusal("SetupTrafficVehcileEngineTypeLookup")) {
      DebugPrintf("Sound: SetupTrafficVehcileEngineTypeLookup refused: the lookup holds %d entries\n",
                  TrafficEngineLookup::kEntries);
    }
    return false;
  }
  // Only the hash of the name is kept, so FindTrafficEngineType has to hash its name with the same
  // function.
  lookup.mEntries[lookup.mCount].mNameHash = HashCueName(name != nullptr ? name : "");
  lookup.mEntries[lookup.mCount].mType = type;
  ++lookup.mCount;
  return true;
}

int32_t GameSoundSystem::FindTrafficEngineType(const char* name) const {
  const uint32_t hash = HashCueName(name != nullptr ? name : "");
  // A name that matches no entry gives type 0. The search does not stop at a match, so the last
  // one wins: a name entered with type 2 and later with type 5 gives 5.
  int32_t type = 0;
  for (const TrafficEngineLookup::Entry& entry : mCueSlots.mTrafficEngineLookup.mEntries)
    if (entry.mNameHash == hash) type = entry.mType;
  return type;
}

// Adds a world emitter entry for the traffic engine of this name and returns what AddEntry gives,
// or -1 when the type, its cue or the world emitter is not there. An unknown name is looked up as
// type 0 and so gets that type's engine, if one is set.
int32_t GameSoundSystem::SetupTrafficEngine(const char* name) {
  const int32_t type = FindTrafficEngineType(name);
  // The range tests come first, so the table is read only with a valid type.
  if (type < 0 || type >= CueSlots::kTrafficEngineTypes || mCueSlots.mTrafficEngine[type] == CueSlots::kNone) return -1;
  const SoundCue* cue = CueAt(mCueSlots.mTrafficEngine[type]);
  if (mpWorldEmitter == nullptr || cue == nullptr) return -1;
  // The cue's two distances are used for all three axes, so a minimum of 10 becomes (10, 10, 10).
  // The entry is made at the origin with no rotation.
  const float near = cue->mMinAudDist, far = cue->mMaxAudDist;
  return mpWorldEmitter->AddEntry(cue->mCueNameHash, 1.0f, 1.0f, 1, 0, cVector3(0.0f, 0.0f, 0.0f),
                                  cVector3(near, near, near), cVector3(far, far, far), kMatrix33Identity);
}

// ---- Pending one-shots --------------------------------------------------------------------------------

void GameSoundSystem::ResetOneShotCounts() {
  // Clears both counters of each row.
  for (auto& counts : mOneShotCounts) counts[0] = counts[1] = 0;
}
