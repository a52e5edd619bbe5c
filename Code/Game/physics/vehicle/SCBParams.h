// The stunt-bike parameter record (the two-wheel base record and the
// stunt-bike block), its block pass, the bike-type pre-scan and the loader.
//
// Rules:
// - SetDefaults (also run by the constructor) gives the two-wheel defaults,
//   then the block defaults and the camera settings name "default".
// - The block sits between "SCB_BEGIN" and "SCB_END"; its keywords may be
//   written in any case. WIDTH, HEIGHT and LENGTH there set the base
//   record's size; ENDOTORQUE sets the block's mScbEndoTorque (the base pass
//   sets the two-wheel mEndoTorque from the same line).
// - The loader reads the shared file of the bike type, then (when asked)
//   the bike's own file, each with the block pass and then the base pass. A
//   bike type other than 0, 1 or 2 names no shared file: it is skipped with
//   a message. A file that cannot be read is skipped with a message; the
//   loader then answers false.
#pragma once

#include <cstdint>

#include "physics/vehicle/FourWheelBlockParams.h"
#include "physics/vehicle/TwoWheelParams.h"

// The stunt-bike block values, in file-keyword order.
struct SCBBlockValues {
  static constexpr int32_t kMaxWallRideBins = 20;

  int32_t mBikeType = 0;  // 0 standard, 1 dirt bike, 2 mini bike
  float mInAirSteerVelScale = 0.0f;
  float mInAirSteerDamping = 0.0f;
  float mInAirSteerTwistScale = 0.0f;
  float mInAirSteerTwistTorque = 0.0f;
  float mInAirSteerTwistDamping = 0.0f;
  float mInAirLeanDamping = 0.0f;
  float mInAirLeanScale = 0.0f;
  float mInAirResistanceScale = 1.0f;
  float mInAirSteerCorrection = 3.0f;
  float mHalfPipeSteerTorqueScale = 0.0f;
  float mHalfPipeLeanTorqueScale = 0.0f;
  float mHalfPipeAngDamping = 0.0f;
  float mHalfPipeMomDamping = 0.0f;
  float mHalfPipePlaneForceScale = 0.0f;
  float mLeanRate = 0.0f;
  float mLeanForce = 0.0f;
  float mWheelieAccScale = 0.0f;
  float mWheelieTorque0Mph = 2.0f;
  float mWheelieTorque100Mph = 2.0f;
  float mWheelieReturnTorque = 0.0f;
  float mWheelieDamping = 0.0f;
  float mScbEndoTorque = 0.0f;
  float mEndoDamping = 0.0f;
  float mWheelieDriftRateRate = 0.5f;
  float mGroundTrickDriftRateRate = 0.05f;
  float mEndoDriftRateRate = 0.5f;
  // The fraction of the tank one full recharge refills. No default was ever
  // set for it; with 1.0 a refill of 1.0 fills the tank.
  float mNitroAddMultiplier = 1.0f;
  float mPreloadForce = 0.0f;
  float mPreload0Mph = 0.0f;
  float mPreload100Mph = 0.0f;
  float mPreloadGravScale0Mph = 0.0f;
  float mPreloadGravScale100Mph = 0.0f;
  float mPreloadVertSpinMag = 100.0f;
  float mPreloadVerticalSpinAccScale = 1.0f;
  float mPreloadVerticalSpinLeanScale = 1.0f;
  float mPreloadHorizSpinMag = 250.0f;
  float mPreloadRate = 0.0f;
  float mPreloadHoldTime = 0.0f;
  float mPreloadFadeRate = 0.0f;
  float mLandingStabInAirRate = 0.0f;
  float mLandingStabMax = 0.0f;
  float mLandingStabDecayRate = 0.0f;
  float mFrontWheelLockPoint = 0.0f;
  float mRearWheelLockPoint = 0.0f;
  float mPowerslideFalloffRate = 0.0f;
  float mPowerslideLeanRateScale = 0.0f;
  float mPowerslideWheelSpinScale = 0.0f;
  float mPowerslideSteerScale = 0.0f;
  float mPowerslideTurnDragScale = 0.0f;
  float mPowerslideAngle = 0.0f;
  float mPowerslideDriveForce = 0.0f;
  float mPowerslideAngleTorqueFactor = 0.0f;
  float mWheel2BodyCollAngle = 80.0f;   // degrees
  float mWheel2BodyCollAngle2 = 85.0f;  // degrees
  int32_t mNWallRideBins = 2;
  float mWallRideCurve[kMaxWallRideBins] = {1.0f, 1.0f};
  float mWallRideVelMax = 0.0f;
  float mWallRideAcc = 0.1f;
  float mWallRideAccTime = 1.0f;
  float mPowerDownYaw = 90.0f;
  float mPowerDownLean = 70.0f;
  float mPowerDownMinSpeed = 10.0f;
  float mPowerDownRecoverTime = 1.0f;
  float mPowerDownWobbleTime = 0.3f;
  float mPowerDownWobblePeriod = 0.5f;
  float mPowerDownWobbleTorque = 0.0f;
  float mPowerDownForceScale = 1.0f;
  float mNitroMaxRevs = 0.0f;
  float mNitroMaxTorque = 0.0f;
  float mNitroDuration = 0.0f;
  float mNitroCoolTime = 0.0f;
  float mCrawlTurnSpeed = 4.0f;
  float mCrawlTurnMaxAcc = 0.4f;
  float mMaxTurboTime = 0.5f;
  float mMinTurboRevScale = 0.9f;
  float mDriveForceTurboScale = 2.5f;
  float mYawDamping = 0.0f;
  float mCrashMaxDownDeltav = 0.0f;
  float mCrashMaxSideDeltavWithBody = 0.0f;
  float mCrashMaxSideDeltav = 0.0f;
  float mCrashMaxBackDeltav = 0.0f;
  float mCrashMaxFwdDeltav = 0.0f;
  float mCrashFromRiderCollision = 1.0f;
  float mAllowRagdoll = 1.0f;
};

struct SCBParams : TwoWheelParams, SCBBlockValues {
  SCBParams() { SetDefaults(); }
  void SetDefaults();

  char mCameraSettingsName[kCameraSettingsNameBytes];
};

inline constexpr int32_t kBikeTypeCount = 3;

// The block pass (text[length] must be 0).
void ParseSCBParams(SCBParams& params, char* text, uint32_t length);
// The bike type the first "BIKETYPE" anywhere in the bike's own file gives
// (even inside a comment); -1 without one or when the file cannot be read.
int32_t ReadBikeType(const char* name);
// Fills out in every case; answers whether every file it meant to read was
// read. readOwnFile: also read the bike's own file after the shared one.
bool LoadBikeParams(SCBParams& out, const char* name, int32_t bikeType, int32_t readOwnFile);
