// The tweak values of "Settings/Settings.xml": plain global numbers that the
// gameplay code reads, their defaults, and the load and save of the file.
//
// Rules:
// - The initial values are those of the table below; ResetGlobalTweaks sets
//   the defaults, except for the five values that only have an initial value
//   (bone break and fracture factors, the two driver tweaks and the object
//   list size), which keep what they hold.
// - Load reads every group; Save writes every group but "Vibro" and leaves
//   `mNoInputDuration` out of "Crashing", as the shipped files are laid out.
//   A file written by Save therefore loads with those four keys missing:
//   they keep their values and Load reports false.
// - A group missing from the file leaves its keys as they are and does not
//   disturb the groups after it.
// - Main thread only.
#pragma once

#include <cstdint>

struct GlobalTweaks {
  // "Crashing"
  float mMinCrashRespotTime = 2.0f;
  float mMaxCrashRespotTime = 20.0f;
  float mRagdollStationaryCrashRespotDelayTime = 20.0f;
  float mBailTime = 1.0f;
  float mBailSwerveRight = 2.0f;
  float mBailSwerveUp = 3.0f;
  float mNoInputDuration = 1.0f;
  float mBoneBreakFactor = 1.0f;
  float mBoneFractureFactor = 1.0f;
  float mCrashSloMoTimeScaleSlow = 0.05f;
  float mCrashSloMoTimeScaleNormal = 0.2f;
  float mCrashSloMoTimeScaleFast = 1.0f;
  float mPhysicsTimeScaleTimeScale = 0.5f;
  // "DriverTweaks"
  float mPlayerDrunkSteerModifier = 0.99f;
  float mPlayerAlwaysNitroAccelerationValue = 0.75f;
  // "NumVehicles" (kept in the file only)
  uint32_t mNumATVModels = 3;
  uint32_t mNumMotoModels = 3;
  uint32_t mNumDirtModels = 2;
  // "ObjectListSizes"
  int32_t mObjectListSize_Object = 400;
  int32_t mObjectListSize_Physical = 400;
  int32_t mObjectListSize_PhysicalStatic = 400;
  int32_t mObjectListSize_PhysicalDynamic = 400;
  int32_t mObjectListSize_PhysicalScripted = 50;
  int32_t mObjectListSize_Vehicle = 400;
  int32_t mObjectListSize_Render = 550;
  int32_t mObjectListSize_Colliding = 400;
  int32_t mObjectListSize_Smashing = 400;
  int32_t mObjectListSize_ProcessInputs = 400;
  int32_t mObjectListSize_Kill = 400;
  int32_t mSmashingBodyPoolSize = 40;
  // "Vibro"
  float mVibro_Time = 1.0f;
  float mVibro_MinImpulse = 0.0f;
  float mVibro_UnitImpulse = 1.0f;
  // "Misc"
  float mCameraLookFollowTransitionSpeed = 3.0f;
  float mHangTime = 0.1f;
  // "TerritoryVersion"
  int32_t mbIsEuroVersion = 0;
};

GlobalTweaks& GetGlobalTweaks();

constexpr const char* kSettingsFileName = "Settings/Settings.xml";

void ResetGlobalTweaks();

namespace GlobalSettings {
// Reads kSettingsFileName through the file-system manager. False when the
// file cannot be opened (the values stay) or any key or group is missing or
// out of range.
bool Load();
// Writes kSettingsFileName. False when the file cannot be opened or written.
bool Save();
}  // namespace GlobalSettings
