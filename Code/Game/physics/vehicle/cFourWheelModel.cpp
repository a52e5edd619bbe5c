// cFourWheelModel: set-up, the ground frame, the launch state machine, the
// control smoothing, the plain model's drive step, integration and sleep,
// and the rail.
#include "physics/vehicle/cFourWheelModel.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "physics/body/InertiaTensors.h"
#include "physics/vehicle/FourWheelMaths.h"
#include "physics/vehicle/HandlingMaths.h"

using namespace four_wheel;
using handling::IsFinite;

namespace {

// Simulates a four-wheeled vehicle as one rigid body with wheels, engine and gearbox.
// ResolveContacts averages the touching wheels into a ground frame, grip and drag; Simulate eases
// the control inputs; ApplyGravity applies either air forces or DriveStep, which turns controls
// and ground motion into forces; Integrate advances launch state, body, wheels, engine and
// gearbox. The drive step reads the ground values left by contact resolution, so contacts must be
// resolved first. mDriveState, moved on by UpdateLaunchState, selects the force formulas and the
// engine's rev rate.
const cVector3 kZero{0.0f, 0.0f, 0.0f};

constexpr float kSettleTime = 2.0f;                // seconds of settling before sleep
constexpr float kSlopeAwakeNormalY = 0.86602539f;  // cos 30°: steeper ground keeps the body awake
// A shorter contact normal, or a shorter forward axis built from it, is treated as having no
// direction.
constexpr float kMinNormalLength = 1e-6f;
// A combined slide below this counts as none.
constexpr float kMinSlide = 0.2f;
// Steering fractions up to this give no cornering force.
constexpr float kMinCorneringSteer = 0.05f;
constexpr float kDragFactor = 0.000625f;
// The rail runs this far to either side of mRailPoint.
constexpr float kRailReach = 100.0f;
// Share of the angular momentum kept at each constrained step.
constexpr float kRailAngularKeep = 0.7f;
// Share of the spin about the rail taken away at each snap.
constexpr float kRailAngularSnap = 0.1f;

}  // namespace

cFourWheelModel::cFourWheelModel()
    : mDriveState(kDriveStanding),
      mAirTime(0.0f),
      mDriveStateTimer(0.0f),
      mHandbrakeInput(0.0f),
      mHandbrake(0.0f),
      mAccRate(0.0f),
      mAccReturnRate(0.0f),
      mBrakeRate(0.0f),
      mBrakeReturnRate(0.0f),
      mSlideRate(0.0f),
      mSlideReturnRate(0.0f),
      mBrakeSpeedOffset(0.0f),
      mHandbrakeForceMax(0.0f),
      mBrakeTime(0.0f),
      mWheelLockUnderBrakingTime(0.0f),
      mSteerDragScale(0.0f),
      mMaxSteerAngle(0.0f),
      mWheelBase(0.0f),
      mBrakeSlide(0.0f),
      mHandbrakeSlide(0.0f),
      mSteerSlide(0.0f),
      mSlide(0.0f),
      mWheelspin(0.0f),
      mDonut(0.0f),
      mDriveForceDonutScale(0.0f),
      mTorqueDonutScale(0.0f),
      mDonutSpeed(0.0f),
      mDonutSteerScale(0.0f),
      mDriveForceTurboScale(0.0f),
      mMaxTurboTime(0.0f),
      mMinTurboRevScale(0.0f),
      mMaxTurboRevScale(0.0f),
      mForcePoint(0.0f),
      mForcePointDriveScale(0.0f),
      mPowerslideAccScaleMax(0.0f),
      mPowerslideMaxVel(0.0f),
      mAirAlignScale(0.0f),
      mAirAlignTorqueMax(0.0f),
      mAirAlignOffset(kZero),
      mAirGravityScale(0.0f),
      mAirResistance(0.0f),
      mbUseDrivenFlags(0),
      mEngineRevRateNormal(0.0f),
      mEngineRevRateRevving(0.0f),
      mBumpDistance(0.0f),
      mBumpScale(1.0f),
      mMaxBumpVel(0.0f),
      mWheelCount(0),
      mGroundContacts(0),
      mFrontContacts(0),
      mGroundFrame(kMatrix33Identity),
      mGroundContactPoint(kZero),
      mGroundSurfacePoint(kZero),
      mGroundLocalVelocity(kZero),
      mGroundSpeed(0.0f),
      mGroundLocalAngVel(kZero),
      mGripBlend(1.0f),
      mSurfaceDrag(1.0f),
      mForces{},
      mbRailEnabled(0),
      mRailPoint(kZero),
      mRailDirection(0.0f, 0.0f, 1.0f),
      mRailThird(kZero) {
  // Parameters come first: they set the wheel count and the revving rate that ResetToPose uses.
  SetParams(FourWheelParams());
  cFourWheelModel::ResetToPose(kZero, kMatrix33Identity);
}

cFourWheelModel::~cFourWheelModel() = default;

// ---------------------------------------------------------------------------
// Set-up

