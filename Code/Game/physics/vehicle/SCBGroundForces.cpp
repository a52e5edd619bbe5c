// SCBGroundForces::ApplyGroundForces: the forces in a substep with
// wheel contact, in one pass: brake and throttle shaping (crawl turn, turbo
// start, standing brake), the powerslide angle, the wall-ride reference and
// the measured lean, the balance torque and slope assist, the engine
// target, drive, engine braking, reverse and brakes, drags, the turning
// force and side grip, wheel spin and lock, wobble, and the clamped tyre
// forces applied at points of the ground frame.
#include "physics/vehicle/SCBGroundForces.h"

#include <cmath>

#include "core/shell/Shell.h"
#include "physics/vehicle/HandlingMaths.h"

using handling::Clamp;
using handling::kTwoPi;
using handling::NormaliseOrZero;
using handling::WrapDegrees;

namespace {

constexpr float kFortyMph = 17.877777f;  // world units per second
// A front wheel locks into the wobble only above this forward speed.
constexpr float kWobbleLockSpeed = 0.39951867f;
const cVector3 kWorldUp{0.0f, 1.0f, 0.0f};

// Zero counts as negative, so the result is never 0.
float Sign(float x) { return x > 0.0f ? 1.0f : -1.0f; }

}  // namespace

// Working values of one substep, handed from stage to stage. The members without an initialiser
// are filled in by ApplyGroundForces before the first stage runs. The tyre forces start at 0
// because a power-down skips the code that sets them, yet GroundApply still reads them.
struct SCBGroundForces::GroundPass {
  bool crashed, reverse, powerDown;
  float P;  // rider position
  float grip;
  cVector3 v;                                    // ground velocity, turned by the powerslide angle
  float s;                                       // ground speed
  float throttle, brake, frontBrake, rearBrake;  // shaped by the first stage
  float steer;
  float mph = 0.0f, absMph = 0.0f;   // forward speed in mph
  float brakeF = 0.0f, accF = 0.0f;  // brake and drive demands
  float hF = 0.0f, hR = 0.0f;        // force point heights
  float revShare = 0.0f, wheelShare = 0.0f, clutch = 0.0f;
  float frontLong = 0.0f, rearLong = 0.0f, frontLat = 0.0f, rearLat = 0.0f;
  // Runs from -1 to 1 and stays 0 for a crashed bike, so wheel spin and lock then take nothing off
  // its side forces.
  float r = 0.0f;  // the turn's share
  float longDrag = 0.0f, riderDrag = 0.0f, sideDrag = 0.0f;
};

// The order of the stages matters. GroundLeanReference turns the velocity and measures the lean
// that the balance, force heights and turning force use; GroundEngineTarget gives the rev shares
// that choose between drive and engine braking; slip scales the summed forces before GroundLimits
// clamps them.
void SCBGroundForces::ApplyGroundForces(float dt) {
  GroundPass p;
  p.crashed = mbCrashed != 0;
  p.reverse = mGearbox.mDriveMode == Gearbox::kDriveReverse;
  p.powerDown = mPowerDownActive != 0;
  p.P = mRiderPosition;
  p.grip = mGripBlend;
  p.v = mGroundLocalVelocity;
  p.s = p.v.Length();
  // The pass shapes copies of the controls, so the members keep their values for other readers.
  p.throttle = mThrottle;
  p.brake = mBrake;
  p.frontBrake = mFrontBrake;
  p.rearBrake = mRearBrake;
  p.steer = mSteer;

  GroundBrakeShaping(p, dt);
  GroundLeanReference(p, dt);
  GroundBalance(p);
  GroundEngineTarget(p);
  GroundLongitudinal(p);
  // In a power-down the tyre forces stay at 0, and GroundApply adds only the drags and the yaw
  // damping. Wheel spin, lock and burnout keep their last values.
  if (!p.powerDown) {
    GroundTurnForces(p, dt);
    GroundWheelSlip(p, dt);
    GroundLimits(p);
  }
  GroundApply(p);
}

