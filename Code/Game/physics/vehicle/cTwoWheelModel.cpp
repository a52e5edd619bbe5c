// cTwoWheelModel: set-up, the substep's body operations, the drive step,
// the control update, the crash rules and the replay record.
#include "physics/vehicle/cTwoWheelModel.h"

#include <cmath>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "physics/body/InertiaTensors.h"
#include "physics/vehicle/HandlingMaths.h"
#include "physics/vehicle/RecordWords.h"
#include "physics/vehicle/TwoWheelParams.h"

using handling::AsinDegrees;
using handling::Clamp;
using handling::IsFinite;
using handling::kTwoPi;

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
constexpr float kSixtyDegrees = 1.0471976f;  // radians
// The wobble's jitter: the forward speed over 50 mph.
constexpr float kWobbleSpeedScale = 0.044748291f;
// Frame axes shorter than this are degenerate.
constexpr float kMinAxisLength = 1e-6f;

// Record words after the physical object's 42 and the two wheels' 24.
constexpr size_t kBaseWords = cPhysicalObject::kStateSize / 4;
constexpr size_t kWheelWords = cTwoWheelWheel::kStateSize / 4;
constexpr size_t kOwnWords = kBaseWords + 2 * kWheelWords;
// The 24 own words are 3 lean and drive values, 9 for the ground frame, 3 for the local velocity
// and 9 in the tail. A field added to SaveState must be counted here and read in the same place by
// RestoreState.
static_assert((kOwnWords + 24) * 4 == cTwoWheelModel::kStateSize);

// The stunt torque of a wheelie or endo: the initiation torque below the
// initiation angle, the maintaining torque up to 60°, none above.
float StuntTorque(float x, float y, float k, float pitch, float initiationAngle, float criticalAngle, float k1,
                  float k2) {
  // Both inputs must be positive before they are multiplied: either one alone starts no stunt, and
  // two negative inputs would otherwise give a positive product.
  if (pitch < initiationAngle) return (x > 0.0f && y > 0.0f) ? x * y * k1 * k : 0.0f;
  if (pitch >= kSixtyDegrees) return 0.0f;
  const float span = criticalAngle - initiationAngle;
  if (span == 0.0f) return 0.0f;  // no maintaining range
  // u falls from 1 at the initiation angle to 0 at the critical angle, and the torque changes sign
  // where u equals x + y. With angles 0.2 and 0.8 and a pitch of 0.35, u is 0.75: inputs summing
  // to 1 give 0.1875 of k2 * k, inputs summing to 0.5 give -0.1875. Past the critical angle u is
  // negative, so a positive input sum gives a torque against the stunt.
  const float u = 1.0f - (pitch - initiationAngle) / span;
  return ((x + y) - u) * u * k2 * k;
}

// Sign test with zero counting as positive.
bool IsNegative(float x) { return x < 0.0f; }

}  // namespace

cTwoWheelModel::cTwoWheelModel()
    : mWobblePhase(0.0f),
      mLeanAngle(0.0f),
      mLeanTarget(0.0f),
      mRiderPosition(0.0f),
      mRiderPositionRequest(0.0f),
      mGroundContacts(0),
      mFrontContacts(0),
      mGroundFrame(kMatrix33Identity),
      mGroundPoint(kZero),
      mGroundLocalVelocity(kZero),
      mGroundLocalAngVel(kZero),
      mGripBlend(1.0f),
      mSurfaceDrag(0.0f),
      mCrashTimer(0.0f),
      mTotalDriveForce(0.0f),
      mRollDistance(0.0f),
      mSpeedFactor(1.0f),
      mFrontBrake(0.0f),
      mFrontBrakeRequest(0.0f),
      mRearBrake(0.0f),
      mRearBrakeRequest(0.0f) {
  // Wheels learn their owner before ApplyParams hands them parameters. The default parameters then
  // fill the handling values that the initialiser list leaves out, so the model has defined values
  // before real ones are loaded.
  for (cTwoWheelWheel& wheel : mWheel) wheel.SetOwner(this, this);
  ApplyParams(TwoWheelParams());
  Deactivate();
}

cTwoWheelModel::~cTwoWheelModel() = default;

void cTwoWheelModel::ApplyParams(const TwoWheelParams& p) {
  // Works on a copy, because the inertia is derived from the mass and the box dimensions while p
  // stays untouched.
  PhysicsBodyDesc desc = p.mBodyDesc;
  MakeBoxInertia(desc.mInertia, desc.mMass, p.mWidth, p.mHeight, p.mLength);
  Setup(desc);

  mEngine.Setup(p.mEngine);
  // Copied so that gear 0 can be changed. The push backwards comes from mReverseForce in
  // DriveLongitudinal instead of from the engine.
  GearTable gears = p.mGearbox;
  gears.mGears[0].mRatio = 0.0f;  // a motorbike has no engine reverse
  mGearbox.Setup(gears, p.mEngine.mEngineMaxRevs);

  for (int32_t w = 0; w < kWheelCount; ++w) {
    mWheel[w].SetFromParams(p.mWheels[w]);
    Brake& brake = mBrakes[w];
    const BrakeParams& b = p.mBrakes[w];
    brake.mParams = b;
    // GetBrakeForce subtracts the offset before it reads the curve, so the curve spans only the
    // speeds above it. With an offset of 10 and a maximum of 110 it covers 0 to 100, and a speed
    // of 60 mph is looked up at 50.
    brake.mSpeedOffset = b.mSpeedOffset;
    SetCurveFromList(brake.mCurve, b.mBrakeCurve, b.mNBrakeBins, BrakeParams::kMaxBrakeBins,
                     b.mBrakeVelMax - b.mSpeedOffset, b.mBrakeForceMax);
  }
  // Set after SetFromParams, so the front wheel steers and the back wheel drives whatever the
  // wheel parameters say.
  mWheel[kFrontWheel].mSteered = 1;
  mWheel[kFrontWheel].mDriven = 0;
  mWheel[kBackWheel].mSteered = 0;
  mWheel[kBackWheel].mDriven = 1;

  constexpr int32_t kCurve = TwoWheelParams::kMaxCurveBins;
  SetCurveFromList(mLeanAngleCurve, p.mLeanAngleCurve, p.mNLeanAngleBins, kCurve, p.mLeanAngleVelMax, p.mLeanAngleMax);
  SetCurveFromList(mLeanRateCurve, p.mLeanRateCurve, p.mNLeanRateBins, kCurve, p.mLeanRateVelMax, p.mLeanRateMaxTorque);
  // The peak is 1 because this curve is a share: DriveTurnForces multiplies it by mTurnForceMax or
  // mTurnDragForceMax.
  SetCurveFromList(mTurnForceCurve, p.mTurnForceCurve, p.mNTurnForceBins, kCurve, p.mTurnForceVelMax, 1.0f);

  mWheelBase = p.mWheelBase;
  mWheelFriction = p.mWheelFriction;
  mFrontForcePoint = p.mFrontForcePoint;
  mBackForcePoint = p.mBackForcePoint;
  mTurnForceMax = p.mTurnForceMax;
  mTurnDragForceMax = p.mTurnDragForceMax;
  mWheelSpinScale = p.mWheelSpinScale;
  mWheelLockScale = p.mWheelLockScale;
  mWheelWobbleMag = p.mWheelWobbleMag;
  mWheelWobbleFreq = p.mWheelWobbleFreq;
  mSpinRevScale = p.mSpinRevScale;
  mDonutForceScale = p.mDonutForceScale;
  mFrontSlideForceMax = p.mFrontSlideForceMax;
  mBackSlideForceMax = p.mBackSlideForceMax;
  mFrontDriveForceMax = p.mFrontDriveForceMax;
  mBackDriveForceMax = p.mBackDriveForceMax;
  mAirResistance = p.mAirResistance;
  mAirGravScale = p.mAirGravScale;
  mLeanRateDamping = p.mLeanRateDamping;
  mLeanAngleMax = p.mLeanAngleMax;
  mLeanAngleBrakeScale = p.mLeanAngleBrakeScale;
  mLeanAngleAccScale = p.mLeanAngleAccScale;
  mLeanRateBrakeScale = p.mLeanRateBrakeScale;
  mLeanRateAccScale = p.mLeanRateAccScale;
  mLeanAngleFrictionScale = p.mLeanAngleFrictionScale;
  mRiderPosFrontPitchModifier = p.mRiderPosFrontPitchModifier;
  mRiderPosBackPitchModifier = p.mRiderPosBackPitchModifier;
  mRiderPosBrakeModifier = p.mRiderPosBrakeModifier;
  mRiderPosAccModifier = p.mRiderPosAccModifier;
  mStuntInitiationAngle = p.mStuntInitiationAngle;
  mStuntCriticalAngle = p.mStuntCriticalAngle;
  mWheelieTorque = p.mWheelieTorque;
  mWheelieMaintainTorque = p.mWheelieMaintainTorque;
  mEndoTorque = p.mEndoTorque;
  mEndoMaintainTorque = p.mEndoMaintainTorque;
  // Kept in mph, like the crash limits for collision and slide speed; kSpeedPerMph converts them
  // where they are used.
  mReverseSpeed = p.mReverseSpeed;
  mReverseForce = p.mReverseForce;
  mFrontBrakeBias = p.mFrontBrakeBias;
  mCrashMaxCollisionVel = p.mCrashMaxCollisionVel;
  mAccRate = p.mAccRate;
  mAccRateReturn = p.mAccRateReturn;
  mSteerRate = p.mSteerRate;
  mSteerRateReturn = p.mSteerRateReturn;
  mBrakeRate = p.mBrakeRate;
  mBrakeRateReturn = p.mBrakeRateReturn;
  mRiderPosRate = p.mRiderPosRate;
  mRiderPosRateReturn = p.mRiderPosRateReturn;
  mCrashMaxSlideVel = p.mCrashMaxSlideVel;
  mCrashMaxAngVel = p.mCrashMaxAngVel;
  mSteerExpFactor = p.mSteerExpFactor;
}

