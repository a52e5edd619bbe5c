// cFourWheelRideModel: the kind tables, construction and the parameter
// block, the reset, the control update, the substep step, the contact and
// integration passes, the crash and sleep tests and the safe-ground test.
#include "physics/vehicle/cFourWheelRideModel.h"

#include <cmath>

#include "physics/collision/SurfacePhysics.h"
#include "physics/vehicle/FourWheelMaths.h"
#include "physics/vehicle/RideSleep.h"

using namespace four_wheel;

// The header's extern declaration gives this constexpr table external linkage; without it each
// table would be local to this source file. Wheels 0 and 1 are the front pair and 2 and 3 the
// rear. This is the one kind with the bicycle, wall ride, landing impact and rigid rear axle
// stages switched on, and the one that takes the in-air gravity scales from its block.
constexpr FourWheelKind kATVKind = {
    .mFront = {0, 1},
    .mRear = {2, 3},
    .mSafeGroundPair = {0, 1},
    .mWheelieEndo = true,
    .mBicycle = true,
    .mWallRide = true,
    .mLandingImpact = true,
    .mSwaySpring = false,
    .mPreloadNeedsSwitch = false,
    .mUpsideDownTimer = false,
    .mTiltNeedsCrashFromLean = false,
    .mReadsCrashFromLean = false,
    .mRigidRearAxle = true,
    .mAirSteerBoost = true,
    .mStabiliserWithoutPitchTest = false,
    .mResetAllowsHalfpipeExit = true,
    .mCarDriveForce = false,
    .mHalveCorneringOnFrontLock = false,
    .mThreeWheelContacts = false,
    .mTakesInAirGravScales = true,
    .mPoweredWheelsSetDrive = false,
    .mNitroCoolFloor = false,
    .mRearAxleForcePointScale = 1.0f,
    .mBurnoutSteerFactor = 20.0f,
    .mHalfpipePushOff = 7.0f,
};

// The tilt crash here depends on the record's switch, and the upside-down timer covers a car
// resting on its roof. Since the powered-wheel count sets the drive, a record can turn this kind
// from rear drive to four driven wheels in ApplyBlock.
constexpr FourWheelKind kBonusCarKind = {
    .mFront = {0, 1},
    .mRear = {2, 3},
    .mSafeGroundPair = {0, 1},
    .mWheelieEndo = false,
    .mBicycle = false,
    .mWallRide = false,
    .mLandingImpact = false,
    .mSwaySpring = true,
    .mPreloadNeedsSwitch = true,
    .mUpsideDownTimer = true,
    .mTiltNeedsCrashFromLean = true,
    .mReadsCrashFromLean = true,
    .mRigidRearAxle = false,
    .mAirSteerBoost = false,
    .mStabiliserWithoutPitchTest = false,
    .mResetAllowsHalfpipeExit = true,
    .mCarDriveForce = true,
    .mHalveCorneringOnFrontLock = true,
    .mThreeWheelContacts = false,
    .mTakesInAirGravScales = false,
    .mPoweredWheelsSetDrive = true,
    .mNitroCoolFloor = false,
    .mRearAxleForcePointScale = 0.0f,
    .mBurnoutSteerFactor = 40.0f,
    .mHalfpipePushOff = 10.0f,
};

// The kart is the car but for its loader; its model never takes the record's
// CRASHFROMLEAN, so a kart never crashes by tilting.
constexpr FourWheelKind kKartKind = [] {
  // Copying the car's table means a later change there reaches the kart too.
  // mTiltNeedsCrashFromLean stays true while the switch is not read, so mbCrashFromLean remains 0
  // and CheckCrash skips its tilt test; the upside-down timer can still crash a kart.
  FourWheelKind kind = kBonusCarKind;
  kind.mReadsCrashFromLean = false;
  return kind;
}();

