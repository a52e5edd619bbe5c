// The handling model of the four-wheeled vehicles: one rigid body carrying up
// to eight wheels. The model does not simulate tyres one by one: it builds a
// ground frame from the wheels' contacts, measures the motion in it and
// applies a small set of forces (drive, brake, cornering, side grip, drag,
// yaw damping) at fixed points of the body, shaped by speed curves and by
// slide amounts; a launch state machine gives standing starts, wheelspin on
// the spot and a launch boost. The ATV, car, kart and trike models derive
// from it and replace its drive step with their own.
//
// Rules:
// - Substep order: ClearContacts, contact generation, ResolveContacts,
//   ApplyGravity (this model's drive step), ApplyCollisionImpulses,
//   Integrate. The ground frame, local velocities and contact count that
//   ResolveContacts makes are what the drive step uses.
// - Without a wheel on the ground the frame and the local values keep their
//   last values while grip and surface drag are 0.
// - The wheels live in a fixed array of kMaxWheels; SetParams takes NWHEELS
//   of them (0 to 8). Only SetParams allocates (the curves' samples).
// - Controls: the vehicle writes the requests (mThrottleInput, mSteerInput,
//   mBrakeInput, mHandbrakeInput) and calls Simulate once per frame.
// - Speeds in world units per second (curves are read in mph), revs in
//   revolutions per minute, angles in degrees in the parameters.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cLookupCurve.h"
#include "Kiln/cMatrix33.h"
#include "physics/vehicle/FourWheelParams.h"
#include "physics/vehicle/cFourWheelWheel.h"
#include "physics/vehicle/cPhysicalObject.h"

// A two-valued handling value at work: the value at full grip (blend 0), the
// value at no grip (blend 1) and the current blend of the two.
struct BlendedValue {
  float mValue = 0.0f;
  float mValue0 = 0.0f;
  float mValue1 = 0.0f;

  void Take(const BlendedParam& param) {
    mValue0 = param.mValue0;
    mValue1 = param.mValue1;
    mValue = param.mValue0;
  }
  // Grip 1 gives the first value, grip 0 the second.
  void Blend(float grip) { mValue = mValue0 + (mValue1 - mValue0) * (1.0f - grip); }
};

// The forces of the last drive step, for the vehicle code (its effects and
// sounds read the brake figure).
struct FourWheelForces {
  float mDriveForce;
  float mBrakeForce;
  float mLongitudinalDrag;
  float mSteerDrag;
  float mSideForce;
  float mLateralDrag;
  float mCorneringForce;
  float mBrakeFigure;

  void Clear() { *this = FourWheelForces{}; }
};

class cFourWheelModel : public cPhysicalObject, public cWheelOwner {
 public:
  static constexpr int32_t kMaxWheels = FourWheelParams::kMaxWheels;
  // Launch states (mDriveState).
  enum VehicleEngineState : int32_t {
    kDriveStanding = 0,  // held on the brake
    kDriveDriving = 1,
    kDriveWheelspin = 2,
    kDriveTurbo = 3,  // launch boost
    kDriveAirborne = 5,
  };
  // Seconds without wheel contact before the model counts as airborne.
  static constexpr float kAirborneTime = 0.1f;

  // Takes a default FourWheelParams.
  cFourWheelModel();
  ~cFourWheelModel() override;

  // Body slots.
  void UpdateDeactivation(float dt) override;
  void ClearContacts() override;
  int32_t GetGroundContactCount() override;
  void ResetToPose(const cVector3& position, const cMatrix33& rotation) override;
  void Integrate(float dt) override;
  void ResolveContacts(float dt) override;
  // The drive step: gravity and every ground force, or scaled gravity and
  // air alignment while airborne.
  void ApplyGravity(float dt) override;
  void ApplyCollisionImpulses(float dt) override;

