// cLookupCurve: sample storage and evaluation.
#include "Kiln/cLookupCurve.h"

#include <cstring>

#include "Kiln/DebugOutput.h"

namespace {
void CopySamples(float* to, int n, const float* values) {
  // The null test lets callers size a curve before they have values for it.
  if (values)
    std::memcpy(to, values, sizeof(float) * static_cast<size_t>(n));
  else
    std::memset(to, 0, sizeof(float) * static_cast<size_t>(n));
}
}  // namespace

cLookupCurve::cLookupCurve(int n, const float* values) : mScale(1.0f) {
  if (n < 1) return;
  if (n > kMaxLookupCurveSamples) {
    DebugPrintf("cLookupCurve: %d samples refused (at most %d)\n", n, kMaxLookupCurveSamples);
    return;
  }
  mSamples.Reset(new float[n]);
  mCount = n;
  CopySamples(mSamples.Get(), n, values);
}

cLookupCurve::cLookupCurve(const cLookupCurve& other)
    : mCount(other.mCount), mRange(other.mRange), mScale(other.mScale) {
  if (mCount > 0) {
    mSamples.Reset(new float[mCount]);
    CopySamples(mSamples.Get(), mCount, other.mSamples.Get());
  }
}

cLookupCurve::~cLookupCurve() { mSamples.Reset(); }

bool cLookupCurve::SetSamples(int n, const float* values) {
  if (n < 1) return true;
  if (n > kMaxLookupCurveSamples) {
    DebugPrintf("cLookupCurve: %d samples refused (at most %d)\n", n, kMaxLookupCurveSamples);
    return false;
  }
  // An unchanged count reuses the buffer and keeps range and scale. Otherwise the old buffer is
  // freed before the new one is made, so values must not point into it, and the zero scale makes
  // Evaluate give 0 until SetRange is called.
  if (n != mCount) {
    mSamples.Reset();
    mSamples.Reset(new float[n]);
    mInverseStep = 0.0f;
    mRange = 0.0f;
    mScale = 0.0f;
  }
  mCount = n;
  CopySamples(mSamples.Get(), n, values);
  return true;
}

void cLookupCurve::SetRange(float range, float scale) {
  mRange = range;
  mScale = scale;
  if (mCount == 0) {
    mStep = 0.0f;
    mInverseStep = 0.0f;
    return;
  }
  // Dividing by the count puts the last sample one step before the end of the range: range 10 with
  // 5 samples gives step 2 and samples at 0, 2, 4, 6 and 8.
  mStep = range / static_cast<float>(mCount);
  mInverseStep = mStep != 0.0f ? 1.0f / mStep : 0.0f;
}

float cLookupCurve::Evaluate(float x) const {
  if (mCount < 1) return 0.0f;
  // A single sample has no segment to interpolate, and the code below would read a second one.
  if (mCount < 2) return mSamples[0] * mScale;
  // Truncation toward zero, with the clamp done on the float so that a huge
  // or NaN input never reaches an undefined conversion.
  const float position = x * mInverseStep;
  // The last segment starts at the last sample but one, so i + 1 stays inside the array.
  const int last = mCount - 2;
  int i;
  if (!(position >= 1.0f))
    i = 0;
  else if (position >= static_cast<float>(last))
    i = last;
  else
    i = static_cast<int>(position);
  // With step 2, x = 5 gives position 2.5, segment 2 and f = 1, halfway between samples 2 and 3.
  // At x = 9 the segment is 3 and f = 3 is cut to 2, which yields sample 4.
  float f = x - static_cast<float>(i) * mStep;
  if (f < 0.0f) f = 0.0f;
  if (f > mStep) f = mStep;
  return (mSamples[i] + (mSamples[i + 1] - mSamples[i]) * f * mInverseStep) * mScale;
}

void cLookupCurve::Clear() {
  mSamples.Reset();
  mCount = 0;
  mInverseStep = 0.0f;
  mRange = 0.0f;
  mScale = 0.0f;
}