// The single front wheel is index 0, and -1 fills the empty place. Code that walks a wheel set
// must allow for it: AllTouch and NoneTouch skip negative entries, and WheelExists rejects them.
// With no front pair to compare, the safe-ground test uses the rear wheels 1 and 2.
constexpr FourWheelKind kTrikeKind = {
    .mFront = {0, -1},
    .mRear = {1, 2},
    .mSafeGroundPair = {1, 2},
    .mWheelieEndo = true,
    .mBicycle = false,
    .mWallRide = false,
    .mLandingImpact = false,
    .mSwaySpring = true,
    .mPreloadNeedsSwitch = true,
    .mUpsideDownTimer = false,
    .mTiltNeedsCrashFromLean = false,
    .mReadsCrashFromLean = false,
    .mRigidRearAxle = false,
    .mAirSteerBoost = true,
    .mStabiliserWithoutPitchTest = true,
    .mResetAllowsHalfpipeExit = false,
    .mCarDriveForce = true,
    .mHalveCorneringOnFrontLock = true,
    .mThreeWheelContacts = true,
    .mTakesInAirGravScales = false,
    .mPoweredWheelsSetDrive = false,
    .mNitroCoolFloor = true,
    .mRearAxleForcePointScale = 1.0f,
    .mBurnoutSteerFactor = 20.0f,
    .mHalfpipePushOff = 7.0f,
};

// ResetState leaves this alone, because clearing it for one vehicle would also end the hold time
// of another.
float cFourWheelRideModel::sWallRideTimer = 0.0f;

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
const cVector3 kWorldUp{0.0f, 1.0f, 0.0f};

constexpr float kSleepAngularSpeed = 0.2f;
// Seconds a wheelie or endo must stay beyond its angle before CheckCrash acts, so a brief bounce
// does not count.
constexpr float kCrashPitchTime = 0.2f;
// Compared with the cosine of the tilt from upright: 0.9 allows about 26 degrees.
constexpr float kSafeGroundUp = 0.9f;
constexpr float kSafeGroundUpY = 0.707f;
constexpr float kSafeGroundHeightGap = 100.0f;

// A count given as a float, truncated toward zero; values beyond any wheel
// count stay far outside 0..8 without an undefined conversion.
int32_t TruncateCount(float value) {
  // The test is written as a negated range so that NaN, which fails both comparisons, is caught as
  // well and gives -1000000. In range, 2.9 becomes 2 and -0.5 becomes 0.
  if (!(value > -1e6f && value < 1e6f)) return value > 0.0f ? 1000000 : -1000000;
  return static_cast<int32_t>(value);
}

}  // namespace

// mKind is a reference, so the table passed in must outlive the model; the four tables above have
// static storage and do. The normal engine range stays 0 until ApplyBlock reads it from the
// engine.
cFourWheelRideModel::cFourWheelRideModel(const FourWheelKind& kind)
    : mKind(kind),
      mRiderLeanTarget(0.0f),
      mRiderLean(0.0f),
      mAirSteerBoost(0.0f),
      mBicycleRequest(0),
      mPreloadHeld(0),
      mAutoAlign(0),
      mNitroRequest(0),
      mHalfpipeExitAllowed(1),
      mbPreloadEnabled(0),
      mLastVelocity(kZero),
      mPrevVelocity(kZero),
      mAccel(kZero),
      mLocalAccel(kZero),
      mLocalAngVel(kZero),
      mFilteredVelocity(kZero),
      mFilteredAngVel(kZero),
      mQuietTimer(0.0f),
      mNitroCounter(0.0f),
      mNitroActive(0),
      mNitroCoolTimer(0.0f),
      mNormalMaxRevs(0.0f),
      mNormalMaxTorque(0.0f),
      mWobblePhase(0.0f),
      mPreloadAmount(0.0f),
      mPreloadState(kPreloadIdle),
      mPreloadHoldTimer(0.0f),
      mBicycleWobble(0.0f),
      mPowerslideTarget(0.0f),
      mPowerslideSmooth(0.0f),
      mPowerslide(0.0f),
      mKickTimer(0.0f),
      mSlideAngleRef(0.0f),
      mLandingImpact(0.0f),
      mWheelieTimer(0.0f),
      mEndoTimer(0.0f),
      mLandingStab(0.0f),
      mHalfpipeState(kHalfpipeNone),
      mHalfpipePlane(kWorldUp, 0.0f),
      mHalfpipeTracking(0),
      mProbeRadius(kDefaultProbeRadius),
      mProbePoint(kZero),
      mHalfpipeDist(0.0f),
      mHalfpipeYaw(0.0f),
      mHalfpipeExitTimer(0.0f),
      mImpactEnabled(1),
      mImpactSum(0.0f),
      mStepped(0),
      mSafeGroundDelay(0),
      mbWallRiding(0),
      mPoweredWheels(2),
      mDrivenWheelCount(0),
      mSwayVelDelta(0.0f),
      mPrevForwardVel(0.0f),
      mSway(0.0f),
      mSwayVel(0.0f),
      mSwayAccel(0.0f),
      mUpsideDownTimer(0.0f),
      mbCrashFromLean(0) {
  mTrickState.SetState(0);
  mTrickState.Update(0.0f);
}