// ---------------------------------------------------------------------------
// Body operations

void cTwoWheelModel::UpdateDeactivation(float dt) {
  // One failed condition is enough to wake the bike. The sleep timer runs only while both wheels
  // stand on something, no awake contact is counted, no throttle is applied and the body and its
  // suspensions are nearly still.
  bool quiet = mWheel[kFrontWheel].mbInContact != 0 && mWheel[kBackWheel].mbInContact != 0;
  quiet = quiet && mAwakeContactCount == 0 && mThrottle == 0.0f;
  // In reverse the brake value is what drives the bike backwards (see DriveLongitudinal), so a
  // held brake there is a demand to move, not a sign of rest.
  quiet = quiet && !(mGearbox.mDriveMode == Gearbox::kDriveReverse && mBrake > 0.0f);
  quiet = quiet && mSpeed < 0.4f && mAngularVelocity.Length() < 0.02f;
  for (const cTwoWheelWheel& wheel : mWheel) quiet = quiet && std::fabs(wheel.mSuspensionSpeed) < 0.5f;
  if (quiet)
    UpdateSleepTimer(dt);
  else
    Activate();
}

void cTwoWheelModel::ClearContacts() {
  cPhysicsBody::ClearContacts();
  for (cTwoWheelWheel& wheel : mWheel) wheel.ClearContacts();
  // A frozen bike keeps its ground counts, so GetGroundContactCount still reports it as standing.
  // For an awake one they must go back to zero here, because ResolveContacts adds to them.
  if (IsFrozen()) return;
  mGroundContacts = 0;
  mFrontContacts = 0;
}

int32_t cTwoWheelModel::GetGroundContactCount() { return mGroundContacts; }

void cTwoWheelModel::ResetToPose(const cVector3& position, const cMatrix33& rotation) {
  cPhysicsBody::ResetToPose(position, rotation);
  mGearbox.Reset(1);
  mEngine.Reset();
  mLeanAngle = 0.0f;
  mLeanTarget = 0.0f;
  mTotalDriveForce = 0.0f;
  for (cTwoWheelWheel& wheel : mWheel) wheel.Reset();
  // The qualified calls run this class's versions even if a derived class overrides them.
  cTwoWheelModel::ClearContacts();
  // The frame starts as the body's own axes, so it is usable before the first wheel contact.
  // ResolveContacts replaces it once a wheel touches ground with a usable normal.
  mGroundFrame = rotation;
  mGroundLocalVelocity = kZero;
  mGroundLocalAngVel = kZero;
  mbCrashed = 0;
  mCrashReason = 0;
  mCrashTimer = 0.0f;
  mWobblePhase = 0.0f;
  mRollDistance = 0.0f;
  mSpeedFactor = 1.0f;
  cTwoWheelModel::ClearControls();
}

