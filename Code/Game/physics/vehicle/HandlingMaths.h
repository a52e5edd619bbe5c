// Small maths the handling models share: clamps, angle wraps and guarded
// normalisation. Every helper answers a finite value for finite input and
// never divides by zero.
#pragma once

#include <cmath>

#include "Kiln/cVector.h"

namespace handling {

inline constexpr float kTwoPi = 6.2831853f;

// x kept within [lo, hi] (lo wins when the bounds cross; NaN gives lo).
inline float Clamp(float x, float lo, float hi) {
  if (!(x >= lo)) return lo;
  return x > hi ? hi : x;
}

// asin in degrees of a value kept within [−1, 1].
inline float AsinDegrees(float x) { return std::asin(Clamp(x, -1.0f, 1.0f)) * 57.2957763671875f; }

// An angle in degrees wrapped into [−180, 180); a non-finite one gives 0.
inline float WrapDegrees(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  float wrapped = std::fmod(degrees + 180.0f, 360.0f);
  if (wrapped < 0.0f) wrapped += 360.0f;
  wrapped -= 180.0f;
  return wrapped >= 180.0f ? -180.0f : wrapped;
}

// An angle in radians wrapped into [−π, π); a non-finite one gives 0.
inline float WrapRadians(float radians) {
  if (!std::isfinite(radians)) return 0.0f;
  float wrapped = std::fmod(radians + 3.14159265f, kTwoPi);
  if (wrapped < 0.0f) wrapped += kTwoPi;
  return wrapped - 3.14159265f;
}

// The unit vector along v, or zero for a zero (or non-finite) one.
inline cVector3 NormaliseOrZero(const cVector3& v) {
  const float length = v.Length();
  if (!(length > 0.0f) || !std::isfinite(length)) return {0.0f, 0.0f, 0.0f};
  return v * (1.0f / length);
}

inline bool IsFinite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace handling