cFourWheelRideModel::~cFourWheelRideModel() = default;

// ---------------------------------------------------------------------------
// Parameters and reset

void cFourWheelRideModel::ApplyBlock(const FourWheelBlockValues& block, float poweredWheels, float crashFromLean) {
  // The assignment below replaces the whole block part, including these two scales, so they are
  // saved first and put back for kinds that do not take them from the block.
  const float gravUp = mInAirGravUpScale, gravDown = mInAirGravDownScale;
  static_cast<FourWheelBlockValues&>(*this) = block;
  if (!mKind.mTakesInAirGravScales) {
    mInAirGravUpScale = gravUp;
    mInAirGravDownScale = gravDown;
  }
  // The conversion works in place on the fresh copy, so it must follow the assignment and run once
  // per copy: 30 degrees becomes about 0.524, and a second pass would shrink it again. The crash
  // angles stay in degrees and are converted where CheckCrash uses them.
  mBicycleAngle *= kRadiansPerDegree;
  mPowerslideLeanAngle *= kRadiansPerDegree;
  mCrashFromRiderCollision = block.mCrashFromRiderCollision > 0.0f ? 1.0f : 0.0f;
  mAllowRagdoll = block.mAllowRagdoll > 0.0f ? 1.0f : 0.0f;
  mbCrashFromLean = mKind.mReadsCrashFromLean && crashFromLean > 0.0f ? 1 : 0;

  // Any count other than 2 selects all-wheel drive: 4.0 gives 4 and drives all, 2.7 truncates to 2
  // and keeps rear drive, and 0 also drives all.
  mPoweredWheels = mKind.mPoweredWheelsSetDrive ? TruncateCount(poweredWheels) : 2;
  const bool allDriven = mKind.mPoweredWheelsSetDrive && mPoweredWheels != 2;
  mDrivenWheelCount = 0;
  for (int32_t i = 0; i < mWheelCount; ++i) {
    cFourWheelWheel& wheel = mWheels[i];
    const bool front = i == mKind.mFront[0] || i == mKind.mFront[1];
    const bool rear = i == mKind.mRear[0] || i == mKind.mRear[1];
    wheel.mSteered = front ? 1 : 0;
    // The conditional applies to the whole "or" expression. Rear wheels are driven in either mode;
    // the others join only under all-wheel drive and with an index below 4.
    wheel.mDriven = rear || (allDriven && i < 4) ? 1 : 0;
    // The drive force is shared by the wheels marked driven, whatever
    // POWEREDWHEELS says: a count of 0 would divide by zero and 1 or 3
    // would scale the force up.
    if (wheel.mDriven != 0) ++mDrivenWheelCount;
  }
  mbUseDrivenFlags = 1;
  const float cosine = std::cos(mWheel2BodyCollAngle * kRadiansPerDegree);
  for (int32_t i = 0; i < GetNumWheels(); ++i) mWheels[i].mNormalLimit = cosine;
  // These become the values SetEngineNormal restores, so the engine must already hold its loaded,
  // unboosted range here. A raised range at this point would be taken as the normal one.
  mNormalMaxRevs = mEngine.GetMaxRevs();
  mNormalMaxTorque = mEngine.mTorqueCurve.GetScale();
}