// Later blocks see what earlier ones changed: the turbo start tests the front brake as already
// shaped, and the standing brake comes last and overrides the rest.
void SCBGroundForces::GroundBrakeShaping(GroundPass& p, float dt) {
  const bool reverse = p.reverse;
  const float s = p.s, steer = p.steer;
  const cVector3& v = p.v;
  float &throttle = p.throttle, &brake = p.brake, &frontBrake = p.frontBrake, &rearBrake = p.rearBrake;

  // Brake shaping: throttle and brake together hold the front wheel.
  if (!reverse && throttle > 0.5f && brake > 0.5f) {
    // With the rear brake at 0 the full throttle stays in the drive demand, while a front brake
    // above 0.5 satisfies the turbo start test below.
    frontBrake = brake;
    rearBrake = 0.0f;
  }
  if (reverse) {
    // In reverse the brake control is the reverse throttle, so the front brake only holds lightly
    // until that control reaches 0.1.
    frontBrake = brake < 0.1f ? 0.1f : 0.0f;
    rearBrake = 0.0f;
  }

  // Crawl turn: steering alone creeps the bike round at walking pace.
  if (std::fabs(steer) > 0.01f && s < mCrawlTurnSpeed && mThrottleInput < 0.01f && mBrakeInput < 0.01f &&
      mPowerslide < 0.01f && !reverse) {
    // The length s is never negative, so passing the speed test means mCrawlTurnSpeed is above 0
    // and the division is sound. With a crawl speed of 2, standing still gives 0.8, a speed of 1
    // gives 0.3, and from 1.6 up it gives 0, each capped by mCrawlTurnMaxAcc.
    const float c = Clamp((mCrawlTurnSpeed * 0.8f - s) / mCrawlTurnSpeed, 0.0f, mCrawlTurnMaxAcc);
    if (GetDebugSwitches().mDebugAnimTest == 0) {
      throttle = c;
      brake = 0.0f;
      frontBrake = 0.0f;
      rearBrake = 0.0f;
    }
  }

  // Turbo start: charged on the front brake, released into the drive.
  if (!p.powerDown && !p.crashed && throttle > 0.5f && frontBrake > 0.5f && v.z >= 0.0f && v.z < kFortyMph) {
    // Charge is counted in seconds and builds more slowly with steering: one second at half steer
    // adds 0.5, at full steer nothing.
    mTurboCharge += (1.0f - std::fabs(steer)) * dt;
    if (mTurboCharge > mMaxTurboTime) mTurboCharge = mMaxTurboTime + 0.01f;
    mTurboState = kTurboCharging;
  } else {
    // The charge drains in real time, so 1.5 seconds of charge gives about 1.5 seconds of turbo
    // while the throttle stays above 0.5. Dropping the throttle loses the remainder at once.
    mTurboCharge -= dt;
    if (mTurboCharge < 0.0f) mTurboCharge = 0.0f;
    if (mTurboCharge > 0.0f && throttle > 0.5f) {
      // Raised only on the substep where the turbo begins to run, and only with more than 0.25
      // seconds left. Within these stages nothing lowers it again; ResetGroundForces does.
      if (mTurboState != kTurboRunning && mTurboCharge > 0.25f) mTurboLaunched = 1;
      mTurboState = kTurboRunning;
    } else {
      mTurboState = kTurboNone;
      mTurboCharge = 0.0f;
    }
  }

  // Standing brake: held still on ground that moves.
  if (mFrontBrakeRequest < 0.1f && mRearBrakeRequest < 0.1f && mThrottleInput < 0.1f && mBrakeInput < 0.1f &&
      std::fabs(steer) <= 0.01f && mGroundVelocity.Length() > 0.1f) {
    // The crawl turn needs steer above 0.01 and this block needs it at or below 0.01, so the two
    // never act in the same substep. A full rear brake also takes the drive demand down to
    // throttle - 1.
    rearBrake = 1.0f;
    frontBrake = 1.0f;
    brake = 1.0f;
  }
}