// Gathers what the wheels touch into one ground description: point, surface velocity, grip, drag
// and a frame whose rows are right, normal and forward. ApplyGravity and the drive step work from
// these results, so they need this to have run first in the substep.
void cTwoWheelModel::ResolveContacts(float dt) {
  mGroundVelocity = kZero;
  mGroundAngVelocity = kZero;
  float grip = 1.0f;
  float drag = 0.0f;
  int32_t touching = 0;
  cVector3 pointSum = kZero, velocitySum = kZero;
  for (int32_t w = 0; w < kWheelCount; ++w) {
    cTwoWheelWheel& wheel = mWheel[w];
    wheel.ProcessContacts(dt);
    if (wheel.mbInContact == 0) continue;
    ++touching;
    ++mGroundContacts;
    if (w == kFrontWheel) ++mFrontContacts;
    pointSum += wheel.mContactPoint;
    velocitySum += wheel.mSurfaceVelocity;
    // Grip multiplies while drag takes the larger value: frictions of 0.8 and 0.5 give a grip of
    // 0.4. With no wheel touching, grip is 1 and drag 0.
    grip *= wheel.mContactFriction;
    if (wheel.mSurfaceDamping > drag) drag = wheel.mSurfaceDamping;
  }
  mGripBlend = grip;
  mSurfaceDrag = drag;

  // In the air the ground point, the frame and the local velocities keep their last values; only
  // the surface velocities have been zeroed above.
  if (touching > 0) {
    const float share = 1.0f / static_cast<float>(touching);
    mGroundPoint = pointSum * share;
    mGroundVelocity = velocitySum * share;
    const cTwoWheelWheel& front = mWheel[kFrontWheel];
    const cTwoWheelWheel& back = mWheel[kBackWheel];
    cVector3 normal;
    if (touching == 2) {
      // The more upward normal; the front one on a tie.
      normal = back.mContactPlane.normal.y > front.mContactPlane.normal.y ? back.mContactPlane.normal
                                                                          : front.mContactPlane.normal;
      // The turning of the surface follows from how the velocities at the two contacts differ: d x
      // dv / |d|^2. Contacts 2 apart along z whose velocities differ by 1 along x give 0.5 rad/s
      // about y. Coincident points would divide by zero and leave it at zero.
      const cVector3 d = back.mContactPoint - front.mContactPoint;
      const float lengthSquared = d.LengthSquared();
      if (lengthSquared > 0.0f)
        mGroundAngVelocity = d.Cross(back.mSurfaceVelocity - front.mSurfaceVelocity) / lengthSquared;
    } else {
      normal = front.mbInContact != 0 ? front.mContactPlane.normal : back.mContactPlane.normal;
    }
    const float length = normal.Length();
    // Written as a negated comparison so that a NaN length fails as well. With the counts cleared,
    // ApplyGravity treats the bike as airborne and no drive step runs on a bad frame.
    if (!(length > kMinAxisLength)) {
      mGroundContacts = 0;
      mFrontContacts = 0;
    } else {
      normal *= 1.0f / length;
      // Crossing the body's right axis with the normal gives a forward direction lying in the
      // ground plane. The product vanishes when the right axis points along the normal, as for a
      // bike flat on its side, and the body's own forward axis stands in.
      cVector3 forward = mRotation.row[0].Cross(normal);
      const float forwardLength = forward.Length();
      if (forwardLength < kMinAxisLength)
        forward = mRotation.row[2];
      else
        forward *= 1.0f / forwardLength;
      cVector3 right = normal.Cross(forward);
      right.Normalise();
      mGroundFrame = cMatrix33(right, normal, forward);
      // Taken relative to the surface, so a bike at rest on a moving platform has zero local
      // velocity. In the ground frame x is sideways, y along the normal and z forward.
      mGroundLocalVelocity = mGroundFrame.Transform(mLinearVelocity - mGroundVelocity);
      mGroundLocalAngVel = mGroundFrame.Transform(mAngularVelocity - mGroundAngVelocity);
    }
  }
  cPhysicsBody::ResolveContacts(dt);
}

// Besides gravity this sets the angular resistance and, on the ground, runs the drive step. In the
// air gravity is scaled by mAirGravScale and the wheels drive nothing. A crashed bike gets no
// angular resistance in either case, so it tumbles freely.
void cTwoWheelModel::ApplyGravity(float dt) {
  if (IsFrozen()) return;
  const bool crashed = mbCrashed != 0;
  if (mGroundContacts == 0) {
    mForce += (mMass * mAirGravScale) * WorldGravity;
    // Written straight in: the non-uniform flag stays as Setup left it.
    mAngularResistance = crashed ? kZero : cVector3(1.0f, 1.0f, 1.0f);
    return;
  }
  mForce += mMass * WorldGravity;
  mAngularResistance = crashed ? kZero : cVector3(0.8f, 0.0f, 0.0f);
  DriveStep(dt);
}

void cTwoWheelModel::ApplyCollisionImpulses(float dt) {
  if (IsFrozen()) return;
  cPhysicsBody::ApplyCollisionImpulses(dt);
  // The suspensions push only after the body's collision impulses have been applied.
  for (cTwoWheelWheel& wheel : mWheel) wheel.ApplySuspension(dt);
  PostImpulseHook(dt);
}

void cTwoWheelModel::PostImpulseHook(float) {}

// The order matters: the pose and wheels move first, the wobble, crash rules and distance then
// read the new state, and the finite check comes last so that it covers what all of them wrote.
void cTwoWheelModel::Integrate(float dt) {
  if (IsFrozen()) return;
  IntegrateBodyAndWheels(dt);
  UpdateWobblePhase(dt);
  CrashRules(dt);
  UpdateRollDistance(dt);
  KeepStateFinite();
}

void cTwoWheelModel::IntegrateBodyAndWheels(float dt) {
  // Handed over before the body integrates, so the wheels get the push-out of this same substep.
  for (cTwoWheelWheel& wheel : mWheel) wheel.mBodyPushOut = mPushOut;
  cPhysicsBody::Integrate(dt);
  // The spin taken again from the momentum at the new pose, as a restore or
  // a placement derives it: a ride restored from its record then steps on
  // exactly as it would have.
  mAngularVelocity = mWorldInvInertia.Transform(mAngularMomentum);
  // The forward speed is the one ResolveContacts measured, before this substep's motion. The
  // gearbox sees the engine's revs from before the engine's own update.
  mGearbox.Update(mEngine.mRevs, mGroundLocalVelocity.z, dt);
  mEngine.Update(dt);
  for (cTwoWheelWheel& wheel : mWheel) wheel.Update(dt);
}

void cTwoWheelModel::UpdateWobblePhase(float dt) {
  const cTwoWheelWheel& front = mWheel[kFrontWheel];
  const cTwoWheelWheel& back = mWheel[kBackWheel];
  // The phase runs only on the ground while the back wheel spins or the front wheel is locked.
  // Zero also switches the wobble off, since DriveWheelSlip tests for a phase above zero.
  if (mGroundContacts < 1 || (back.mbSpinning == 0 && front.mbLocked == 0)) {
    mWobblePhase = 0.0f;
    return;
  }
  // An irregular factor in [0, 255/256]: the low byte of the speed's bits.
  const float v = mGroundLocalVelocity.z;
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  const float jitter = static_cast<float>(bits & 0xFFu) / 256.0f;
  // A jitter of 0.5 at a speed of 10 gives a rate of about 0.78. The floor of half the grip keeps
  // the phase from running backwards at high speed, and its negated test catches NaN too; the
  // ceiling of 1 matters when v is negative, which would raise the rate.
  float rate = 1.0f - jitter * v * kWobbleSpeedScale;
  const float lowest = 0.5f * mGripBlend;
  if (!(rate > lowest)) rate = lowest;
  if (rate > 1.0f) rate = 1.0f;
  mWobblePhase += dt * rate;
}

void cTwoWheelModel::UpdateRollDistance(float dt) {
  const cVector3& forward = mGroundFrame.row[2];
  // Only the horizontal part of the motion counts. Rolling backwards lowers the distance, since
  // the cap limits forward speed alone.
  float speed = mLinearVelocity.x * forward.x + mLinearVelocity.z * forward.z;
  const float cap = mCrashMaxCollisionVel * kSpeedPerMph;
  if (speed > cap) speed = cap;
  mRollDistance += speed * dt;
  if (!std::isfinite(mRollDistance)) mRollDistance = 0.0f;
}