void cFourWheelModel::SetParams(const FourWheelParams& p) {
  constexpr int32_t kCurve = FourWheelParams::kMaxCurveBins;
  PhysicsBodyDesc desc = p.mBodyDesc;
  // The settle time and the box inertia replace whatever the record's body description holds, so
  // changes to those two fields have no effect.
  desc.mSettleTime = kSettleTime;
  MakeBoxInertia(desc.mInertia, desc.mMass, p.mWidth, p.mHeight, p.mLength);
  Setup(desc);
  UpdateWorldInertia();

  mAirGravityScale = p.mAirGravityScale;
  mAirAlignScale = p.mAirAlignScale;
  mAirAlignTorqueMax = p.mAirAlignTorqueMax;
  mAirAlignOffset = p.mAirAlignOffset;
  mAirResistance = p.mAirResistance;
  mEngineRevRateNormal = p.mEngineRevRateNormal;
  mEngineRevRateRevving = p.mEngineRevRateRevving;
  EngineParams engine = p.mEngine;
  // The engine starts at the normal rev rate whatever its own record says; ResetToPose and the
  // launch states then switch mRevRate between normal and revving.
  engine.mEngineRevRate = p.mEngineRevRateNormal;
  mEngine.Setup(engine);
  mGearbox.Setup(p.mGearbox, p.mEngine.mEngineMaxRevs);
  mBrakeParams = p.mBrake;
  mBrakeSpeedOffset = p.mBrake.mSpeedOffset;
  // The curve's range is shortened by the speed offset because DriveTyreForces subtracts the same
  // offset before looking it up: with a maximum of 100 and an offset of 10 the range is 90, so 100
  // mph reads its end.
  SetCurveFromList(mBrakeCurve, p.mBrake.mBrakeCurve, p.mBrake.mNBrakeBins, BrakeParams::kMaxBrakeBins,
                   p.mBrake.mBrakeVelMax - p.mBrake.mSpeedOffset, p.mBrake.mBrakeForceMax);

  mHandbrakeForceMax = p.mHandbrakeForceMax;
  mWheelBase = p.mWheelBase;
  mMaxSteerAngle = p.mMaxSteerAngle;
  mSteerDragScale = p.mSteerDragScale;
  mWheelLockUnderBrakingTime = p.mWheelLockUnderBrakingTime;
  mAccRate = p.mAccRate;
  mAccReturnRate = p.mAccReturnRate;
  mBrakeRate = p.mBrakeRate;
  mBrakeReturnRate = p.mBrakeReturnRate;
  mSlideRate = p.mSlideRate;
  mSlideReturnRate = p.mSlideReturnRate;
  mSteerExpFactor = p.mSteerExpFactor;
  mMaxBumpVel = p.mMaxBumpVel;

  // Curves with a scale of 1 give only the shape over speed; the size comes from a separate
  // blended value multiplied in where the curve is used.
  SetCurveFromList(mSteerRateCurve, p.mSteerRateCurve, p.mNSteerRateBins, kCurve, p.mSteerRateVelMax, 1.0f);
  SetCurveFromList(mCorneringForceCurve, p.mCorneringForceCurve, p.mNCorneringForceBins, kCurve,
                   p.mCorneringForceVelMax, 1.0f);
  SetCurveFromList(mSideForceCurve, p.mSideForceCurve, p.mNSideForceBins, kCurve, p.mSideForceVelMax, 1.0f);
  SetCurveFromList(mAngDampingCurve, p.mAngDampingCurve, p.mNAngDampingBins, kCurve, p.mAngDampingVelMax, 1.0f);
  SetCurveFromList(mSlideScaleCurve, p.mSlideScaleCurve, p.mNSlideScaleBins, kCurve, p.mSlideScaleVelMax, 1.0f);
  SetCurveFromList(mSlideHandbrakeRateCurve, p.mSlideHandbrakeRateCurve, p.mNSlideHandbrakeRateBins, kCurve,
                   p.mSlideHandbrakeRateVelMax, 1.0f);
  SetCurveFromList(mSlideBrakeRateCurve, p.mSlideBrakeRateCurve, p.mNSlideBrakeRateBins, kCurve,
                   p.mSlideBrakeRateVelMax, 1.0f);
  SetCurveFromList(mSlideSteerRateCurve, p.mSlideSteerRateCurve, p.mNSlideSteerRateBins, kCurve,
                   p.mSlideSteerRateVelMax, 1.0f);
  // This curve carries its own scale, and DriveTyreForces skips the power-slide push when that
  // scale is not above zero.
  SetCurveFromList(mPowerslideAccScaleCurve, p.mPowerslideAccScaleCurve, p.mNPowerslideAccScaleBins, kCurve,
                   p.mPowerslideAccScaleVelMax, p.mPowerslideAccScaleMax);
  mPowerslideAccScaleMax = p.mPowerslideAccScaleMax;
  mPowerslideMaxVel = p.mPowerslideMaxVel;

  // BlendGripParams later sets the working value of each of these before a grounded drive step, so
  // a new one also has to be added to one of its two lists.
  mSteerRate.Take(p.mSteerRate);
  mSteerReturnRate.Take(p.mSteerReturnRate);
  mCorneringForceMax.Take(p.mCorneringForceMax);
  mSideForceMax.Take(p.mSideForceMax);
  mAngDampingMax.Take(p.mAngDampingMax);
  mTorqueSlideScale.Take(p.mTorqueSlideScale);
  mSideForceSlideScale.Take(p.mSideForceSlideScale);
  mDriveForceSlideScale.Take(p.mDriveForceSlideScale);
  mDriveForceSpinScale.Take(p.mDriveForceSpinScale);
  mBrakeForceSlideScale.Take(p.mBrakeForceSlideScale);
  mCorneringForceHandbrakeScale.Take(p.mCorneringForceHandbrakeScale);
  mCorneringForceBrakeScale.Take(p.mCorneringForceBrakeScale);
  mSlideScaleAccModifier.Take(p.mSlideScaleAccModifier);
  mSlideHandbrakeRate.Take(p.mSlideHandbrakeRate);
  mSlideHandbrakeReturnRate.Take(p.mSlideHandbrakeReturnRate);
  mSlideBrakeRate.Take(p.mSlideBrakeRate);
  mSlideBrakeReturnRate.Take(p.mSlideBrakeReturnRate);
  mSlideSteerRate.Take(p.mSlideSteerRate);
  mSlideSteerReturnRate.Take(p.mSlideSteerReturnRate);

  mDriveForceDonutScale = p.mDriveForceDonutScale;
  mTorqueDonutScale = p.mTorqueDonutScale;
  mDonutSpeed = p.mDonutSpeed;
  mDonutSteerScale = p.mDonutSteerScale;
  mDriveForceTurboScale = p.mDriveForceTurboScale;
  mMaxTurboTime = p.mMaxTurboTime;
  mMinTurboRevScale = p.mMinTurboRevScale;
  mMaxTurboRevScale = p.mMaxTurboRevScale;
  mForcePoint = p.mForcePoint;
  mForcePointDriveScale = p.mForcePointDriveScale;

  int32_t count = p.mNWheels;
  // Bounds each loop over mWheels: a count of -1 becomes 0, and one above kMaxWheels is cut to it.
  mWheelCount = count < 0 ? 0 : (count > kMaxWheels ? kMaxWheels : count);
  for (int32_t i = 0; i < mWheelCount; ++i) {
    cFourWheelWheel& wheel = mWheels[i];
    wheel.SetOwner(this, this);
    wheel.SetFromParams(p.mWheels[i]);
    // Wheels 0 and 1 roll free, wheels from 2 up are driven. DriveEngineForce looks at this only
    // when mbUseDrivenFlags is set.
    wheel.mDriven = i > 1 ? 1 : 0;
  }
}

// Null for an index outside the wheels in use, even when the array has room for it, so callers
// have to check.
cWheel* cFourWheelModel::GetWheel(int32_t index) {
  return index >= 0 && index < mWheelCount ? &mWheels[index] : nullptr;
}

