// The rider's manoeuvres on a ridden four-wheeler: wheelie and endo, the
// bicycle trick with its self-righting, the preload jump, the wall ride,
// the landing stabiliser and the nitro. Each starts only while its gameplay
// feature flag is on; none runs once the vehicle has crashed.
#include <cmath>

#include "Kiln/DebugOutput.h"
#include "Kiln/SinTable.h"
#include "physics/vehicle/FeatureFlags.h"
#include "physics/vehicle/FourWheelMaths.h"
#include "physics/vehicle/cFourWheelRideModel.h"

using namespace four_wheel;

namespace {

// Gameplay feature flags the manoeuvres ask.
constexpr int32_t kFeaturePreloadJump = 4;
constexpr int32_t kFeatureNitro = 8;
constexpr int32_t kFeatureBicycle = 10;
constexpr int32_t kFeatureWallRide = 11;

constexpr float kBicycleSteer = 0.6f;
constexpr float kPreloadLateRelease = 0.05f;  // seconds off the ground a preload still fires
constexpr float kPreloadSpinScale = 1.0f / 60.0f;
constexpr float kWallRideSteer = 0.39999998f;  // the single-precision value just below 0.4

}  // namespace

// Torque about the right axis is positive when it pushes the nose down: throttle and leaning back
// make W negative and lift the front, while the endo term is positive and lifts the rear. The two
// halves test different axles, and both add to mTorque, so neither cancels the other.
void cFourWheelRideModel::ApplyWheelieEndo() {
  const cVector3& right = mRotation.row[0];
  const float forwardSpeed = mGroundLocalVelocity.z;
  const float pitchRate = mLocalAngVel.x;
  const float forwardAccel = mLocalAccel.z;

  // Wheelie, on both rear wheels moving forward.
  if (AllTouch(mKind.mRear) && forwardSpeed > 0.0f) {
    // The base torque is linear in speed and is not clamped above 100 mph. With 2 at 0 mph and 4
    // at 100 mph, 50 mph gives 3.
    float W = (mWheelieTorque0Mph + (mWheelieTorque100Mph - mWheelieTorque0Mph) * 0.01f * Mph(mGroundSpeed)) *
              (mRiderLean - mThrottle) * mWheelieAccScale;
    float torque;
    if (NoneTouch(mKind.mFront)) {
      // With the front already up and the rider not leaning back, the return torque brings it down
      // again, doubling from a neutral lean (factor 1) to a full forward lean (factor 2).
      if (mRiderLean >= 0.0f) W += (mRiderLean + 1.0f) * mWheelieReturnTorque;
      torque = W - mWheelieDamping * pitchRate;
    } else if (mRiderLean > 0.0f || forwardAccel < 0.0f) {
      torque = 0.0f;  // no lift while decelerating or leaning forward
    } else {
      // Below a speed of 1 the lift scales with speed, so it grows from zero instead of kicking in
      // at a standstill.
      torque = mGroundSpeed < 1.0f ? W * mGroundSpeed : W;
    }
    mTorque += torque * right;
  }

  // Endo: braking hard on the front wheels, leaning forward.
  if (AllTouch(mKind.mFront) && mRiderLean > 0.0f && forwardAccel < 0.0f && mGroundSpeed > 1.0f && mBrake > 0.33f) {
    // forwardAccel is negative here, so the leading minus makes E positive. The clamp keeps at
    // least half the torque however far the vehicle has tipped.
    float E = -(mEndoTorque * mRiderLean * Clamp(mRotation.row[1].y, 0.5f, 1.0f) * forwardAccel);
    const float brake = mBrakeCurve.Evaluate(std::fabs(Mph(forwardSpeed)) - mBrakeSpeedOffset);
    // The weaker the brake curve is at this speed, the larger the factor: 1 at full brake force, 3
    // at a third of it.
    E *= 4.0f - 3.0f * SafeDivide(brake, mBrakeParams.mBrakeForceMax);
    if (NoneTouch(mKind.mRear)) E -= mEndoDamping * pitchRate;
    mTorque += E * mGroundFrame.row[0];
  }
}

