// The shared handling of the ridden four-wheelers (ATV, bonus car, kart and
// trike): one substep step that turns the smoothed controls and the rider's
// lean into forces and torques (ground forces, wheelie and endo, bicycle,
// preload jump, powerslide, wall ride, nitro, landing stabiliser, air
// control and the halfpipe assist), the crash test and the sleep test. The
// kinds differ only by the table of FourWheelKind and by their parameter
// records, which the derived models hold.
//
// Rules:
// - The vehicle forwards its entity hooks: PrePhysics → PrePhysicsStep,
//   PreCollide → ResolveContacts, ApplyForces → Step, PostForces →
//   ApplyCollisionImpulses, PostPhysicsUpdate → Integrate (not while
//   frozen), ClearContacts → ClearContacts; once per frame it writes the
//   control inputs and calls Simulate. Step replaces the plain model's drive
//   step (ApplyGravity), which the vehicle does not call.
// - Stages name wheels by index (front and rear sets of the kind table); a
//   wheel the parameters did not give counts as not touching.
// - The working block values are the record's fields (FourWheelBlockValues),
//   with BICYCLEANGLE and POWERSLIDELEANANGLE in radians and the switches
//   as 1 or 0.
// - The wall-ride timer is one value shared by every model in the program.
// - Crashes: once mbCrashed is set every stage marked "not crashed" stops
//   and Simulate zeroes the inputs, until the vehicle resets the model.
// - Main thread only; nothing here allocates after ApplyParams.
#pragma once

#include <cstdint>

#include "Kiln/cPlane.h"
#include "Kiln/cTimedState.h"
#include "physics/vehicle/FourWheelBlockParams.h"
#include "physics/vehicle/cFourWheelModel.h"

// What sets one kind of four-wheeler apart.
struct FourWheelKind {
  int32_t mFront[2];  // front wheels (-1: none)
  int32_t mRear[2];   // the rear pair
  int32_t mSafeGroundPair[2];
  bool mWheelieEndo;
  bool mBicycle;
  bool mWallRide;
  bool mLandingImpact;
  bool mSwaySpring;
  bool mPreloadNeedsSwitch;  // the preload runs only while mbPreloadEnabled
  bool mUpsideDownTimer;     // crash 0 after 5 s upside down
  bool mTiltNeedsCrashFromLean;
  bool mReadsCrashFromLean;  // the kart's model ignores its record's switch
  bool mRigidRearAxle;       // and the rear spin cleared on a gear change
  bool mAirSteerBoost;
  bool mStabiliserWithoutPitchTest;
  bool mResetAllowsHalfpipeExit;
  bool mCarDriveForce;  // the engine formula is not used while standing
  bool mHalveCorneringOnFrontLock;
  bool mThreeWheelContacts;        // wheel 0 against the mean of 1 and 2
  bool mTakesInAirGravScales;      // INAIRGRAVUPSCALE and INAIRGRAVDOWNSCALE reach the working values
  bool mPoweredWheelsSetDrive;     // POWEREDWHEELS other than 2 drives all four wheels
  bool mNitroCoolFloor;            // PrePhysicsStep raises the nitro cool timer to -1
  float mRearAxleForcePointScale;  // 1: the rear axle force acts at FORCEPOINT; 0: at the centre height
  float mBurnoutSteerFactor;
  float mHalfpipePushOff;  // state 4 pushes away from the wall by this × n
};

extern const FourWheelKind kATVKind;
extern const FourWheelKind kBonusCarKind;
extern const FourWheelKind kKartKind;
extern const FourWheelKind kTrikeKind;

class cFourWheelRideModel : public cFourWheelModel, public FourWheelBlockValues {
 public:
  // Halfpipe states.
  enum HalfpipeState : int32_t {
    kHalfpipeNone = 0,
    kHalfpipeRising = 1,
    kHalfpipeFalling = 2,
    kHalfpipeLanded = 3,
    kHalfpipePushedOff = 4,
  };
  // Preload states.
  enum PreloadState : int32_t { kPreloadIdle = 0, kPreloadCharging = 1, kPreloadCharged = 2, kPreloadReleased = 4 };
  static constexpr uint32_t kWallRideMaterial = 29;
  static constexpr float kDefaultProbeRadius = 2.5f;
  static constexpr float kWallRideHold = 0.3f;  // seconds a wall ride outlasts the wall
  static constexpr float kUpsideDownCrashTime = 5.0f;

  explicit cFourWheelRideModel(const FourWheelKind& kind);
  ~cFourWheelRideModel() override;

  // Body slots.
  // Asked whether to take part in a ragdoll contact (mode 1), it declines.
  void OnJigContact(int32_t mode, void* data) override;
  void UpdateDeactivation(float dt) override;
  void ResetToPose(const cVector3& position, const cMatrix33& rotation) override;
  void Integrate(float dt) override;
  void ResolveContacts(float dt) override;
  void ApplyCollisionImpulses(float dt) override;

  // Handling-model slots.
  // The per-frame control update: lean, powerslide target, smoothing, and the
  // steering limit while leaning back.
  void Simulate(float dt) override;
  bool CanCrashFromRiderCollision() override { return mCrashFromRiderCollision > 0.0f; }
  bool CanCrashFromLean() override;
  float TakeImpactValue() override;
  void SuspendSafeGround() override { mSafeGroundDelay = 3; }

  // The substep step (the vehicle's forces hook).
  virtual void Step(float dt);