const cWheel* cFourWheelModel::GetWheel(int32_t index) const {
  return index >= 0 && index < mWheelCount ? &mWheels[index] : nullptr;
}

float cFourWheelModel::GetDriveSlipAmount() const { return Max(mWheelspin, mDonut); }

// ---------------------------------------------------------------------------
// Contacts and the ground frame

void cFourWheelModel::ClearContacts() {
  cPhysicsBody::ClearContacts();
  for (int32_t i = 0; i < mWheelCount; ++i) mWheels[i].ClearContacts();
  // A sleeping body keeps its counts, so UpdateDeactivation still sees it standing on its wheels.
  if (!IsFrozen()) {
    mGroundContacts = 0;
    mFrontContacts = 0;
  }
}

int32_t cFourWheelModel::GetGroundContactCount() { return mGroundContacts; }

// Mask 0x3 makes wheels 0 and 1 the front pair, 0xC makes wheels 2 and 3 the rear pair.
void cFourWheelModel::ResolveContacts(float dt) { ResolveWheelContacts(dt, 0x3u, 0xCu); }

// Sums the contact data of the touching wheels, averages it and builds the ground frame. The
// member counts are added to, not set, so ClearContacts has to run before each pass.
void cFourWheelModel::ResolveWheelContacts(float dt, uint32_t frontMask, uint32_t rearMask) {
  mGroundVelocity = kZero;
  mGroundAngVelocity = kZero;
  float grip = 0.0f, drag = 0.0f;
  cVector3 velocity = kZero, contactPoints = kZero, surfacePoints = kZero;
  cVector3 frontPoints = kZero, frontVelocity = kZero, rearPoints = kZero, rearVelocity = kZero;
  int32_t touching = 0, front = 0, rear = 0;
  const cVector3 bodyUp = mRotation.row[1];
  cVector3 normal = kZero;
  bool haveNormal = false;
  float bestAlignment = 0.0f;
  for (int32_t i = 0; i < mWheelCount; ++i) {
    cFourWheelWheel& wheel = mWheels[i];
    wheel.ProcessContacts(dt);
    if (wheel.mbInContact == 0) continue;
    ++touching;
    ++mGroundContacts;
    grip += wheel.mContactFriction;
    drag += wheel.mSurfaceDamping;
    velocity += wheel.mSurfaceVelocity;
    contactPoints += wheel.mContactPoint;
    surfacePoints += wheel.mSurfacePoint;
    const uint32_t bit = 1u << i;
    // A wheel named in both masks counts as front. The rear count stays local, as it is needed
    // only for the ground's rotation below.
    if ((frontMask & bit) != 0) {
      ++mFrontContacts;
      ++front;
      frontPoints += wheel.mContactPoint;
      frontVelocity += wheel.mSurfaceVelocity;
    } else if ((rearMask & bit) != 0) {
      ++rear;
      rearPoints += wheel.mContactPoint;
      rearVelocity += wheel.mSurfaceVelocity;
    }
    const float alignment = wheel.mContactPlane.normal.Dot(bodyUp);
    // The ground normal is that of the wheel best aligned with the body's up axis, not an average,
    // so a wheel touching a kerb's side does not tilt the frame. haveNormal lets the first wheel
    // in even when its alignment is negative, as on an overturned vehicle.
    if (!haveNormal || alignment > bestAlignment) {
      haveNormal = true;
      bestAlignment = alignment;
      normal = wheel.mContactPlane.normal;
    }
  }

  // With no wheel touching, grip and drag drop to zero, while the ground frame and the local
  // velocities keep their last values.
  mGripBlend = 0.0f;
  mSurfaceDrag = 0.0f;
  if (touching > 0) {
    const float share = 1.0f / static_cast<float>(touching);
    mGripBlend = grip * share;
    mSurfaceDrag = drag * share;
    mGroundVelocity = velocity * share;
    mGroundContactPoint = contactPoints * share;
    mGroundSurfacePoint = surfacePoints * share;
    // The ground's own turning needs a point at each end; with only one axle touching it stays
    // zero.
    if (front > 0 && rear > 0) {
      const cVector3 d = frontPoints / static_cast<float>(front) - rearPoints / static_cast<float>(rear);
      const cVector3 dv = frontVelocity / static_cast<float>(front) - rearVelocity / static_cast<float>(rear);
      const float lengthSquared = d.LengthSquared();
      // Recovers ω from two points of turning ground as d × dv / |d|². With d = (0, 0, 2) and dv =
      // (2, 0, 0) this is (0, 4, 0) / 4, one radian per second about y.
      if (lengthSquared > 0.0f) mGroundAngVelocity = d.Cross(dv) / lengthSquared;
    }
    const float length = normal.Length();
    if (length <= kMinNormalLength) {
      mGroundContacts = 0;  // no usable ground: the frame keeps its last value
    } else {
      const cVector3 up = normal / length;
      cVector3 forward = mRotation.row[0].Cross(up);
      const float forwardLength = forward.Length();
      // The body's side axis crossed with the normal gives forward along the ground. When the two
      // are parallel, as with the vehicle on its side, the cross product vanishes and the body's
      // own forward axis is used.
      forward = forwardLength < kMinNormalLength ? mRotation.row[2] : forward / forwardLength;
      mGroundFrame = cMatrix33(up.Cross(forward), up, forward);
      // Taken relative to the ground, so a vehicle at rest on a moving platform has no ground
      // speed. In this frame x is sideways, y along the normal and z forward.
      mGroundLocalVelocity = mGroundFrame.Transform(mLinearVelocity - mGroundVelocity);
      mGroundSpeed = mGroundLocalVelocity.Length();
      mGroundLocalAngVel = mGroundFrame.Transform(mAngularVelocity - mGroundAngVelocity);
    }
  }
  cPhysicsBody::ResolveContacts(dt);
}

void cFourWheelModel::ApplyCollisionImpulses(float dt) {
  // A sleeping body takes no suspension push and no collision impulses.
  if (IsFrozen()) return;
  for (int32_t i = 0; i < mWheelCount; ++i) mWheels[i].ApplySuspension(dt);
  cPhysicsBody::ApplyCollisionImpulses(dt);
}

// ---------------------------------------------------------------------------
// Reset and controls

