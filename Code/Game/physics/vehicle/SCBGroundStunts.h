// The stunt bike's ground stunts: the wheelie and stoppie torques, the
// balance game that holds a wheelie or stoppie around a drifting angle
// (with the meters the HUD shows), and the power-down slide with its
// recovery and wobble.
//
// Rules:
// - Gameplay flag 9 (power-down) is read through IsFeatureEnabled.
// - A wheelie or stoppie held past its limit tips the bike over (crash
//   reason 5, returned to the step).
#pragma once

#include <cstdint>

#include "Kiln/cTimedState.h"
#include "physics/vehicle/SCBAirControl.h"
#include "physics/vehicle/SCBParams.h"

class SCBGroundStunts : public SCBAirControl {
 public:
  // Power-down states.
  enum PowerDownState : int32_t {
    kPowerDownIdle = 0,
    kPowerDownArmed = 1,
    kPowerDownSlide = 2,
    kPowerDownMirrored = 3,
    kPowerDownRecover = 4,
    kPowerDownWobble = 5,
  };
  static constexpr float kTrickRequestTime = 0.3f;
  // The meters read this while no balance is held.
  static constexpr float kNoMeter = -2.0f;

  float GetWheelieMeter() const;
  float GetStoppieMeter() const;
  int32_t SetWheelieMode(int32_t mode);
  void ResetWheelieDrift();
  void ApplyWheelieEndo(float dt);
  int32_t UpdateWheelieBalance(float dt);
  int32_t UpdateStoppieBalance(float dt);
  void UpdatePowerDown(float dt);
  // Yaw and lean targets in degrees; direction unit; gain per degree.
  void ApplyPowerDownTorque(float yaw, float lean, const cVector3& direction, float gain);

  // Power-down.
  int32_t mPowerDownActive = 0;
  float mPowerDownYaw = 0.0f;
  float mPowerDownLean = 0.0f;
  float mPowerDownTimer = 0.0f;
  float mPowerDownSteerRate = 0.0f;
  cVector3 mPowerDownDir{0.0f, 0.0f, 0.0f};
  cTimedState mTrickState;  // the power-down states
  int32_t mPowerDownRequest = 0;
  int32_t mTrickRequest = 0;
  float mTrickRequestTimer = 0.0f;
  int32_t mPowerDownTrick = 0;
  float mPowerDownSide = 0.0f;  // ≥ 0: the mirrored slide (state 3), < 0: state 2

  // Wheelie and stoppie balance.
  int32_t mWheelieMode = 0;
  int32_t mWheelieActive = 0;
  int32_t mStoppieActive = 0;
  float mWheelieAngle = 0.0f;  // degrees
  float mStoppieAngle = 0.0f;
  float mWheelieDrift = 0.0f;
  float mStoppieDrift = 0.0f;
  float mDriftRate = 0.0f;
  int32_t mWheelieBoost = 0;

  // Values from the record.
  float mLeanRate;
  float mLeanForce;
  float mWheelieAccScale;
  float mWheelieTorque0Mph;
  float mWheelieTorque100Mph;
  float mWheelieReturnTorque;
  float mWheelieDamping;
  float mScbEndoTorque;
  float mEndoDamping;
  float mWheelieDriftRateRate;
  float mGroundTrickDriftRateRate;
  float mEndoDriftRateRate;
  float mPowerDownYawTarget;   // POWERDOWNYAW
  float mPowerDownLeanTarget;  // POWERDOWNLEAN
  float mPowerDownMinSpeed;
  float mPowerDownRecoverTime;
  float mPowerDownWobbleTime;
  float mPowerDownWobblePeriod;
  float mPowerDownWobbleTorque;
  float mPowerDownForceScale;

 protected:
  // Wheelie, stoppie and power-down at rest.
  void ResetGroundStunts();
  // The block's lean, wheelie, endo and power-down values.
  void ApplyBalanceParams(const SCBParams& p);
};
