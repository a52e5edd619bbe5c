// The stunt-bike handling model of every motorbike: the two-wheel model with
// the stunt mechanics on top (turbo start, powerslide, crawl turn, wall
// ride, wheelie and stoppie balance, power-down, preload jump, nitro, grind,
// halfpipe assistance, air control, landing stabilisation) and its own
// crash test with impact values.
//
// Rules:
// - The motorbike runs one substep as PrePhysicsStep, ClearContacts,
//   contact generation, ResolveContacts, Step, ApplyCollisionImpulses,
//   Integrate; Step takes the place of the two-wheel drive step of
//   ApplyGravity. Once a frame the vehicle writes the controls and calls
//   Simulate (the control update). Frozen bikes are skipped by Step and
//   Integrate; ResolveContacts still runs the sleep rule, so input or a
//   cleared EnableDeactivation wakes them.
// - Step gathers force and torque and turns them into impulses at its end;
//   Integrate moves the body and runs the crash test (reasons 1 impact,
//   2 sideways slide, 3 roll-over, 4 upside down on the body, 5 tipped over
//   on the wheels or a wheelie or stoppie past its limit).
// - Event flags (mJumpFired, mNitroFinished, mTurboLaunched) hold for the
//   one step that raised them.
// - Gameplay flags 4 (preload), 8 (nitro) and 9 (power-down) are read
//   through IsFeatureEnabled; the halfpipe hang time is the setting
//   mHangTime.
// - Grindable level triangles carry 0x20 in their second surface byte;
//   grindable wheel contacts have surface material 32.
// - Angles in degrees unless named radians, speeds in world units per
//   second (curves in mph), times in seconds.
// - Main thread, inside the world substep; nothing here allocates except
//   ApplyParams (the curves' samples).
#pragma once

#include <cstdint>

#include "Kiln/cLookupCurve.h"
#include "Kiln/cPlane.h"
#include "Kiln/cTimedState.h"
#include "physics/vehicle/SCBParams.h"
#include "physics/vehicle/cTwoWheelModel.h"

class cSCBModel : public cTwoWheelModel {
 public:
  // Crash reasons this model raises.
  enum CrashReason : int32_t {
    kCrashImpact = 1,
    kCrashSlide = 2,
    kCrashRollOver = 3,
    kCrashUpsideDown = 4,
    kCrashTipped = 5,
  };
  // Directions of the last impact.
  enum CrashKind : int32_t { kCrashKindBack = 0, kCrashKindForward = 1, kCrashKindDown = 2 };
  // Power-down states.
  enum PowerDownState : int32_t {
    kPowerDownIdle = 0,
    kPowerDownArmed = 1,
    kPowerDownSlide = 2,
    kPowerDownMirrored = 3,
    kPowerDownRecover = 4,
    kPowerDownWobble = 5,
  };
  // Halfpipe states.
  enum HalfpipeState : int32_t {
    kHalfpipeNone = 0,
    kHalfpipeRising = 1,
    kHalfpipeFalling = 2,
    kHalfpipeLanded = 3,
    kHalfpipeLeaving = 4,
  };
  // Preload states (3, a fading state, is never entered).
  enum PreloadState : int32_t { kPreloadIdle = 0, kPreloadCharging = 1, kPreloadFull = 2, kPreloadRelease = 4 };
  // Turbo start states.
  enum TurboState : int32_t { kTurboNone = 0, kTurboCharging = 1, kTurboRunning = 2 };

  // Gameplay feature flags.
  static constexpr int32_t kFeaturePreload = 4;
  static constexpr int32_t kFeatureNitro = 8;
  static constexpr int32_t kFeaturePowerDown = 9;
  // Grindable surfaces.
  static constexpr uint32_t kGrindSurfaceByte = 0x20;
  static constexpr uint32_t kGrindMaterial = 32;
  static constexpr int32_t kSafeGroundSteps = 3;
  static constexpr float kTrickRequestTime = 0.3f;
  static constexpr float kProbeRadius = 2.5f;
  // The meters read this while no balance is held.
  static constexpr float kNoMeter = -2.0f;

  cSCBModel();
  ~cSCBModel() override;

  // Fills the record with the two-wheel defaults, then the block's.
  static void SetDefaults(SCBParams& params);
  // Resets the model (ResetState), stores the bike type, reads the shared
  // file of the type and (readOwnFile non-zero) the bike's own file, and
  // copies the record into the model's and the caller's. The vehicle then
  // applies it with ApplyParams. False when a file could not be read.
  bool LoadBikeParams(SCBParams& out, const char* name, int32_t bikeType, int32_t readOwnFile);
  // The run-time values back to rest (also run by ResetToPose).
  void ResetState();
  // The two-wheel part, then every stunt value, the wall-ride curve, the
  // wheels' body-contact angles and the whole record into mParams.
  void ApplyParams(const SCBParams& params);

