// Gameplay feature flags as the handling models see them: a manoeuvre whose
// flag is off does not start. The flags themselves belong to the vehicles
// library, which installs its lookup here; until then every flag is on.
#pragma once

#include <cstdint>

using FeatureFlagLookup = bool (*)(int32_t index);

// Installs the lookup (null restores "every flag on").
void SetFeatureFlagLookup(FeatureFlagLookup lookup);

// The flag with this index (0..15); true while no lookup is installed.
bool IsFeatureEnabled(int32_t index);