// State 0 rests and self-rights, 1 is armed and waits for a firm steer, 2 and 3 hold a lean to
// either side. A state that wants torque sets target and wheel; wheel left at -1 means no torque
// this step, which is also how a trick that ends skips its last push.
void cFourWheelRideModel::UpdateBicycle(float dt) {
  mTrickState.Update(dt);
  const float roll = mRotation.row[0].y;
  float target = 0.0f;
  int32_t wheel = -1;
  switch (mTrickState.GetState()) {
    case 0: {
      mBicycleWobble = 0.0f;
      if (mBicycleRequest != 0 && IsFeatureEnabled(kFeatureBicycle)) {
        mTrickState.SetState(1);
        return;
      }
      // Self-righting on one or two wheels.
      if (mGroundContacts == 1 || mGroundContacts == 2) {
        // The target is the ground's own tilt rather than level, so a vehicle on a side slope is
        // righted to the slope.
        target = mGroundFrame.row[0].y;
        wheel = 1;
      }
      break;
    }
    case 1:
      if (mBicycleRequest == 0)
        mTrickState.SetState(0);
      else if (mSteerInput < -kBicycleSteer)
        mTrickState.SetState(3);
      else if (mSteerInput > kBicycleSteer)
        mTrickState.SetState(2);
      break;
    case 2:
      if (mBicycleRequest == 0 || std::fabs(roll) > mBicycleAngle) {
        mTrickState.SetState(0);
      } else {
        target = mBicycleAngle;
        wheel = 0;
      }
      break;
    case 3:
      if (mBicycleRequest == 0 || std::fabs(roll) > mBicycleAngle) {
        mTrickState.SetState(0);
      } else {
        target = -mBicycleAngle;
        wheel = 1;
      }
      break;
    default: break;
  }
  if (wheel < 0 || mBicycleTorque == 0.0f) return;
  // A spring towards the target roll, with the roll rate as damping.
  float e = (target - roll) - mBicycleDamping * mLocalAngVel.z;
  if (mTrickState.GetState() != 0) {
    mBicycleWobble += mBicycleWobbleRate * dt;
    const float t = mTrickState.GetTime();
    // The wobble gain grows from zero for as long as the trick lasts and is reset in state 0. It
    // also multiplies mSteer, so the rider's steering gains influence together with the wobble.
    e += ((SinLookup(8.0f * t) + SinLookup(4.0f * t)) * 0.5f + mSteer) * mBicycleWobble;
  }
  AddTorqueAtPoint((mSpeed * mBicycleTorque * e) * mRotation.row[2], WheelOffset(wheel));
}

// Runs one state per call, so the jump fires on the call after the button is let go. A charge rate
// of 2 fills the charge in half a second.
void cFourWheelRideModel::UpdatePreload(float dt) {
  switch (mPreloadState) {
    case kPreloadIdle:
      mPreloadAmount = 0.0f;
      if (mPreloadHeld != 0 && IsFeatureEnabled(kFeaturePreloadJump)) mPreloadState = kPreloadCharging;
      break;
    case kPreloadCharging:
      mPreloadAmount += mPreloadRate * dt;
      if (mPreloadHeld == 0) {
        mPreloadState = kPreloadReleased;
      } else if (mPreloadAmount >= 1.0f) {
        mPreloadState = kPreloadCharged;
        mPreloadHoldTimer = 0.0f;
      }
      break;
    case kPreloadCharged:
      mPreloadAmount = 1.0f;
      mPreloadHoldTimer = Min(mPreloadHoldTimer + dt, mPreloadHoldTime);
      if (mPreloadHeld == 0) mPreloadState = kPreloadReleased;
      break;
    case kPreloadReleased: {
      // It fires on the ground, or just after leaving it; later the charge is lost.
      bool grounded = false;
      for (int32_t i = 0; i < mWheelCount && !grounded; ++i)
        grounded = mWheels[i].mbInContact != 0 || mWheels[i].mTimeSinceContact < kPreloadLateRelease;
      if (grounded) {
        DebugTrace("Four-wheel ride: the preload let go on the ground at %.2f of its charge\n",
                   static_cast<double>(mPreloadAmount));
        ApplyBoostImpulse(mPreloadAmount);
        // With the default scales of 1 and magnitude of 100, a full charge at full throttle,
        // leaning fully back, gives (-1 - 1) * 100 = -200, or about -3.33 after kPreloadSpinScale:
        // nose up.
        const float vertical = (mPreloadVerticalSpinLeanScale * mRiderLean - mThrottle * mPreloadVerticalSpinAccScale +
                                mBrake * mPreloadVerticalSpinAccScale) *
                               mPreloadVertSpinMag * mPreloadAmount;
        mAngularImpulse +=
            (mRotation.row[1] * (mSteer * mPreloadHorizSpinMag * mPreloadAmount) + mRotation.row[0] * vertical) *
            kPreloadSpinScale;
      }
      mPreloadAmount = 0.0f;
      // If the button is already held again, the state stays released until it is let go. The
      // amount is 0 by then, so firing again adds no impulse.
      if (mPreloadHeld == 0) mPreloadState = kPreloadIdle;
      break;
    }
    default: break;
  }
}