  // Handling-model slots.
  const cVector3& GetLocalVelocity() const override { return mGroundLocalVelocity; }
  // Every request and smoothed control, the handbrake's too, to 0.
  void ClearControls() override;
  // The per-frame control smoothing, with the holding brake at a standstill.
  void Simulate(float dt) override;
  void SetAirResistance(float value) override { mAirResistance = value; }
  cWheel* GetWheel(int32_t index) override;
  const cWheel* GetWheel(int32_t index) const override;
  int32_t GetNumWheels() const override { return mWheelCount; }

  // The model's own slots.
  // The control smoothing without the holding brake; full sets the brake
  // request and the brake to 1.
  virtual void UpdateControlsFullBrake(float dt, int32_t full);
  // The working value of every two-valued parameter from mGripBlend.
  virtual void BlendGripParams();

  // What the wheels read of the model.
  float GetDistanceTravelled() const override { return mBumpDistance; }
  float GetBumpScale() const override { return mBumpScale; }
  float GetDriveSlipAmount() const override;

  // Takes the record into the working values, the body, engine, gearbox,
  // brake and curves, and the wheels.
  void SetParams(const FourWheelParams& params);

  // The launch state machine (the airborne timer first).
  void UpdateLaunchState(float dt);

  // The rail: while on, the body moves only along the rail direction (a
  // unit vector through the rail point), at most 100 units either way.
  void SetRailEnabled(uint32_t enabled) { mbRailEnabled = enabled; }
  void SetRail(const cVector3& point, const cVector3& direction, const cVector3& third);
  // Before the body integrates: momenta, forces and push-out keep their
  // rail part, angular quantities lose it.
  void ConstrainToRail();
  // After it integrates: back onto the rail segment.
  void SnapToRail();

  bool IsWheelTouching(int32_t index) const {
    return index >= 0 && index < mWheelCount && mWheels[index].mbInContact != 0;
  }

  // Launch state.
  int32_t mDriveState;
  float mAirTime;          // seconds since the last wheel contact
  float mDriveStateTimer;  // seconds in the launch boost

  float mHandbrakeInput;  // 0..1, written by the vehicle
  float mHandbrake;       // smoothed

  // Control rates.
  float mAccRate, mAccReturnRate;
  float mBrakeRate, mBrakeReturnRate;
  float mSlideRate, mSlideReturnRate;  // the handbrake's
  BlendedValue mSteerRate, mSteerReturnRate;
  cLookupCurve mSteerRateCurve;

  // Brake: the curve (scale the maximum brake force) is read at the speed in
  // mph less the offset.
  cLookupCurve mBrakeCurve;
  float mBrakeSpeedOffset;
  BrakeParams mBrakeParams;
  float mHandbrakeForceMax;
  float mBrakeTime;  // seconds the brake has been above 0
  float mWheelLockUnderBrakingTime;

  // Steering and the handling curves.
  float mSteerDragScale;
  float mMaxSteerAngle;  // degrees
  float mWheelBase;      // from the centre to each axle
  cLookupCurve mCorneringForceCurve;
  BlendedValue mCorneringForceMax;
  cLookupCurve mSideForceCurve;
  BlendedValue mSideForceMax;
  cLookupCurve mAngDampingCurve;
  BlendedValue mAngDampingMax;
  cLookupCurve mSlideScaleCurve;
  BlendedValue mTorqueSlideScale, mSideForceSlideScale, mDriveForceSlideScale, mBrakeForceSlideScale;
  BlendedValue mDriveForceSpinScale, mCorneringForceHandbrakeScale, mCorneringForceBrakeScale;  // never blended
  BlendedValue mSlideScaleAccModifier;
  BlendedValue mSlideHandbrakeRate, mSlideHandbrakeReturnRate;
  BlendedValue mSlideBrakeRate, mSlideBrakeReturnRate;
  BlendedValue mSlideSteerRate, mSlideSteerReturnRate;
  cLookupCurve mSlideHandbrakeRateCurve, mSlideBrakeRateCurve, mSlideSteerRateCurve;