// TriggerCrash ignores calls after the first, so the order of the tests decides which reason is
// kept: a bike both tilted too far and sliding too long in one substep reports 5, not 2.
void cTwoWheelModel::CrashRules(float dt) {
  const cVector3& up = mRotation.row[1];
  if (mGroundContacts > 0) {
    // Tilted more than 75° from the ground; the other tests still run.
    if (mGroundFrame.row[1].Dot(up) < kSin15Degrees) TriggerCrash(5);
    const float roll = mGroundLocalAngVel.z;
    if (std::fabs(mGroundLocalVelocity.x) > mCrashMaxSlideVel * kSpeedPerMph) {
      // The slide and roll tests share one timer, so time spent in one counts towards the other.
      // It restarts when both values are back under their limits, or when it has run out.
      mCrashTimer += dt;
      if (mCrashTimer > kCrashTime) {
        mCrashTimer = 0.0f;
        TriggerCrash(2);
      }
    } else if (std::fabs(roll) > mCrashMaxAngVel) {
      // Rolling against the lean: away from upright.
      if (IsNegative(roll) != IsNegative(mLeanAngle)) mCrashTimer += dt;
      // A fast roll in the same direction as the lean's sign leaves the timer where it is instead
      // of clearing it.
      if (mCrashTimer > kCrashTime) {
        mCrashTimer = 0.0f;
        TriggerCrash(3);
      }
    } else {
      mCrashTimer = 0.0f;
    }
  } else if (mContactCount >= 1 && up.y < kSin15Degrees) {
    // With no wheel down, the tilt is measured against the world's vertical instead of the ground
    // normal, and some contact of the body is needed, so a bike upside down in mid-jump has not
    // crashed yet.
    TriggerCrash(4);
  }
}

bool cTwoWheelModel::IsStateSound() const {
  // The comparison is false for NaN and infinity, so this range test also serves as the finite
  // test for position and velocities.
  auto within = [](const cVector3& v, float limit) {
    return std::fabs(v.x) < limit && std::fabs(v.y) < limit && std::fabs(v.z) < limit;
  };
  if (!(within(mPosition, kMaxCoordinate) && IsFinite(mLinearMomentum) && IsFinite(mAngularMomentum) &&
        within(mLinearVelocity, kMaxSpeed) && within(mAngularVelocity, kMaxSpeed) && std::isfinite(mOrientation.x) &&
        std::isfinite(mOrientation.y) && std::isfinite(mOrientation.z) && std::isfinite(mOrientation.s)))
    return false;
  for (const cTwoWheelWheel& w : mWheel) {
    const float values[] = {w.mSuspensionPosition, w.mSuspensionSpeed, w.mSpinAngle,      w.mSpinSpeed,
                            w.mSpinAmount,         w.mLockAmount,      w.mSuspensionForce};
    for (float value : values)
      if (!std::isfinite(value)) return false;
    if (!IsFinite(w.mCentre)) return false;
  }
  const float values[] = {mLeanAngle,  mLeanTarget, mWobblePhase, mTotalDriveForce, mRollDistance,      mSpeedFactor,
                          mCrashTimer, mGripBlend,  mSurfaceDrag, mEngine.mRevs,    mFrontBrake,        mRearBrake,
                          mThrottle,   mBrake,      mSteer,       mRiderPosition,   mEngine.mTargetRevs};
  for (float value : values)
    if (!std::isfinite(value)) return false;
  return IsFinite(mGroundLocalVelocity) && IsFinite(mGroundLocalAngVel);
}

bool cTwoWheelModel::KeepStateFinite() {
  if (IsStateSound()) return false;
  DebugPrintf("Two-wheel model left the finite range; put back at its last pose at rest\n");
  // Local copies, so that the references passed to ResetToPose don't point at the body's own
  // members while it resets them.
  cVector3 position = mPrevPosition;
  cMatrix33 rotation = mPrevRotation;
  const bool previousSound = IsFinite(position) && IsFinite(rotation.row[0]) && IsFinite(rotation.row[1]) &&
                             IsFinite(rotation.row[2]) && std::fabs(position.x) < kMaxCoordinate &&
                             std::fabs(position.y) < kMaxCoordinate && std::fabs(position.z) < kMaxCoordinate;
  // The last pose may itself be spoilt; the origin is then the one pose known to be finite.
  if (!previousSound) {
    position = kZero;
    rotation = kMatrix33Identity;
  }
  ResetToPose(position, rotation);
  return true;
}

int32_t cTwoWheelModel::GetStateSize() const { return kStateSize; }

// The record holds the physical object, the front wheel, the back wheel and then the model's own
// words. Position alone identifies a value, so RestoreState must read in exactly this order.
void cTwoWheelModel::SaveState(uint8_t* record) const {
  cPhysicalObject::SaveState(record);
  mWheel[kFrontWheel].SaveState(record + cPhysicalObject::kStateSize);
  mWheel[kBackWheel].SaveState(record + cPhysicalObject::kStateSize + cTwoWheelWheel::kStateSize);
  size_t at = kOwnWords;
  PutRecordWord(record, at++, mLeanAngle);
  PutRecordWord(record, at++, mLeanTarget);
  PutRecordWord(record, at++, mTotalDriveForce);
  for (const cVector3& axis : mGroundFrame.row) {
    PutRecordWord(record, at++, axis.x);
    PutRecordWord(record, at++, axis.y);
    PutRecordWord(record, at++, axis.z);
  }
  PutRecordWord(record, at++, mGroundLocalVelocity.x);
  PutRecordWord(record, at++, mGroundLocalVelocity.y);
  PutRecordWord(record, at++, mGroundLocalVelocity.z);
  const float tail[9] = {mCrashTimer, mWobblePhase,      mRollDistance,  mFrontBrake,          mFrontBrakeRequest,
                         mRearBrake,  mRearBrakeRequest, mRiderPosition, mRiderPositionRequest};
  for (float value : tail) PutRecordWord(record, at++, value);
}

void cTwoWheelModel::RestoreState(const uint8_t* record) {
  cPhysicalObject::RestoreState(record);
  mWheel[kFrontWheel].RestoreState(record + cPhysicalObject::kStateSize);
  mWheel[kBackWheel].RestoreState(record + cPhysicalObject::kStateSize + cTwoWheelWheel::kStateSize);
  size_t at = kOwnWords;
  mLeanAngle = GetRecordWord<float>(record, at++);
  mLeanTarget = GetRecordWord<float>(record, at++);
  mTotalDriveForce = GetRecordWord<float>(record, at++);
  for (cVector3& axis : mGroundFrame.row) {
    axis.x = GetRecordWord<float>(record, at++);
    axis.y = GetRecordWord<float>(record, at++);
    axis.z = GetRecordWord<float>(record, at++);
  }
  mGroundLocalVelocity.x = GetRecordWord<float>(record, at++);
  mGroundLocalVelocity.y = GetRecordWord<float>(record, at++);
  mGroundLocalVelocity.z = GetRecordWord<float>(record, at++);
  // Mirrors the tail array in SaveState entry by entry; swapping two pointers would exchange
  // values without any error.
  float* tail[9] = {&mCrashTimer, &mWobblePhase,      &mRollDistance,  &mFrontBrake,          &mFrontBrakeRequest,
                    &mRearBrake,  &mRearBrakeRequest, &mRiderPosition, &mRiderPositionRequest};
  for (float* value : tail) *value = GetRecordWord<float>(record, at++);
  // A restored body has no substep before it: its change of velocity
  // starts from nothing rather than from the whole velocity.
  mPrevLinearVelocity = mLinearVelocity;
  mPrevAngularVelocity = mAngularVelocity;
  ClearContacts();
}

