// cSCBModel: construction, parameters and resets, the substep step, the
// control update, the ground-frame additions, integration with the crash
// test, the sleep rule and the queries the motorbike makes.
#include "physics/vehicle/cSCBModel.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "physics/body/cPhysicsBody.h"
#include "physics/collision/SurfacePhysics.h"
#include "physics/vehicle/HandlingMaths.h"
#include "physics/vehicle/RideSleep.h"

using handling::Clamp;
using handling::NormaliseOrZero;

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
// Sway spring: velocity change, damping and stiffness factors.
constexpr float kSwayDeltaGain = 1.2f;
// Acts on the sway velocity, while the stiffness acts on the sway itself; ResolveContacts sums
// both with the speed-change term.
constexpr float kSwayDamping = 6.0f;
constexpr float kSwayStiffness = 2.0f;

}  // namespace

// The wheel angles, bike type and camera settings name are absent from the list because
// ApplyParams fills them in the body.
cSCBModel::cSCBModel()
    : mFilteredVelocity(kZero),
      mFilteredAngVel(kZero),
      mSwayVelDelta(0.0f),
      mPrevForwardVel(0.0f),
      mSway(0.0f),
      mSwayVel(0.0f),
      mSwayAccel(0.0f),
      mStepped(0),
      mSafeGroundDelay(0) {
  // The base applied the two-wheel defaults; the block's come on top.
  ApplyParams(mParams);
  mTrickState.SetState(kPowerDownIdle);
  mTrickState.Update(0.0f);
}

cSCBModel::~cSCBModel() = default;

void cSCBModel::SetDefaults(SCBParams& params) { params.SetDefaults(); }

bool cSCBModel::LoadBikeParams(SCBParams& out, const char* name, int32_t bikeType, int32_t readOwnFile) {
  // Only the record changes here besides the reset and the bike type; the live handling values
  // stay as they are until ApplyParams runs.
  ResetState();
  mBikeType = bikeType;
  SCBParams record;
  // The global qualifier selects the free function; without it this method would call itself. The
  // record is copied out even when the result is false.
  const bool complete = ::LoadBikeParams(record, name, bikeType, readOwnFile);
  mParams = record;
  out = record;
  return complete;
}

void cSCBModel::ResetState() {
  ClearControls();
  ResetRide();
  ResetJumpNitroGrind();
  ResetAirControl();
  ResetGroundStunts();
  ResetGroundForces();
  ResetCrashTest();
  // Timers, sway and the crash test.
  mSwayVelDelta = 0.0f;
  mPrevForwardVel = 0.0f;
  mSway = 0.0f;
  mSwayVel = 0.0f;
  mSwayAccel = 0.0f;
  // Keeps IsOnSafeGround false until the next PrePhysicsStep of an unfrozen bike.
  mStepped = 0;
  // The accumulated velocities.
  mFilteredVelocity = kZero;
  mFilteredAngVel = kZero;

  SetImpactScale(0.0f);
  ClearContacts();
}

void cSCBModel::ApplyParams(const SCBParams& p) {
  // The two-wheel part goes first so that the stunt values are laid over it.
  cTwoWheelModel::ApplyParams(p);
  ApplyRideParams(p);
  ApplyJumpParams(p);
  ApplyAirParams(p);
  ApplyBalanceParams(p);
  ApplyGroundParams(p);
  ApplyCrashParams(p);

  mWheel2BodyCollAngle = p.mWheel2BodyCollAngle;
  mWheel2BodyCollAngle2 = p.mWheel2BodyCollAngle2;
  mBikeType = p.mBikeType;
  std::memcpy(mCameraSettingsName, p.mCameraSettingsName, sizeof(mCameraSettingsName));
  // The fixed-size copy may fill the whole array, so the last byte is forced to end the string.
  mCameraSettingsName[sizeof(mCameraSettingsName) - 1] = '\0';

  // Both wheels leave the suspension past the first angle and the wheel
  // past the second.
  const float first = std::cos(p.mWheel2BodyCollAngle * kRadiansPerDegree);
  // The limits are cosines, so a larger angle gives a smaller limit: 45° becomes 0.707 and 60°
  // becomes 0.5.
  const float second = std::cos(p.mWheel2BodyCollAngle2 * kRadiansPerDegree);
  for (cTwoWheelWheel& wheel : mWheel) {
    wheel.mNormalLimits[0] = first;
    wheel.mNormalLimits[1] = second;
  }
  // The constructor passes mParams itself, for which the copy is skipped.
  if (&p != &mParams) mParams = p;
}