void SCBGroundForces::GroundLeanReference(GroundPass& p, float dt) {
  const cVector3& N = mGroundFrame.row[1];
  const cVector3& right = mRotation.row[0];
  const cVector3& up = mRotation.row[1];
  const float s = p.s, steer = p.steer, throttle = p.throttle, frontBrake = p.frontBrake, rearBrake = p.rearBrake;
  cVector3& v = p.v;

  // Powerslide angle; the rest of the pass sees the velocity relative to
  // the slid heading.
  const float slideAngle = mPowerslideMaxAngle * steer * mPowerslide * Clamp((s - 10.0f) * 0.1f, 0.0f, 1.0f);
  // The slide angle is in degrees, nothing up to speed 10 and full from 20. With a maximum of 30,
  // steer 0.5, full powerslide and speed 15 it is 7.5. Only a change of more than 0.2 within one
  // substep gives a torque; since the angle is stored each time, smaller changes do not add up to
  // one.
  const float slideChange = slideAngle - mPowerslideAngle;
  mPowerslideAngle = slideAngle;
  if (std::fabs(slideChange) > 0.2f) AddTorque(N * (mPowerslideAngleTorqueFactor * slideChange));
  if (slideAngle != 0.0f) {
    const float c = std::cos(slideAngle * kRadiansPerDegree), sn = std::sin(slideAngle * kRadiansPerDegree);
    // A turn about the ground normal: 10 forward at a slide angle of 30 becomes 5 sideways and
    // 8.66 forward. The length does not change, so p.s stays right, and mGroundLocalVelocity,
    // which the crash test reads, is left unturned.
    v = cVector3(v.x * c + v.z * sn, v.y, v.z * c - v.x * sn);
  }
  p.mph = v.z * kMphPerSpeed;
  p.absMph = std::fabs(p.mph);

  // Brake and drive demands.
  p.brakeF = frontBrake > rearBrake ? frontBrake : rearBrake;
  // Only the rear brake reduces the drive demand. The front brake must not, or the burnout in
  // GroundWheelSlip could not have brake and drive together.
  p.accF = throttle - rearBrake;

  // Wall ride: pressed against a steep face, the lean is measured from
  // its normal rather than from world up.
  if (dt > 0.0f) {
    // Weight of the newest sample in a running average: dt 0.01 with a time of 0.1 gives 0.1, so a
    // steady push of 20 reads 2 after the first substep from rest. A time of 0 means no smoothing.
    const float k = mWallRideAccTime > 0.0f ? Clamp(dt / mWallRideAccTime, 0.0f, 1.0f) : 1.0f;
    const float pressing = up.Dot(mLinearVelocity - mPrevLinearVelocity) * (1.0f / dt);
    mWallRideAccel = k * pressing + (1.0f - k) * mWallRideAccel;
  }
  // How far the wall ride counts, from 0 to 1. With mWallRideAcc at 0 it becomes a switch: full
  // for any positive push, otherwise none.
  const float w =
      mWallRideAcc != 0.0f ? Clamp(mWallRideAccel / mWallRideAcc, 0.0f, 1.0f) : (mWallRideAccel > 0.0f ? 1.0f : 0.0f);
  const float wallCurve = mWallRideCurve.Evaluate(p.mph);
  // A full wall ride leaves the ground normal as the reference and none gives world up; between
  // them the two are blended.
  const cVector3 reference = N + (kWorldUp - N) * (1.0f - wallCurve * w);
  // Positive when the bike's right axis dips below the reference: measured from world up, right.y
  // of -0.5 is a lean of 30 degrees.
  mLeanAngle = -handling::AsinDegrees(reference.Dot(right));
}

// One of three: a wreck is tipped over, a power-down is only slowed, and a ridden bike is pulled
// towards a lean target by a damped spring about the ground's forward axis.
void SCBGroundForces::GroundBalance(const GroundPass& p) {
  const cVector3& N = mGroundFrame.row[1];
  const cVector3& F = mGroundFrame.row[2];
  const cVector3& right = mRotation.row[0];
  const cVector3& forward = mRotation.row[2];
  const cTwoWheelWheel& back = mWheel[kBackWheel];
  const bool crashed = p.crashed, powerDown = p.powerDown;
  const float grip = p.grip, steer = p.steer, throttle = p.throttle, mph = p.mph, brakeF = p.brakeF, accF = p.accF;
  const cVector3& v = p.v;

  // Balance.
  if (crashed) {
    // A wreck balanced on its wheels is tipped over.
    if (std::fabs(right.y) < 0.02f) AddTorque(forward * (mAngularVelocity.Dot(forward) > 0.0f ? 10.0f : -10.0f));
  } else if (powerDown) {
    // Gravity y is negative: this brakes.
    AddForce(NormaliseOrZero(mLinearVelocity) * (0.2f * grip * mMass * WorldGravity.y));
  } else {
    const float leanRate = mLeanRateCurve.Evaluate(mph);
    float L = mLeanAngleCurve.Evaluate(mph);
    // A spinning wheel guarantees a minimum lean even where the curve gives little: with
    // mLeanAngleMax 60 and spin 0.8 the full-steer lean is at least 24 degrees.
    if (back.mbSpinning != 0 && back.mSpinAmount * mLeanAngleMax * 0.5f > L)
      L = back.mSpinAmount * mLeanAngleMax * 0.5f;
    float target = steer * L;
    if (back.mbSpinning == 0) {
      // With a full-steer lean of 40, steer 0.5, a scale of 0.2 and full brake, the target goes
      // from 20 to 24. A spinning wheel skips both additions.
      if (brakeF > 0.0f) target += mLeanAngleBrakeScale * steer * L * brakeF;
      if (accF > 0.0f) target += mLeanAngleAccScale * steer * L * accF;
    }
    mLeanTarget = Clamp(target, -90.0f, 90.0f);
    // The spring: 10 degrees past the target at a lean rate of 5 gives a torque of 50.
    float tau = (mLeanAngle - mLeanTarget) * leanRate;
    if (brakeF > 0.0f) tau *= 1.0f + mLeanRateBrakeScale * brakeF;
    // Under drive the bike drops into a deeper lean faster but straightens up more slowly.
    if (accF > 0.0f)
      tau *= std::fabs(mLeanTarget) > std::fabs(mLeanAngle) ? 1.0f + mLeanRateAccScale * accF
                                                            : 1.0f - mLeanRateAccScale * accF;
    if (mPowerslide > 0.0f) tau *= 1.0f + leanRate * mPowerslideLeanRateScale * std::fabs(steer) * mPowerslide;
    // The damping is subtracted after the scaling, so brake, drive and powerslide stiffen the
    // spring without changing the damping.
    AddTorque(F * (tau - mAngularVelocity.Dot(F) * mLeanRateDamping));

    // Slope assist: slow on a steep slope with throttle, the bike turns to
    // face up or down it, or along it, whichever is nearer.
    if (N.y < 0.9f && v.z < 4.0f) {
      const float ny = N.y > 0.0f ? N.y : 0.0f;
      // The strength falls with low speed and with steepness but never below 0.3. At speed 2 with
      // N.y 0.8 it is 0.5 * 0.9 * 1.111 = 0.5; on a vertical wall it is 0.3.
      const float q = Clamp(Clamp(std::fabs(v.z) * 0.25f, 0.3f, 1.0f) * (ny + 0.1f) * 1.1111111f, 0.3f, 1.0f);
      const float t = Clamp(throttle, 0.0f, 1.0f) * q;
      // A level vector along the slope, at right angles to the way up. The 90 in alpha turns it,
      // so without steer alpha is 0 when the bike faces straight uphill; full steer moves that
      // heading by 20 degrees.
      const cVector3 D = N.Cross(kWorldUp);
      const float heading = std::atan2(-F.x, F.z) * kDegreesPerRadian;
      const float fallLine = std::atan2(D.x, D.z) * kDegreesPerRadian;
      float alpha = WrapDegrees(heading - (20.0f * steer - fallLine + 90.0f));
      // The pull peaks at 45 degrees from uphill and fades to 0 across the slope: 30 stays 30, 60
      // becomes 30, and 120, in the downhill half, gives none.
      if (alpha > 90.0f || alpha < -90.0f)
        alpha = 0.0f;
      else if (alpha > 45.0f)
        alpha = 90.0f - alpha;
      else if (alpha < -45.0f)
        alpha = -90.0f - alpha;
      AddTorque(N * Clamp(2.0f * alpha * t, -100.0f, 100.0f));
    }
  }
}