// ---------------------------------------------------------------------------
// Handling-model operations

const cVector3& cTwoWheelModel::GetLocalVelocity() const { return mGroundLocalVelocity; }

void cTwoWheelModel::TriggerCrash(int32_t reason) {
  if (mbCrashed != 0) return;
  cPhysicalObject::TriggerCrash(reason);
  // In neutral the engine's target follows the throttle alone, so a crashed bike's engine no
  // longer follows the road speed.
  mGearbox.SetDriveMode(Gearbox::kDriveNeutral);
  for (cTwoWheelWheel& wheel : mWheel) {
    wheel.mbSpinning = 0;
    wheel.mbLocked = 0;
  }
}

// Clears the smoothed values together with the inputs and requests behind them; otherwise Simulate
// would keep ramping towards an old request after a reset.
void cTwoWheelModel::ClearControls() {
  mThrottleInput = 0.0f;
  mSteerInput = 0.0f;
  mBrakeInput = 0.0f;
  mThrottle = 0.0f;
  mBrake = 0.0f;
  mSteer = 0.0f;
  mFrontBrake = 0.0f;
  mFrontBrakeRequest = 0.0f;
  mRearBrake = 0.0f;
  mRearBrakeRequest = 0.0f;
  mRiderPosition = 0.0f;
  mRiderPositionRequest = 0.0f;
}

void cTwoWheelModel::Simulate(float dt) {
  // The wheel brakes' requests are the brake request split by the bias,
  // anew each update: a running maximum would hold a bike's brakes on for
  // good once they had been touched, since nothing else lowers them.
  mFrontBrakeRequest = mBrakeInput * mFrontBrakeBias;
  // With a bias of 0.6 and an input of 0.5 the front brake is asked for 0.3 and the rear for 0.2.
  mRearBrakeRequest = (1.0f - mFrontBrakeBias) * mBrakeInput;

  const int32_t mode = mGearbox.mDriveMode;
  const bool idle = mThrottleInput == 0.0f && mFrontBrakeRequest == 0.0f && mRearBrakeRequest == 0.0f;
  // The speed is compared with its sign, so a bike rolling backwards out of reverse gear is held
  // as well. Reverse is excluded because its brakes would fight the intended motion.
  if (mGroundContacts >= 1 && mGroundLocalVelocity.z < kHoldingBrakeSpeed && mode != Gearbox::kDriveReverse &&
      (mode == Gearbox::kDriveNeutral || idle)) {
    // The bike holds itself still; the combined brake stays as it is.
    ApproachInput(mFrontBrake, 1.0f, mBrakeRate, mBrakeRateReturn, dt);
    ApproachInput(mRearBrake, 1.0f, mBrakeRate, mBrakeRateReturn, dt);
  } else {
    ApproachInput(mBrake, mBrakeInput, mBrakeRate, mBrakeRateReturn, dt);
    ApproachInput(mFrontBrake, mFrontBrakeRequest, mBrakeRate, mBrakeRateReturn, dt);
    ApproachInput(mRearBrake, mRearBrakeRequest, mBrakeRate, mBrakeRateReturn, dt);
  }
  ApproachInput(mSteer, mSteerInput, mSteerRate, mSteerRateReturn, dt);
  ApproachInput(mThrottle, mThrottleInput, mAccRate, mAccRateReturn, dt);
  ApproachInput(mRiderPosition, mRiderPositionRequest, mRiderPosRate, mRiderPosRateReturn, dt);

  // The drive step relies on these ranges: it uses the values as shares, in factors such as 1
  // minus a share.
  mSteer = Clamp(mSteer, -1.0f, 1.0f);
  mThrottle = Clamp(mThrottle, 0.0f, 1.0f);
  mBrake = Clamp(mBrake, 0.0f, 1.0f);
  mFrontBrake = Clamp(mFrontBrake, 0.0f, 1.0f);
  mRearBrake = Clamp(mRearBrake, 0.0f, 1.0f);
}

void cTwoWheelModel::SetAirResistance(float value) { mAirResistance = value; }

// An index outside the two wheels gives null, which callers have to expect.
cWheel* cTwoWheelModel::GetWheel(int32_t index) { return index >= 0 && index < kWheelCount ? &mWheel[index] : nullptr; }

const cWheel* cTwoWheelModel::GetWheel(int32_t index) const {
  return index >= 0 && index < kWheelCount ? &mWheel[index] : nullptr;
}

int32_t cTwoWheelModel::GetNumWheels() const { return kWheelCount; }

float cTwoWheelModel::GetDistanceTravelled() const { return mRollDistance; }
float cTwoWheelModel::GetBumpScale() const { return mSpeedFactor; }

float cTwoWheelModel::GetLoadRatio(const cWheel& wheel) {
  // Position over full travel. A wheel with no travel counts as unloaded, which avoids a division
  // by zero.
  return wheel.mMaxPos != 0.0f ? wheel.mSuspensionPosition / wheel.mMaxPos : 0.0f;
}

// ---------------------------------------------------------------------------
// The drive step

float cTwoWheelModel::GetBrakeForce(int32_t w, float amount) const {
  const float vf = mGroundLocalVelocity.z;
  const Brake& brake = mBrakes[w];
  // The result carries no direction; DriveLongitudinal gives it the sign that opposes the motion.
  // With an offset of 5 a speed of 25 mph, forwards or backwards, reads the curve at 20, and an
  // amount of 0.5 halves the value.
  float k = brake.mCurve.Evaluate(std::fabs(vf * kMphPerSpeed) - brake.mSpeedOffset) * amount;
  // Faded to 0 at rest, so that a stopped bike is not pushed by its brakes.
  if (std::fabs(vf) < kBrakeDeadBand) k *= std::fabs(vf) * kBrakeDeadBandScale;
  return k;
}

// Carries one substep's values between the drive stages. DriveStep fills the inputs at the top;
// the zeroed members are results that later stages read or modify, so a stage run too early would
// work with zeros.
struct cTwoWheelModel::DrivePass {
  float T, B, S, P;  // throttle, brake, steering, rider position
  float Bf, Bb;      // front and back brake
  float vr, vf;      // sideways and forward ground speed
  float mph;         // forward ground speed in mph
  float g;           // grip
  float a;           // drive demand
  float b;           // the larger brake
  bool crashed;
  float hF = 0.0f, hB = 0.0f;               // force point heights
  float revShare = 0.0f, roadShare = 0.0f;  // target and road revs over the maximum
  float clutch = 0.0f;
  float Ff = 0.0f, Fb = 0.0f;               // front and back longitudinal forces
  float Tf = 0.0f, Tb = 0.0f;               // front and back turn forces
  float l = 0.0f;                           // the turn's share
  float Fr = 0.0f, Fl = 0.0f, Flat = 0.0f;  // rider, longitudinal and lateral drags
};