// ---------------------------------------------------------------------------
// The substep

void cSCBModel::PrePhysicsStep(float) {
  if (!IsFrozen()) mStepped = 1;
}

void cSCBModel::Step(float dt) {
  // Counted before the frozen test, so a sleeping bike also works off the delay: after
  // SuspendSafeGround sets 3, three steps bring it to 0.
  if (mSafeGroundDelay > 0) --mSafeGroundDelay;
  if (IsFrozen()) return;
  // Cleared before the stunt updates, so an event raised in an earlier step is not reported again.
  mJumpFired = 0;
  mNitroFinished = 0;
  mTurboLaunched = 0;
  // Read once, so every branch of this step treats the bike the same way even if the crash flag
  // changes on the way.
  const bool crashed = mbCrashed != 0;
  bool stunts = !crashed;

  if (mGroundContacts > 0) {
    if (!crashed) {
      UpdateLandingState();
      // Leaning turns the bike about its own first axis, with a strength proportional to the
      // smoothed lean that Simulate keeps within ±1.
      AddTorque(mRotation.row[0] * (mRiderLean * mLeanForce));
      ApplyWheelieEndo(dt);
      UpdatePowerDown(dt);
    }
    // Full gravity on the ground, also for a crashed bike; the two air scales apply only in the
    // other branch.
    mForce += WorldGravity * mMass;
    ApplyGroundForces(dt);
    mAirTime = 0.0f;
  } else {
    mForce += WorldGravity * (mMass * mAirGravScale * mGravityScale);
    // A drag of constant size against the motion.
    mForce += NormaliseOrZero(-mLinearVelocity) * (mAirResistance * mInAirResistanceScale);
    // Leaving the ground cancels a power-down in progress. The range test relies on the states
    // from armed to mirrored having consecutive values.
    const int32_t state = mTrickState.GetState();
    if (state >= kPowerDownArmed && state <= kPowerDownMirrored) {
      mPowerDownActive = 0;
      mTrickState.SetState(kPowerDownIdle);
    }
    if (!crashed) {
      DetectHalfpipe(dt);
      ApplyAirControl();
      // Counts only the steps in the air without a crash; a step with ground contact sets it back
      // to 0.
      mAirTime += dt;
      UpdatePowerDown(dt);
    }
  }
  // Runs on the ground and in the air, ahead of the impulse conversion, so that forces added by
  // these updates count in this step.
  if (stunts) {
    UpdateGrind(dt);
    UpdatePreload(dt);
    UpdateLandingStabiliser(dt);
    UpdateTurbo(dt);
  }
  // Force × dt is added to the impulse: 100 over 0.02 s adds 2. The sums are then emptied,
  // otherwise the next step would apply them again.
  mLinearImpulse += mForce * dt;
  mAngularImpulse += mTorque * dt;
  mForce = kZero;
  mTorque = kZero;
}

