// 30-bit linear congruential generator: seed = (seed × multiplier + 1) mod 2³⁰.
//
// Rules:
// - Every user keeps its own generator (one per source unit), so sequences
//   never interfere; nothing reseeds one, so each starts the same way in every
//   run. Not shared between threads.
// - Every draw steps the generator first.
// - The multiplication runs in 32-bit arithmetic on 15-bit halves.
// - RandomPlusMinus (the free function) draws from one generator of its own,
//   shared by every caller in the game; PlusMinusRandom reaches it for the
//   one other user of that sequence.
#pragma once

#include <cstdint>

inline constexpr uint32_t kRandomStartSeed = 123456789;       // 0x075BCD15
inline constexpr uint32_t kRandomStartMultiplier = 31415821;  // 0x01DF5E0D

class cRandom {
 public:
  static constexpr uint32_t kMask30 = 0x3FFFFFFF;

  // The seed and the multiplier are kept below 2³⁰.
  explicit cRandom(uint32_t seed = kRandomStartSeed, uint32_t multiplier = kRandomStartMultiplier)
      : mSeed(seed & kMask30), mMultiplier(multiplier & kMask30) {}

  // a × b mod 2³⁰ from 15-bit halves (the a_hi × b_hi term vanishes mod 2³⁰).
  static constexpr uint32_t MulMod30(uint32_t a, uint32_t b) {
    const uint32_t aHigh = a >> 15, aLow = a & 0x7FFF;
    const uint32_t bHigh = b >> 15, bLow = b & 0x7FFF;
    return ((aHigh * bLow + bHigh * aLow) * 0x8000u + aLow * bLow) & kMask30;
  }

  // An integer in [0, n) for 0 < n: ((seed >> 15) × n) >> 15. The product is
  // taken in 64 bits, so n of 65536 or more does not overflow.
  int32_t GetInt(int32_t n) {
    Step();
    return static_cast<int32_t>((static_cast<int64_t>(mSeed >> 15) * n) >> 15);
  }
  // A float in [0, range): seed / 2³⁰ × range.
  float GetFloat(float range) {
    Step();
    return static_cast<float>(static_cast<int32_t>(mSeed)) / 1073741824.0f * range;
  }
  // A float in [−x, x).
  float RandomPlusMinus(float x) {
    Step();
    const float u = static_cast<float>(static_cast<int32_t>(mSeed)) / 1073741824.0f * x;
    return 2.0f * u - x;
  }
  // Steps and returns the new seed (below 2³⁰), for draws that need its bits.
  uint32_t NextSeed() {
    Step();
    return mSeed;
  }
  // Exponentially distributed with mean 1 (algorithm SA of Ahrens and Dieter).
  float GetExponential();

  uint32_t GetSeed() const { return mSeed; }
  uint32_t GetMultiplier() const { return mMultiplier; }

 private:
  void Step() { mSeed = (MulMod30(mSeed, mMultiplier) + 1) & kMask30; }

  uint32_t mSeed;
  uint32_t mMultiplier;
};

// The generator behind RandomPlusMinus: one for the whole game, never
// reseeded. Each thread has its own (the loading thread's page effects draw
// a number of times that follows the real clock; sharing the main thread's
// would make the game's frames differ from run to run).
cRandom& PlusMinusRandom();
// A float in [−x, x) from PlusMinusRandom.
float RandomPlusMinus(float x);