void SCBGroundForces::GroundEngineTarget(GroundPass& p) {
  const cVector3& F = mGroundFrame.row[2];
  const cVector3& forward = mRotation.row[2];
  const cTwoWheelWheel& back = mWheel[kBackWheel];
  const float throttle = p.throttle;
  const cVector3& v = p.v;
  const float ratio = mGearbox.GetCurrentRatio();

  // Force point heights.
  const float leanShare = 1.0f - std::fabs(mLeanAngle) / 120.0f;
  // The heights shrink as the bike leans or pitches away from the ground's forward axis; a lean of
  // 60 degrees halves them. GroundEngineTarget must therefore run after the lean has been
  // measured.
  p.hF = leanShare * std::fabs(forward.Dot(F)) * mFrontForcePoint;
  p.hR = leanShare * std::fabs(forward.Dot(F)) * mBackForcePoint;

  // Engine target revs.
  const float maxRevs = mEngine.GetMaxRevs();
  const float wheelRevs = ratio * mGearbox.mFinalDrive * v.z * 9.549296f;
  float targetRevs = wheelRevs;
  // With 10000 maximum revs, a spin scale of 0.9 and 3000 wheel revs, a spin of 0.5 gives 6000. A
  // lock of 0.5 then halves that to 3000, and neutral replaces the result with throttle alone.
  if (back.mbSpinning != 0) targetRevs = (mSpinRevScale * maxRevs - wheelRevs) * back.mSpinAmount + wheelRevs;
  if (back.mbLocked != 0) targetRevs -= back.mLockAmount * targetRevs;
  if (mGearbox.mDriveMode == Gearbox::kDriveNeutral) targetRevs = maxRevs * throttle;
  mEngine.SetTargetRevs(targetRevs);
  // An engine without a rev range turns nothing.
  p.revShare = maxRevs > 0.0f ? targetRevs / maxRevs : 1.0f;
  // Taken from the road speed without spin or lock, so that wheel spin does not feed back into its
  // own target.
  p.wheelShare = maxRevs > 0.0f ? wheelRevs / maxRevs : 1.0f;
  p.clutch = mGearbox.mEngagement;
}