  // Slide amounts, each 0..1. mWheelspin is the plain model's power slide.
  float mBrakeSlide, mHandbrakeSlide, mSteerSlide, mSlide, mWheelspin;
  float mDonut;
  float mDriveForceDonutScale, mTorqueDonutScale, mDonutSpeed, mDonutSteerScale;
  float mDriveForceTurboScale, mMaxTurboTime, mMinTurboRevScale, mMaxTurboRevScale;
  float mForcePoint, mForcePointDriveScale;
  cLookupCurve mPowerslideAccScaleCurve;  // read at the lateral speed in world units per second
  float mPowerslideAccScaleMax;
  float mPowerslideMaxVel;  // mph

  // Air.
  float mAirAlignScale, mAirAlignTorqueMax;
  cVector3 mAirAlignOffset;
  float mAirGravityScale, mAirResistance;

  // While set, the engine drives only while a wheel marked driven touches.
  uint32_t mbUseDrivenFlags;
  float mEngineRevRateNormal, mEngineRevRateRevving;

  // Surface bumps under the wheels.
  float mBumpDistance;  // world units travelled
  float mBumpScale;
  float mMaxBumpVel;  // mph

  cFourWheelWheel mWheels[kMaxWheels];
  int32_t mWheelCount;

  // Ground quantities, made by ResolveContacts.
  int32_t mGroundContacts;        // wheels touching this substep
  int32_t mFrontContacts;         // of them, front wheels
  cMatrix33 mGroundFrame;         // rows right, up (the ground normal), forward
  cVector3 mGroundContactPoint;   // mean contact point of the touching wheels
  cVector3 mGroundSurfacePoint;   // mean of their surface points (kept for the vehicle kinds)
  cVector3 mGroundLocalVelocity;  // relative to the ground, in the ground frame
  float mGroundSpeed;             // its length
  cVector3 mGroundLocalAngVel;    // pitch, yaw and roll rates
  float mGripBlend;               // mean grip of the touching wheels' surfaces
  float mSurfaceDrag;             // mean drag of those surfaces

  FourWheelForces mForces;

  // The rail.
  uint32_t mbRailEnabled;
  cVector3 mRailPoint;
  cVector3 mRailDirection;
  cVector3 mRailThird;

 protected:
  // The wheels' contact pass and the ground quantities: the front and rear
  // masks (bit i for wheel i) pick the wheels whose mean positions and
  // velocities give the ground's angular velocity; front ones also count in
  // mFrontContacts. Ends with the body's own pass.
  void ResolveWheelContacts(float dt, uint32_t frontMask, uint32_t rearMask);
  // The rail, the body's integration and every wheel's update.
  void IntegrateBodyAndWheels(float dt);
  // The engine's target revs from the drive and the clutch, then its update.
  void UpdateEngine(float dt);
  // Sum over the touching wheels with a compressed suspension of stiffness ×
  // position, over |gravity y|, within [lo, hi].
  float GetLoadRatio(float lo, float hi) const;
  // A body whose state stopped being finite (a parameter file far outside
  // sense) is put back at rest at its last finite pose, with a message.
  void KeepBodyFinite();
  // The handbrake, brake and steering slides approach what the controls ask
  // at this ground speed (units per second); steer is the steering's size.
  void ApproachSlides(float speed, float throttle, float handbrake, float brake, float steer, float dt);

 private:
  void DriveStep(float dt);

  // The working values of one drive step, handed from stage to stage.
  struct DrivePass;
  // The drive step's stages, in its order: the slides, spin and donut; the
  // engine's drive force; the brake, cornering, steering drag and side
  // forces with the power-slide push; yaw damping and drags; and the forces
  // applied in the ground frame with the force record.
  void DriveSlides(DrivePass& p, float dt);
  void DriveEngineForce(DrivePass& p);
  void DriveTyreForces(DrivePass& p);
  void DriveApply(DrivePass& p);
};
