// WrapToRange, guarded against the inputs that made the plain loop spin
// forever: infinities and NaN, an empty range, and steps too small to change
// a large value.
#include "Kiln/MathsScalar.h"

float WrapToRange(float value, float minimum, float maximum) {
  const float width = maximum - minimum;
  if (!std::isfinite(value)) return value;
  if (!std::isfinite(width)) return value;
  if (!(width > 0.0f)) return minimum;
  // Far outside: one fmod brings the value within a width, so the loops below
  // take a step or two; values near the range step exactly as they always did.
  if (value < minimum - width || value >= maximum + width) value = minimum + std::fmod(value - minimum, width);
  while (value < minimum) {
    const float next = value + width;
    if (next == value) return minimum;
    value = next;
  }
  while (value >= maximum) {
    const float next = value - width;
    if (next == value) return minimum;
    value = next;
  }
  return value;
}