void cFourWheelModel::ResetToPose(const cVector3& position, const cMatrix33& rotation) {
  mDriveState = kDriveStanding;
  // Standing goes with the revving rate; each way out of that state in UpdateLaunchState sets the
  // normal one.
  mEngine.mRevRate = mEngineRevRateRevving;
  mAirTime = 0.0f;
  cPhysicsBody::ResetToPose(position, rotation);
  mGearbox.Reset(1);
  mEngine.Reset();
  for (int32_t i = 0; i < mWheelCount; ++i) mWheels[i].Reset();
  ClearContacts();
  // Until a wheel touches, the body's own axes stand in for the ground frame.
  mGroundFrame = rotation;
  mGroundLocalVelocity = kZero;
  mGroundSpeed = 0.0f;
  mGroundLocalAngVel = kZero;
  ClearControls();
  mbCrashed = 0;
  mBrakeSlide = mHandbrakeSlide = mSteerSlide = mSlide = mWheelspin = 0.0f;
  mDonut = 0.0f;
  mBumpDistance = 0.0f;
  mDriveStateTimer = 0.0f;
  mBrakeTime = 0.0f;
  mbRailEnabled = 0;
  mGripBlend = 1.0f;
  mSurfaceDrag = 1.0f;
  mBumpScale = 1.0f;
  mForces.Clear();
}

void cFourWheelModel::ClearControls() {
  mThrottleInput = mSteerInput = mBrakeInput = 0.0f;
  mThrottle = mSteer = mBrake = 0.0f;
  mHandbrakeInput = mHandbrake = 0.0f;
}

// Eases the raw inputs into the working controls, each with its own rate and return rate. The
// steering rate also varies with forward speed through its curve.
void cFourWheelModel::Simulate(float dt) {
  const float forward = mGroundLocalVelocity.z;
  ApproachInput(mSteer, mSteerInput, mSteerRateCurve.Evaluate(Mph(forward)) * mSteerRate.mValue,
                mSteerReturnRate.mValue, dt);
  ApproachInput(mThrottle, mThrottleInput, mAccRate, mAccReturnRate, dt);
  ApproachInput(mHandbrake, mHandbrakeInput, mSlideRate, mSlideReturnRate, dt);
  // At a standstill on the ground the brake holds the vehicle.
  const int32_t mode = mGearbox.mDriveMode;
  float brakeTarget = mBrakeInput;
  // Rolling backwards counts too, since forward is then negative. In neutral the hold applies even
  // with the throttle pressed, so the engine can rev on the spot. Only the target changes:
  // mBrakeInput stays the player's, and the launch tests read that.
  if (mGroundContacts > 0 && forward < kTwoMph && mode != Gearbox::kDriveReverse &&
      (mode == Gearbox::kDriveNeutral || (mThrottleInput == 0.0f && mBrakeInput == 0.0f)))
    brakeTarget = 1.0f;
  ApproachInput(mBrake, brakeTarget, mBrakeRate, mBrakeReturnRate, dt);
  mSteer = Clamp(mSteer, -1.0f, 1.0f);
  mThrottle = Clamp(mThrottle, 0.0f, 1.0f);
  mHandbrake = Clamp(mHandbrake, 0.0f, 1.0f);
  mBrake = Clamp(mBrake, 0.0f, 1.0f);
}

// The same easing as Simulate without the standstill hold.
void cFourWheelModel::UpdateControlsFullBrake(float dt, int32_t full) {
  const float forward = mGroundLocalVelocity.z;
  ApproachInput(mSteer, mSteerInput, mSteerRateCurve.Evaluate(Mph(forward)) * mSteerRate.mValue,
                mSteerReturnRate.mValue, dt);
  ApproachInput(mThrottle, mThrottleInput, mAccRate, mAccReturnRate, dt);
  ApproachInput(mHandbrake, mHandbrakeInput, mSlideRate, mSlideReturnRate, dt);
  ApproachInput(mBrake, mBrakeInput, mBrakeRate, mBrakeReturnRate, dt);
  mSteer = Clamp(mSteer, -1.0f, 1.0f);
  mThrottle = Clamp(mThrottle, 0.0f, 1.0f);
  mHandbrake = Clamp(mHandbrake, 0.0f, 1.0f);
  mBrake = Clamp(mBrake, 0.0f, 1.0f);
  // Sets the input as well as the eased value, so the brake acts at once and UpdateLaunchState,
  // which wants a brake input below 0.1, cannot start a launch.
  if (full != 0) {
    mBrakeInput = 1.0f;
    mBrake = 1.0f;
  }
}

// Has to run before DriveStep, which reads the mValue fields set here. In the air it is not
// called, so the last blend stays in force.
void cFourWheelModel::BlendGripParams() {
  const float grip = mGripBlend;
  for (BlendedValue* value : {&mSteerRate, &mSteerReturnRate, &mSlideHandbrakeRate, &mSlideHandbrakeReturnRate,
                              &mSlideBrakeRate, &mSlideBrakeReturnRate, &mSlideSteerRate, &mSlideSteerReturnRate,
                              &mSlideScaleAccModifier, &mAngDampingMax, &mTorqueSlideScale, &mSideForceSlideScale,
                              &mDriveForceSlideScale, &mBrakeForceSlideScale, &mCorneringForceMax, &mSideForceMax})
    value->Blend(grip);
  // These three ignore the grip and take their first value.
  for (BlendedValue* value : {&mDriveForceSpinScale, &mCorneringForceBrakeScale, &mCorneringForceHandbrakeScale})
    value->mValue = value->mValue0;
}

// ---------------------------------------------------------------------------
// The launch state machine

