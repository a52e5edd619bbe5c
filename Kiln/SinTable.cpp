// The sine table. It lives in static storage rather than on the heap: its
// size is fixed, and a lookup can then never read through a missing table.
#include "Kiln/SinTable.h"

#include <cmath>
#include <limits>

namespace {

float gSinTable[kSinTableSize + 1];  // entry 4096 repeats entry 0 of the next period

constexpr float kQuarterTurn = 1.5707964f;

// Table sine of u = angle × scale, u ≥ 0 and finite.
float TableSine(float u) {
  float whole;
  const float fraction = std::modf(u, &whole);
  // fmod keeps the index defined for angles past the int range; for smaller
  // ones it equals truncating and masking with 0xFFF.
  const int i = static_cast<int>(std::fmod(whole, static_cast<float>(kSinTableSize)));
  return gSinTable[i] + (gSinTable[i + 1] - gSinTable[i]) * fraction;
}

}  // namespace

void InitSinTable() {
  for (int i = 0; i <= kSinTableSize; ++i)
    gSinTable[i] = static_cast<float>(std::sin(static_cast<float>(i) / kSinTableScale));
}

float SinLookup(float radians) {
  if (radians == 0.0f) return 0.0f;
  if (!std::isfinite(radians)) return std::numeric_limits<float>::quiet_NaN();
  const float value = TableSine(std::fabs(radians) * kSinTableScale);
  return radians < 0.0f ? -value : value;
}

float CosLookup(float radians) {
  if (radians == 0.0f) return 1.0f;
  if (!std::isfinite(radians)) return std::numeric_limits<float>::quiet_NaN();
  return TableSine((std::fabs(radians) + kQuarterTurn) * kSinTableScale);
}
