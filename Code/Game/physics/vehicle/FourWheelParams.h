// The base parameter record of the four-wheeled handling models (ATV, bonus
// car, kart, trike) and the base pass that fills it from a ".params" text.
//
// Rules:
// - SetDefaults (also run by the constructor) gives every field its default;
//   files are read on top of it, the last value read winning.
// - A pair (BlendedParam) holds the value on full grip first.
// - The base pass offers each token to the engine keywords, then to the
//   handling keywords; it knows no "NP" and ends at "END" or the text's end.
// - The wheel keywords write into the selected wheel. The selection is one
//   value for the whole program run: it starts at wheel 0 and a "WHEEL" in
//   one file stays selected for the next four-wheel file read, of the same
//   vehicle or another. An index outside the wheel table drops the wheel
//   values (and stays selected like any other).
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/vehicle/ParamsText.h"
#include "physics/vehicle/VehicleParamRecords.h"

struct FourWheelParams {
  static constexpr int32_t kMaxCurveBins = 20;
  static constexpr int32_t kMaxWheels = 8;
  static constexpr int32_t kMaxCollSpheres = 30;
  static constexpr int32_t kMaxCollPlanes = 30;

  FourWheelParams() { SetDefaults(); }
  void SetDefaults();

  PhysicsBodyDesc mBodyDesc;       // resistance x right, y up, z look; angular x pitch, y yaw, z roll
  float mWidth, mHeight, mLength;  // the box the inertia is made from
  EngineParams mEngine;            // its rev rate is replaced by mEngineRevRateNormal at setup
  float mEngineRevRateNormal;
  float mEngineRevRateRevving;
  GearTable mGearbox;
  BrakeParams mBrake;
  float mHandbrakeForceMax;
  float mWheelLockUnderBrakingTime;
  float mMaxSteerAngle;  // degrees
  float mWheelBase;      // half the distance between the axles
  float mSteerDragScale;
  float mWheelSpinDiff;

  float mCorneringForceCurve[kMaxCurveBins];
  int32_t mNCorneringForceBins;
  float mCorneringForceVelMax;
  BlendedParam mCorneringForceMax;
  float mSideForceCurve[kMaxCurveBins];
  int32_t mNSideForceBins;
  float mSideForceVelMax;
  BlendedParam mSideForceMax;
  float mAngDampingCurve[kMaxCurveBins];
  int32_t mNAngDampingBins;
  float mAngDampingVelMax;
  BlendedParam mAngDampingMax;
  float mAngDampingReverse;
  float mAngDampingReverseSteerScale;

  float mSlideScaleCurve[kMaxCurveBins];
  int32_t mNSlideScaleBins;
  float mSlideScaleVelMax;
  BlendedParam mTorqueSlideScale;
  BlendedParam mSideForceSlideScale;
  BlendedParam mDriveForceSlideScale;
  BlendedParam mDriveForceSpinScale;
  BlendedParam mBrakeForceSlideScale;
  BlendedParam mCorneringForceHandbrakeScale;
  BlendedParam mCorneringForceBrakeScale;
  BlendedParam mSlideHandbrakeRate;
  BlendedParam mSlideHandbrakeReturnRate;
  BlendedParam mSlideBrakeRate;
  BlendedParam mSlideBrakeReturnRate;
  BlendedParam mSlideSteerRate;
  BlendedParam mSlideSteerReturnRate;
  BlendedParam mSlideScaleAccModifier;

  float mSlideHandbrakeRateCurve[kMaxCurveBins];
  int32_t mNSlideHandbrakeRateBins;
  float mSlideHandbrakeRateVelMax;
  float mSlideBrakeRateCurve[kMaxCurveBins];
  int32_t mNSlideBrakeRateBins;
  float mSlideBrakeRateVelMax;
  float mSlideSteerRateCurve[kMaxCurveBins];
  int32_t mNSlideSteerRateBins;
  float mSlideSteerRateVelMax;

  float mPowerslideAccScaleCurve[kMaxCurveBins];
  int32_t mNPowerslideAccScaleBins;
  float mPowerslideAccScaleMax;
  float mPowerslideAccScaleVelMax;  // world units per second, not mph

  float mPowerslideMaxVel;
  float mDriveForceDonutScale;
  float mTorqueDonutScale;
  float mDonutSpeed;
  float mDonutSteerScale;
  float mMaxTurboTime;
  float mMinTurboRevScale;
  float mMaxTurboRevScale;
  float mDriveForceTurboScale;
  float mForcePoint;  // height of the force points above the centre
  float mForcePointDriveScale;
  float mAirAlignScale;
  float mAirAlignTorqueMax;
  cVector3 mAirAlignOffset;
  float mAirGravityScale;
  float mAirResistance;
  BlendedParam mSteerRate;
  BlendedParam mSteerReturnRate;
  float mSteerRateCurve[kMaxCurveBins];
  int32_t mNSteerRateBins;
  float mSteerRateVelMax;
  float mSteerExpFactor;
  float mAccRate;
  float mAccReturnRate;
  float mSlideRate;
  float mSlideReturnRate;
  float mBrakeRate;
  float mBrakeReturnRate;
  float mMaxBumpVel;
  float mWheelSpinRevScale;
  float mOptimumRevScale;

  int32_t mNWheels;
  WheelParams mWheels[kMaxWheels];
  int32_t mNCollSpheres;
  cVector4 mCollSpheres[kMaxCollSpheres];  // centre x, y, z and radius
  int32_t mNCollPlanes;
  cVector4 mCollPlanes[kMaxCollPlanes];  // normal x, y, z and distance

 private:
  // The steps of SetDefaults, in its order.
  void SetBodyDefaults();
  void SetDrivetrainDefaults();  // engine, gears, brake
  void SetGripDefaults();        // steering, cornering, side force, angular damping
  void SetSlideDefaults();       // slides and power slides
  void SetControlDefaults();     // donuts, turbo, air, control rates
  void SetShapeDefaults();       // wheels and collision shapes
};

// The state of one base pass: the selected wheel and whether END was seen.
// ReadFourWheelBaseSection starts it at the program's selected wheel and
// keeps its selection when the pass ends.
struct FourWheelReadState {
  int32_t mSelectedWheel = 0;
  bool mbDone = false;
};

// Selects wheel 0 again, as at program start: for tools and tests that read
// files apart from one another.
void ResetFourWheelSelectedWheel();

// The two keyword groups of the base pass.
ParamsKeyword ReadFourWheelEngineKeyword(FourWheelParams& params, const char* token, ParamsText& text);
ParamsKeyword ReadFourWheelHandlingKeyword(FourWheelParams& params, const char* token, ParamsText& text,
                                           FourWheelReadState& state);
// The base pass over a whole text (text[length] must be 0).
void ReadFourWheelBaseSection(FourWheelParams& params, char* text, uint32_t length);
