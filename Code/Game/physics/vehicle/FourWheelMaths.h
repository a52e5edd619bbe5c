// Units and guarded arithmetic shared by the four-wheel handling models.
//
// Rules: speeds are world units per second unless a name says mph; a
// division whose divisor a parameter file can make 0 goes through
// SafeDivide, so a bad file gives a term's limit instead of a NaN.
#pragma once

#include <cfloat>

namespace four_wheel {

inline constexpr float kMphPerUnit = 2.2374146f;  // world units per second → miles per hour
inline constexpr float kUnitsPerMph = 0.44694445f;
inline constexpr float kTwoMph = 0.8938889f;
inline constexpr float kFiveMph = 2.2347221f;
inline constexpr float kRadiansPerDegree = 0.017453292f;
inline constexpr float kRadiansPerSecondPerRpm = 0.10471976f;  // 2π / 60
inline constexpr float kRpmPerRadianPerSecond = 9.5492964f;    // 60 / 2π

inline float Mph(float unitsPerSecond) { return unitsPerSecond * kMphPerUnit; }

inline float Clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

inline float Max(float a, float b) { return a > b ? a : b; }
inline float Min(float a, float b) { return a < b ? a : b; }

// a / b; a zero divisor gives the quotient's limit (±FLT_MAX by the sign of
// a, 0 for 0 / 0), which the callers clamp.
inline float SafeDivide(float a, float b) {
  if (b != 0.0f) return a / b;
  return a > 0.0f ? FLT_MAX : (a < 0.0f ? -FLT_MAX : 0.0f);
}

}  // namespace four_wheel