  // Before contact generation, every substep.
  void PrePhysicsStep();
  // The halfpipe plane while rising or falling along a wall.
  bool GetStateRecord(cPlane& out) const;
  bool IsOnSafeGround() const;
  float GetMaxSlip() const { return mWheelspin > mDonut ? mWheelspin : mDonut; }

  // Nitro counter: spent (= duration), and refilled by duration × dt.
  void SetTurboSpent() { mNitroCounter = mNitroDuration; }
  void RechargeTurbo(float dt);

  // The stages, in the order Step runs them.
  void UpdateLandingState();
  void ApplyWheelieEndo();
  void ApplyGroundForces(float dt);
  void UpdateBicycle(float dt);
  void DetectHalfpipe(float dt);
  void FollowHalfpipe(float dt);
  void ApplyAirControl();
  void UpdatePreload(float dt);
  void ApplyBoostImpulse(float amount);
  void UpdateWallRide(float dt);
  void UpdateLandingStabiliser(float dt);
  void UpdateTurbo(float dt);
  void UpdateLandingImpact(float dt);
  void CheckCrash(float dt);
  // Crash 0 after kUpsideDownCrashTime s upside down (up · world up at
  // most 0.1) and slower than 2.0; true when it crashed.
  bool UpdateUpsideDownTimer(float dt);

  // The wall-ride timer every model shares (seconds).
  static float sWallRideTimer;

  const FourWheelKind& mKind;

  // Rider and requests the vehicle writes.
  float mRiderLeanTarget;  // -1 back .. 1 forward
  float mRiderLean;
  float mAirSteerBoost;
  int32_t mBicycleRequest;
  int32_t mPreloadHeld;
  int32_t mAutoAlign;
  int32_t mNitroRequest;
  int32_t mHalfpipeExitAllowed;
  uint32_t mbPreloadEnabled;  // the preload switch of the car and trike

  // Motion history.
  cVector3 mLastVelocity, mPrevVelocity, mAccel;
  cVector3 mLocalAccel;   // body axes, per second
  cVector3 mLocalAngVel;  // body axes: pitch, yaw, roll
  cVector3 mFilteredVelocity, mFilteredAngVel;
  float mQuietTimer;

  // Nitro.
  float mNitroCounter;
  int32_t mNitroActive;
  float mNitroCoolTimer;
  float mNormalMaxRevs, mNormalMaxTorque;

  float mWobblePhase;

  // Preload jump. mPreloadHoldTimer counts up to the PRELOADHOLDTIME value.
  float mPreloadAmount;
  int32_t mPreloadState;
  float mPreloadHoldTimer;

  // Bicycle trick: 0 idle, 1 armed, 2 and 3 on one side.
  cTimedState mTrickState;
  float mBicycleWobble;

  // Powerslide.
  float mPowerslideTarget, mPowerslideSmooth, mPowerslide, mKickTimer, mSlideAngleRef;

  float mLandingImpact;
  float mWheelieTimer, mEndoTimer;
  float mLandingStab;

  // Halfpipe and air alignment.
  int32_t mHalfpipeState;
  cPlane mHalfpipePlane;  // n · x + d = 0
  int32_t mHalfpipeTracking;
  float mProbeRadius;
  cVector3 mProbePoint;
  float mHalfpipeDist;
  float mHalfpipeYaw;
  float mHalfpipeExitTimer;

  int32_t mImpactEnabled;
  float mImpactSum;
  uint8_t mStepped;
  int32_t mSafeGroundDelay;
  uint32_t mbWallRiding;  // for the rest of the substep

  int32_t mPoweredWheels;     // gates the rear-lock factor on the drive force
  int32_t mDrivenWheelCount;  // the wheels marked driven

  // Rider sway spring (car, kart and trike).
  float mSwayVelDelta, mPrevForwardVel, mSway, mSwayVel, mSwayAccel;
  float mUpsideDownTimer;
  uint32_t mbCrashFromLean;

 protected:
  // The run-time reset the loaders and ResetToPose start with.
  void ResetState();
  // Takes the block values and sets the wheel flags and counts (after the
  // base part). poweredWheels is the record's POWEREDWHEELS (2 for the ATV).
  void ApplyBlock(const FourWheelBlockValues& block, float poweredWheels, float crashFromLean);

 private:
  bool WheelExists(int32_t index) const { return index >= 0 && index < mWheelCount; }
  // World offset of a wheel centre from the body; zero for a missing wheel.
  cVector3 WheelOffset(int32_t index) const;
  bool AllTouch(const int32_t (&wheels)[2]) const;
  bool NoneTouch(const int32_t (&wheels)[2]) const;
  bool CrashChecksOn() const;
  void SetEngineNormal();

  // The working values of one ground-force pass, handed from stage to stage.
  struct GroundPass;
  // The ground-force pass's stages, in its order: the controls' shaping
  // (burnout, crawl turn, powerslide, slides, wheel locks); the wheel spin,
  // donut and slide; the drive force; the brake, cornering, side and yaw
  // forces with the drags; and the loaded forces and torques applied in the
  // ground frame with the burnout's wobble.
  void GroundControls(GroundPass& p, float dt);
  void GroundWheelSpin(GroundPass& p, float dt);
  void GroundDriveForce(GroundPass& p);
  void GroundTyreForces(GroundPass& p);
  void GroundApply(GroundPass& p, float dt);
};
