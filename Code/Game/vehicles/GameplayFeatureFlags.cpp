// The gameplay feature flags and the lookup they install into physics.
#include "vehicles/GameplayFeatureFlags.h"

#include "Kiln/DebugOutput.h"

namespace {

// Holds the gameplay switches in one array and hands physics a lookup into it, with one index
// check guarding both reads and writes.
uint8_t gFlags[kFeatureFlagCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

bool ValidIndex(int32_t index, const char* who) {
  if (index >= 0 && index < kFeatureFlagCount) return true;
  DebugPrintf("%s - feature index %d is outside 0..%d; refused\n", who, index, kFeatureFlagCount - 1);
  return false;
}

bool LookUpFlag(int32_t index) { return ValidIndex(index, "IsFeatureEnabled") && gFlags[index] != 0; }

}  // namespace

void ResetFeatureFlags() {
  for (uint8_t& flag : gFlags) flag = 1;
  SetFeatureFlagLookup(&LookUpFlag);
}

uint8_t SetFeatureDisabled(int32_t index, uint8_t disabled) {
  // Installed before the index check, so even a refused call leaves physics reading these flags.
  SetFeatureFlagLookup(&LookUpFlag);
  if (!ValidIndex(index, "SetFeatureDisabled")) return 0;
  gFlags[index] = disabled == 0 ? 1 : 0;
  return gFlags[index];
}