// Clears motion history, trick states, timers and controls, but keeps the loaded parameters. It
// does not set mNitroCounter, mImpactSum, mSafeGroundDelay or mbPreloadEnabled, so those carry
// over a reset.
void cFourWheelRideModel::ResetState() {
  mRiderLean = mRiderLeanTarget = 0.0f;
  mBrakeSlide = mHandbrakeSlide = mSteerSlide = mSlide = mWheelspin = 0.0f;
  mDonut = 0.0f;
  mBrakeTime = 0.0f;
  mLocalAccel = mLocalAngVel = kZero;
  mGroundLocalVelocity = kZero;
  mGroundSpeed = 0.0f;
  mGroundLocalAngVel = kZero;
  mGroundFrame = kMatrix33Identity;
  mGripBlend = 1.0f;
  mSurfaceDrag = 1.0f;
  mBumpScale = 1.0f;
  mPreloadState = kPreloadIdle;
  mPreloadAmount = 0.0f;
  mPreloadHoldTimer = 0.0f;
  mPreloadHeld = 0;
  mTrickState.SetState(0);
  mBicycleWobble = 0.0f;
  mBicycleRequest = 0;
  mLandingStab = 0.0f;
  mPowerslideTarget = mPowerslideSmooth = mPowerslide = mKickTimer = mSlideAngleRef = 0.0f;
  mWheelieTimer = mEndoTimer = 0.0f;
  mLastVelocity = mPrevVelocity = mAccel = kZero;
  mFilteredVelocity = mFilteredAngVel = kZero;
  mQuietTimer = 0.0f;
  mAutoAlign = 0;
  mAirSteerBoost = 0.0f;
  mHalfpipeExitTimer = 0.0f;
  mHalfpipeState = kHalfpipeNone;
  mHalfpipeTracking = 0;
  mHalfpipeYaw = 0.0f;
  mProbeRadius = kDefaultProbeRadius;
  mLandingImpact = 0.0f;
  mWobblePhase = 0.0f;
  mNitroActive = 0;
  mNitroRequest = 0;
  mNitroCoolTimer = 0.0f;
  // A reset in the middle of a nitro burst has to put the ordinary torque range back, as clearing
  // mNitroActive alone does not touch the engine.
  SetEngineNormal();
  mSwayVelDelta = mPrevForwardVel = mSway = mSwayVel = mSwayAccel = 0.0f;
  mUpsideDownTimer = 0.0f;
  mbWallRiding = 0;
  for (int32_t i = 0; i < mWheelCount; ++i) mWheels[i].Reset();
  cPhysicsBody::ClearContacts();
  // The cast limits the assignment to the gearbox's run-time state, so the rest of mGearbox keeps
  // its setup.
  static_cast<GearboxState&>(mGearbox) = GearboxState{0, 0, 0.0f, 0.0f, 0.0f, 0};
  ClearControls();
}

// ResetState sets mGroundFrame to identity, so the new rotation must be stored after it. Otherwise
// the first pitch and ground-speed results would be measured against an unrotated frame.
void cFourWheelRideModel::ResetToPose(const cVector3& position, const cMatrix33& rotation) {
  ResetState();
  Activate();
  mGroundFrame = rotation;
  if (mKind.mResetAllowsHalfpipeExit) mHalfpipeExitAllowed = 1;
  cFourWheelModel::ResetToPose(position, rotation);
  SetDoNotMove(0);
}

// The data pointer is treated as a uint32_t answer, and writing 0 is the refusal. Other modes and
// a null pointer change nothing.
void cFourWheelRideModel::OnJigContact(int32_t mode, void* data) {
  if (mode == 1 && data != nullptr) *static_cast<uint32_t*>(data) = 0;
}

bool cFourWheelRideModel::CanCrashFromLean() { return mKind.mTiltNeedsCrashFromLean ? mbCrashFromLean != 0 : true; }

// Reading also clears: the result is what ApplyCollisionImpulses has added since the last call, so
// a second reader in the same frame would get 0.
float cFourWheelRideModel::TakeImpactValue() {
  const float value = mImpactSum;
  mImpactSum = 0.0f;
  return value;
}

// The step is proportional to the duration, so a full refill takes one second whatever the
// duration is. With a duration of 4 and dt of 0.1, each call takes off 0.4 and ten calls bring the
// counter from 4 to 0.
void cFourWheelRideModel::RechargeTurbo(float dt) {
  mNitroCounter = Clamp(mNitroCounter - mNitroDuration * dt, 0.0f, mNitroDuration);
}

void cFourWheelRideModel::SetEngineNormal() { mEngine.mTorqueCurve.SetRange(mNormalMaxRevs, mNormalMaxTorque); }

// ---------------------------------------------------------------------------
// Controls

