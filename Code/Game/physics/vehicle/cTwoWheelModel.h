// The two-wheeled handling model: one rigid body with a front and a back
// wheel that steers by leaning. A lean controller turns the steering into a
// wanted lean angle and a roll torque; the turn forces follow from the lean
// actually reached. On top: the rider's weight shift, wheelie and endo
// torques, wheel spin and lock with their build-up, a wobble, separate
// front and back brakes, reverse by push, and the crash rules of a bike.
// The stunt bike (cSCBModel) derives from it.
//
// Rules:
// - One substep runs ClearContacts, contact generation, ResolveContacts,
//   ApplyGravity (gravity and the drive step), ApplyCollisionImpulses,
//   Integrate; the controls are smoothed by Simulate (the per-frame control
//   update). A frozen model is skipped by every step.
// - The ground frame's rows are right, normal and forward, built from the
//   touching wheels: forward = body right × normal, right = normal ×
//   forward, so that a force along right pushes the way a positive yaw
//   turns. Local velocities are measured in it against the ground's motion.
// - Angles in degrees unless a name says radians; speeds in world units per
//   second, speed curves indexed in mph (× 2.2374146); revs in revolutions
//   per minute; times in seconds.
// - The replay record is 360 bytes: the physical object's 168, both wheels'
//   48, then the lean, the ground frame, the local velocity, the timers and
//   the brakes. Like the base record it is restored only into the model that
//   wrote it.
// - A state that leaves the finite range (a broken parameter file) is put
//   back to the last pose at rest, with a message, rather than spreading.
// - Main thread only. Only ApplyParams allocates (the curves' samples).
#pragma once

#include <cstdint>

#include "Kiln/cLookupCurve.h"
#include "Kiln/cMatrix33.h"
#include "physics/vehicle/VehicleParamRecords.h"
#include "physics/vehicle/cPhysicalObject.h"
#include "physics/vehicle/cTwoWheelWheel.h"
#include "physics/vehicle/cWheel.h"

struct TwoWheelParams;

// Units the handling models convert between.
inline constexpr float kMphPerSpeed = 2.2374146f;   // world units per second to mph
inline constexpr float kSpeedPerMph = 0.44694445f;  // mph to world units per second
inline constexpr float kDegreesPerRadian = 57.2957763671875f;
inline constexpr float kRadiansPerDegree = 0.017453292f;

class cTwoWheelModel : public cPhysicalObject, public cWheelOwner {
 public:
  static constexpr int32_t kStateSize = 360;
  static constexpr int32_t kFrontWheel = 0;
  static constexpr int32_t kBackWheel = 1;
  static constexpr int32_t kWheelCount = 2;
  // Below 2 mph a bike with no input holds itself on both brakes.
  static constexpr float kHoldingBrakeSpeed = 0.8938889f;
  // Below 0.3 mph a brake force fades linearly to 0 (× 7.4580479 per unit).
  static constexpr float kBrakeDeadBand = 0.13408335f;
  static constexpr float kBrakeDeadBandScale = 7.4580479f;
  // Drive and brake act through a wheel only this soon after it touched.
  static constexpr float kWheelGripTime = 0.1f;
  static constexpr float kCrashTime = 0.2f;
  // The largest state the finite-state guard accepts.
  static constexpr float kMaxCoordinate = 1.0e6f;
  static constexpr float kMaxSpeed = 1.0e4f;

  // A wheel brake: the speed offset (mph) taken off before the lookup, the
  // brake-force curve and the record it was built from.
  struct Brake {
    float mSpeedOffset = 0.0f;
    cLookupCurve mCurve;
    BrakeParams mParams;
  };

  // Builds both wheels (owned, front steered, back driven), the curves and
  // the brakes, applies a default TwoWheelParams and leaves the body frozen.
  cTwoWheelModel();
  ~cTwoWheelModel() override;

  // Takes a parameter record into the working values: the body (box
  // inertia of MASS over WIDTH, HEIGHT, LENGTH), engine, gearbox (gear 0's
  // ratio taken as 0: no engine reverse), wheels, curves, brakes and the
  // scalar values. The model keeps its pose and motion.
  void ApplyParams(const TwoWheelParams& params);

  // Body operations.
  void UpdateDeactivation(float dt) override;
  void ClearContacts() override;
  int32_t GetGroundContactCount() override;
  void ResetToPose(const cVector3& position, const cMatrix33& rotation) override;
  void Integrate(float dt) override;
  void ResolveContacts(float dt) override;
  void ApplyGravity(float dt) override;
  void ApplyCollisionImpulses(float dt) override;
  int32_t GetStateSize() const override;
  void SaveState(uint8_t* record) const override;
  void RestoreState(const uint8_t* record) override;

  // Handling-model operations.
  const cVector3& GetLocalVelocity() const override;
  // Once only: the first reason stays, the gearbox goes to neutral and both
  // wheels stop spinning and locking.
  void TriggerCrash(int32_t reason) override;
  // Every request and smoothed input, both wheel brakes and the rider
  // position to 0.
  void ClearControls() override;
  // The control update: the smoothed inputs, wheel brakes and rider
  // position follow their requests; dt in seconds.
  void Simulate(float dt) override;
  void SetAirResistance(float value) override;
  cWheel* GetWheel(int32_t index) override;
  const cWheel* GetWheel(int32_t index) const override;
  int32_t GetNumWheels() const override;
  // Called at the end of ApplyCollisionImpulses; nothing here.
  virtual void PostImpulseHook(float dt);
  // The body's pose and motion within the finite range (coordinates within
  // kMaxCoordinate, speeds below kMaxSpeed), and every wheel and working
  // value the vehicle reads finite. Integrate resets a model that is not.
  virtual bool IsStateSound() const;