// The stages depend on their order. DriveLean refreshes the lean angle the others use,
// DriveEngineTarget gives the rev shares, the force stages fill the front and back forces,
// DriveWheelSlip scales them and DriveApply limits and applies them. Spin and lock values read
// before DriveWheelSlip are those left from earlier. A crashed bike skips DriveLean and keeps its
// last lean angle.
void cTwoWheelModel::DriveStep(float dt) {
  DrivePass p;
  p.T = mThrottle;
  p.B = mBrake;
  p.S = mSteer;
  p.P = mRiderPosition;
  p.Bf = mFrontBrake;
  p.Bb = mRearBrake;
  p.vr = mGroundLocalVelocity.x;
  p.vf = mGroundLocalVelocity.z;
  p.mph = p.vf * kMphPerSpeed;
  p.g = mGripBlend;
  // Negative when the rear brake outweighs the throttle: throttle 0.8 with rear brake 0.3 leaves
  // 0.5, and the reverse leaves -0.5.
  p.a = p.T - p.Bb;
  p.b = p.Bf > p.Bb ? p.Bf : p.Bb;
  p.crashed = mbCrashed != 0;

  if (!p.crashed) DriveLean(p);
  DriveEngineTarget(p);
  DriveLongitudinal(p);
  DriveStuntTorques(p);
  DriveTurnForces(p);
  DriveWheelSlip(p, dt);
  DriveApply(p);
}

// Steers by leaning: picks a target lean from speed and steering, then applies a damped spring
// torque about the ground's forward axis towards it.
void cTwoWheelModel::DriveLean(const DrivePass& p) {
  const float S = p.S, g = p.g, a = p.a, b = p.b, mph = p.mph;
  const cVector3& Fw = mGroundFrame.row[2];
  const cTwoWheelWheel& back = mWheel[kBackWheel];
  mLeanAngle = -AsinDegrees(mRotation.row[0].y);
  float m = mLeanAngleCurve.Evaluate(mph);
  // A spinning back wheel allows at least its spin share of half the maximum lean, even where the
  // curve gives less: full spin with a maximum of 50 allows 25 degrees.
  if (back.mbSpinning != 0 && back.mSpinAmount * mLeanAngleMax * 0.5f > m) m = back.mSpinAmount * mLeanAngleMax * 0.5f;
  float target = m * S;
  // Poor grip deepens the target: a grip of 0.5 with a scale of 0.4 multiplies it by 1.2.
  if (g < 1.0f) target *= 1.0f + (1.0f - g) * mLeanAngleFrictionScale;
  if (back.mbSpinning == 0) {
    if (b > 0.0f) target += mLeanAngleBrakeScale * S * m * b;
    if (a > 0.0f) target += mLeanAngleAccScale * S * m * a;
  }
  mLeanTarget = Clamp(target, -90.0f, 90.0f);
  // A positive torque about forward lowers mLeanAngle, hence measured minus target: a lean of 10
  // with a target of 30 gives -20 times the curve's rate, which raises the lean.
  float r = mLeanRateCurve.Evaluate(mph) * (mLeanAngle - mLeanTarget);
  if (b > 0.0f) r *= 1.0f + b * mLeanRateBrakeScale;
  // Acceleration strengthens the torque while the bike still leans less than the target and
  // weakens it once the lean has reached or passed it.
  if (a > 0.0f)
    r *= std::fabs(mLeanAngle) >= std::fabs(mLeanTarget) ? 1.0f - a * mLeanRateAccScale : 1.0f + a * mLeanRateAccScale;
  // Grip enters squared, so half the grip leaves a quarter of the torque, damping included.
  AddTorque(Fw * ((r - mLeanRateDamping * mAngularVelocity.Dot(Fw)) * g * g));
}

void cTwoWheelModel::DriveEngineTarget(DrivePass& p) {
  const cVector3& Fw = mGroundFrame.row[2];
  const cTwoWheelWheel& back = mWheel[kBackWheel];
  // Force point heights.
  const float c = std::fabs(mRotation.row[2].Dot(Fw));
  // The more the bike leans, the lower its forces act: a lean of 30 degrees leaves 0.75 of the
  // height and 60 degrees leaves half. The factor c lowers them further as the body pitches away
  // from the ground's forward direction.
  const float leanShare = 1.0f - std::fabs(mLeanAngle) / 120.0f;
  p.hF = leanShare * c * mFrontForcePoint;
  p.hB = leanShare * c * mBackForcePoint;

  // Engine target.
  const float ratio = mGearbox.GetCurrentRatio();
  const float maxRevs = mEngine.GetMaxRevs();
  // The revs the engine would have if the back wheel rolled without slipping. Spin then blends
  // towards a share of the maximum: halfway spun, 4000 road revs and a spin target of 8000 give
  // 6000. Lock scales the result down.
  const float roadRevs = ratio * mGearbox.mFinalDrive * p.vf * Gearbox::kRevsPerRadian;
  float revs = roadRevs;
  if (back.mbSpinning != 0) revs = roadRevs + (mSpinRevScale * maxRevs - roadRevs) * back.mSpinAmount;
  if (back.mbLocked != 0) revs *= 1.0f - back.mLockAmount;
  // Replaces the spin and lock results, since in neutral the wheel and the engine are not
  // connected.
  if (mGearbox.mDriveMode == Gearbox::kDriveNeutral) revs = maxRevs * p.T;
  mEngine.SetTargetRevs(revs);
  // An engine without a rev range turns nothing.
  p.revShare = maxRevs > 0.0f ? revs / maxRevs : 1.0f;
  // A share of 1 for a missing rev range also stops the engine drive, because the demand in
  // DriveLongitudinal never exceeds 1.
  p.roadShare = maxRevs > 0.0f ? roadRevs / maxRevs : 1.0f;
}

void cTwoWheelModel::DriveLongitudinal(DrivePass& p) {
  const float T = p.T, B = p.B, P = p.P, Bf = p.Bf, Bb = p.Bb, vf = p.vf, a = p.a;
  const cTwoWheelWheel& front = mWheel[kFrontWheel];
  const cTwoWheelWheel& back = mWheel[kBackWheel];
  const float ratio = mGearbox.GetCurrentRatio();
  p.clutch = mGearbox.mEngagement;
  const float clutch = p.clutch;
  float Ff = 0.0f, Fb = 0.0f;
  // Tests time since contact rather than contact itself, so a short hop over a bump doesn't cut
  // the forces.
  if (back.mTimeSinceContact < kWheelGripTime) {
    // The engine pulls while its target revs are a smaller share of the maximum than the demand: a
    // demand of 0.8 pulls at a share of 0.5. At 0.9 it holds back instead, by how far the revs
    // exceed the throttle.
    if (p.revShare < a) {
      Fb = mEngine.GetTorque(mEngine.mRevs) * mGearbox.mFinalDrive * clutch * ratio * a;
      if (P < 0.0f) Fb *= 1.0f + mRiderPosAccModifier * P;
    } else {
      const float braking = std::fabs(ratio) * (p.revShare - T) * clutch * mEngine.mFriction;
      Fb = vf > 0.0f ? -braking : braking;
    }
  }
  // Here the brake value acts as a reverse throttle, pushing equally at both wheels. With a
  // reverse speed of 5, rolling backwards at 5 cancels the push, and going faster turns it into a
  // forward force. Any forward speed counts as 0, so it gets the full push.
  if (mGearbox.mDriveMode == Gearbox::kDriveReverse) {
    // Fades out as the reverse speed is reached.
    const float x = -(mReverseSpeed * kSpeedPerMph + (vf < 0.0f ? vf : 0.0f)) * mReverseForce * B;
    Ff = x;
    Fb += x;
  }
  if (front.mTimeSinceContact < kWheelGripTime) {
    float k = GetBrakeForce(kFrontWheel, Bf);
    if (P > 0.0f) k *= 1.0f + mRiderPosBrakeModifier * P;
    // Added to whatever reverse push is already there, and directed against the motion.
    Ff += vf > 0.0f ? -k : k;
  }
  if (back.mTimeSinceContact < kWheelGripTime) {
    const float k = GetBrakeForce(kBackWheel, Bb);
    Fb += vf > 0.0f ? -k : k;
  }
  p.Ff = Ff;
  p.Fb = Fb;
}