void SCBGroundForces::GroundLongitudinal(GroundPass& p) {
  const cTwoWheelWheel& front = mWheel[kFrontWheel];
  const cTwoWheelWheel& back = mWheel[kBackWheel];
  const bool reverse = p.reverse;
  const float P = p.P, throttle = p.throttle, brake = p.brake, frontBrake = p.frontBrake, rearBrake = p.rearBrake;
  const float absMph = p.absMph, accF = p.accF, revShare = p.revShare, clutch = p.clutch;
  const cVector3& v = p.v;
  const float ratio = mGearbox.GetCurrentRatio();
  float &frontLong = p.frontLong, &rearLong = p.rearLong;

  // Drive, engine braking, reverse and brakes.
  if (!p.powerDown) {
    // A wheel still counts as gripping for a short time after it leaves the ground, so small bumps
    // do not cut drive or brakes.
    if (back.mTimeSinceContact < kWheelGripTime) {
      // Drive needs a demand above the rev share. At a share of 0.6, a demand of 0.8 drives and
      // 0.5 brakes on the engine; at a share of 1 even full throttle no longer drives, which
      // limits the speed in a gear.
      if (accF > revShare) {
        rearLong = mEngine.GetTorque(mEngine.mRevs) * mGearbox.mFinalDrive * ratio * clutch * accF;
        if (P < 0.0f) rearLong *= 1.0f + mRiderPosAccModifier * P;
        if (mTurboState == kTurboRunning) rearLong *= mDriveForceTurboScale;
        if (mTurboState == kTurboCharging) rearLong *= 0.5f;
      } else {
        rearLong = (revShare - throttle) * clutch * std::fabs(ratio) * mEngine.mFriction;
        if (v.z > 0.0f) rearLong = -rearLong;
      }
    }
    if (reverse && front.mbInContact != 0 && back.mbInContact != 0) {
      // The brake control pushes the bike backwards.
      const float f = Clamp(mReverseSpeed * kSpeedPerMph + v.z, -1.0f, 1.0f);
      // Each wheel takes half the push. It fades over the last unit of speed before the reverse
      // limit and changes sign beyond it: with a limit of 4, f is 0.5 at -3.5 and -1 at -5, which
      // pushes forward again.
      const float push = -mReverseForce * brake * f * 0.5f;
      frontLong = push;
      rearLong += push;
    }
    auto brakeForce = [&](int32_t w, float amount) {
      float b = mBrakes[w].mCurve.Evaluate(absMph - mBrakes[w].mSpeedOffset) * amount;
      if (w == kFrontWheel && P > 0.0f) b *= 1.0f + mRiderPosBrakeModifier * P;
      // Near standstill the force falls to 0 with the speed; at full strength it would throw the
      // bike back and forth across zero.
      if (std::fabs(v.z) < kBrakeDeadBand) b *= std::fabs(v.z) * kBrakeDeadBandScale;
      return v.z > 0.0f ? -b : b;
    };
    if (front.mTimeSinceContact < kWheelGripTime) frontLong += brakeForce(kFrontWheel, frontBrake);
    if (back.mTimeSinceContact < kWheelGripTime) rearLong += brakeForce(kBackWheel, rearBrake);
  }

  // Drags.
  p.longDrag = std::fabs(v.z) * v.z * mAirResistance * -0.0003125f - std::fabs(v.z) * mSurfaceDrag * v.z * 0.000625f;
  // The rider's position sets this part of the air drag: none at P = 1, twice the P = 0 amount at
  // P = -1.
  p.riderDrag = (1.0f - P) * mAirResistance * 0.5f * std::fabs(v.z) * v.z * -0.000625f;
  p.sideDrag = std::fabs(v.x) * mSurfaceDrag * v.x * -0.000625f;
}