  // The substep hooks.
  void PrePhysicsStep(float dt);
  virtual void Step(float dt);
  void ResolveContacts(float dt) override;
  void ApplyCollisionImpulses(float dt) override;
  void Integrate(float dt) override;
  void UpdateDeactivation(float dt) override;
  void ResetToPose(const cVector3& position, const cMatrix33& rotation) override;
  void OnJigContact(int32_t mode, void* data) override;
  bool IsStateSound() const override;

  // Handling-model operations.
  void Simulate(float dt) override;
  bool CanCrashFromRiderCollision() override;
  float TakeImpactValue() override;
  void SuspendSafeGround() override;

  // Operations the motorbike calls.
  bool IsOnSafeGround() const;
  // The halfpipe plane while rising or falling on a ramp.
  bool GetStateRecord(cPlane& plane) const;
  // Refills amount × NITROADDMULTIPLIER of the tank.
  void RechargeTurbo(float amount);
  // A hop of amount (0..1) of a full preload.
  void ApplyBoostImpulse(float amount);
  float GetWheelieMeter() const;
  float GetStoppieMeter() const;
  int32_t SetWheelieMode(int32_t mode);
  void ResetWheelieDrift();

  // The stages of Step.
  void ApplyGroundForces(float dt);
  void ApplyWheelieEndo(float dt);
  int32_t UpdateWheelieBalance(float dt);
  int32_t UpdateStoppieBalance(float dt);
  void UpdatePowerDown(float dt);
  // Yaw and lean targets in degrees; direction unit; gain per degree.
  void ApplyPowerDownTorque(float yaw, float lean, const cVector3& direction, float gain);
  void DetectHalfpipe(float dt);
  void FollowHalfpipe(float dt);
  void ApplyAirControl();
  void UpdateLandingState();
  void UpdateLandingStabiliser(float dt);
  void UpdatePreload(float dt);
  void UpdateTurbo(float dt);
  void UpdateGrind(float dt);
  // The crash test of Integrate.
  void CheckCrash(float dt);

  // The record last applied.
  SCBParams mParams;

  // Sleep filters.
  cVector3 mFilteredVelocity;
  cVector3 mFilteredAngVel;

  // Power-down.
  int32_t mPowerDownActive;
  float mPowerDownYaw;
  float mPowerDownLean;
  float mPowerDownTimer;
  float mPowerDownSteerRate;
  int32_t mGrinding;
  float mNormalMaxRevs;
  float mNormalMaxTorque;
  int32_t mNitroActive;
  float mUpsideDownTimer;
  cVector3 mPowerDownDir;
  // Turbo start; the rider animation watches for state 2.
  int32_t mTurboState;
  float mTurboCharge;
  float mTurboShakePhase;
  float mHalfpipeExitTimer;
  // Fore-and-aft rider lean, −1 (back) to 1 (forward), and its target.
  float mRiderLean;
  float mRiderLeanTarget;

  // Stunt values from the record.
  float mInAirSteerVelScale;
  float mInAirSteerDamping;
  float mInAirSteerTwistScale;
  float mInAirSteerTwistTorque;
  float mInAirSteerTwistDamping;
  float mInAirLeanDamping;
  float mInAirLeanScale;
  float mInAirResistanceScale;
  float mInAirSteerCorrection;
  float mHalfPipeSteerTorqueScale;
  float mHalfPipeLeanTorqueScale;  // no step reads it
  float mHalfPipeAngDamping;
  float mHalfPipeMomDamping;  // no step reads it
  float mHalfPipePlaneForceScale;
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
  float mPreload0Mph;
  float mPreload100Mph;
  float mPreloadGravScale0Mph;
  float mPreloadGravScale100Mph;
  float mPreloadVertSpinMag;
  float mPreloadVerticalSpinAccScale;
  float mPreloadVerticalSpinLeanScale;
  float mPreloadHorizSpinMag;
  float mPreloadRate;
  float mPreloadHoldLimit;  // PRELOADHOLDTIME
  float mPreloadFadeRate;
  float mLandingStabInAirRate;
  float mLandingStabMax;
  float mLandingStabDecayRate;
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
  float mCrashMaxDownDeltav;
  float mCrashMaxSideDeltavWithBody;
  float mCrashMaxSideDeltav;
  float mCrashMaxBackDeltav;
  float mCrashMaxFwdDeltav;