void cTwoWheelModel::DriveStuntTorques(const DrivePass& p) {
  // Wheelie and endo, along the ground right axis.
  const float T = p.T, P = p.P, Bf = p.Bf, Bb = p.Bb, vf = p.vf;
  const cVector3& R = mGroundFrame.row[0];
  const cVector3& N = mGroundFrame.row[1];
  // The angle of the body's forward axis above the ground plane. Rounding can take the dot product
  // slightly past 1, where asin would return NaN, hence the clamp.
  const float pitch = std::asin(Clamp(mRotation.row[2].Dot(N), -1.0f, 1.0f));
  if (mWheel[kFrontWheel].mbInContact != 0) {
    // Scales the endo with speed near rest, so that holding the front brake on a standing bike
    // doesn't tip it.
    const float speedShare = Clamp(std::fabs(vf) * kBrakeDeadBandScale, 0.0f, 1.0f);
    AddTorque(R * StuntTorque(P, Bf, speedShare, pitch, mStuntInitiationAngle, mStuntCriticalAngle, mEndoTorque,
                              mEndoMaintainTorque));
  }
  // Subtracted because a positive torque about the right axis turns the nose down, while a wheelie
  // lifts it. It needs the rider back (P below 0) and more throttle than rear brake.
  if (mWheel[kBackWheel].mbInContact != 0)
    mTorque -= R * StuntTorque(-P, T - Bb, 1.0f, pitch, mStuntInitiationAngle, mStuntCriticalAngle, mWheelieTorque,
                               mWheelieMaintainTorque);
}

void cTwoWheelModel::DriveTurnForces(DrivePass& p) {
  const float S = p.S, P = p.P, vr = p.vr, vf = p.vf, mph = p.mph;
  const cTwoWheelWheel& back = mWheel[kBackWheel];
  // Drags.
  p.Fr = -0.0003125f * mAirResistance * (1.0f - P) * std::fabs(vf) * vf;
  // Multiplying by |v| * v makes a drag quadratic while keeping it against the motion. The rider's
  // own part depends on position: fully forward removes it and fully back doubles it.
  p.Fl = -0.0003125f * mAirResistance * std::fabs(vf) * vf - 0.000625f * mSurfaceDrag * std::fabs(vf) * vf;
  p.Flat = -0.000625f * mSurfaceDrag * std::fabs(vr) * vr;

  // Turn forces and side grip.
  float Tf = 0.0f, Tb = 0.0f, l = 0.0f;
  if (!p.crashed) {
    if (back.mbSpinning != 0 && vf < 17.877777f) {
      // A spinning back wheel swings out at low speed (a donut).
      const float c40 = mLeanAngleCurve.Evaluate(40.0f);
      if (c40 > 1e-6f) {
        l = Clamp(mLeanAngle / c40, -1.0f, 1.0f);
        // k runs from 0.1 at rest to 1.1 at the speed limit of this branch, and is clamped only
        // after v is computed. At rest the front gets 0.1 of v and the back -0.9, opposite pushes
        // that swing the bike round; as k reaches 1 the whole force moves to the front.
        float k = std::fabs(vf) * 0.055935364f + 0.1f;
        const float t = mTurnForceCurve.Evaluate(17.877777f);
        const float v = (mDonutForceScale - (mDonutForceScale - 1.0f) * k) * t * mTurnForceMax * l;
        k = Clamp(k, 0.0f, 1.0f);
        Tf = v * k;
        Tb = -(1.0f - k) * v;
      }
    } else if (vf < 0.0f && mGearbox.mDriveMode == Gearbox::kDriveReverse) {
      // In reverse the steering input sets the turn directly, not the lean, and the force acts at
      // the back wheel.
      l = S;
      Tb = mTurnForceCurve.Evaluate(20.0f) * mTurnForceMax * S;
    } else {
      const float c2 = mLeanAngleCurve.Evaluate(mph);
      if (c2 > 1e-6f) {
        // How much of the lean that full steering gives at this speed has been reached: 20 degrees
        // where the curve gives 40 is half. The test above avoids dividing by a curve value near
        // zero.
        l = Clamp(mLeanAngle / c2, -1.0f, 1.0f);
        Tf = mTurnForceCurve.Evaluate(mph) * mTurnForceMax * l;
      }
    }
    // Cornering costs forward speed. The drag goes to the front wheel's force and grows with the
    // turn's share to either side.
    const float turnDrag = mTurnForceCurve.Evaluate(std::fabs(mph)) * mTurnDragForceMax * std::fabs(l);
    p.Ff += vf > 0.0f ? -turnDrag : turnDrag;
    // The sideways speed at each force point is the bike's own plus the parts from yaw and roll,
    // and friction opposes it. Sideways speed 1, yaw rate 0.5 and mWheelBase 0.8 give 1.4 at the
    // front and 0.6 at the back without roll. mWheelBase serves here as the distance from the
    // centre to each wheel.
    const float w = mGroundLocalAngVel.y * mWheelBase;
    const float roll = mGroundLocalAngVel.z;
    Tf -= (vr + w - roll * mFrontForcePoint) * mWheelFriction;
    Tb -= (vr - w - roll * mBackForcePoint) * mWheelFriction;
  }
  p.Tf = Tf;
  p.Tb = Tb;
  p.l = l;
}