void cFourWheelRideModel::Simulate(float dt) {
  // This must come before the smoothing and the base update. For the lean only the target is
  // zeroed, so the rider eases back to the middle at mLeanRate instead of snapping there.
  if (mbCrashed != 0) {
    mRiderLeanTarget = 0.0f;
    mPowerslideTarget = 0.0f;
    mThrottleInput = 0.0f;
    mBrakeInput = 0.0f;
    mSteerInput = 0.0f;
  }
  ApproachInput(mRiderLean, mRiderLeanTarget, mLeanRate, mLeanRate, dt);
  mRiderLean = Clamp(mRiderLean, -1.0f, 1.0f);
  // Braking while fast and steering hard starts the slide. With the brake released the target
  // falls at the falloff rate, and dropping speed or steering ends it at once. The target may sink
  // below zero; the smoothed value is clamped to 0..1, and the next braking sets the target
  // straight to 1, so no deficit builds up.
  if (mSpeed > 10.0f && std::fabs(mSteerInput) > 0.5f) {
    if (mBrakeInput > 0.5f)
      mPowerslideTarget = 1.0f;
    else
      mPowerslideTarget -= mPowerslideFalloffRate * dt;
  } else {
    mPowerslideTarget = 0.0f;
  }
  ApproachInput(mPowerslideSmooth, mPowerslideTarget, 2.0f * mSteerRate.mValue, mSteerReturnRate.mValue, dt);
  mPowerslideSmooth = Clamp(mPowerslideSmooth, 0.0f, 1.0f);
  cFourWheelModel::Simulate(dt);
  // Leaning back takes the weight off the steered wheels.
  if (mRiderLean < -0.2f) {
    // The limit meets full steering at the threshold and narrows from there: lean -0.2 gives 1.0,
    // -0.7 gives 0.5 and -1 gives 0.2, so some steering is left. It is applied after the base
    // update so that nothing in it can carry mSteer past the limit.
    const float limit = mRiderLean + 1.2f;
    mSteer = Clamp(mSteer, -limit, limit);
  }
}

// ---------------------------------------------------------------------------
// The substep

void cFourWheelRideModel::PrePhysicsStep() {
  if (mKind.mNitroCoolFloor && mNitroCoolTimer < -1.0f) mNitroCoolTimer = -1.0f;
  // IsOnSafeGround refuses until this is set, so a model needs at least one unfrozen substep
  // before its contact data is believed.
  if (!IsFrozen()) mStepped = 1;
}

// Gathers forces and torques in mForce and mTorque, on a ground or an air path chosen by
// mGroundContacts, then turns them into impulses. Gravity is applied even after a crash, while the
// rider's stages stop.
void cFourWheelRideModel::Step(float dt) {
  // Counted before the frozen test, so the delay runs out for a frozen vehicle too.
  // SuspendSafeGround sets 3, which blocks the safe-ground test until the third following Step.
  if (mSafeGroundDelay > 0) --mSafeGroundDelay;
  if (mKind.mWallRide) mbWallRiding = 0;
  if (IsFrozen()) return;
  if (mGroundContacts != 0) {
    if (mbCrashed == 0) {
      UpdateLandingState();
      if (mDriveState != kDriveStanding) {
        // Row 0 is the body's right axis, so lean pitches the vehicle. The lean of -1..1 scales
        // mLeanForce and its sign picks the direction.
        mTorque += (mRiderLean * mLeanForce) * mRotation.row[0];
        if (mKind.mWheelieEndo) ApplyWheelieEndo();
      }
    }
    mForce += mMass * WorldGravity;
    BlendGripParams();
    ApplyGroundForces(dt);
    if (mbCrashed == 0 && mKind.mBicycle) UpdateBicycle(dt);
  } else {
    mForce += (mAirGravityScale * mMass) * WorldGravity;
    if (mbCrashed == 0) {
      DetectHalfpipe(dt);
      ApplyAirControl();
    }
  }
  if (mbCrashed == 0) {
    // Preload runs on the ground and in the air, so a jump charged on the ground can be carried on
    // after take-off. Only kinds that need the switch wait for mbPreloadEnabled.
    if (mDriveState != kDriveStanding && (!mKind.mPreloadNeedsSwitch || mbPreloadEnabled != 0)) UpdatePreload(dt);
    if (mKind.mWallRide) UpdateWallRide(dt);
    UpdateLandingStabiliser(dt);
    UpdateTurbo(dt);
  }
  // The totals are folded into the impulses and then cleared; left in place, they would be applied
  // again in the next substep.
  mLinearImpulse += dt * mForce;
  mAngularImpulse += dt * mTorque;
  mForce = kZero;
  mTorque = kZero;
}