void cSCBModel::Simulate(float dt) {
  // Only inputs and targets are zeroed; the lean and powerslide ease back through ApproachInput
  // instead of jumping.
  if (mbCrashed != 0) {
    mThrottleInput = 0.0f;
    mSteerInput = 0.0f;
    mBrakeInput = 0.0f;
    mRiderLeanTarget = 0.0f;
    mPowerslideTarget = 0.0f;
  }
  ApproachInput(mRiderLean, mRiderLeanTarget, mLeanRate, mLeanRate, dt);
  mRiderLean = Clamp(mRiderLean, -1.0f, 1.0f);

  // Needs ground within about 45° of level, a speed above 10 and more than half steering; failing
  // one of these drops the target to 0 at once.
  if (mGroundFrame.row[1].y > 0.7f && mGroundSpeed > 10.0f && std::fabs(mSteerInput) > 0.5f) {
    // Brake with throttle sets the full target. Releasing either lets it fade: a falloff rate of
    // 0.5 and dt 0.02 take it from 1 to 0.99.
    if (mBrakeInput > 0.5f && mThrottle > 0.05f)
      mPowerslideTarget = 1.0f;
    else
      mPowerslideTarget -= mPowerslideFalloffRate * dt;
  } else {
    mPowerslideTarget = 0.0f;
  }
  mPowerslideTarget = Clamp(mPowerslideTarget, 0.0f, 1.0f);
  // The slide fades at half the steering return rate.
  ApproachInput(mPowerslide, mPowerslideTarget, mSteerRate, mSteerRateReturn * 0.5f, dt);
  mPowerslide = Clamp(mPowerslide, 0.0f, 1.0f);

  // Rolling backwards, a fresh trick request asks for a power-down.
  if (mGroundLocalVelocity.z < -1.0f) mPowerDownRequest = mTrickRequestTimer > 0.01f ? 1 : 0;
  // Counted down after the test above, so the request is judged with its time before this update.
  if (mTrickRequestTimer > 0.0f) mTrickRequestTimer -= dt;

  // Comes last so that the two-wheel update works with the inputs already zeroed by a crash.
  cTwoWheelModel::Simulate(dt);
}

void cSCBModel::ResolveContacts(float dt) {
  cTwoWheelModel::ResolveContacts(dt);
  mGroundSpeed = mGroundLocalVelocity.Length();
  // The old value must be shifted before it is overwritten, or the acceleration would be 0.
  mPrevVelocity = mLastVelocity;
  mLastVelocity = mLinearVelocity;
  mAccel = dt > 0.0f ? (mLastVelocity - mPrevVelocity) * (1.0f / dt) : kZero;

  // The rider sway: a spring driven by the change of forward speed.
  const float forward = mGroundLocalVelocity.z;
  mSwayVelDelta = forward - mPrevForwardVel;
  // From rest, a gain of 1 in forward speed gives -1.2; with dt 0.02 the sway velocity and the
  // sway both become -0.024.
  mSwayAccel = -(kSwayDeltaGain * mSwayVelDelta + kSwayDamping * mSwayVel + kSwayStiffness * mSway);
  mSwayVel += mSwayAccel * dt;
  mSway += mSwayVel;  // the new sway velocity, not scaled by dt
  mPrevForwardVel = forward;
  mSway = Clamp(mSway, -1.0f, 1.0f);
}

void cSCBModel::ApplyCollisionImpulses(float dt) {
  cTwoWheelModel::ApplyCollisionImpulses(dt);
  // Added after the base call, so the sum includes the value as that call leaves it.
  if (mImpactEnabled != 0 && !IsFrozen()) mImpactSum += mWeightSquaredSum;
}

void cSCBModel::Integrate(float dt) {
  if (IsFrozen()) return;
  // The crash test follows the move and therefore judges the new pose.
  IntegrateBodyAndWheels(dt);
  UpdateWobblePhase(dt);
  CheckCrash(dt);
  UpdateRollDistance(dt);
  // Reaches 1 at 10 units per second in either direction; 5 gives 0.5.
  mSpeedFactor = Clamp(std::fabs(mGroundLocalVelocity.z) * 0.1f, 0.0f, 1.0f);
  const cVector3 change = dt > 0.0f ? (mLinearVelocity - mPrevLinearVelocity) * (1.0f / dt) : kZero;
  // Turns the world-space change into the bike's own axes.
  mLocalAccel = mRotation.Transform(change);
  mLocalAngVel = mRotation.Transform(mAngularVelocity);
  KeepStateFinite();
}

// Looks at raw inputs against exact zero, so the slightest stick deflection counts and keeps the
// bike awake.
bool cSCBModel::HasControlInput() const {
  return mSteerInput != 0.0f || mThrottleInput != 0.0f || mBrakeInput != 0.0f || mPreloadHeld != 0 ||
         mRiderLeanTarget != 0.0f;
}

