// The gameplay feature flags as the handling models read them.
#include <gtest/gtest.h>

#include "support/DebugCapture.h"
#include "vehicles/GameplayFeatureFlags.h"

namespace {

TEST(FeatureFlags, SetReadAndResetThroughThePhysicsLookup) {
  EXPECT_EQ(SetFeatureDisabled(kFeatureWheelie, 1), 0);
  EXPECT_EQ(SetFeatureDisabled(kFeatureBailScoring, 7), 0);
  EXPECT_FALSE(IsFeatureEnabled(kFeatureWheelie));
  EXPECT_FALSE(IsFeatureEnabled(kFeatureBailScoring));
  EXPECT_TRUE(IsFeatureEnabled(kFeatureStoppie));
  EXPECT_EQ(SetFeatureDisabled(kFeatureWheelie, 0), 1);
  EXPECT_TRUE(IsFeatureEnabled(kFeatureWheelie));
  // Whatever was switched off before, a reset gives every ability back.
  for (int32_t i = 0; i < kFeatureFlagCount; ++i) SetFeatureDisabled(i, 1);
  ResetFeatureFlags();
  for (int32_t i = 0; i < kFeatureFlagCount; ++i) EXPECT_TRUE(IsFeatureEnabled(i)) << i;
}

TEST(FeatureFlags, AnIndexOutsideTheFlagsIsRefused) {
  DebugCapture capture;
  for (int32_t index : {-1, 16, 1000}) {
    EXPECT_EQ(SetFeatureDisabled(index, 1), 0) << index;
    EXPECT_FALSE(IsFeatureEnabled(index)) << index;
  }
  EXPECT_TRUE(capture.Contains("SetFeatureDisabled - feature index 16 is outside 0..15; refused"));
  EXPECT_TRUE(capture.Contains("IsFeatureEnabled - feature index -1 is outside 0..15"));
  // Nothing was written: the neighbours of the table are untouched.
  for (int32_t i = 0; i < kFeatureFlagCount; ++i) EXPECT_TRUE(IsFeatureEnabled(i)) << i;
  ResetFeatureFlags();
}

}  // namespace
