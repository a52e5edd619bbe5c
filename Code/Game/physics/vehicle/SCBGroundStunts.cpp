// SCBGroundStunts: the ground stunts: the wheelie and stoppie torques, the balance
// game that holds a wheelie or stoppie around a drifting angle (with the
// meters the HUD shows), and the power-down slide with its recovery and
// wobble.
#include "physics/vehicle/SCBGroundStunts.h"

#include <cmath>

#include "physics/vehicle/FeatureFlags.h"
#include "physics/vehicle/HandlingMaths.h"

using handling::Clamp;
using handling::kTwoPi;
using handling::NormaliseOrZero;
using handling::WrapDegrees;

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
// The balance angles the drift runs away from.
constexpr float kWheelieCentre = 50.0f;
constexpr float kStoppieCentre = 45.0f;
constexpr float kWheelieLimit = 85.0f;
constexpr float kStoppieLimit = 75.0f;

// The drift's step: the distance from the centre, at least ±0.5 (negative
// at exactly the centre).
float DriftStep(float e) {
  if (std::fabs(e) < 0.5f) return e > 0.0f ? 0.5f : -0.5f;
  return e;
}

// Nose-up pitch of a forward axis in degrees.
float WheeliePitch(const cVector3& f) { return std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z)) * kDegreesPerRadian; }

float Meter(float angle, float centre, float above, float below) {
  const float x = angle >= centre ? (angle - centre) / above : (angle - centre) / below;
  return (Clamp(x, -1.0f, 1.0f) + 1.0f) * 0.5f;
}

}  // namespace

void SCBGroundStunts::ApplyWheelieEndo(float dt) {
  if (mWheelieMode != 0) {
    if (mWheelieActive == 0 && mStoppieActive == 0) mDriftRate = 0.0f;
    const float t = Clamp(-(mGroundSpeed - 5.0f) * 0.2f, -0.6f, 0.4f);
    mDriftRate += Clamp(t - mDriftRate, -1.0f, 1.0f) * dt;
    if (UpdateWheelieBalance(dt) == 0) UpdateStoppieBalance(dt);
  }
  const cTwoWheelWheel& front = mWheel[kFrontWheel];
  const cTwoWheelWheel& back = mWheel[kBackWheel];
  const cVector3& right = mRotation.row[0];
  const float pitchRate = mLocalAngVel.x;

  if (back.mbInContact != 0 && mGroundLocalVelocity.z > 0.0f) {
    float tau =
        ((mWheelieTorque100Mph - mWheelieTorque0Mph) * 0.01f * mGroundSpeed * kMphPerSpeed + mWheelieTorque0Mph) *
        (mRiderLean - mThrottle) * mWheelieAccScale;
    if (mWheelieBoost != 0) tau *= 4.0f;
    if (front.mbInContact == 0) {
      tau = (mRiderLean + 1.0f) * mWheelieReturnTorque + tau - pitchRate * mWheelieDamping;
    } else if (mRiderLean > 0.0f) {
      tau = 0.0f;
    } else if (mGroundSpeed < 1.0f) {
      tau *= mGroundSpeed;
    }
    AddTorque(right * tau);
  }

  if (front.mbInContact != 0 && mRiderLean > 0.0f && mLocalAccel.z < 0.0f && mGroundSpeed > 1.0f &&
      mFrontBrake > 0.33f) {
    float tau = -mScbEndoTorque * mRiderLean * mLocalAccel.z;
    if (back.mbInContact == 0) tau -= pitchRate * mEndoDamping;
    AddTorque(right * tau);
  }
}

int32_t SCBGroundStunts::UpdateWheelieBalance(float dt) {
  const int32_t was = mWheelieActive;
  const float oldDrift = mWheelieDrift;
  mWheelieActive = 0;
  const float decayed = mWheelieDrift - 0.5f * dt;
  mWheelieDrift = decayed > -1.0f ? decayed : -1.0f;
  const cVector3& right = mRotation.row[0];
  if (!(mWheel[kBackWheel].mbInContact != 0 && mWheel[kFrontWheel].mbInContact == 0 && mGroundFrame.row[1].y >= 0.7f &&
        std::fabs(right.y) <= 0.8f && (mBrake <= 0.0f || mRiderLean <= 0.0f) &&
        (mRiderLean <= 0.8f || mWheelieAngle >= kWheelieCentre)))
    return 0;
  const float p = WheeliePitch(mRotation.row[2]);
  if (!((was != 0 || mRiderLean <= -0.5f) && p >= 10.0f)) return 0;
  if (p > kWheelieLimit) {
    TriggerCrash(kCrashTipped);  // looped
    return 0;
  }
  const float drift = oldDrift + (mDriftRate + 1.0f) * mWheelieDriftRateRate * dt;
  mWheelieDrift = drift > -1.0f ? drift : -1.0f;
  mWheelieActive = 1;
  if (was == 0) mWheelieAngle = p;
  const float pitchRate = mLocalAngVel.x;
  AddTorque(right * ((mWheelieAngle - p) * -4.0f + pitchRate * -20.0f));
  // The balance angle runs away from 50° ever faster; leaning back or
  // throttle push it up, leaning forward pushes it down.
  const float s = DriftStep(mWheelieAngle - kWheelieCentre);
  mWheelieAngle += mWheelieDrift * s * dt - (mRiderLean - mThrottle * 0.1f) * (mWheelieDrift + 1.0f) * 40.0f * dt;
  Activate();
  return 1;
}