void cFourWheelModel::UpdateLaunchState(float dt) {
  if (GetGroundContactCount() == 0) {
    mAirTime += dt;
    // A hop shorter than kAirborneTime leaves the drive state alone; a touch sets the air time
    // back to zero.
    if (mAirTime > kAirborneTime) {
      mDriveState = kDriveAirborne;
      mEngine.mRevRate = mEngineRevRateNormal;
    }
  } else {
    mAirTime = 0.0f;
  }
  switch (mDriveState) {
    case kDriveStanding:
      // A launch needs the brake released and nearly full throttle. The eased throttle jumps to
      // the input, so the launch does not wait for Simulate.
      if (mBrakeInput < 0.1f && mThrottleInput > 0.9f) {
        mThrottle = mThrottleInput;
        const float minRevs = mEngine.mMinRevs;
        // Equal minimum and maximum revs count as no rev fraction.
        const float fraction = SafeDivide(mEngine.mRevs - minRevs, mEngine.GetMaxRevs() - minRevs);
        // The revs at this moment choose the launch. With minimum 1000, maximum 9000 and revs 5000
        // the fraction is 0.5; limits of 0.4 and 0.6 then give turbo, a lower fraction plain
        // driving and a higher one wheelspin.
        if (fraction < mMinTurboRevScale)
          mDriveState = kDriveDriving;
        else if (fraction > mMaxTurboRevScale)
          mDriveState = kDriveWheelspin;
        else
          mDriveState = kDriveTurbo;
        mEngine.mRevRate = mEngineRevRateNormal;
      }
      break;
    case kDriveDriving:
      // Slowing down is not enough to get back to standing: the brake has to be pressed as well.
      if (mGroundSpeed < kTwoMph && mBrakeInput > 0.9f) {
        mDriveState = kDriveStanding;
        mEngine.mRevRate = mEngineRevRateRevving;
      }
      break;
    case kDriveWheelspin:
      // The speed to reach scales with the throttle: a donut speed of 20 mph at half throttle ends
      // the spin at 10 mph. Letting go of the throttle ends it at once.
      if (mGroundLocalVelocity.z >= mDonutSpeed * kUnitsPerMph * mThrottle || mThrottleInput == 0.0f) {
        mDriveState = kDriveDriving;
        mEngine.mRevRate = mEngineRevRateNormal;
      }
      break;
    case kDriveTurbo:
      mDriveStateTimer += dt;
      if (mDriveStateTimer > mMaxTurboTime || mThrottleInput < 0.1f) {
        mDriveState = kDriveDriving;
        mEngine.mRevRate = mEngineRevRateNormal;
        // Cleared on the way out, so the next turbo does not start with this one's time.
        mDriveStateTimer = 0.0f;
      }
      break;
    case kDriveAirborne:
      // Landing leads to plain driving, never straight to a new launch.
      if (GetGroundContactCount() > 0) {
        mDriveState = kDriveDriving;
        mEngine.mRevRate = mEngineRevRateNormal;
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// The plain model's drive step

void cFourWheelModel::ApplyGravity(float dt) {
  if (IsFrozen()) return;
  if (mDriveState == kDriveAirborne) {
    mForce += (mMass * mAirGravityScale) * WorldGravity;
    if (mAirAlignScale != 0.0f) {
      // A row vector times the rotation takes the body-fixed offset into world axes, where the
      // velocities are.
      const cVector3 offset = mAirAlignOffset * mRotation;
      const cVector3 p = mLinearVelocity - mAngularVelocity.Cross(offset);
      cVector3 torque = mAirAlignScale * offset.Cross(p);
      const float length = torque.Length();
      // Limits the size and keeps the direction: a torque of length 25 with a maximum of 10 is
      // multiplied by 0.4. The second test keeps a zero length out of the division.
      if (length > mAirAlignTorqueMax && length > 0.0f) torque *= mAirAlignTorqueMax / length;
      mTorque += torque;
      mEngine.SetTargetRevs(mThrottle * mEngine.GetMaxRevs());
    }
  } else {
    mForce += mMass * WorldGravity;
    BlendGripParams();
    DriveStep(dt);
  }
  // Turns the gathered force and torque into impulses over the step, then clears both so that they
  // are not counted again: a force of 100 over 0.02 s adds 2.
  mLinearImpulse += dt * mForce;
  mAngularImpulse += dt * mTorque;
  mForce = kZero;
  mTorque = kZero;
}

// Moves the three slide amounts towards their control times a speed-dependent scale. Throttle
// slows the way back: a modifier of 0.5 at full throttle halves the return rates, so power holds a
// slide.
void cFourWheelModel::ApproachSlides(float speed, float throttle, float handbrake, float brake, float steer, float dt) {
  const float mph = Mph(speed);
  const float k = mSlideScaleCurve.Evaluate(mph);
  const float keep = 1.0f - mSlideScaleAccModifier.mValue * throttle;
  ApproachInput(mHandbrakeSlide, k * handbrake, mSlideHandbrakeRateCurve.Evaluate(mph) * mSlideHandbrakeRate.mValue,
                keep * mSlideHandbrakeReturnRate.mValue, dt);
  ApproachInput(mBrakeSlide, k * brake, mSlideBrakeRateCurve.Evaluate(mph) * mSlideBrakeRate.mValue,
                keep * mSlideBrakeReturnRate.mValue, dt);
  ApproachInput(mSteerSlide, k * steer, mSlideSteerRateCurve.Evaluate(mph) * mSlideSteerRate.mValue,
                keep * mSlideSteerReturnRate.mValue, dt);
}

// Working values of one drive step, filled stage by stage. The zero defaults matter: a stage that
// skips a case, such as the direction at a standstill, leaves its value at 0.
struct cFourWheelModel::DrivePass {
  float T, B, S, H;  // throttle, brake, steering, handbrake
  float vr, vf;      // sideways and forward ground speed
  float s;           // ground speed
  float grip;
  float h = 0.0f;              // speed over the ground plane
  float dr = 0.0f, df = 0.0f;  // direction over the ground
  float mph = 0.0f;            // ground speed in mph
  float sigma = 0.0f;          // the larger of slide and wheelspin
  float F = 0.0f;              // drive force
  float Fb = 0.0f;             // brake force
  float brakeCurve = 0.0f;     // the brake curve at the forward speed
  float Fc = 0.0f;             // cornering force
  float Fsd = 0.0f;            // steering drag
  float Fs = 0.0f;             // side force
  float yawDamping = 0.0f;
  float Fl = 0.0f, Flat = 0.0f;  // longitudinal and lateral drag
};

void cFourWheelModel::DriveStep(float dt) {
  DrivePass p;
  p.T = mThrottle;
  p.B = mBrake;
  p.S = mSteer;
  p.H = mHandbrake;
  p.vr = mGroundLocalVelocity.x;
  p.vf = mGroundLocalVelocity.z;
  p.s = mGroundSpeed;
  p.grip = mGripBlend;
  // The order is fixed: the slides give sigma and the donut amount to the force stages, the tyre
  // stage adds the power-slide push to the engine's F, and the last stage scales by load and
  // applies the result.
  DriveSlides(p, dt);
  DriveEngineForce(p);
  DriveTyreForces(p);
  DriveApply(p);
}

void cFourWheelModel::DriveSlides(DrivePass& p, float dt) {
  const float T = p.T, B = p.B, S = p.S, H = p.H, vr = p.vr, vf = p.vf, s = p.s;
  // Direction over the ground.
  p.h = std::sqrt(vr * vr + vf * vf);
  // At a near standstill the direction stays (0, 0), which avoids dividing by zero and leaves no
  // cornering force.
  if (p.h > 1e-6f) {
    p.dr = vr / p.h;
    p.df = vf / p.h;
  }

  p.mph = Mph(s);
  ApproachSlides(s, T, H, B, std::fabs(S), dt);
  const float lateral = Clamp(std::fabs(vr) * 0.044748291f, 0.0f, 1.0f);  // lateral mph over 50
  // mSlide is still the previous step's value here, as it is renewed further down. Without
  // throttle there is no wheelspin.
  mWheelspin = T * Max(mSlide, lateral);
  mDonut = 0.0f;
  if (mDriveState == kDriveWheelspin) {
    const float e = std::fabs(std::fabs(vf) - std::fabs(vr));
    const float x = Clamp(SafeDivide(e * T, mDonutSpeed), 0.0f, 1.0f);
    // The cube keeps the donut strong until close to the donut speed: x = 0.5 still leaves 0.875,
    // while x = 1 leaves nothing.
    mDonut = 1.0f - x * x * x;
    if (e < 0.08938889f) mDonut *= e * kMphPerUnit;
    mDonut *= 1.0f - (1.0f - S) * mDonutSteerScale;
  }
  // The strongest cause wins; the three are not added. Under kMinSlide the result is zero, but the
  // three parts keep building, so the slide sets in at that value.
  mSlide = Max(mBrakeSlide, Max(mHandbrakeSlide, mSteerSlide));
  if (mSlide < kMinSlide) mSlide = 0.0f;
  p.sigma = Max(mSlide, mWheelspin);
}

void cFourWheelModel::DriveEngineForce(DrivePass& p) {
  const float T = p.T, vf = p.vf;
  const float ratio = mGearbox.GetCurrentRatio();
  const float finalDrive = mGearbox.mFinalDrive;
  const float revs = mEngine.mRevs;
  const float maxRevs = mEngine.GetMaxRevs();
  const float torqueMax = mEngine.mTorqueCurve.GetScale();
  // With mbUseDrivenFlags at 0 the engine drives whichever wheels touch; otherwise at least one
  // driven wheel has to be in contact.
  bool engineDrives = mbUseDrivenFlags == 0;
  for (int32_t i = 0; i < mWheelCount && !engineDrives; ++i)
    engineDrives = mWheels[i].mDriven != 0 && mWheels[i].mbInContact != 0;
  float F = 0.0f;
  if (engineDrives) {
    // With throttle input outside plain driving, the force comes from the torque curve's scale and
    // not from the current revs. Wheelspin and turbo have their own formulas; standing gets no
    // force.
    if (mDriveState != kDriveDriving && mThrottleInput > 1e-6f) {
      if (mDriveState == kDriveWheelspin)
        F = (1.0f - mDriveForceDonutScale * mDonut) * ratio * finalDrive * torqueMax;
      else if (mDriveState == kDriveTurbo)
        F = mDriveForceTurboScale * T * ratio * finalDrive * torqueMax;
    } else {
      const float r = SafeDivide(revs, maxRevs);
      // The factor 1 - r³ starves the engine near its limit: 0.875 at half of the maximum revs and
      // 0 at the maximum. Wheelspin and slide each take away a share.
      F = mEngine.GetTorque(revs) * (1.0f - mDriveForceSpinScale.mValue * mWheelspin) * ratio *
          (1.0f - mDriveForceSlideScale.mValue * mSlide) * finalDrive * (1.0f - r * r * r) * T;
    }
    F *= mGearbox.mEngagement;
    // Engine braking starts when the rev fraction exceeds the throttle: at half revs with no
    // throttle it is 0.5 × friction × |ratio|. It pulls back when rolling forward and pushes
    // forward when rolling back.
    const float engineBrake = (SafeDivide(revs, maxRevs) - T) * mEngine.mFriction * std::fabs(ratio);
    if (engineBrake > 0.0f) F += vf > 0.0f ? -engineBrake : engineBrake;
  }
  p.F = F;
}

void cFourWheelModel::DriveTyreForces(DrivePass& p) {
  const float T = p.T, B = p.B, S = p.S, H = p.H, vr = p.vr, vf = p.vf, s = p.s, grip = p.grip;

  // Brake force, always against the forward motion and fading out below 5 mph.
  p.brakeCurve = mBrakeCurve.Evaluate(std::fabs(Mph(vf)) - mBrakeSpeedOffset);
  // Pedal and handbrake do not add up; the stronger one counts. Sliding weakens the result and the
  // ground's grip scales it.
  float Fb = -(1.0f - mSlide * mBrakeForceSlideScale.mValue) * p.brakeCurve * Max(B, mHandbrakeForceMax * H) * grip;
  // The factor is 1 / (5 mph in metres per second), so the fade meets the full force at the
  // threshold without a jump.
  if (s < kFiveMph) Fb *= s * 0.44748291f;
  if (vf < 0.0f) Fb = -Fb;
  p.Fb = Fb;

  // Cornering force.
  float Fc = 0.0f;
  if (std::fabs(S) > kMinCorneringSteer) {
    const float a = mMaxSteerAngle * kRadiansPerDegree * S;
    // Sideways part of the travel direction after turning it by the steering angle, minus what it
    // was before. Straight ahead (dr = 0, df = 1) with a = 30° gives 0.5.
    const float l = std::cos(a) * p.dr + std::sin(a) * p.df - p.dr;
    Fc = mCorneringForceCurve.Evaluate(p.mph) * mCorneringForceMax.mValue * l;
  }
  // The brake's influence grows with the time it has been held, which Integrate counts, and is
  // full once mWheelLockUnderBrakingTime is reached.
  Fc *= (1.0f + mCorneringForceBrakeScale.mValue * Min(SafeDivide(mBrakeTime, mWheelLockUnderBrakingTime), 1.0f) * B) *
        (1.0f + mCorneringForceHandbrakeScale.mValue * H);
  p.Fc = Fc;

  // Steering drag.
  p.Fsd = std::fabs(Fc) * mSteerDragScale;
  if (vf > 0.0f) p.Fsd = -p.Fsd;

  // Side force, against sliding and fading out below 2 mph.
  float Fs = mSideForceCurve.Evaluate(std::fabs(Mph(vr))) * (1.0f - p.sigma * mSideForceSlideScale.mValue) *
             mSideForceMax.mValue;
  // At half of the threshold the factor is 0.5 and at the threshold it is 1, so the force does not
  // flip at full strength when vr changes sign near zero.
  if (std::fabs(vr) < 0.89388889f) Fs *= std::fabs(vr) * 1.1187073f;
  if (vr > 0.0f) Fs = -Fs;
  p.Fs = Fs;

  // Power-slide push.
  if (mPowerslideAccScaleCurve.GetScale() > 0.0f && mGearbox.mDriveMode == Gearbox::kDriveForward) {
    // The push fades with speed: m is 1 at rest, 0.5 at half of mPowerslideMaxVel, and from that
    // speed on there is none.
    const float m = 1.0f - std::fabs(SafeDivide(s, mPowerslideMaxVel * kUnitsPerMph));
    if (m > 0.0f) {
      if (mDriveState == kDriveWheelspin)
        p.F += std::fabs(Fs) * m * T * 0.6f;
      else
        p.F += mPowerslideAccScaleCurve.Evaluate(std::fabs(vr)) * m * std::fabs(Fs) * T;
    }
  }

  // Yaw damping.
  float y = mAngDampingCurve.Evaluate(Mph(p.h));
  // Spinning or sliding weakens the damping, which lets the vehicle rotate freely in a donut or a
  // slide.
  y *= mDriveState == kDriveWheelspin ? 1.0f - mTorqueDonutScale * mDonut : 1.0f - p.sigma * mTorqueSlideScale.mValue;
  p.yawDamping = -y * mGroundLocalAngVel.y * mAngDampingMax.mValue;

  // Drag.
  const float drag = mSurfaceDrag;
  // Speed times its absolute value grows with the square and keeps the sign, so drag opposes
  // motion both ways: vf = -10 gives -100 and a forward force. Sideways, only the surface counts.
  p.Fl = -kDragFactor * std::fabs(vf) * vf * (mAirResistance + drag);
  p.Flat = -kDragFactor * std::fabs(vr) * vr * drag;
}

void cFourWheelModel::DriveApply(DrivePass& p) {
  // Load on the suspension.
  const float load = GetLoadRatio(0.0f, 1.0f);
  // Drive, brake and side force need weight on the wheels, so they fade as the suspension unloads;
  // cornering force and drags are left unscaled.
  p.Fs *= load;
  p.F *= load;
  p.Fb *= load;
  const float F = p.F, Fb = p.Fb, Fs = p.Fs, Fc = p.Fc, Fsd = p.Fsd, Fl = p.Fl, Flat = p.Flat;

  // Forces at the axles, the drive point and the centre, in the ground frame.
  const cVector3& R = mGroundFrame.row[0];
  const cVector3& N = mGroundFrame.row[1];
  const cVector3& W = mGroundFrame.row[2];
  // Brake and drag are split evenly between points mWheelBase ahead of and behind the centre;
  // steering drag goes to the front alone. mForcePoint sets the height along the ground normal,
  // and with it how far the body pitches and rolls.
  AddForceAtPoint((0.5f * Flat) * R + (Fsd + 0.5f * (Fl + Fb)) * W, mForcePoint * N + mWheelBase * W);
  AddForceAtPoint((0.5f * Flat) * R + (0.5f * (Fl + Fb)) * W, mForcePoint * N - mWheelBase * W);
  // The drive force has its own height scale, so pitch under power can be tuned apart from pitch
  // under braking.
  AddForceAtPoint(F * W, (mForcePoint * mForcePointDriveScale) * N);
  AddForceAtPoint(Fs * R, mForcePoint * N);
  // The cornering force acts only as a turning moment with mWheelBase as its arm; the sideways
  // push comes from Fs.
  const cVector3 yaw = (Fc * mWheelBase + p.yawDamping) * N;
  // In wheelspin the same moment is applied at a point ahead of the centre instead of as a plain
  // torque.
  if (mDriveState == kDriveWheelspin)
    AddTorqueAtPoint(yaw, (1.5f * mWheelBase) * W);
  else
    AddTorque(yaw);

  // The force record.
  mForces.mDriveForce = F;
  mForces.mBrakeForce = Fb;
  mForces.mLongitudinalDrag = Fl;
  mForces.mSteerDrag = Fsd;
  mForces.mSideForce = Fs;
  mForces.mLateralDrag = Flat;
  mForces.mCorneringForce = Fc;
  mForces.mBrakeFigure = -(1.0f - mSlide * mBrakeForceSlideScale.mValue * std::fabs(p.S)) * p.brakeCurve * load;
}

// Compares the suspension's push with gravity. Four wheels of stiffness 20 pressed in by 0.1 sum
// to 8; against a gravity of 10 that is 0.8. Wheels off the ground or not compressed add nothing.
float cFourWheelModel::GetLoadRatio(float lo, float hi) const {
  float sum = 0.0f;
  for (int32_t i = 0; i < mWheelCount; ++i) {
    const cFourWheelWheel& wheel = mWheels[i];
    if (wheel.mbInContact != 0 && wheel.mSuspensionPosition > 0.0f) sum += wheel.mStiffness * wheel.mSuspensionPosition;
  }
  // No gravity: a loaded suspension counts as fully loaded.
  return Clamp(SafeDivide(sum, std::fabs(WorldGravity.y)), lo, hi);
}

// ---------------------------------------------------------------------------
// Integration and sleep

void cFourWheelModel::Integrate(float dt) {
  if (IsFrozen()) return;
  // Runs first so that the engine and gearbox below work with the state that fits this step's
  // contacts.
  UpdateLaunchState(dt);
  IntegrateBodyAndWheels(dt);
  UpdateEngine(dt);
  // Repeated at each standing step, before the gearbox update, so the vehicle cannot creep while
  // the engine revs.
  if (mDriveState == kDriveStanding) mGearbox.SetDriveMode(Gearbox::kDriveNeutral);
  mGearbox.Update(mEngine.mRevs, mGroundLocalVelocity.z, dt);
  // Releasing the brake starts the count again from zero.
  mBrakeTime = mBrake > 0.0f ? mBrakeTime + dt : 0.0f;
  const cVector3& forward = mGroundFrame.row[2];
  const float along = forward.x * mLinearVelocity.x + forward.z * mLinearVelocity.z;
  // Only forward speed is capped; rolling back takes distance off again. The vertical part of the
  // motion is left out.
  mBumpDistance += Min(along, mMaxBumpVel * kUnitsPerMph) * dt;
  // Comes last, so that a bad value from the steps above is caught before the next one uses it.
  KeepBodyFinite();
}

void cFourWheelModel::IntegrateBodyAndWheels(float dt) {
  // Off-rail momentum and forces go before the body is integrated, and the remaining drift in
  // position is corrected afterwards; both halves are needed to stay on the line.
  if (mbRailEnabled != 0) ConstrainToRail();
  cPhysicsBody::Integrate(dt);
  if (mbRailEnabled != 0) SnapToRail();
  // The body's push-out is not handed to the wheels: theirs stays zero.
  for (int32_t i = 0; i < mWheelCount; ++i) mWheels[i].Update(dt);
}

void cFourWheelModel::UpdateEngine(float dt) {
  const Gearbox& gearbox = mGearbox;
  const float road = gearbox.GetRatio(gearbox.mRequestedGear) * gearbox.mFinalDrive * mGroundLocalVelocity.z;
  const float top = mEngine.GetMaxRevs() * kRadiansPerSecondPerRpm;
  // Slip moves the engine from road speed towards its maximum: with road 300, top 700 and a slip
  // of 0.5 the result is 500. These are radians per second and are turned into rpm at the end.
  const float slipping = road + (top - road) * Max(mWheelspin, mDonut);
  const float free = mThrottle * top;
  float target;
  // With no wheel touching or in neutral nothing ties the engine to the road, so the throttle
  // alone sets the revs.
  if (GetGroundContactCount() == 0 || gearbox.mDriveMode == Gearbox::kDriveNeutral) {
    target = free;
  } else if (gearbox.mRequestedGear == 1) {
    // First gear slips its clutch: the engine runs free as the clutch opens.
    const float c = std::sqrt(Max(0.0f, 1.0f - gearbox.mEngagement));
    // An engagement of 0.75 gives c = √0.25 = 0.5, halfway between the two speeds; a fully engaged
    // clutch gives c = 0 and the road decides.
    target = (1.0f - c) * slipping + c * free;
  } else {
    target = slipping;
  }
  mEngine.SetTargetRevs(target * kRpmPerRadianPerSecond);
  mEngine.Update(dt);
}

// One NaN or infinity would spread through each later step, so a bad state ends in a full reset
// instead.
void cFourWheelModel::KeepBodyFinite() {
  bool finite = IsFinite(mPosition) && IsFinite(mLinearMomentum) && IsFinite(mAngularMomentum) &&
                std::isfinite(mOrientation.x) && std::isfinite(mOrientation.y) && std::isfinite(mOrientation.z) &&
                std::isfinite(mOrientation.s) && std::isfinite(mEngine.mRevs);
  for (int32_t i = 0; i < mWheelCount && finite; ++i)
    finite = std::isfinite(mWheels[i].mSuspensionPosition) && std::isfinite(mWheels[i].mSuspensionSpeed) &&
             std::isfinite(mWheels[i].mSpinSpeed);
  if (finite) return;
  DebugPrintf("Four-wheel model state is not finite (parameters out of range?); stopped at its last pose\n");
  // The previous pose can be bad as well; then the origin and an identity rotation are used, since
  // resetting to a broken pose would bring the fault back.
  const bool prevFinite = IsFinite(mPrevPosition) && IsFinite(mPrevRotation.row[0]) && IsFinite(mPrevRotation.row[1]) &&
                          IsFinite(mPrevRotation.row[2]);
  const cVector3 position = prevFinite ? mPrevPosition : kZero;
  const cMatrix33 rotation = prevFinite ? mPrevRotation : kMatrix33Identity;
  mEngine.mRevs = mEngine.mMinRevs;
  mEngine.mTargetRevs = mEngine.mMinRevs;
  ResetToPose(position, rotation);
}

void cFourWheelModel::UpdateDeactivation(float dt) {
  const float angularSpeed = mAngularVelocity.Length();
  // Two or more wheels on the ground decide first, then a body lying on world contacts, such as an
  // overturned one. In any other case only throttle beyond the brake can wake a sleeping vehicle.
  if (mGroundContacts > 1) {
    // The throttle counts only as far as it exceeds the brake, so holding both equally does not
    // keep the vehicle awake.
    const bool busy = mAwakeContactCount > 0 || mThrottleInput - mBrakeInput > 0.0f || mSpeed >= kTwoMph ||
                      angularSpeed >= 0.2f || mGroundFrame.row[1].y <= kSlopeAwakeNormalY;
    if (busy)
      Activate();
    else
      UpdateSleepTimer(dt);
  } else if (mWorldContactCount > 1) {
    if (mSpeed >= kTwoMph || angularSpeed >= 0.5f)
      Activate();
    else
      UpdateSleepTimer(dt);
  } else if (IsFrozen() && mThrottleInput - mBrakeInput > 1e-6f) {
    Activate();
  }
}

// ---------------------------------------------------------------------------
// The rail

void cFourWheelModel::SetRail(const cVector3& point, const cVector3& direction, const cVector3& third) {
  mRailPoint = point;
  mRailDirection = direction;
  // ConstrainToRail and SnapToRail project with v.Dot(d) * d, which is right only for a unit
  // direction. Setting the rail does not switch it on; mbRailEnabled does.
  mRailDirection.Normalise();
  mRailThird = third;
}

// Linear quantities keep only their part along the rail, angular ones lose theirs about it: with d
// = (1, 0, 0), (3, 4, 0) becomes (3, 0, 0) in the first case and (0, 4, 0) in the second.
void cFourWheelModel::ConstrainToRail() {
  const cVector3& d = mRailDirection;
  auto along = [&d](cVector3& v) { v = v.Dot(d) * d; };
  auto across = [&d](cVector3& v) { v -= v.Dot(d) * d; };
  along(mLinearImpulse);
  along(mForce);
  along(mLinearMomentum);
  along(mPushOut);
  across(mAngularImpulse);
  across(mTorque);
  across(mAngularMomentum);
  mAngularMomentum *= kRailAngularKeep;
}

void cFourWheelModel::SnapToRail() {
  const cVector3& d = mRailDirection;
  const cVector3 start = mRailPoint - kRailReach * d;
  const cVector3 span = (2.0f * kRailReach) * d;
  // The position as a fraction of the 200-unit span: mRailPoint is 0.5 and a spot 50 units further
  // on 0.75. The clamp stops the body at the rail's ends.
  const float t = Clamp(SafeDivide((mPosition - start).Dot(span), span.LengthSquared()), 0.0f, 1.0f);
  mPosition = start + t * span;
  mLinearMomentum = mLinearMomentum.Dot(d) * d;
  mAngularMomentum -= (kRailAngularSnap * mAngularMomentum.Dot(d)) * d;
  // The momenta were changed directly, so the velocities have to be derived again to match them.
  UpdateVelocities();
}
