// The installed feature-flag lookup.
#include "physics/vehicle/FeatureFlags.h"

namespace {

// Keeps one replaceable lookup pointer; while it is null, queries answer true without calling
// anything.
FeatureFlagLookup gLookup = nullptr;

}  // namespace

void SetFeatureFlagLookup(FeatureFlagLookup lookup) { gLookup = lookup; }

bool IsFeatureEnabled(int32_t index) { return gLookup == nullptr || gLookup(index); }