int32_t SCBGroundStunts::UpdateStoppieBalance(float dt) {
  const int32_t was = mStoppieActive;
  const float oldDrift = mStoppieDrift;
  mStoppieActive = 0;
  mStoppieDrift = -1.0f;
  const cVector3& right = mRotation.row[0];
  if (!(mWheel[kBackWheel].mbInContact == 0 && mWheel[kFrontWheel].mbInContact != 0 && mGroundFrame.row[1].y >= 0.8f &&
        std::fabs(right.y) <= 0.8f && (mBrake >= 0.5f || was != 0) && (mThrottle <= 0.0f || mRiderLean >= 0.0f)))
    return 0;
  const float p = -WheeliePitch(mRotation.row[2]);
  if (!((was != 0 || mRiderLean >= 0.5f) && p >= 20.0f)) return 0;
  if (p > kStoppieLimit) {
    TriggerCrash(kCrashTipped);
    return 0;
  }
  mStoppieDrift = Clamp(oldDrift + (mDriftRate + 1.0f) * mEndoDriftRateRate * dt, 0.1f, 4.0f);
  mStoppieActive = 1;
  if (was == 0) mStoppieAngle = p;
  const float pitchRate = mLocalAngVel.x;
  AddTorque(right * ((mStoppieAngle - p) * 4.0f + pitchRate * -20.0f));
  const float s = DriftStep(mStoppieAngle - kStoppieCentre);
  mStoppieAngle += ((mRiderLean - mThrottle * 0.1f) * (mStoppieDrift + 1.0f) * 40.0f + mStoppieDrift * s) * dt;
  Activate();
  return 1;
}

float SCBGroundStunts::GetWheelieMeter() const {
  if (mWheelieActive == 0) return kNoMeter;
  return Meter(mWheelieAngle, kWheelieCentre, kWheelieLimit - kWheelieCentre, 40.0f);
}

float SCBGroundStunts::GetStoppieMeter() const {
  if (mStoppieActive == 0) return kNoMeter;
  return Meter(mStoppieAngle, kStoppieCentre, kStoppieLimit - kStoppieCentre, 25.0f);
}

int32_t SCBGroundStunts::SetWheelieMode(int32_t mode) {
  mWheelieMode = mode;
  mWheelieActive = 0;
  mStoppieActive = 0;
  return 0;
}

void SCBGroundStunts::ResetWheelieDrift() { mWheelieDrift = -1.0f; }

// ---------------------------------------------------------------------------
// Power-down

void SCBGroundStunts::UpdatePowerDown(float dt) {
  mPowerDownActive = 0;
  mTrickState.Update(dt);  // a requested state becomes current now
  float yaw = mPowerDownYawTarget;
  float lean = -mPowerDownLeanTarget;
  const float speed = mGroundSpeed;
  const int32_t state = mTrickState.GetState();
  switch (state) {
    case kPowerDownIdle:
      if (mPowerDownRequest != 0 && IsFeatureEnabled(kFeaturePowerDown) && speed > mPowerDownMinSpeed) {
        mPowerDownDir = NormaliseOrZero(mLinearVelocity);
        mTrickState.SetState(kPowerDownArmed);
      }
      break;
    case kPowerDownArmed:
      if (mPowerDownRequest == 0 || speed < mPowerDownMinSpeed) {
        mTrickState.SetState(kPowerDownIdle);
        break;
      }
      mTrickState.SetState(mPowerDownSide >= 0.0f ? kPowerDownMirrored : kPowerDownSlide);
      if (mTrickRequest == 1) {
        mPowerDownTrick = 1;
        mTrickRequest = 0;
      }
      break;
    case kPowerDownMirrored:
    case kPowerDownSlide: {
      if (state == kPowerDownMirrored) {
        yaw = -yaw;
        lean = -lean;
      }
      mPowerDownActive = 1;
      mPowerDownYaw = yaw;
      mPowerDownLean = lean;
      mPowerDownDir = NormaliseOrZero(mLinearVelocity);
      mPowerDownSteerRate = mSteerRate * 4.0f * (state == kPowerDownMirrored ? -1.0f : 1.0f);
      mSteer = Clamp(mSteer + mPowerDownSteerRate * dt, -1.0f, 1.0f);
      if (mPowerDownRequest == 0) {
        // Released: recover along the way the bike is moving now.
        mPowerDownTimer = mPowerDownRecoverTime;
        mTrickState.SetState(kPowerDownRecover);
      } else if (speed >= 0.7f * mPowerDownMinSpeed) {
        ApplyPowerDownTorque(yaw, lean, mPowerDownDir, 0.5f);
      } else {
        // Slowed right down: recover towards the bike's own heading.
        mPowerDownTimer = mPowerDownRecoverTime;
        mPowerDownDir = mRotation.row[2];
        mTrickState.SetState(kPowerDownRecover);
      }
      break;
    }
    case kPowerDownRecover: {
      mPowerDownTrick = 0;
      mPowerDownActive = 1;
      ApplyPowerDownTorque(0.0f, 0.0f, mPowerDownDir, mPowerDownForceScale);
      mWheel[kBackWheel].mSpinAmount = 1.0f;
      mPowerDownTimer -= dt;
      // A recovery time of 0 leaves no steering to return.
      const float left = mPowerDownRecoverTime > 0.0f ? mPowerDownTimer / mPowerDownRecoverTime : 0.0f;
      mSteer = Clamp(mSteer + mPowerDownSteerRate * left * dt, -1.0f, 1.0f);
      if (mPowerDownTimer < 0.0f) {
        mPowerDownTimer = mPowerDownWobbleTime;
        mTrickState.SetState(kPowerDownWobble);
      }
      break;
    }
    case kPowerDownWobble:
      mPowerDownTimer -= dt;
      if (mPowerDownTimer >= 0.0f && mThrottle >= 0.5f) {
        const float fade = mPowerDownWobbleTime > 0.0f ? mPowerDownTimer / mPowerDownWobbleTime : 0.0f;
        const float wave =
            mPowerDownWobblePeriod > 0.0f ? std::sin(kTwoPi * mPowerDownTimer / mPowerDownWobblePeriod) : 0.0f;
        AddTorque(mRotation.row[1] * (fade * wave * mPowerDownWobbleTorque));
      } else {
        mTrickState.SetState(kPowerDownIdle);
      }
      break;
    default: break;
  }
}

