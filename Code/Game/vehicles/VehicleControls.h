// The vehicle control block: the 34 words a driver fills once per world
// step and a vehicle hands to its kind's ride update. Words 0 to 32 are
// floats, word 33 the requested air-trick slot (1..8, or -1 for none).
//
// Rules: a plain record, copied by value; only the words named here mean
// something to the vehicles, the others (4, 7 and 14 to 32) are the
// driver's and are passed on untouched.
#pragma once

#include <cstdint>

struct VehicleControls {
  static constexpr int32_t kWordCount = 34;
  static constexpr int32_t kFloatWords = 33;
  static constexpr int32_t kNoAirTrick = -1;

  enum Word : int32_t {
    kThrottle = 0,
    kBrake = 1,
    kSteerLeft = 2,
    kSteerRight = 3,
    kDriverWord4 = 4,
    kLeanForward = 5,
    kLeanBack = 6,
    kPreload = 8,  // the ATV's no-hander button
    kButton9 = 9,  // the car's bicycle release
    kTurbo = 10,
    kSuperNitro = 11,
    kTrickButtonA = 12,
    kTrickButtonB = 13,
  };

  float mWords[kFloatWords] = {};
  int32_t mAirTrickSlot = kNoAirTrick;

  float& operator[](int32_t word) { return mWords[word]; }
  float operator[](int32_t word) const { return mWords[word]; }

  // Zeroes words 0 to 3 and 5 to 13 and clears the air-trick slot.
  void ZeroControls() {
    for (int32_t word = kThrottle; word <= kTrickButtonB; ++word) {
      if (word != kDriverWord4) mWords[word] = 0.0f;
    }
    mAirTrickSlot = kNoAirTrick;
  }
};

static_assert(sizeof(VehicleControls) == VehicleControls::kWordCount * 4);
