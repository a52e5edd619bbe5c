// A curve sampled at equal steps over an input range, evaluated by linear
// interpolation and scaled; the handling models read torque, grip and similar
// curves through it.
//
// Rules:
// - Sample i belongs to input i × step, step = range / count; inputs past the
//   last sample evaluate to the last sample, inputs below 0 to the first.
// - Owners call SetSamples, then SetRange (a reallocation in SetSamples clears
//   range and scale).
// - A curve owns its samples; it holds at most kMaxLookupCurveSamples of them
//   and refuses more. A curve with no samples evaluates to 0.
#pragma once

#include "Kiln/cOwnedArray.h"

inline constexpr int kMaxLookupCurveSamples = 4096;

class cLookupCurve {
 public:
  cLookupCurve() = default;
  // Scale 1.0, range, step and inverse step 0; n ≥ 1 samples copied from the
  // values (zeros when values is null).
  cLookupCurve(int n, const float* values);
  // Copies range, scale, count and samples; step and inverse step stay 0
  // until SetRange.
  cLookupCurve(const cLookupCurve& other);
  cLookupCurve& operator=(const cLookupCurve&) = delete;
  virtual ~cLookupCurve();

  // False (with a diagnostic) when n is above kMaxLookupCurveSamples; n < 1
  // changes nothing.
  bool SetSamples(int n, const float* values);
  // Range of the input and the factor applied to every evaluated value. A
  // range that makes the step 0 also makes the inverse step 0, so evaluation
  // then gives the first sample instead of dividing by zero.
  void SetRange(float range, float scale);
  float Evaluate(float x) const;
  void Clear();

  int GetCount() const { return mCount; }
  float GetRange() const { return mRange; }
  float GetScale() const { return mScale; }
  float GetStep() const { return mStep; }
  const float* GetSamples() const { return mSamples.Get(); }

 private:
  int mCount = 0;
  float mStep = 0.0f;
  float mInverseStep = 0.0f;
  cOwnedArray<float> mSamples;
  float mRange = 0.0f;
  float mScale = 0.0f;
};