  // What the wheels read of the model.
  float GetDistanceTravelled() const override;
  float GetBumpScale() const override;

  // The wheel's load ratio: suspension position over its maximum (0 for a
  // wheel without travel).
  static float GetLoadRatio(const cWheel& wheel);

  // Tuning.
  float mWheelBase;  // half the distance between the wheel contact points
  float mWheelFriction;
  float mFrontForcePoint;
  float mBackForcePoint;
  cLookupCurve mTurnForceCurve;  // over TURNFORCEVELMAX mph, scale 1
  float mTurnForceMax;
  float mTurnDragForceMax;
  float mWheelSpinScale;
  float mWheelLockScale;
  float mWheelWobbleMag;
  float mWheelWobbleFreq;  // per second
  float mWobblePhase;      // seconds of wobble, 0 while none
  float mSpinRevScale;
  float mDonutForceScale;
  float mFrontSlideForceMax;
  float mBackSlideForceMax;
  float mFrontDriveForceMax;
  float mBackDriveForceMax;
  float mAirResistance;
  float mAirGravScale;
  cLookupCurve mLeanAngleCurve;  // over LEANANGLEVELMAX mph, scale LEANANGLEMAX
  cLookupCurve mLeanRateCurve;   // over LEANRATEVELMAX mph, scale LEANRATEMAXTORQUE
  float mLeanRateDamping;
  float mLeanAngle;   // measured, positive while the right axis points down
  float mLeanTarget;  // wanted, within ±90
  float mLeanAngleMax;
  float mLeanAngleBrakeScale;
  float mLeanAngleAccScale;
  float mLeanRateBrakeScale;
  float mLeanRateAccScale;
  float mLeanAngleFrictionScale;
  // The rider's weight shift along the bike: negative towards the back.
  float mRiderPosition;
  float mRiderPositionRequest;
  float mRiderPosFrontPitchModifier;  // no step reads it
  float mRiderPosBackPitchModifier;   // no step reads it
  float mRiderPosBrakeModifier;
  float mRiderPosAccModifier;
  float mStuntInitiationAngle;  // compared with the pitch in radians
  float mStuntCriticalAngle;
  float mWheelieTorque;
  float mWheelieMaintainTorque;
  float mEndoTorque;
  float mEndoMaintainTorque;
  float mReverseSpeed;  // mph
  float mReverseForce;

  cTwoWheelWheel mWheel[kWheelCount];  // front, back
  Brake mBrakes[kWheelCount];          // front, back
  float mFrontBrakeBias;

  // Ground state of the substep.
  int32_t mGroundContacts;        // wheels touching
  int32_t mFrontContacts;         // 1 while the front wheel touches
  cMatrix33 mGroundFrame;         // rows right, normal, forward
  cVector3 mGroundPoint;          // mean contact point of the touching wheels
  cVector3 mGroundLocalVelocity;  // x right, y along the normal, z forward
  cVector3 mGroundLocalAngVel;    // y the yaw rate, z the roll rate
  float mGripBlend;               // product of the touching wheels' frictions (1 with none)
  float mSurfaceDrag;             // their largest surface damping (0 with none)

  float mCrashTimer;            // slide and roll timer of the crash rules
  float mTotalDriveForce;       // front plus back longitudinal force, for effects
  float mRollDistance;          // world units travelled: the wheels' bump phase
  float mSpeedFactor;           // the wheels' bump scale
  float mCrashMaxCollisionVel;  // mph

  // Wheel brakes and their requests, 0..1.
  float mFrontBrake;
  float mFrontBrakeRequest;
  float mRearBrake;
  float mRearBrakeRequest;

  // Control rates, per second, and crash limits.
  float mAccRate;
  float mAccRateReturn;
  float mSteerRate;
  float mSteerRateReturn;
  float mBrakeRate;
  float mBrakeRateReturn;
  float mRiderPosRate;
  float mRiderPosRateReturn;
  float mCrashMaxSlideVel;  // mph
  float mCrashMaxAngVel;    // radians per second

 protected:
  // Brake force of wheel w at the forward speed, faded below 0.3 mph.
  float GetBrakeForce(int32_t w, float amount) const;
  // The drive step of ApplyGravity.
  void DriveStep(float dt);
  // Wheel placement and the body's move of Integrate: push-out into the
  // wheels, the body, gearbox, engine, then both wheels.
  void IntegrateBodyAndWheels(float dt);
  // The wobble phase grows while a wheel touches and the back wheel spins
  // or the front one is locked, at a rate in [grip / 2, 1] that jitters
  // with the forward speed; otherwise it is 0.
  void UpdateWobblePhase(float dt);
  // Distance += forward speed over the ground plane (capped) × dt.
  void UpdateRollDistance(float dt);
  // Back to the last pose at rest (with a message) when the state has left
  // the finite range (IsStateSound); true when it had to.
  bool KeepStateFinite();

 private:
  void CrashRules(float dt);

  // The working values of one drive step, handed from stage to stage.
  struct DrivePass;
  // The drive step's stages, in its order: the lean controller, the force
  // point heights and the engine target, the longitudinal forces, the
  // wheelie and endo torques, drags and turn forces, the back wheel's spin
  // and the wheel locks with the grip they take, and the limited forces
  // applied in the ground frame.
  void DriveLean(const DrivePass& p);
  void DriveEngineTarget(DrivePass& p);
  void DriveLongitudinal(DrivePass& p);
  void DriveStuntTorques(const DrivePass& p);
  void DriveTurnForces(DrivePass& p);
  void DriveWheelSlip(DrivePass& p, float dt);
  void DriveApply(DrivePass& p);
};