// Adds the turning forces and the side grip. The turn follows the measured lean rather than the
// steering, except in reverse; a wreck gets grip alone.
void SCBGroundForces::GroundTurnForces(GroundPass& p, float dt) {
  const cTwoWheelWheel& back = mWheel[kBackWheel];
  const bool reverse = p.reverse;
  const float steer = p.steer, throttle = p.throttle, mph = p.mph, absMph = p.absMph;
  const cVector3& v = p.v;
  float &frontLong = p.frontLong, &frontLat = p.frontLat, &rearLat = p.rearLat, &r = p.r;

  // Turning force.
  if (!p.crashed) {
    if (back.mbSpinning != 0 && v.z < kFortyMph) {
      // A spinning back wheel at low speed: the back swings out (a donut).
      const float L40 = mLeanAngleCurve.Evaluate(40.0f);
      if (L40 > 1e-6f) {
        r = Clamp(mLeanAngle / L40, -1.0f, 1.0f);
        // The front wheel's part, 0.1 at rest and 1 from about 16 units per second. GroundApply
        // makes the yaw torque from frontLat - rearLat, which is T whatever k is, so k only shifts
        // the net side force, from -0.8 T at rest to T.
        const float k = Clamp(std::fabs(v.z) * 0.055935364f + 0.1f, 0.0f, 1.0f);
        // Kept as the game has it: the curve is read at the speed in world
        // units per second, not in mph.
        const float T = mTurnForceCurve.Evaluate(kFortyMph) * (mDonutForceScale - (mDonutForceScale - 1.0f) * k) *
                        mTurnForceMax * r;
        frontLat = k * T;
        rearLat = -(1.0f - k) * T;
      }
      if (mMaxTurboTime > 0.0f && mTurboCharge / mMaxTurboTime > 0.01f) {
        // The bike shakes while a turbo start charges.
        const float A = mTurboCharge / mMaxTurboTime * throttle * 10.0f;
        // This p is the shake's clock in seconds and hides the pass of the same name inside the
        // block.
        const float p = mTurboShakePhase;
        rearLat += A * (0.5f * std::sin(kTwoPi * 1.32f * p) + 0.25f * std::sin(kTwoPi * 1.786f * p) +
                        0.12f * std::sin(kTwoPi * 2.345f * p));
        mTurboShakePhase += dt;
      }
    } else if (reverse && v.z < 0.0f) {
      r = steer;
      frontLat = -mTurnForceCurve.Evaluate(-mph) * mTurnForceMax * steer;
    } else {
      const float L = mLeanAngleCurve.Evaluate(absMph);
      if (L > 1e-6f) {
        // Half the curve's lean gives 0.5, and a full powerslide halves that to 0.25. The test on
        // L keeps a curve value of 0 out of the division.
        r = Clamp((1.0f - mPowerslide * 0.5f) * mLeanAngle / L, -1.0f, 1.0f);
        frontLat = mTurnForceCurve.Evaluate(absMph) * mTurnForceMax * Sign(v.z) * r;
      }
    }
    float d = mTurnForceCurve.Evaluate(absMph) * mTurnDragForceMax * std::fabs(r);
    if (mPowerslide > 0.0f) d *= 1.0f + mPowerslideTurnDragScale * mPowerslide;
    frontLong += v.z > 0.0f ? -d : d;
  }

  // Sideways grip.
  const float yaw = mGroundLocalAngVel.y, roll = mGroundLocalAngVel.z;
  // Resists the sideways speed at the wheel itself: the bike's own plus what yaw and roll add
  // there. mWheelBase serves as the distance from the centre to one wheel, as it does in
  // GroundApply.
  frontLat -= (v.x + yaw * mWheelBase - roll * mFrontForcePoint) * mWheelFriction;
  rearLat -= (v.x - yaw * mWheelBase - roll * mBackForcePoint) * mWheelFriction;
}

