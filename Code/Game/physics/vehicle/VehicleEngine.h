// The engine of a handling model: a torque curve over the revs and the revs
// chasing a target at a rate.
//
// Rules: revs in revolutions per minute; the torque at r revs is the curve
// at r (its range is the maximum revs, its scale the maximum torque). The
// target never falls below the minimum revs. Only Setup allocates (the
// curve's samples).
#pragma once

#include <cstdint>

#include "Kiln/cLookupCurve.h"

struct EngineParams;

class VehicleEngine {
 public:
  // Takes the curve (samples, range the maximum revs, scale the maximum
  // torque), the minimum revs, the rev rate and the friction.
  void Setup(const EngineParams& params);
  void SetTargetRevs(float revs) { mTargetRevs = revs < mMinRevs ? mMinRevs : revs; }
  // dt in seconds.
  void Update(float dt) {
    float blend = dt * mRevRate;
    if (blend > 1.0f) blend = 1.0f;
    mRevs += (mTargetRevs - mRevs) * blend;
  }
  void Reset() {
    mRevs = mMinRevs;
    mTargetRevs = mMinRevs;
  }
  // The eleven state words of a replay record (kStateBytes). The curve's
  // sample table stays with the model: its slot is written 0 and restoring
  // keeps the model's own curve.
  static constexpr int kStateBytes = 11 * 4;
  void SaveState(uint8_t* out) const;
  void RestoreState(const uint8_t* in);
  float GetMaxRevs() const { return mTorqueCurve.GetRange(); }
  float GetTorque(float revs) const { return mTorqueCurve.Evaluate(revs); }

  cLookupCurve mTorqueCurve;
  float mMinRevs = 0.0f;
  float mRevs = 0.0f;
  float mTargetRevs = 0.0f;
  float mRevRate = 0.0f;  // per second
  float mFriction = 0.0f;
};
