// The ride condition latch: which conditions are active frame by frame for
// scripted input bits, with a hold threshold and latch time of 0.25 s at
// frames of 0.125 s.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "anim/RideConditionLatch.h"

namespace {

constexpr float kDt = 0.125f;

struct LatchCase {
  const char* name;
  std::vector<uint32_t> inputs;  // one per frame
  std::vector<uint32_t> active;  // the active mask after each frame
};

// Active masks: bit n is condition n (64 landed, 32 boost released).
const LatchCase kCases[] = {
    // Turbo follows its input at once, both ways.
    {"TurboAtOnce", {2, 2, 0}, {2, 2, 0}},
    // Airborne only once held longer than 0.25 s; when it drops, landed
    // comes on and airborne stays for its latch time (0.25 s, gone when
    // below 0); landed stays.
    {"AirborneAfterTheHold", {1, 1, 1, 1, 0, 0, 0, 0}, {0, 0, 1, 1, 65, 65, 64, 64}},
    // A wheelie dropped before the threshold never shows.
    {"ShortWheelieNeverShows", {4, 4, 0, 4}, {0, 0, 0, 0}},
    // Boost turns into boost released the frame it drops; that one stays.
    {"BoostThenReleased", {16, 16, 16, 0, 0}, {0, 0, 16, 32, 32}},
    // Input 256 turns airborne on at once with its full latch time.
    {"ForcedAirborne", {256, 0, 0, 0, 0}, {1, 65, 65, 64, 64}},
};

class LatchCaseTest : public ::testing::TestWithParam<LatchCase> {};

TEST_P(LatchCaseTest, ActiveConditionsFollowTheRules) {
  const LatchCase& c = GetParam();
  RideConditionLatch latch;
  latch.Init();
  std::vector<uint32_t> active;
  for (uint32_t bits : c.inputs) {
    latch.Update(kDt, bits);
    active.push_back(latch.mActive);
    // The highest active condition, -1 for none.
    int32_t highest = -1;
    for (int32_t i = 0; i < RideConditionLatch::kConditions; ++i)
      if ((latch.mActive >> i) & 1) highest = i;
    EXPECT_EQ(latch.mHighest, highest);
  }
  EXPECT_EQ(active, c.active);
}

INSTANTIATE_TEST_SUITE_P(Latch, LatchCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LatchCase>& info) { return std::string(info.param.name); });

TEST(RideConditionLatch, ReleasedAndLandedStayUntilClearAll) {
  RideConditionLatch latch;
  latch.Init();
  EXPECT_EQ(latch.mLatchTime, 0.25f);
  EXPECT_EQ(latch.mHighest, -1);
  latch.Set(0.0f, 1.0f);  // hold threshold 0, latch time 1 s
  latch.mbSlopeHold = 1;
  for (uint32_t bits : {17u, 17u, 0u}) latch.Update(kDt, bits);
  EXPECT_EQ(latch.mActive, (1u << 6) | (1u << 5) | 1u);
  for (int i = 0; i < 40; ++i) latch.Update(kDt, 0);
  EXPECT_EQ(latch.mActive, (1u << 6) | (1u << 5));  // airborne's second ran out
  EXPECT_EQ(latch.mHighest, 6);

  latch.ClearAll(64);
  EXPECT_EQ(latch.mActive, 0u);
  EXPECT_EQ(latch.mRemaining[0], 0.0f);
  EXPECT_EQ(latch.mbSlopeHold, 1u);  // the drivers' flags are theirs
  latch.Update(kDt, 0);
  EXPECT_EQ(latch.mHighest, -1);
}

}  // namespace