// Runs only with ground contact. A falling vehicle becomes landed on its first ground substep and
// stays so while it rolls mostly forward: at a speed of 8, a ground velocity of (1, 0.5, 8) keeps
// the state since 8 > 1.5, while (5, 1, 5) ends it. Rising and pushed-off states end on touching
// down.
void cFourWheelRideModel::UpdateLandingState() {
  if (mHalfpipeState == kHalfpipeFalling) {
    mHalfpipeState = kHalfpipeLanded;
  } else if (mHalfpipeState == kHalfpipeLanded) {
    const cVector3& v = mGroundLocalVelocity;
    const bool fastAndStraight = mSpeed >= 2.0f && std::fabs(v.z) > std::fabs(v.x) + std::fabs(v.y);
    if (!fastAndStraight) mHalfpipeState = kHalfpipeNone;
  } else if (mHalfpipeState != kHalfpipeNone) {
    mHalfpipeState = kHalfpipeNone;
  }
}

void cFourWheelRideModel::ResolveContacts(float dt) {
  if (mKind.mThreeWheelContacts)
    ResolveWheelContacts(dt, 0x1u, 0x6u);
  else
    ResolveWheelContacts(dt, 0x3u, 0xCu);
  // The old value must move down before the new one is stored. mAccel is then the velocity change
  // between two calls divided by dt, and mPrevVelocity still holds the velocity from before an
  // impact, which CheckCrash reports.
  mPrevVelocity = mLastVelocity;
  mLastVelocity = mLinearVelocity;
  mAccel = dt > 0.0f ? (mLastVelocity - mPrevVelocity) / dt : kZero;
  if (mKind.mSwaySpring) {
    const float forward = mGroundLocalVelocity.z;
    const float d = forward - mPrevForwardVel;
    mSwayVelDelta = d;
    // A damped spring pushed by the change in forward speed: 6 damps, 2 pulls back to the centre.
    // From rest, a gain of 0.5 gives -0.6, so the rider sways against the acceleration. It uses
    // the velocity and sway of the previous substep, so it must come before both updates.
    mSwayAccel = -(1.2f * d + 6.0f * mSwayVel + 2.0f * mSway);
    mSwayVel += mSwayAccel * dt;
    mSway += mSwayVel;  // kept as the rider sway does it: not scaled by dt
    mPrevForwardVel = forward;
    mSway = Clamp(mSway, -1.0f, 1.0f);
  }
}

void cFourWheelRideModel::ApplyCollisionImpulses(float dt) {
  if (IsFrozen()) return;
  for (int32_t i = 0; i < mWheelCount; ++i) mWheels[i].ApplySuspension(dt);
  cPhysicsBody::ApplyCollisionImpulses(dt);
  if (mKind.mLandingImpact) {
    UpdateLandingImpact(dt);
    if (mLandingImpact > 0.0f) {
      const cVector3& right = mRotation.row[0];
      // Takes away a share of the spin about the right axis only: a factor of 1 stops the
      // pitching, 0.25 leaves three quarters, and roll and yaw are untouched.
      mAngularVelocity -= (mAngularVelocity.Dot(right) * mWheelieLandFactor) * right;
      mTorque += (-mLandingImpact * mWheelieLandFactor * dt) * right;
    }
  }
  if (mImpactEnabled != 0) mImpactSum += mWeightSquaredSum;
}

// ---------------------------------------------------------------------------
// Integration