void cSCBModel::UpdateDeactivation(float dt) {
  // The last condition keeps a crashed bike awake while its up axis is within about 26° of
  // vertical; a bike that has not crashed may sleep at any tilt.
  const bool quiet = mHangTimer == 0.0f && !HasControlInput() && mFilteredVelocity.Length() < 0.7f &&
                     mFilteredAngVel.Length() < 0.4f && (mRotation.row[1].y < 0.9f || mbCrashed == 0);
  // The quiet time lives in the body's no-movement timer.
  RideSleepStep(*this, dt, !quiet, mNoMovementTimer, mFilteredVelocity, mFilteredAngVel);
}

void cSCBModel::ResetToPose(const cVector3& position, const cMatrix33& rotation) {
  // Comes first, because the reset would otherwise undo the halfpipe permission or contacts set by
  // the later calls.
  ResetState();
  Activate();
  mHalfpipeExitAllowed = 1;
  cTwoWheelModel::ResetToPose(position, rotation);
  SetDoNotMove(0);
}

bool cSCBModel::IsStateSound() const {
  // A failed base check settles the answer before the stunt values are looked at.
  if (!cTwoWheelModel::IsStateSound()) return false;
  const float values[] = {mGroundSpeed,     mSway,           mSwayVel,         mPrevForwardVel, mTurboCharge,
                          mTurboShakePhase, mWallRideAccel,  mNitroSpent,      mPowerDownTimer, mLandingStab,
                          mRiderLean,       mPowerslide,     mPowerslideAngle, mWheelieAngle,   mStoppieAngle,
                          mWheelieDrift,    mStoppieDrift,   mDriftRate,       mPreloadAmount,  mHangTimer,
                          mAirTime,         mImpactSum,      mHalfpipeDist,    mHalfpipeYaw,    mUpsideDownTimer,
                          GetImpactScale(), mHalfpipePlane.d};
  for (float value : values)
    if (!std::isfinite(value)) return false;
  for (const cVector3* v : {&mAccel, &mLastVelocity, &mPrevVelocity, &mLocalAccel, &mLocalAngVel, &mFilteredVelocity,
                            &mFilteredAngVel, &mPowerDownDir, &mProbePoint, &mHalfpipePlane.normal})
    if (!handling::IsFinite(*v)) return false;
  return true;
}

void cSCBModel::OnJigContact(int32_t mode, void* data) {
  // Asked whether it takes part in the ragdoll contacts: it does not.
  if (mode == 1 && data != nullptr) *static_cast<uint32_t*>(data) = 0;
}

// ---------------------------------------------------------------------------
// Queries and requests of the motorbike

void cSCBModel::SuspendSafeGround() { mSafeGroundDelay = kSafeGroundSteps; }

bool cSCBModel::IsOnSafeGround() const {
  // Requires a step since the last reset and an expired delay, so a freshly placed bike is not
  // reported as standing safely.
  if (!(mSafeGroundDelay < 1 && mStepped != 0)) return false;
  const cTwoWheelWheel& front = mWheel[kFrontWheel];
  const cTwoWheelWheel& back = mWheel[kBackWheel];
  if (front.mbInContact == 0 || back.mbInContact == 0 || mContactCount != 0 || mbCrashed != 0) return false;
  const cVector3& up = mRotation.row[1];
  const cVector3& normal = mGroundFrame.row[1];
  // Bike and ground must agree within about 26°, and both must be within about 45° of level. The
  // negated form also rejects NaN, for which each comparison is false.
  if (!(up.Dot(normal) >= 0.9f && normal.y >= 0.7f && up.y >= 0.7f)) return false;
  if (!(std::fabs(front.mCentre.y - back.mCentre.y) <= 100.0f)) return false;
  // Both wheels need a surface with some friction; a friction or scale of 0 fails the test.
  for (const cTwoWheelWheel* wheel : {&front, &back})
    if (!(GetSurfaceMaterial(wheel->mMaterial).mFriction * GetSurfaceFrictionScale() >= 1e-6f)) return false;
  return true;
}