  float mLandingStab;
  cVector3 mLocalAccel;   // body axes
  cVector3 mLocalAngVel;  // body axes: x the pitch rate, y yaw, z roll
  // The rider sway spring; mSway is read by the rider animation.
  float mSwayVelDelta;
  float mPrevForwardVel;
  float mSway;  // −1..1
  float mSwayVel;
  float mSwayAccel;
  // Length of the ground-local velocity: the model's speed (the body's
  // mSpeed is that of the world velocity).
  float mGroundSpeed;
  float mAirTime;  // since the wheels last touched
  int32_t mAutoAlign;
  float mAirSteerBoost;  // 0 or 1
  // Preload jump.
  float mPreloadAmount;
  int32_t mPreloadHeld;
  int32_t mPreloadState;
  float mPreloadHoldTime;
  float mJumpGravityScale;  // computed; nothing applies it
  float mJumpGravityTimer;
  cTimedState mTrickState;  // the power-down states
  int32_t mPowerDownRequest;
  // Power-down values from the record.
  float mPowerDownYawTarget;   // POWERDOWNYAW
  float mPowerDownLeanTarget;  // POWERDOWNLEAN
  float mPowerDownMinSpeed;
  float mPowerDownRecoverTime;
  float mPowerDownWobbleTime;
  float mPowerDownWobblePeriod;
  float mPowerDownWobbleTorque;
  float mPowerDownForceScale;
  int32_t mNitroRequest;
  float mNitroMaxRevs;
  float mNitroMaxTorque;
  float mNitroCoolTime;
  float mCrawlTurnSpeed;
  float mCrawlTurnMaxAcc;
  // Nitro tank: size, spent (0 full, mNitroDuration empty), refill factor.
  float mNitroDuration;
  float mNitroSpent;
  float mNitroAddMultiplier;
  cLookupCurve mWallRideCurve;  // over WALLRIDEVELMAX mph
  float mWallRideAcc;
  float mWallRideAccTime;
  float mWallRideAccel;  // filtered acceleration along the up axis
  float mPreloadForce;   // kept; no step reads it
  // Powerslide.
  float mPowerslideTarget;
  float mPowerslide;
  float mPowerslideAngle;  // degrees, the slid heading of the substep
  // Halfpipe.
  int32_t mHalfpipeState;
  cPlane mHalfpipePlane;  // n · p + d = 0, the plane the bike is held to
  int32_t mHalfpipeExitAllowed;
  int32_t mHalfpipeTracking;
  float mGravityScale;  // of the air gravity: 1, or 0 while hanging
  float mHangTimer;
  float mProbeRadius;
  cVector3 mProbePoint;
  float mHalfpipeDist;
  float mHalfpipeYaw;  // radians; followed, never applied
  float mWheel2BodyCollAngle;
  float mWheel2BodyCollAngle2;
  int32_t mImpactEnabled;
  float mImpactSum;
  uint8_t mStepped;
  int32_t mSafeGroundDelay;
  int32_t mTrickRequest;
  float mTrickRequestTimer;
  int32_t mPowerDownTrick;
  int32_t mJumpFired;
  int32_t mNitroFinished;
  int32_t mTurboLaunched;
  float mPowerDownSide;  // ≥ 0: the mirrored slide (state 3), < 0: state 2
  int32_t mCrashFromRiderCollision;
  int32_t mAllowRagdoll;
  int32_t mCrashKind;
  int32_t mBurnout;
  int32_t mBikeType;
  char mCameraSettingsName[kCameraSettingsNameBytes];

  // Wheelie and stoppie balance.
  int32_t mWheelieMode;
  int32_t mWheelieActive;
  int32_t mStoppieActive;
  float mWheelieAngle;  // degrees
  float mStoppieAngle;
  float mWheelieDrift;
  float mStoppieDrift;
  float mDriftRate;
  int32_t mWheelieBoost;

  // The velocities of the last two substeps and the change between them
  // over dt.
  cVector3 mLastVelocity;
  cVector3 mPrevVelocity;
  cVector3 mAccel;

 private:
  bool HasControlInput() const;
  // Sets the engine's curve range and scale.
  void SetEngineLimits(float maxRevs, float maxTorque);
  // The impact part of the crash test; k = 1 / dt.
  void TestImpact(float k);
  // ApplyParams's copies of the block, by concern: air control and the
  // halfpipe; lean, wheelie and endo; nitro refill, preload, landing,
  // wheel locks, powerslide and wall ride; power-down, nitro, crawl turn,
  // turbo start and the crash limits.
  void ApplyAirParams(const SCBParams& p);
  void ApplyBalanceParams(const SCBParams& p);
  void ApplyStuntParams(const SCBParams& p);
  void ApplyPowerDownParams(const SCBParams& p);

  // The working values of one ground-force pass, handed from stage to stage.
  struct GroundPass;
  // ApplyGroundForces's stages, in its order: brake and throttle shaping
  // (crawl turn, turbo start, standing brake); the powerslide angle, the
  // demands, the wall-ride reference and the measured lean; the balance
  // torque and slope assist; the force points and engine target; drive,
  // engine braking, reverse, brakes and drags; and, unless a power-down
  // acts, the turning force and side grip, back wheel spin, wheel lock,
  // wobble and powerslide drive, and the grip and limits; last the forces
  // applied in the ground frame.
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
