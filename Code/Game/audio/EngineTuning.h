// EngineTuning: how one vehicle type's engine sounds, a record per type that
// the set-up script fills through the table `Sound` and that the game sound
// system copies into a vehicle's engine emitter when its sound set is made
// (GameSoundSystem::ApplyVehicleEngineSetup). Traffic vehicles have no
// emitter: a lookup from the vehicle's name to a traffic engine type picks
// a looping cue for the level's world emitter.
//
// Rules:
// - Types are 0 to 12 (12 has no vehicle). The script setters refuse, with a
//   message and nothing written, a type outside them, an index outside its
//   array and a gear count outside 1 to 9; the apply step relies on that.
// - A record changed while an engine runs reaches it only when the engine is
//   set up again.
// - The traffic lookup holds 30 entries; a further one is refused.
#pragma once

#include <cstdint>

struct EngineTuning {
  static constexpr int32_t kTypes = 13;
  static constexpr int32_t kLayers = 8;
  static constexpr int32_t kGearRevs = 10;
  static constexpr int32_t kGearLevels = 9;
  // The vehicle type whose ninth gear rev differs, and its value.
  static constexpr int32_t kSuperMotoType = 1;
  static constexpr float kSuperMotoNinthRev = 0.75f;

  int32_t mLayerCues[kLayers] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t mExhaustPopCue = -1;
  float mPopChance = 0.01f;
  float mLiftOffPopChance = 0.1f;
  float mExhaustExtra = 0.0f;
  float mMaxRevsDropAmount = 6.0f;
  float mRevRate = 1.0f;
  float mAirRevFalloff = 3.0f;
  float mAirPitchBandFalloff = 2.0f;
  float mNoAccelRate = 6.0f;
  float mAccelRate = 0.75f;
  float mCollisionModifier = 0.05f;
  float mWheelCollMod = 0.5f;
  float mSlowingMod = 0.1f;
  float mRandDropRate = 0.02f;
  float mRandDropAmount = 0.9f;
  float mAccVolMod = 0.8f;
  float mPitchVolMod = 0.8f;
  float mAccVolModRate = 1.0f;
  int32_t mUseSin = 1;
  float mWheelRotVelMod = 0.1f;
  float mGearInfoRevs[kGearRevs] = {0.08f, 0.85f, 0.45f, 0.85f, 0.5f, 0.9f, 0.55f, 0.95f, 0.55f, 1.0f};
  int32_t mNoOfGears = 9;
  float mGearLevels[kGearLevels] = {0.3334f, 0.4f, 0.6667f, 0.7f, 1.0f, 1.05f, 2.0f, 2.05f, 3.0f};
  float mGearLevelsMax = 3.0f;

  static bool IsType(int32_t type) { return type >= 0 && type < kTypes; }
};

// The float fields a script sets with (type, value), in the order of their
// script names.
enum class EngineTuningField : int32_t {
  kMaxRevsDropAmount,
  kRevRate,
  kAirRevFalloff,
  kAirPitchBandFalloff,
  kNoAccelRate,
  kAccelRate,
  kCollisionModifier,
  kWheelCollMod,
  kSlowingMod,
  kRandDropRate,
  kRandDropAmount,
  kAccVolMod,
  kPitchVolMod,
  kAccVolModRate,
  kWheelRotVelMod,
  kGearLevelsMax,
};

// The traffic vehicles' engine types by name.
struct TrafficEngineLookup {
  static constexpr int32_t kEntries = 30;
  struct Entry {
    uint32_t mNameHash = 0xFFFFFFFFu;
    int32_t mType = 0;
  };
  Entry mEntries[kEntries];
  int32_t mCount = 0;
};