void cTwoWheelModel::DriveWheelSlip(DrivePass& p, float dt) {
  const float T = p.T, P = p.P, Bf = p.Bf, Bb = p.Bb, g = p.g, a = p.a, l = p.l, clutch = p.clutch;
  cTwoWheelWheel& front = mWheel[kFrontWheel];
  cTwoWheelWheel& back = mWheel[kBackWheel];
  float &Ff = p.Ff, &Fb = p.Fb, &Tf = p.Tf, &Tb = p.Tb;

  // Back wheel spin.
  float s0 = 0.0f;
  if (Bf > 0.0f && a > 0.5f && mGearbox.mGear == 1) s0 = a * Bf;  // a brake-held burn-out
  // Spin starts when the demand beats the grip, and low road revs favour it. With a road share of
  // 0.2 and a demand of 0.9, full grip gives 0.32 and half grip 0.67. A rider fully back on full
  // grip cancels it.
  float s1 = (1.0f - p.roadShare) * a - 0.4f * g * g * g;
  if (P < 0.0f) s1 *= 1.0f + g * g * P;
  float s = s0 > s1 ? s0 : s1;
  // Small values are dropped so that the wheel doesn't hover at a barely visible spin.
  if (s < 0.1f) s = 0.0f;
  float spin = back.mSpinAmount;
  if (s > spin) {
    // Grows at the wheel's rate, then is scaled by the clutch, so a disengaged clutch takes the
    // spin away at once.
    spin += a * back.mSpinRate * dt;
    spin *= clutch;
  } else if (s < spin) {
    // Closing the throttle or braking at the rear cuts the spin straight away: throttle 0.3
    // without brake takes a spin of 0.6 down to 0.3. A negative result is caught by the clamp
    // below. Otherwise it decays, at full demand at only a tenth of the rate.
    if (T - 2.0f * Bb < spin)
      spin = T - 2.0f * Bb;
    else
      spin -= (1.0f - 0.9f * a) * back.mSpinRate * dt;
    spin *= clutch;
  }
  back.mSpinAmount = Clamp(spin, 0.0f, 1.0f);
  back.mbSpinning = back.mSpinAmount > 0.0f ? 1 : 0;

  // Spin takes grip.
  if (a > 0.0f) {
    // Demand 1, spin 0.5 and a scale of 0.4 leave 0.8 of the force. The sideways forces lose grip
    // only in proportion to the turn's share.
    Ff *= 1.0f - a * front.mSpinAmount * mWheelSpinScale;
    Tf *= 1.0f - std::fabs(l) * front.mSpinAmount * mWheelSpinScale * a;
    Fb *= 1.0f - a * back.mSpinAmount * mWheelSpinScale;
    Tb *= 1.0f - std::fabs(l) * back.mSpinAmount * mWheelSpinScale * a;
  }

  // Wheel lock builds with the lean under braking.
  const float leanShareOfMax = mLeanAngleMax != 0.0f ? std::fabs(mLeanAngle) / mLeanAngleMax : 0.0f;
  auto lock = [&](cTwoWheelWheel& wheel, float brake) {
    if (!(brake > 0.0f)) return;
    // Nothing locks until the lean share times the brake passes 0.2: a lean share of 0.8 under
    // full brake gives a target of 0.6. The amount climbs to the target at mLockRate but drops to
    // it immediately.
    const float target = Clamp(leanShareOfMax * brake - 0.2f, 0.0f, 1.0f);
    if (wheel.mLockAmount > target) {
      wheel.mLockAmount = target;
    } else {
      wheel.mLockAmount += wheel.mLockRate * dt;
      if (wheel.mLockAmount > target) wheel.mLockAmount = target;
    }
    wheel.mbLocked = wheel.mLockAmount > 0.0f ? 1 : 0;
  };
  lock(back, Bb);
  lock(front, Bf);

  // Locked wheels lose grip.
  if (front.mbLocked != 0) {
    Ff *= 1.0f - front.mLockAmount * mWheelLockScale * Bf;
    Tf *= 1.0f - std::fabs(l) * front.mLockAmount * mWheelLockScale * Bf;
  }
  if (back.mbLocked != 0) {
    Fb *= 1.0f - back.mLockAmount * mWheelLockScale * Bb;
    Tb *= 1.0f - std::fabs(l) * back.mLockAmount * mWheelLockScale * Bb;
  }

  // Wobble.
  if (mWobblePhase > 0.0f) {
    const float m = back.mSpinAmount > front.mLockAmount ? back.mSpinAmount : front.mLockAmount;
    // Swings the back sideways in a sine, sized by the stronger of back spin and front lock, so it
    // fades as the wheel regains its hold.
    Tb += std::sin(mWheelWobbleFreq * mWobblePhase * kTwoPi) * mWheelWobbleMag * m;
  }
}

void cTwoWheelModel::DriveApply(DrivePass& p) {
  const float g = p.g;
  const cVector3& R = mGroundFrame.row[0];
  const cVector3& N = mGroundFrame.row[1];
  const cVector3& Fw = mGroundFrame.row[2];
  cTwoWheelWheel& front = mWheel[kFrontWheel];
  cTwoWheelWheel& back = mWheel[kBackWheel];
  float &Ff = p.Ff, &Fb = p.Fb, &Tf = p.Tf, &Tb = p.Tb;

  // Limits: a crashed bike's forces follow its suspension.
  float kF = 1.0f, kB = 1.0f;
  // The crash factors follow the suspension load: an unloaded front wheel keeps 0.25 of its limit
  // and the back 0.5, half load gives 0.625 and 0.75, and full load gives both 1.
  if (p.crashed) {
    kF = Clamp(GetLoadRatio(front) * 0.75f + 0.25f, 0.25f, 1.0f);
    kB = Clamp((GetLoadRatio(back) + 1.0f) * 0.5f, 0.5f, 1.0f);
  }
  // Clamped after the drive, brake, drag and slip terms are summed, so together they can't pass
  // what the grip allows; half the grip halves each limit.
  Ff = Clamp(Ff, -mFrontDriveForceMax * g * kF, mFrontDriveForceMax * g * kF);
  Tf = Clamp(Tf, -mFrontSlideForceMax * g * kF, mFrontSlideForceMax * g * kF);
  Fb = Clamp(Fb, -mBackDriveForceMax * g * kB, mBackDriveForceMax * g * kB);
  Tb = Clamp(Tb, -mBackSlideForceMax * g * kB, mBackSlideForceMax * g * kB);

  // Application in the ground frame.
  AddForceAtPoint(Fw * (Ff + 0.5f * p.Fl), Fw * mWheelBase + N * p.hF);
  // The force points sit above the centre by the heights from DriveEngineTarget, so driving and
  // braking also pitch the bike. Each wheel takes half of the longitudinal drag.
  AddForceAtPoint(Fw * (Fb + 0.5f * p.Fl), Fw * -mWheelBase + N * p.hB);
  // The sideways forces act together at the mean height, without a lever along the bike. The
  // turning moment they would have at their wheels is the separate torque below: 100 at the front
  // and 40 at the back with mWheelBase 0.8 give 48.
  AddForceAtPoint(R * (p.Flat + Tb + Tf), N * (0.5f * (p.hF + p.hB)));
  AddForce(Fw * p.Fr);
  AddTorque(N * ((Tf - Tb) * mWheelBase));

  // The turn forces load the suspensions.
  front.mSuspensionForce += (1.0f - std::fabs(front.mAxisAlignment)) * Tf;
  // The wheel takes its turn force into the suspension only as far as its axis is out of
  // alignment; an alignment of 1 or -1 adds nothing.
  back.mSuspensionForce += (1.0f - std::fabs(back.mAxisAlignment)) * Tb;
  // Holds the limited wheel forces; the longitudinal and rider drags applied above are not part of
  // it.
  mTotalDriveForce = Fb + Ff;
}