void cFourWheelRideModel::Integrate(float dt) {
  if (IsFrozen()) return;
  UpdateLaunchState(dt);
  IntegrateBodyAndWheels(dt);
  const int32_t rearA = mKind.mRear[0], rearB = mKind.mRear[1];
  const bool rearPair = mKind.mRigidRearAxle && WheelExists(rearA) && WheelExists(rearB);
  if (rearPair) {
    // Both rear wheels share the mean, as on a solid axle: 0.10 and 0.20 both become 0.15. This
    // follows the integration, which would otherwise part them again.
    const float mean = 0.5f * (mWheels[rearA].mSuspensionPosition + mWheels[rearB].mSuspensionPosition);
    mWheels[rearA].mSuspensionPosition = mean;
    mWheels[rearB].mSuspensionPosition = mean;
  }
  UpdateEngine(dt);
  // Neutral is chosen before the gearbox update so that this substep's update already works with
  // it.
  if (mDriveState == kDriveStanding && mThrottle < 0.1f) mGearbox.SetDriveMode(Gearbox::kDriveNeutral);
  const int32_t gear = mGearbox.mGear;
  mGearbox.Update(mEngine.mRevs, mGroundLocalVelocity.z, dt);
  if (rearPair && mGearbox.mGear != gear) {
    mWheels[rearA].mSpinAmount = 0.0f;
    mWheels[rearB].mSpinAmount = 0.0f;
  }
  // Seconds of unbroken braking; one substep without brake starts the count again.
  mBrakeTime = mBrake > 0.0f ? mBrakeTime + dt : 0.0f;
  if (mbCrashed == 0) {
    CheckCrash(dt);
    // CrashChecksOn is asked again because CheckCrash may just have crashed the vehicle, and a
    // second crash must not follow in the same substep.
    if (mKind.mUpsideDownTimer && CrashChecksOn()) UpdateUpsideDownTimer(dt);
  }
  const cVector3& forward = mGroundFrame.row[2];
  // Only the x and z parts are used, so climbing or falling adds no bump distance. The cap below
  // limits forward speed alone; reversing counts the distance back.
  const float along = forward.x * mLinearVelocity.x + forward.z * mLinearVelocity.z;
  mBumpDistance += Min(along, mMaxBumpVel * kUnitsPerMph) * dt;
  // Grows with speed up to 7 units per second: 3 gives 0.3, and 7 or more gives 0.7.
  mBumpScale = Clamp(std::fabs(mGroundLocalVelocity.z) * 0.1f, 0.0f, 0.7f);
  mLocalAccel = dt > 0.0f ? mRotation.Transform(mLinearVelocity - mPrevLinearVelocity) / dt : kZero;
  mLocalAngVel = mRotation.Transform(mAngularVelocity);
  KeepBodyFinite();
}

// ---------------------------------------------------------------------------
// Crash, sleep and safe ground

bool cFourWheelRideModel::CrashChecksOn() const {
  return EnableCrash != 0 && mbCrashCheckEnabled != 0 && mbCrashed == 0;
}

void cFourWheelRideModel::CheckCrash(float dt) {
  if (!CrashChecksOn()) return;
  // Stored ahead of the tests so that it is in place whichever of them triggers.
  mCrashCheckVector = mPrevVelocity;
  const cVector3& right = mRotation.row[0];
  const cVector3& up = mRotation.row[1];
  const cVector3& forward = mRotation.row[2];
  const bool bodyContact = mContactCount > 0;
  const int32_t wheels = mGroundContacts;

  // Tilt: lying on its side or its back with the body touching.
  const bool tiltAllowed = !mKind.mTiltNeedsCrashFromLean || mbCrashFromLean != 0;
  const bool wallRide = mKind.mWallRide && mbWallRiding != 0;
  // Three or more wheels down means the vehicle still stands on its wheels, however steep the
  // ground. A wall ride is exempt because it tilts the vehicle on purpose.
  if (bodyContact && wheels < 3 && !wallRide && tiltAllowed) {
    // right.y is the sine of the sideways tilt: 0 when level and 1 on either side. A limit of 60
    // degrees gives 0.866.
    if (std::fabs(right.y) > std::sin(mCrashTiltAngle * kRadiansPerDegree)) TriggerCrash(4);
    // On its back the right axis is level again and right.y returns to 0, so the test above misses
    // that pose. An up.y below -0.5 catches any tilt beyond 120 degrees.
    if (up.y < -0.5f) TriggerCrash(4);
  }

  // Pitch: a wheelie or an endo held too steep on one or two wheels.
  const float pitch = forward.Dot(mGroundFrame.row[1]);
  // Pitch is measured against the ground frame's normal, so driving up a slope is not taken for a
  // wheelie. With no wheels down neither branch runs and both timers keep their value, so a short
  // hop does not restart the count.
  if (wheels == 1 || wheels == 2) {
    if (pitch > std::sin(mCrashWheelieAngle * kRadiansPerDegree)) {
      mWheelieTimer += dt;
      if (mWheelieTimer > kCrashPitchTime) TriggerCrash(5);
    } else {
      mWheelieTimer = 0.0f;
    }
    if (pitch < -std::sin(mCrashEndoAngle * kRadiansPerDegree)) {
      mEndoTimer += dt;
      if (mEndoTimer > kCrashPitchTime) TriggerCrash(5);
    } else {
      mEndoTimer = 0.0f;
    }
  } else if (wheels >= 3) {
    mWheelieTimer = 0.0f;
    mEndoTimer = 0.0f;
  }

  // Collisions: the change of velocity of one substep against the limits,
  // which scale with 1 / dt.
  const cVector3& a = mAccel;
  // As mAccel is already divided by dt, dividing the limit by dt compares plain velocity changes:
  // a limit of 8 at dt 0.02 becomes 400. The minus sign picks changes toward the vehicle's
  // underside.
  if (-a.Dot(up) > SafeDivide(mCrashMaxDownDeltav, dt)) {
    TriggerCrash(1);
  } else {
    const float side = a.Dot(right);
    const float ahead = a.Dot(forward);
    // A hit taken on the body with no wheel down has its own sideways limit; exceeding either this
    // or the general one gives the same crash.
    if (std::fabs(side) > SafeDivide(mCrashMaxSideDeltavWithBody, dt) && bodyContact && wheels == 0)
      TriggerCrash(1);
    else if (std::fabs(side) > SafeDivide(mCrashMaxSideDeltav, dt) || ahead > SafeDivide(mCrashMaxFwdDeltav, dt) ||
             -ahead > SafeDivide(mCrashMaxBackDeltav, dt))
      TriggerCrash(1);
  }
}