void SCBGroundStunts::ApplyPowerDownTorque(float yaw, float lean, const cVector3& direction, float gain) {
  const cVector3& right = mRotation.row[0];
  const cVector3& forward = mRotation.row[2];
  // Roll towards the lean, ten times harder in the air.
  float e = -(lean + handling::AsinDegrees(right.y));
  if (mGroundContacts == 0) e *= 10.0f;
  AddTorque(forward * Clamp(e - mAngularVelocity.Dot(forward) * mLeanRateDamping, -20.0f, 20.0f));
  // Yaw towards the heading yaw degrees off the direction. The wrap works
  // on any angle: a huge or non-finite one must not stall it.
  const float heading = std::atan2(-forward.x, forward.z) * kDegreesPerRadian;
  const float along = std::atan2(-direction.x, direction.z) * kDegreesPerRadian;
  const float delta = WrapDegrees(yaw - (heading - along) - 1800.0f);
  const float tau = Clamp(-delta * gain - mAngularVelocity.y * mLeanRateDamping, -40.0f, 40.0f);
  AddTorque(cVector3(0.0f, tau, 0.0f));
}

void SCBGroundStunts::ResetGroundStunts() {
  mPowerDownRequest = 0;
  mPowerDownSide = 0.0f;
  mTrickRequest = 0;
  mTrickRequestTimer = 0.0f;
  mPowerDownTrick = 0;
  mWheelieActive = 0;
  mStoppieActive = 0;
  mWheelieAngle = 0.0f;
  mStoppieAngle = 0.0f;
  mWheelieDrift = 0.0f;
  mStoppieDrift = 0.0f;
  mDriftRate = 0.0f;
  mWheelieBoost = 0;
  mPowerDownActive = 0;
  mPowerDownYaw = 0.0f;
  mPowerDownLean = 0.0f;
  mPowerDownTimer = 0.0f;
  mPowerDownSteerRate = 0.0f;
  mTrickState.SetState(kPowerDownIdle);
  mPowerDownDir = kZero;
}

void SCBGroundStunts::ApplyBalanceParams(const SCBParams& p) {
  mLeanRate = p.mLeanRate;
  mLeanForce = p.mLeanForce;
  mWheelieAccScale = p.mWheelieAccScale;
  mWheelieTorque0Mph = p.mWheelieTorque0Mph;
  mWheelieTorque100Mph = p.mWheelieTorque100Mph;
  mWheelieReturnTorque = p.mWheelieReturnTorque;
  mWheelieDamping = p.mWheelieDamping;
  mScbEndoTorque = p.mScbEndoTorque;
  mEndoDamping = p.mEndoDamping;
  mWheelieDriftRateRate = p.mWheelieDriftRateRate;
  mGroundTrickDriftRateRate = p.mGroundTrickDriftRateRate;
  mEndoDriftRateRate = p.mEndoDriftRateRate;
  mPowerDownYawTarget = p.mPowerDownYaw;
  mPowerDownLeanTarget = p.mPowerDownLean;
  mPowerDownMinSpeed = p.mPowerDownMinSpeed;
  mPowerDownRecoverTime = p.mPowerDownRecoverTime;
  mPowerDownWobbleTime = p.mPowerDownWobbleTime;
  mPowerDownWobblePeriod = p.mPowerDownWobblePeriod;
  mPowerDownWobbleTorque = p.mPowerDownWobbleTorque;
  mPowerDownForceScale = p.mPowerDownForceScale;
}
