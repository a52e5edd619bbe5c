// The sub-records the handling models' parameter records share: the gear
// table, the engine, a brake, a wheel and the two-valued handling value.
//
// Rules:
// - Plain records filled from ".params" files on top of the defaults their
//   constructors give; a model copies what it needs when it is set up and
//   never reads the record while driving.
// - Every counted list carries its count beside room for its values; the
//   readers keep each count within [0, its room], so a count is always a
//   valid number of entries.
// - Revs in revolutions per minute, speeds in miles per hour unless a field
//   says otherwise, lengths in world units.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Kiln/cVector.h"

class cLookupCurve;

// One gear: its ratio and the revs below which the automatic box shifts down
// and at which it shifts up. Files give ratio, up-shift, down-shift.
struct GearEntry {
  float mRatio = 0.0f;
  float mDownShiftRevs = 0.0f;
  float mUpShiftRevs = 0.0f;
};

struct GearTable {
  static constexpr int32_t kMaxGears = 10;

  // Gear 0 is reverse (or no drive where its ratio is 0).
  int32_t mNGears = 5;
  GearEntry mGears[kMaxGears] = {{-6.0f, 4000.0f, 10000.0f},
                                 {5.0f, 4000.0f, 10000.0f},
                                 {3.0f, 4000.0f, 10000.0f},
                                 {2.0f, 4000.0f, 10000.0f},
                                 {1.0f, 4000.0f, 10000.0f}};
  float mGearMultiplier = 10.0f;  // final drive, applied to every gear
  float mGearChangeTime = 0.2f;   // seconds the clutch takes over a change
  float mGearWaitTime = 0.1f;     // seconds after a change before the next
};

struct EngineParams {
  static constexpr int32_t kMaxTorqueBins = 20;

  EngineParams() { SetDefaults(); }
  void SetDefaults();

  float mEngineTorqueMax;  // the torque curve's scale
  float mEngineMinRevs;    // idle, the lowest target
  float mEngineMaxRevs;    // the torque curve's range and the rev limit
  float mEngineRevRate;    // fraction of the gap to the target closed per second
  float mEngineFriction;   // engine braking factor
  int32_t mNEngineBins;
  float mEngineTorqueCurve[kMaxTorqueBins];
};

struct BrakeParams {
  static constexpr int32_t kMaxBrakeBins = 30;

  BrakeParams() { SetDefaults(); }
  void SetDefaults();

  float mBrakeForceMax;  // the brake curve's scale
  float mSpeedOffset;    // mph taken off the speed before the lookup; no keyword sets it
  float mBrakeVelMax;    // mph; the curve's range is this minus the offset
  int32_t mNBrakeBins;
  float mBrakeCurve[kMaxBrakeBins];
};

struct WheelParams {
  WheelParams() : WheelParams(cVector3(0.0f, 0.0f, 0.0f)) {}
  // The record defaults at the given attachment point.
  explicit WheelParams(const cVector3& offset);

  cVector3 mOffset;  // attachment point in the body frame (x right, y up, z forward)
  cVector3 mAxis;    // suspension axis in the body frame
  float mMass;
  float mRadius;
  float mWidth;
  float mMinPos;  // suspension travel limits along the axis
  float mMaxPos;
  float mMaxVel;  // suspension speed limit, world units per second
  float mStiffness;
  float mDamping;
  float mSpinRate;          // wheel-spin build-up rate
  float mSpinDecreaseRate;  // wheel-spin decay rate
  float mLockRate;          // brake-lock build-up rate (two-wheel files only)
};

// A handling value given as two floats: the value on full grip and the value
// on no grip. The four-wheel model blends between them by the grip under its
// wheels: current = value0 + (value1 − value0) × (1 − grip).
struct BlendedParam {
  float mValue0;
  float mValue1;
};

// Zeroes a default curve and copies the values to its start (as many as fit);
// returns how many it copied, the curve's bin count.
template <int32_t N>
int32_t SetParamsCurve(float (&curve)[N], std::initializer_list<float> values) {
  for (float& bin : curve) bin = 0.0f;
  int32_t count = 0;
  for (float value : values) {
    if (count == N) break;
    curve[count++] = value;
  }
  return count;
}

// A model's curve from a record's counted list: the first count values (at
// most capacity, the list's room; none clears the curve), then the input
// range and the scale.
void SetCurveFromList(cLookupCurve& curve, const float* values, int32_t count, int32_t capacity, float range,
                      float scale);