void cFourWheelRideModel::ApplyBoostImpulse(float amount) {
  const float m = (mPreload0Mph + (mPreload100Mph - mPreload0Mph) * Mph(mSpeed) * 0.01f) * amount * 0.016666668f;
  const cVector3& forward = mRotation.row[2];
  const float f = Max(forward.y, 0.0f);
  // On level heading the jump follows the ground normal; the more the nose points up, the more it
  // turns to world up. At forward.y = 0.5 it is half of each.
  const cVector3 direction = cVector3(0.0f, f, 0.0f) + (1.0f - f) * mGroundFrame.row[1];
  mLinearImpulse += direction * m;
  // The lean shoves the vehicle forward or back only at low speed: full at rest, half at a speed
  // of 2, nothing from 4 on.
  mLinearImpulse += forward * (mRiderLean * Clamp(1.0f - std::fabs(mSpeed) * 0.25f, 0.0f, 1.0f) * m);
}

void cFourWheelRideModel::UpdateWallRide(float dt) {
  int32_t onWall = 0;
  for (int32_t i = 0; i < 4; ++i)
    if (WheelExists(i) && mWheels[i].mMaterial == kWallRideMaterial) ++onWall;
  sWallRideTimer = Max(sWallRideTimer - dt, 0.0f);
  if (!(mThrottleInput > 0.5f) || !IsFeatureEnabled(kFeatureWallRide)) return;
  // While the hold time runs, the ride carries on with no wheel on the wall, which bridges short
  // gaps; any wheel touching it refills the hold. The throttle must stay above half throughout.
  if (sWallRideTimer > 0.0001f) {
    if (onWall > 0) sWallRideTimer = kWallRideHold;
  } else if (onWall > 0) {
    sWallRideTimer = kWallRideHold;
  } else {
    return;
  }
  // Pressed into the surface with twice gravity instead of falling.
  mbWallRiding = 1;
  // This takes out one full gravity force, so it relies on gravity being added to mForce in the
  // same step.
  mForce -= mMass * WorldGravity;
  mForce += (mMass * -2.0f * WorldGravity.Length()) * mGroundFrame.row[1];
  mThrottle = 1.0f;
  mThrottleInput = 1.0f;
  const cVector3& right = mRotation.row[0];
  // Steers against the climb or dive of the nose, the sign depending on which side is higher. The
  // correction is at most 0.6 and the rider's share about 0.4, so the sum stays within -1 to 1 for
  // inputs in that range.
  mSteer = mRotation.row[2].y * (right.y > 0.0f ? -1.0f : 1.0f) * 0.6f + mSteerInput * kWallRideSteer;
}

// Air time charges the stabiliser and ground contact spends it as pitch damping. An in-air rate of
// 2 reaches mLandingStabMax in half a second, whatever that maximum is.
void cFourWheelRideModel::UpdateLandingStabiliser(float dt) {
  if (mGroundContacts == 0) {
    mLandingStab = Min(mLandingStab + mLandingStabInAirRate * dt * mLandingStabMax, mLandingStabMax);
    return;
  }
  if (mLandingStab <= 0.0f) {
    mLandingStab = 0.0f;
    return;
  }
  const float pitchRate = mLocalAngVel.x;
  // Without the kind's switch, only a nose-down pitch is damped, and the charge is kept while the
  // nose is rising.
  if (mKind.mStabiliserWithoutPitchTest || pitchRate > 0.0f) {
    mLandingStab -= mLandingStabMax * mLandingStabDecayRate * dt;
    mTorque += (-pitchRate * mLandingStab) * mRotation.row[0];
  }
}

void cFourWheelRideModel::UpdateTurbo(float dt) {
  // Once active, the nitro may enter even with the counter at its limit, so that the branch below
  // can end it and restore the engine.
  if (mNitroRequest != 0 && IsFeatureEnabled(kFeatureNitro) && (mNitroCounter < mNitroDuration || mNitroActive != 0)) {
    mNitroCoolTimer = mNitroCoolTime;
    if (mNitroActive == 0)
      mNitroActive = 1;
    else
      mNitroCounter += 2.0f * dt;
    if (mNitroCounter > mNitroDuration) {
      SetEngineNormal();
      mNitroActive = 0;
    } else {
      mEngine.mTorqueCurve.SetRange(mNitroMaxRevs, mNitroMaxTorque);
    }
    return;
  }
  mNitroActive = 0;
  SetEngineNormal();
}
