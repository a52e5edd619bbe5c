// Scalar helpers of the maths library.
//
// Rules:
// - ClampFloat tests the minimum first, so a minimum above the maximum wins.
// - WrapToRange always ends: it wraps with fmod when the value lies more than
//   one width outside the range, leaves a non-finite value unchanged, and
//   answers an empty or reversed range with the minimum.
#pragma once

#include <cmath>

// 0 − x for negative x.
constexpr float Absf(float x) { return x < 0.0f ? 0.0f - x : x; }

constexpr float ClampFloat(float value, float minimum, float maximum) {
  if (minimum > value) return minimum;
  if (value > maximum) return maximum;
  return value;
}

// A value in [minimum, maximum) by adding or subtracting (maximum − minimum).
float WrapToRange(float value, float minimum, float maximum);

// The factor a quantity with the given half-life decays by over the elapsed
// time (both in seconds): 0.5 to the power elapsed / halfLife. A half-life of
// 0 gives 0 for any elapsed time above 0, and 1 when no time has passed.
inline float HalfLifeDecay(float halfLife, float elapsed) {
  if (elapsed == 0.0f) return 1.0f;
  return std::exp(-0.6931472f * elapsed / halfLife);
}
