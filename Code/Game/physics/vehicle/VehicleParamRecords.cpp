// The defaults of the shared parameter sub-records.
#include "physics/vehicle/VehicleParamRecords.h"

#include <algorithm>
#include <iterator>

#include "Kiln/cLookupCurve.h"

// Gives the shared engine, brake and wheel records their defaults and loads counted value lists
// into lookup curves. The defaults come from the constructors, so a record is complete before
// anything else is read into it, and SetCurveFromList later turns its list into a curve.
void EngineParams::SetDefaults() {
  static constexpr float kCurve[] = {0.0f, 0.3f, 0.6f, 0.8f, 0.9f, 1.0f, 0.9f, 0.9f, 0.7f, 0.0f};
  mEngineTorqueMax = 4.0f;
  mEngineMinRevs = 1000.0f;
  mEngineMaxRevs = 7000.0f;
  mEngineRevRate = 5.0f;
  mEngineFriction = 0.01f;
  mNEngineBins = 10;
  // The list has room for 20 values and only 10 follow, so the rest must be zeroed.
  std::fill(std::begin(mEngineTorqueCurve), std::end(mEngineTorqueCurve), 0.0f);
  std::copy(std::begin(kCurve), std::end(kCurve), mEngineTorqueCurve);
}

void BrakeParams::SetDefaults() {
  mBrakeForceMax = 40.0f;
  mSpeedOffset = 0.0f;
  mBrakeVelMax = 50.0f;
  mNBrakeBins = 10;
  std::fill(std::begin(mBrakeCurve), std::end(mBrakeCurve), 0.0f);
  // Bins 1 to 9 are full; bin 0 stays zero.
  std::fill(mBrakeCurve + 1, mBrakeCurve + 10, 1.0f);
}

WheelParams::WheelParams(const cVector3& offset)
    : mOffset(offset),
      mAxis(0.0f, 1.0f, 0.0f),
      mMass(0.1f),
      mRadius(0.9f),
      mWidth(0.3f),
      mMinPos(-0.5f),
      mMaxPos(0.5f),
      mMaxVel(8.0f),
      mStiffness(150.0f),
      mDamping(10.0f),
      mSpinRate(0.5f),
      mSpinDecreaseRate(0.5f),
      mLockRate(0.5f) {}

void SetCurveFromList(cLookupCurve& curve, const float* values, int32_t count, int32_t capacity, float range,
                      float scale) {
  // Keeps the read inside the list: a count of 25 with room for 20 loads 20.
  if (count > capacity) count = capacity;
  if (count < 1)
    curve.Clear();
  else
    curve.SetSamples(count, values);
  curve.SetRange(range, scale);
}
