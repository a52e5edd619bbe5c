// Tweak defaults and the settings file.
#include "core/shell/GlobalTweaks.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"

namespace {

// Moves the tweak values between one global struct and an XML file. A constant table ties each key
// to its group, number type and byte offset in the struct, and one walk over that table serves
// both load and save, with the serialiser setting the direction. Both public calls share a routine
// that opens the stream, walks the table, closes the document and then closes the stream. Loading
// works directly on the live struct, with no copy to roll back to.
GlobalTweaks gGlobalTweaks;

constexpr uint32_t kSettingsOptions = cSerialiser::TextLog;
constexpr float kSettingsVersion = 1.0f;

// Selects the Serialise overload, and so the pointer type through which the field is accessed.
enum class TweakType : uint8_t { F32, S32, U32 };

// Entries of one group must stand next to each other: the walk takes a run of equal group names as
// one object, so a split group would be opened twice.
struct TweakKey {
  const char* mpGroup;
  const char* mpKey;
  TweakType mType;
  size_t mOffset;
  bool mbSaved;  // false: read but never written
};

// The field name doubles as the key in the file, so renaming a field also changes which key is
// read and written. The type is given by hand and must match the field's declaration, because the
// offset carries no type.
#define TWEAK(group, field, type, saved) \
  { group, #field, TweakType::type, offsetof(GlobalTweaks, field), saved }

// File order: groups in this order, keys in this order within a group.
constexpr TweakKey kTweakKeys[] = {
    TWEAK("Crashing", mMinCrashRespotTime, F32, true),
    TWEAK("Crashing", mMaxCrashRespotTime, F32, true),
    TWEAK("Crashing", mRagdollStationaryCrashRespotDelayTime, F32, true),
    TWEAK("Crashing", mBailTime, F32, true),
    TWEAK("Crashing", mBailSwerveRight, F32, true),
    TWEAK("Crashing", mBailSwerveUp, F32, true),
    TWEAK("Crashing", mNoInputDuration, F32, false),
    TWEAK("Crashing", mBoneBreakFactor, F32, true),
    TWEAK("Crashing", mBoneFractureFactor, F32, true),
    TWEAK("Crashing", mCrashSloMoTimeScaleSlow, F32, true),
    TWEAK("Crashing", mCrashSloMoTimeScaleNormal, F32, true),
    TWEAK("Crashing", mCrashSloMoTimeScaleFast, F32, true),
    TWEAK("Crashing", mPhysicsTimeScaleTimeScale, F32, true),
    TWEAK("DriverTweaks", mPlayerDrunkSteerModifier, F32, true),
    TWEAK("DriverTweaks", mPlayerAlwaysNitroAccelerationValue, F32, true),
    TWEAK("NumVehicles", mNumATVModels, U32, true),
    TWEAK("NumVehicles", mNumMotoModels, U32, true),
    TWEAK("NumVehicles", mNumDirtModels, U32, true),
    TWEAK("ObjectListSizes", mObjectListSize_Object, S32, true),
    TWEAK("ObjectListSizes", mObjectListSize_Physical, S32, true),
    TWEAK("ObjectListSizes", mObjectListSize_PhysicalStatic, S32, true),
    TWEAK("ObjectListSizes", mObjectListSize_PhysicalDynamic, S32, true),
    TWEAK("ObjectListSizes", mObjectListSize_PhysicalScripted, S32, true),
    TWEAK("ObjectListSizes", mObjectListSize_Vehicle, S32, true),
    TWEAK("ObjectListSizes", mObjectListSize_Render, S32, true),
    TWEAK("ObjectListSizes", mObjectListSize_Colliding, S32, true),
    TWEAK("ObjectListSizes", mObjectListSize_Smashing, S32, true),
    TWEAK("ObjectListSizes", mObjectListSize_ProcessInputs, S32, true),
    TWEAK("ObjectListSizes", mObjectListSize_Kill, S32, true),
    TWEAK("ObjectListSizes", mSmashingBodyPoolSize, S32, true),
    TWEAK("Vibro", mVibro_Time, F32, false),
    TWEAK("Vibro", mVibro_MinImpulse, F32, false),
    TWEAK("Vibro", mVibro_UnitImpulse, F32, false),
    TWEAK("Misc", mCameraLookFollowTransitionSpeed, F32, true),
    TWEAK("Misc", mHangTime, F32, true),
    TWEAK("TerritoryVersion", mbIsEuroVersion, S32, true),
};

#undef TWEAK

// Finds the field by adding the table's offset to the start of the global struct. The limits
// passed span the whole finite range of each type, so the table sets no narrower bounds of its
// own.
bool SerialiseKey(cSerialiser& serialiser, const TweakKey& key) {
  char* address = reinterpret_cast<char*>(&gGlobalTweaks) + key.mOffset;
  switch (key.mType) {
    case TweakType::F32: return serialiser.Serialise(key.mpKey, reinterpret_cast<float*>(address), -FLT_MAX, FLT_MAX);
    case TweakType::S32:
      return serialiser.Serialise(key.mpKey, reinterpret_cast<int32_t*>(address), INT32_MIN, INT32_MAX);
    case TweakType::U32:
      return serialiser.Serialise(key.mpKey, reinterpret_cast<uint32_t*>(address), uint32_t{0}, UINT32_MAX);
  }
  return false;
}

// Compares characters, not pointers, since equal literals need not share an address. The loop
// stops at the first difference or at the end of a, so the texts match only if both stopped on the
// zero.
bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// Walks the table group by group. A group the file lacks is not entered, so
// no EndObject is issued for it: the groups after it are still looked up
// under the root.
bool SerialiseTweaks(cSerialiser& serialiser) {
  const bool saving = serialiser.IsSaving();
  bool ok = true;
  const size_t count = sizeof(kTweakKeys) / sizeof(kTweakKeys[0]);
  for (size_t first = 0; first < count;) {
    size_t end = first;
    bool anySaved = false;
    // Finds the end of the run: from first = 0 the 13 "Crashing" keys give end = 13, where
    // "DriverTweaks" starts.
    while (end < count && SameText(kTweakKeys[end].mpGroup, kTweakKeys[first].mpGroup)) {
      anySaved = anySaved || kTweakKeys[end].mbSaved;
      ++end;
    }
    // A group with no saved key is left out entirely when saving, so no empty "Vibro" object is
    // written.
    if (saving && !anySaved) {
      first = end;
      continue;
    }
    if (serialiser.BeginObject(kTweakKeys[first].mpGroup, cSerialiser::kObjectPlain)) {
      for (size_t i = first; i < end; ++i) {
        if (saving && !kTweakKeys[i].mbSaved) continue;
        // The call stands before "&& ok" so that an earlier failure does not short-circuit it: the
        // remaining keys are still processed.
        ok = SerialiseKey(serialiser, kTweakKeys[i]) && ok;
      }
      serialiser.EndObject(kTweakKeys[first].mpGroup);
    } else {
      ok = false;
    }
    first = end;
  }
  return ok;
}

// Returns true only if each stage succeeded. A missing file-system manager is treated like a file
// that cannot be opened.
bool RunSettingsFile(int32_t mode) {
  cFileSystemManager* manager = cFileSystemManager::Instance();
  cStream* stream = manager != nullptr ? manager->Open(kSettingsFileName, mode, 0) : nullptr;
  if (stream == nullptr) {
    // Only a failed save is logged here; a failed load is told by the return value alone.
    if (mode == kOpenWrite) DebugPrintf("GlobalSettings.Save: cannot open '%s' for writing\n", kSettingsFileName);
    return false;
  }
  auto* serialiser = new cXMLSerialiser(stream, kSettingsOptions, kSettingsVersion);
  if (serialiser == nullptr) {
    stream->Close();
    return false;
  }
  bool ok = serialiser->Open();
  if (ok) {
    // A missing key makes the result false but does not stop the document from being closed on the
    // next line.
    ok = SerialiseTweaks(*serialiser) && ok;
    ok = serialiser->Close() && ok;
  }
  // The document is written at Close, and the saved file takes the old one's
  // place only when the stream closes: a failed write, flush or rename shows
  // there, and the old file is then kept.
  const int32_t closeError = serialiser->CloseStream();
  if (mode == kOpenWrite && closeError != kFileErrorNone) {
    DebugPrintf("GlobalSettings.Save: writing '%s' failed: %s\n", kSettingsFileName, FileErrorCodeText(closeError));
    ok = false;
  }
  delete serialiser;
  return ok;
}

}  // namespace

GlobalTweaks& GetGlobalTweaks() { return gGlobalTweaks; }

// Assigns field by field because some fields must keep their current values. The numbers repeat
// the initial values in the struct, so a changed default has to be changed in both places.
void ResetGlobalTweaks() {
  GlobalTweaks& t = gGlobalTweaks;
  t.mMinCrashRespotTime = 2.0f;
  t.mMaxCrashRespotTime = 20.0f;
  t.mRagdollStationaryCrashRespotDelayTime = 20.0f;
  t.mBailTime = 1.0f;
  t.mBailSwerveRight = 2.0f;
  t.mBailSwerveUp = 3.0f;
  t.mNoInputDuration = 1.0f;
  t.mCrashSloMoTimeScaleSlow = 0.05f;
  t.mCrashSloMoTimeScaleNormal = 0.2f;
  t.mCrashSloMoTimeScaleFast = 1.0f;
  t.mPhysicsTimeScaleTimeScale = 0.5f;
  t.mNumATVModels = 3;
  t.mNumMotoModels = 3;
  t.mNumDirtModels = 2;
  t.mObjectListSize_Physical = 400;
  t.mObjectListSize_PhysicalStatic = 400;
  t.mObjectListSize_PhysicalDynamic = 400;
  t.mObjectListSize_PhysicalScripted = 50;
  t.mObjectListSize_Vehicle = 400;
  t.mObjectListSize_Render = 550;
  t.mObjectListSize_Colliding = 400;
  t.mObjectListSize_Smashing = 400;
  t.mObjectListSize_ProcessInputs = 400;
  t.mObjectListSize_Kill = 400;
  t.mSmashingBodyPoolSize = 40;
  t.mVibro_Time = 1.0f;
  t.mVibro_MinImpulse = 0.0f;
  t.mVibro_UnitImpulse = 1.0f;
  t.mCameraLookFollowTransitionSpeed = 3.0f;
  t.mHangTime = 0.1f;
  t.mbIsEuroVersion = 0;
}

namespace GlobalSettings {

bool Load() { return RunSettingsFile(kOpenRead); }

bool Save() { return RunSettingsFile(kOpenWrite); }

}  // namespace GlobalSettings