// Updates spin and lock, then weakens the forces already summed. The balance, engine target and
// turning stages run earlier, so they use the spin and lock of the substep before.
void SCBGroundForces::GroundWheelSlip(GroundPass& p, float dt) {
  cTwoWheelWheel& front = mWheel[kFrontWheel];
  cTwoWheelWheel& back = mWheel[kBackWheel];
  const float P = p.P, grip = p.grip, s = p.s, steer = p.steer, frontBrake = p.frontBrake, rearBrake = p.rearBrake;
  const float accF = p.accF, wheelShare = p.wheelShare, clutch = p.clutch, r = p.r;
  const cVector3& v = p.v;
  float &frontLong = p.frontLong, &rearLong = p.rearLong, &frontLat = p.frontLat, &rearLat = p.rearLat;

  // Back wheel spin.
  float spinTarget = 0.0f;
  mBurnout = 0;
  if (frontBrake > 0.0f && accF > 0.33f && mGearbox.mGear == 1) {
    mBurnout = 1;
    spinTarget = accF * frontBrake;
  }
  // Spin wants drive beyond what the revs already use, less 0.4 at full grip: full throttle from
  // rest aims at 0.6, and at a wheel share of 0.6 at 0. A rider position of -1 removes this spin
  // altogether.
  float g = (1.0f - wheelShare) * accF - grip * grip * 0.4f;
  if (P < 0.0f) g *= P + 1.0f;
  if (g > spinTarget) spinTarget = g;
  if (spinTarget < 0.1f) spinTarget = 0.0f;
  float spin = back.mSpinAmount;
  if (spinTarget > spin) {
    // Multiplying by the clutch each substep means an open clutch stops the spin at once.
    spin += back.mSpinRate * accF * dt;
    spin *= clutch;
  } else if (spin > spinTarget) {
    if (spin > accF - rearBrake)
      spin = accF - rearBrake;
    else
      spin -= (1.0f - 0.9f * spinTarget) * back.mSpinRate * dt;
    spin *= clutch;
  }
  if (mPowerslide > 0.0f) {
    // The powerslide pulls the spin towards its own target after the throttle has acted, and
    // without the clutch.
    const float t2 = mPowerslideWheelSpinScale * mPowerslide;
    if (t2 > spin)
      spin += back.mSpinRate * t2 * dt;
    else if (spin > t2)
      spin -= (1.0f - 0.9f * t2) * back.mSpinRate * dt;
  }
  back.mSpinAmount = Clamp(spin, 0.0f, 1.0f);
  back.mbSpinning = back.mSpinAmount != 0.0f ? 1 : 0;
  if (accF > 0.0f) {
    // Side force is lost only in proportion to the turn: a loss of 0.5 halves the drive, but at r
    // = 0.5 it leaves 0.75 of the side force.
    const float kF = mWheelSpinScale * front.mSpinAmount * accF;
    frontLong *= 1.0f - kF;
    frontLat *= 1.0f - std::fabs(r) * kF;
    const float kR = mWheelSpinScale * back.mSpinAmount * accF;
    rearLong *= 1.0f - kR;
    rearLat *= 1.0f - std::fabs(r) * kR;
  }

  // Wheel lock: leaning forward locks the front, back the rear.
  front.mLockAmount = Clamp((frontBrake - mRiderLean) * frontBrake, 0.0f, 1.0f);
  // With front brake 0.8, a lean of -0.2 gives a lock of 0.8 and a lean of 0.2 gives 0.48. Below
  // the lock point the amount is kept, but the wheel does not count as locked.
  front.mbLocked = front.mLockAmount > mFrontWheelLockPoint ? 1 : 0;
  back.mLockAmount = Clamp((rearBrake + mRiderLean) * rearBrake, 0.0f, 1.0f);
  back.mbLocked = back.mLockAmount > mRearWheelLockPoint ? 1 : 0;
  if (front.mbLocked != 0) {
    const float k = mWheelLockScale * front.mLockAmount * frontBrake;
    frontLong *= 1.0f - k;
    frontLat *= 1.0f - std::fabs(r) * k;
  }
  if (back.mbLocked != 0) {
    const float k = mWheelLockScale * back.mLockAmount * rearBrake;
    rearLong *= 1.0f - k;
    rearLat *= 1.0f - std::fabs(r) * k;
  }

  // Wobble.
  if (mWobblePhase > 0.0f) {
    // The larger of front lock and back spin sets the size of the wobble, so the two do not add
    // up.
    const float lock = v.z >= kWobbleLockSpeed ? front.mLockAmount : 0.0f;
    const float m = lock > back.mSpinAmount ? lock : back.mSpinAmount;
    rearLat += std::sin(kTwoPi * mWheelWobbleFreq * mWobblePhase) * mWheelWobbleMag * m;
  }

  // Powerslide drive.
  if (mPowerslide > 0.0f)
    rearLong +=
        mPowerslideDriveForce * std::fabs(steer) * Clamp(1.0f - (s - 2.0f) * 0.033333335f, 0.0f, 1.0f) * mPowerslide;
}

void SCBGroundForces::GroundLimits(GroundPass& p) {
  const cTwoWheelWheel& front = mWheel[kFrontWheel];
  const cTwoWheelWheel& back = mWheel[kBackWheel];
  const bool crashed = p.crashed;
  const float grip = p.grip;
  float &frontLong = p.frontLong, &rearLong = p.rearLong, &frontLat = p.frontLat, &rearLat = p.rearLat;

  // Grip and limits.
  frontLat *= grip;
  rearLat *= grip;
  // Poor ground costs less drive than side force: a grip of 0.5 keeps about 0.76 of the drive and
  // brake force. The test keeps a negative grip out of pow.
  const float longGrip = grip > 0.0f ? std::pow(grip, 0.4f) : 0.0f;
  frontLong *= longGrip;
  rearLong *= longGrip;
  const float turbo = mTurboState == kTurboRunning ? 3.0f : 1.0f;
  const float qF = GetLoadRatio(front), qR = GetLoadRatio(back);
  // The wheel load sets the drive and brake limit: a ratio of 0.4 allows 0.6 of the maximum, and
  // 0.8 or more allows all of it. Side limits ignore the load.
  const float cF = crashed ? Clamp(qF * 0.75f + 0.25f, 0.25f, 1.0f) : Clamp(qF * turbo + 0.2f, 0.1f, 1.0f);
  const float cR = crashed ? Clamp((qR + 1.0f) * 0.5f, 0.5f, 1.0f) : Clamp(qR * turbo + 0.2f, 0.1f, 1.0f);
  frontLong = Clamp(frontLong, -mFrontDriveForceMax * cF, mFrontDriveForceMax * cF);
  frontLat = Clamp(frontLat, -mFrontSlideForceMax, mFrontSlideForceMax);
  // A running turbo raises the back limit twice over, through cR at low load and by three times
  // the maximum.
  rearLong = Clamp(rearLong, -mBackDriveForceMax * cR * turbo, mBackDriveForceMax * cR * turbo);
  rearLat = Clamp(rearLat, -mBackSlideForceMax, mBackSlideForceMax);
}

