// The stunt bike's forces in a substep with wheel contact: brake and
// throttle shaping (crawl turn, turbo start, standing brake), the
// powerslide, the wall ride, the balance torque and slope assist, the
// engine, drive and brakes, drags, the turning force and side grip, wheel
// spin and lock, wobble, and the clamped tyre forces applied at points of
// the ground frame.
//
// Rules:
// - ApplyGroundForces runs in the contact branch of the step; a power-down
//   in progress replaces the turning, slip and grip stages.
// - mTurboLaunched holds for the one step that raised it.
#pragma once

#include <cstdint>

#include "Kiln/cLookupCurve.h"
#include "physics/vehicle/SCBGroundStunts.h"
#include "physics/vehicle/SCBParams.h"

class SCBGroundForces : public SCBGroundStunts {
 public:
  // Turbo start states.
  enum TurboState : int32_t { kTurboNone = 0, kTurboCharging = 1, kTurboRunning = 2 };

  void ApplyGroundForces(float dt);

  // Turbo start; the rider animation watches for state 2.
  int32_t mTurboState = kTurboNone;
  float mTurboCharge = 0.0f;
  float mTurboShakePhase = 0.0f;
  int32_t mTurboLaunched = 0;
  int32_t mBurnout = 0;
  // Powerslide.
  float mPowerslideTarget = 0.0f;
  float mPowerslide = 0.0f;
  float mPowerslideAngle = 0.0f;  // degrees, the slid heading of the substep
  // Wall ride.
  cLookupCurve mWallRideCurve;  // over WALLRIDEVELMAX mph
  float mWallRideAccel = 0.0f;  // filtered acceleration along the up axis

  // Values from the record.
  float mFrontWheelLockPoint;
  float mRearWheelLockPoint;
  float mPowerslideFalloffRate;
  float mPowerslideLeanRateScale;
  float mPowerslideWheelSpinScale;
  float mPowerslideSteerScale;
  float mPowerslideTurnDragScale;
  float mPowerslideMaxAngle;  // POWERSLIDEANGLE
  float mPowerslideDriveForce;
  float mPowerslideAngleTorqueFactor;
  float mMaxTurboTime;
  float mMinTurboRevScale;
  float mDriveForceTurboScale;
  float mYawDamping;
  float mCrawlTurnSpeed;
  float mCrawlTurnMaxAcc;
  float mWallRideAcc;
  float mWallRideAccTime;

 protected:
  // Turbo start, powerslide and wall ride at rest.
  void ResetGroundForces();
  // The block's turbo start, crawl turn, wheel lock, powerslide and wall-ride values.
  void ApplyGroundParams(const SCBParams& p);

 private:
  // The working values of one pass, handed from stage to stage.
  struct GroundPass;
  // The stages, in their order: brake and throttle shaping (crawl turn,
  // turbo start, standing brake); the powerslide angle, the demands, the
  // wall-ride reference and the measured lean; the balance torque and
  // slope assist; the force points and engine target; drive, engine
  // braking, reverse, brakes and drags; and, unless a power-down acts, the
  // turning force and side grip, back wheel spin, wheel lock, wobble and
  // powerslide drive, and the grip and limits; last the forces applied in
  // the ground frame.
  void GroundBrakeShaping(GroundPass& p, float dt);
  void GroundLeanReference(GroundPass& p, float dt);
  void GroundBalance(const GroundPass& p);
  void GroundEngineTarget(GroundPass& p);
  void GroundLongitudinal(GroundPass& p);
  void GroundTurnForces(GroundPass& p, float dt);
  void GroundWheelSlip(GroundPass& p, float dt);
  void GroundLimits(GroundPass& p);
  void GroundApply(const GroundPass& p);
};
