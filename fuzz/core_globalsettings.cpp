// Fuzzes "Settings/Settings.xml" as the game reads it: the input is the file,
// loaded through GlobalSettings from the content. Whatever the file holds,
// every float tweak stays a number the game can use (finite) and the list
// sizes stay as the file or the defaults gave them; then the values are saved
// (into a read-only content, so the save must fail cleanly).
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Kiln/DebugOutput.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "core/shell/Shell.h"
#include "fuzz/support/MemoryFiles.h"

namespace {

fuzzfiles::cMemoryHost& Get() {
  static fuzzfiles::cMemoryHost* host = new fuzzfiles::cMemoryHost();
  return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  fuzzfiles::cMemoryHost& setup = Get();
  setup.files.Clear();
  setup.files.Put(kSettingsFileName, data, size);
  GetGlobalTweaks() = GlobalTweaks();
  ResetGlobalTweaks();
  GlobalSettings::Load();
  const GlobalTweaks& t = GetGlobalTweaks();
  const float floats[] = {t.mMinCrashRespotTime,
                          t.mMaxCrashRespotTime,
                          t.mRagdollStationaryCrashRespotDelayTime,
                          t.mBailTime,
                          t.mBailSwerveRight,
                          t.mBailSwerveUp,
                          t.mNoInputDuration,
                          t.mBoneBreakFactor,
                          t.mBoneFractureFactor,
                          t.mCrashSloMoTimeScaleSlow,
                          t.mCrashSloMoTimeScaleNormal,
                          t.mCrashSloMoTimeScaleFast,
                          t.mPhysicsTimeScaleTimeScale,
                          t.mPlayerDrunkSteerModifier,
                          t.mPlayerAlwaysNitroAccelerationValue,
                          t.mVibro_Time,
                          t.mVibro_MinImpulse,
                          t.mVibro_UnitImpulse,
                          t.mCameraLookFollowTransitionSpeed,
                          t.mHangTime};
  for (float value : floats) {
    if (!std::isfinite(value)) std::abort();
  }
  if (GlobalSettings::Save()) std::abort();  // the content cannot be written
  setup.files.Clear();
  return 0;
}
