// The ride condition latch of a rider animation manager: it turns the
// vehicle's momentary conditions (airborne, turbo, wheelie and stoppie
// stances, boost) into held ones, and adds the two that follow them (boost
// released, landed).
//
// Rules:
// - A condition other than turbo becomes active only after its input has
//   been held longer than the hold threshold, and stays active for the latch
//   time after the input goes away; turbo follows its input at once.
// - Boost released and landed stay active until ClearAll.
// - The four flags belong to the managers' drivers: Update and ClearAll
//   leave them alone.
// - Main thread only.
#pragma once

#include <cstdint>

struct RideConditionLatch {
  static constexpr int32_t kConditions = 7;
  static constexpr float kDefaultTime = 0.25f;  // seconds

  // Conditions (indices of the masks and timers).
  enum Condition : int32_t {
    kAirborne = 0,
    kTurbo = 1,
    kWheelie = 2,
    kStoppie = 3,
    kBoost = 4,
    kBoostReleased = 5,
    kLanded = 6,
  };
  // Input bits the managers feed.
  enum Input : uint32_t {
    kInputAirborne = 1,
    kInputTurbo = 2,
    kInputWheelie = 4,
    kInputStoppie = 8,
    kInputBoost = 16,
    kInputForceAirborne = 256,  // airborne at once, without the hold
  };

  // Times 0.25 s, flags and masks 0, highest -1.
  void Init();
  // Seconds.
  void Set(float holdThreshold, float latchTime);
  // Every condition off with no latch time left (hold times stay). The
  // argument is not used.
  void ClearAll(int32_t unused);
  // Once per riding update; dt in seconds.
  void Update(float dt, uint32_t inputBits);

  bool IsActive(int32_t condition) const { return (mActive & (1u << condition)) != 0; }

  float mLatchTime = kDefaultTime;      // seconds
  float mHoldThreshold = kDefaultTime;  // seconds
  uint32_t mbSlopeHold = 0;
  uint32_t mbLeanDriven = 0;
  uint32_t mbBoostOut = 0;
  uint32_t mbSlopeRate = 0;
  uint32_t mActive = 0;
  uint32_t mHeld = 0;
  int32_t mHighest = -1;
  float mRemaining[kConditions] = {};  // seconds
  float mHoldTime[kConditions] = {};   // seconds
};