void SCBGroundForces::GroundApply(const GroundPass& p) {
  const cVector3& R = mGroundFrame.row[0];
  const cVector3& N = mGroundFrame.row[1];
  const cVector3& F = mGroundFrame.row[2];
  const cVector3& up = mRotation.row[1];
  const bool crashed = p.crashed;
  const float steer = p.steer, hF = p.hF, hR = p.hR, longDrag = p.longDrag, riderDrag = p.riderDrag;
  const float sideDrag = p.sideDrag, frontLong = p.frontLong, rearLong = p.rearLong, frontLat = p.frontLat;
  const float rearLat = p.rearLat;

  // Application in the ground frame.
  AddForceAtPoint(F * (0.5f * longDrag + frontLong), N * hF + F * mWheelBase);
  AddForceAtPoint(F * (0.5f * longDrag + rearLong), N * hR - F * mWheelBase);
  // Both side forces act at one point midway between the wheels, which produces no yaw, so the
  // torque below supplies the turning from their difference.
  AddForceAtPoint(R * (sideDrag + rearLat + frontLat), N * (0.5f * (hF + hR)));
  AddForce(F * riderDrag);
  AddTorque(N * ((frontLat - rearLat) * mWheelBase));
  // Full damping with the steering centred, down to 0.3 of it from steer 0.7 up, so that it does
  // not fight a wanted turn.
  if (!crashed) AddTorque(up * (-mYawDamping * Clamp(1.0f - std::fabs(steer), 0.3f, 1.0f) * mAngularVelocity.Dot(up)));
  // Taken after the clamps and without the drags; braking can make it negative.
  mTotalDriveForce = rearLong + frontLong;
}

// The lean angle and the wheels' spin and lock amounts are not cleared here.
void SCBGroundForces::ResetGroundForces() {
  mTurboState = kTurboNone;
  mTurboCharge = 0.0f;
  mTurboShakePhase = 0.0f;
  mBurnout = 0;
  mPowerslideTarget = 0.0f;
  mPowerslide = 0.0f;
  mPowerslideAngle = 0.0f;
  mWallRideAccel = 0.0f;
  mTurboLaunched = 0;
}

// The powerslide is cleared first, since its stored angle came from the old settings and would
// otherwise enter the next change of angle.
void SCBGroundForces::ApplyGroundParams(const SCBParams& p) {
  mPowerslideTarget = 0.0f;
  mPowerslide = 0.0f;
  mPowerslideAngle = 0.0f;
  mFrontWheelLockPoint = p.mFrontWheelLockPoint;
  mRearWheelLockPoint = p.mRearWheelLockPoint;
  mPowerslideFalloffRate = p.mPowerslideFalloffRate;
  mPowerslideLeanRateScale = p.mPowerslideLeanRateScale;
  mPowerslideWheelSpinScale = p.mPowerslideWheelSpinScale;
  mPowerslideSteerScale = p.mPowerslideSteerScale;
  mPowerslideTurnDragScale = p.mPowerslideTurnDragScale;
  // The record's angle is the limit; the member of the same name holds the current angle.
  mPowerslideMaxAngle = p.mPowerslideAngle;
  mPowerslideDriveForce = p.mPowerslideDriveForce;
  mPowerslideAngleTorqueFactor = p.mPowerslideAngleTorqueFactor;
  // Zero is allowed for both wall-ride values: GroundLeanReference then uses a plain switch or no
  // smoothing instead of dividing.
  mWallRideAcc = p.mWallRideAcc;
  mWallRideAccTime = p.mWallRideAccTime;
  mCrawlTurnSpeed = p.mCrawlTurnSpeed;
  mCrawlTurnMaxAcc = p.mCrawlTurnMaxAcc;
  mMaxTurboTime = p.mMaxTurboTime;
  mMinTurboRevScale = p.mMinTurboRevScale;
  mDriveForceTurboScale = p.mDriveForceTurboScale;
  mYawDamping = p.mYawDamping;
  SetCurveFromList(mWallRideCurve, p.mWallRideCurve, p.mNWallRideBins, SCBBlockValues::kMaxWallRideBins,
                   p.mWallRideVelMax, 1.0f);
}