bool cFourWheelRideModel::UpdateUpsideDownTimer(float dt) {
  // An up value of 0.1 is a tilt of about 84 degrees, so lying on the side counts as well as lying
  // on the roof. Moving faster than 2 or tipping back up clears the whole count.
  if (mSpeed > 2.0f || mRotation.row[1].Dot(kWorldUp) > 0.1f) {
    mUpsideDownTimer = 0.0f;
    return false;
  }
  mUpsideDownTimer += dt;
  if (mUpsideDownTimer > kUpsideDownCrashTime) {
    TriggerCrash(0);
    return true;
  }
  return false;
}

void cFourWheelRideModel::UpdateDeactivation(float dt) {
  // Inputs are compared with exactly zero, so the slightest held control keeps the vehicle awake.
  const bool busy = mThrottleInput != 0.0f || mSteerInput != 0.0f || mBrakeInput != 0.0f || mRiderLeanTarget != 0.0f ||
                    mPreloadHeld != 0 || mFilteredVelocity.Length() >= kTwoMph ||
                    mFilteredAngVel.Length() >= kSleepAngularSpeed ||
                    (mRotation.row[1].y >= 0.9f && mbCrashed != 0);  // a crashed vehicle standing upright stays awake
  RideSleepStep(*this, dt, busy, mQuietTimer, mFilteredVelocity, mFilteredAngVel);
}

bool cFourWheelRideModel::GetStateRecord(cPlane& out) const {
  // When this returns false, out is left as the caller had it.
  if (mHalfpipeState != kHalfpipeRising && mHalfpipeState != kHalfpipeFalling) return false;
  out = mHalfpipePlane;
  return true;
}

bool cFourWheelRideModel::IsOnSafeGround() const {
  if (mSafeGroundDelay >= 1 || mStepped == 0 || mGroundContacts < 2 || mContactCount != 0 || mbCrashed != 0)
    return false;
  const cVector3& up = mRotation.row[1];
  if (up.Dot(kWorldUp) < kSafeGroundUp || up.y < kSafeGroundUpY) return false;
  const int32_t a = mKind.mSafeGroundPair[0], b = mKind.mSafeGroundPair[1];
  // Must come before the wheels are read, since an index of -1 would reach outside the array.
  if (!WheelExists(a) || !WheelExists(b)) return false;
  if (std::fabs(mWheels[a].mCentre.y - mWheels[b].mCentre.y) > kSafeGroundHeightGap) return false;
  // A wheel on a surface with practically no friction is enough to refuse, even if the other one
  // grips.
  const float scale = GetSurfaceFrictionScale();
  for (int32_t i : {a, b})
    if (GetSurfaceMaterial(mWheels[i].mMaterial).mFriction * scale < 1e-6f) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Wheels by index

cVector3 cFourWheelRideModel::WheelOffset(int32_t index) const {
  return WheelExists(index) ? mWheels[index].mCentre - mPosition : kZero;
}

bool cFourWheelRideModel::AllTouch(const int32_t (&wheels)[2]) const {
  // Empty places are skipped, so the trike's front set {0, -1} depends on wheel 0 alone.
  for (int32_t i : wheels)
    if (i >= 0 && !IsWheelTouching(i)) return false;
  return true;
}

// Not the opposite of AllTouch: with one wheel of a pair down, both return false.
bool cFourWheelRideModel::NoneTouch(const int32_t (&wheels)[2]) const {
  for (int32_t i : wheels)
    if (i >= 0 && IsWheelTouching(i)) return false;
  return true;
}
