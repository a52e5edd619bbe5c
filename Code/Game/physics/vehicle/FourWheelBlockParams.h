// The block records of the four-wheeled vehicle kinds (ATV, bonus car, kart,
// trike), their block passes and the loaders that fill a kind's record from
// its ".params" files.
//
// Rules:
// - A record is the four-wheel base record, the block values every kind
//   shares, the kind's own extras and the camera settings name.
// - SetDefaults (also run by the constructor) gives the base defaults, then
//   the block defaults; the kinds differ only where the fields say.
// - Every block value is one float token; block keywords may be written in
//   any case. The kart's block does not know POWEREDWHEELS (a kart always
//   keeps 2), the ATV's knows neither POWEREDWHEELS nor CRASHFROMLEAN, the
//   trike's no CRASHFROMLEAN.
// - A loader builds a default record, then for each file (shared file of the
//   kind first where it has one, then the vehicle's own) runs the block pass
//   and then the base pass, and hands the finished record out. A file that
//   cannot be read is skipped with a message and the loader answers false.
// - Main thread; the loaders allocate the file texts and free them.
#pragma once

#include <cstdint>

#include "physics/vehicle/FourWheelParams.h"

// The values of the four kinds' blocks, in file-keyword order.
struct FourWheelBlockValues {
  float mInAirGravUpScale = 0.0f;
  float mInAirGravDownScale = 0.0f;
  float mInAirSteerVelScale = 0.0f;
  float mInAirSteerTwistScale = 0.0f;
  float mInAirSteerTwistTorque = 0.0f;
  float mInAirSteerTwistDamping = 0.0f;
  float mInAirLeanScale = 0.0f;
  float mHalfPipeSteerTorqueScale = 0.0f;
  float mHalfPipeLeanTorqueScale = 0.0f;
  float mHalfPipeAngDamping = 0.0f;
  float mHalfPipeMomDamping = 0.0f;
  float mHalfPipePlaneForceScale = 0.0f;
  float mLeanRate = 0.0f;
  float mLeanForce = 0.0f;
  float mWheelieAccScale = 2.0f;
  float mWheelieTorque0Mph = 2.0f;
  float mWheelieTorque100Mph = 2.0f;
  float mWheelieReturnTorque = 0.0f;
  float mWheelieDamping = 0.0f;
  float mEndoTorque = 0.0f;
  float mEndoDamping = 0.0f;
  float mBicycleTorque = 0.0f;
  float mBicycleDamping = 0.0f;
  float mBicycleAngle = 0.0f;  // degrees
  float mBicycleWobbleRate = 0.0f;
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
  float mWheelieLandFactor = 0.0f;
  float mFrontWheelLockPoint = 0.0f;
  float mRearWheelLockPoint = 0.0f;
  float mHandbrakeRearDragForceScale = 0.0f;
  float mHandbrakeInverseTurnTorqueScale = 0.0f;
  float mPowerslideFalloffRate = 0.0f;  // 0.2 for the ATV
  float mPowerslideTurningTorqueScale = 0.0f;
  float mPowerslideTurningTorqueScale2 = 0.0f;
  float mPowerslideRecoverTorqueScale = 0.0f;
  float mPowerslideAngDamping = 0.0f;
  float mPowerslideSideForceScale = 0.0f;
  float mPowerslideSideForceScale2 = 0.0f;
  float mPowerslideWheelSpinScale = 0.0f;
  float mPowerslideDriveForceScale = 0.0f;
  float mPowerslideLeanTorque = 0.0f;
  float mPowerslideLeanDamping = 0.0f;
  float mPowerslideLeanAngle = 0.0f;  // degrees
  float mPowerslideKickTorque = 0.0f;
  float mNitroMaxRevs = 0.0f;
  float mNitroMaxTorque = 0.0f;
  float mNitroDuration = 0.0f;
  float mNitroCoolTime = 0.0f;
  float mCrawlTurnSpeed = 4.0f;
  float mCrawlTurnMaxAcc = 0.4f;
  float mStickyMinSpeed = 1000.0f;
  float mStickyMaxSpeed = 1001.0f;
  float mWheel2BodyCollAngle = 45.0f;  // degrees
  float mSteerAxisInclination = 0.0f;
  float mCrashMaxDownDeltav = 0.0f;
  float mCrashMaxSideDeltavWithBody = 0.0f;
  float mCrashMaxSideDeltav = 0.0f;
  float mCrashMaxBackDeltav = 0.0f;
  float mCrashMaxFwdDeltav = 0.0f;
  float mCrashWheelieAngle = 0.0f;
  float mCrashEndoAngle = 0.0f;
  float mCrashTiltAngle = 0.0f;
  float mCrashFromRiderCollision = 1.0f;  // on when above 0
  float mAllowRagdoll = 1.0f;             // on when above 0
};

inline constexpr int32_t kCameraSettingsNameBytes = 256;

struct ATVParams : FourWheelParams, FourWheelBlockValues {
  ATVParams() { SetDefaults(); }
  void SetDefaults();

  char mCameraSettingsName[kCameraSettingsNameBytes];
};

// The car's and the kart's record.
struct BonusCarParams : FourWheelParams, FourWheelBlockValues {
  BonusCarParams() { SetDefaults(); }
  void SetDefaults();

  float mPoweredWheels;  // 2: the back wheels drive; any other count: all four
  float mCrashFromLean;  // on when above 0
  char mCameraSettingsName[kCameraSettingsNameBytes];
};

struct TrikeParams : FourWheelParams, FourWheelBlockValues {
  TrikeParams() { SetDefaults(); }
  void SetDefaults();

  float mPoweredWheels;
  char mCameraSettingsName[kCameraSettingsNameBytes];
};

// The trike's model never sets its halfpipe-exit switch itself; it starts at
// this value, so a trike leaves a halfpipe by leaning forward as the ATV does.
inline constexpr int32_t kTrikeHalfpipeExitAllowed = 1;

// The block passes (text[length] must be 0).
void ParseATVParams(ATVParams& params, char* text, uint32_t length);
void ParseBonusCarParams(BonusCarParams& params, char* text, uint32_t length);
void ParseKartParams(BonusCarParams& params, char* text, uint32_t length);
void ParseTrikeParams(TrikeParams& params, char* text, uint32_t length);

// The loaders, by the vehicle's folder name. They fill out in every case and
// answer whether every file could be read.
bool LoadATVParams(ATVParams& out, const char* name);
bool LoadBonusCarParams(BonusCarParams& out, const char* name);
bool LoadKartParams(BonusCarParams& out, const char* name);
bool LoadTrikeParams(TrikeParams& out, const char* name);
