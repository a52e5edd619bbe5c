// The base parameter record of the two-wheeled handling model (the stunt
// bikes) and the base pass that fills it from a "bike.params" text.
//
// Rules:
// - SetDefaults (also run by the constructor) gives every field its default;
//   files are read on top of it, the last value read winning.
// - Wheel 0 is the front wheel, wheel 1 the back one. "WHEEL" selects the
//   wheel (and its brake) that the wheel and brake keywords write into; each
//   pass starts at wheel 0, and an index other than 0 or 1 drops them.
// - The pass ignores the rest of a line from a token starting with "NP"
//   (with case) and ends at "END" or the text's end.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/vehicle/VehicleParamRecords.h"

struct TwoWheelParams {
  static constexpr int32_t kMaxCurveBins = 20;
  static constexpr int32_t kWheelCount = 2;
  static constexpr int32_t kMaxCollSpheres = 6;

  TwoWheelParams() { SetDefaults(); }
  void SetDefaults();

  PhysicsBodyDesc mBodyDesc;  // the files set mass, friction and hardness only
  float mWidth, mHeight, mLength;
  float mAirResistance;
  float mAirGravScale;

  int32_t mNLeanAngleBins;
  float mLeanAngleCurve[kMaxCurveBins];
  float mLeanAngleMax;     // degrees, the curve's scale
  float mLeanAngleVelMax;  // mph, its range
  float mLeanAngleFrictionScale;
  int32_t mNLeanRateBins;
  float mLeanRateCurve[kMaxCurveBins];
  float mLeanRateMaxTorque;  // the curve's scale
  float mLeanRateDamping;
  float mLeanRateVelMax;  // its range
  int32_t mNTurnForceBins;
  float mTurnForceCurve[kMaxCurveBins];
  float mTurnForceMax;
  float mTurnForceVelMax;  // its range
  float mTurnDragForceMax;
  float mLeanAngleBrakeScale;
  float mLeanAngleAccScale;
  float mLeanRateBrakeScale;
  float mLeanRateAccScale;

  float mWheelBase;
  float mWheelFriction;
  float mFrontForcePoint;
  float mBackForcePoint;
  float mWheelSpinScale;
  float mWheelLockScale;
  float mWheelWobbleMag;
  float mWheelWobbleFreq;
  float mSpinRevScale;
  float mDonutForceScale;
  float mRiderPosFrontPitchModifier;
  float mRiderPosBackPitchModifier;
  float mRiderPosBrakeModifier;
  float mRiderPosAccModifier;
  float mStuntInitiationAngle;
  float mStuntCriticalAngle;
  float mWheelieTorque;
  float mWheelieMaintainTorque;
  float mEndoTorque;
  float mEndoMaintainTorque;
  float mFrontSlideForceMax;
  float mBackSlideForceMax;
  float mFrontDriveForceMax;
  float mBackDriveForceMax;

  GearTable mGearbox;  // no keyword sets the wait time
  EngineParams mEngine;
  BrakeParams mBrakes[kWheelCount];  // front, back
  WheelParams mWheels[kWheelCount];  // front, back

  float mFrontBrakeBias;  // share of the brake input that goes to the front brake
  float mReverseSpeed;    // mph
  float mReverseForce;
  float mAccRate;
  float mAccRateReturn;
  float mSteerRate;
  float mSteerRateReturn;
  float mBrakeRate;
  float mBrakeRateReturn;
  float mRiderPosRate;
  float mRiderPosRateReturn;
  float mSteerExpFactor;
  float mCrashMaxCollisionVel;  // mph
  float mCrashMaxSlideVel;      // mph
  float mCrashMaxAngVel;        // radians per second

  int32_t mNCollSpheres;
  cVector4 mCollSpheres[kMaxCollSpheres];  // centre x, y, z and radius
  // Two values no file sets and no model reads.
  float mTrailing[2];

 private:
  // The steps of SetDefaults, in its order.
  void SetBodyDefaults();
  void SetLeanDefaults();        // lean and turning
  void SetRidingDefaults();      // wheel forces, rider position, stunts
  void SetDrivetrainDefaults();  // gears, engine, brakes
  void SetWheelDefaults();
  void SetControlDefaults();  // control rates and crash limits
  void SetShapeDefaults();    // collision spheres
};

// The base pass over a whole text (text[length] must be 0).
void ReadTwoWheelParams(TwoWheelParams& params, char* text, uint32_t length);
