// RideConditionLatch: holding and releasing the ride conditions.
#include "anim/RideConditionLatch.h"

// Turns each update's raw input bits into conditions with memory. Update first adds up or clears
// the hold times, then raises landed and boost released from conditions that are still active,
// then starts, refreshes or expires the held ones, and last finds the highest active index. Boost
// release comes before the countdown loop, so boost ends at once, without the latch time.
void RideConditionLatch::Init() { *this = RideConditionLatch{}; }

void RideConditionLatch::Set(float holdThreshold, float latchTime) {
  mHoldThreshold = holdThreshold;
  mLatchTime = latchTime;
}

void RideConditionLatch::ClearAll(int32_t) {
  mActive = 0;
  for (float& remaining : mRemaining) remaining = 0.0f;
}

void RideConditionLatch::Update(float dt, uint32_t inputBits) {
  for (int32_t c = kAirborne; c <= kBoostReleased; ++c) {
    const uint32_t bit = 1u << c;
    if ((inputBits & bit) != 0) {
      mHoldTime[c] += dt;
      mHeld |= bit;
    } else {
      mHoldTime[c] = 0.0f;
      mHeld &= ~bit;
    }
  }
  if ((inputBits & kInputAirborne) == 0 && IsActive(kAirborne)) mActive |= 1u << kLanded;
  if ((inputBits & kInputBoost) == 0 && IsActive(kBoost)) {
    mActive &= ~(1u << kBoost);
    mActive |= 1u << kBoostReleased;
    mHeld &= ~(1u << kBoost);
    mRemaining[kBoost] = 0.0f;
    mHoldTime[kBoost] = 0.0f;
  }
  for (int32_t c = kAirborne; c <= kBoost; ++c) {
    const uint32_t bit = 1u << c;
    if ((mHeld & bit) != 0) {
      if (c == kTurbo) {
        mActive |= bit;
      } else if (mHoldTime[c] > mHoldThreshold) {
        mActive |= bit;
        mRemaining[c] = mLatchTime;
      }
    } else if (c == kTurbo) {
      mActive &= ~bit;
    } else if ((mActive & bit) != 0) {
      // With 0.25 s left and a dt of 0.1, the condition outlives two updates without input and
      // drops in the third, at -0.05.
      mRemaining[c] -= dt;
      if (mRemaining[c] < 0.0f) mActive &= ~bit;
    }
  }
  if ((inputBits & kInputForceAirborne) != 0 && !IsActive(kAirborne)) {
    mActive |= 1u << kAirborne;
    mRemaining[kAirborne] = mLatchTime;
  }
  mHighest = -1;
  for (int32_t c = kConditions - 1; c >= 0; --c)
    if (IsActive(c)) {
      mHighest = c;
      break;
    }
}
