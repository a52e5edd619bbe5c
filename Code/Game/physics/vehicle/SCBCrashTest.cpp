// SCBCrashTest: the stunt bike's crash test and impact values.
#include "physics/vehicle/SCBCrashTest.h"

#include <cmath>

#include "physics/body/cPhysicsBody.h"
#include "physics/vehicle/HandlingMaths.h"

using handling::NormaliseOrZero;

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
constexpr float kCos20 = 0.9396926f;
constexpr float kUpsideDownTime = 0.1f;
constexpr float kSlideCrashTime = 0.4f;

}  // namespace

void SCBCrashTest::CheckCrash(float dt) {
  if (EnableCrash == 0 || mbCrashCheckEnabled == 0) return;
  if (mbCrashed == 0) mCrashCheckVector = mPrevVelocity;  // the crash velocity
  if (mbSupported == 0) return;
  const cVector3& up = mRotation.row[1];
  const bool calm = mTrickState.GetState() == kPowerDownIdle && mPowerDownRequest == 0;

  if (mbCrashed == 0 && mGroundContacts > 0) {
    if (up.Dot(mGroundFrame.row[1]) < kSin15Degrees && up.y < kCos20) {
      if (calm) {
        mUpsideDownTimer += dt;
        if (mUpsideDownTimer > kUpsideDownTime) TriggerCrash(kCrashTipped);
      } else {
        // Upside down in a power-down: a crash only when moving the way it
        // leans; nearly at rest the test ends here.
        const cVector3 side = NormaliseOrZero(cVector3(up.x, 0.0f, up.z));
        if (!(mGroundSpeed > 1.0f)) return;
        if (side.Dot(mLinearVelocity) > 0.0f) TriggerCrash(kCrashTipped);
      }
    } else {
      mUpsideDownTimer = 0.0f;
    }
    const float roll = mGroundLocalAngVel.z;
    if (std::fabs(mGroundLocalVelocity.x) > mCrashMaxSlideVel * kSpeedPerMph) {
      mCrashTimer += dt;
      if (mCrashTimer > kSlideCrashTime) {
        mCrashTimer = 0.0f;
        TriggerCrash(kCrashSlide);
      }
    } else if (std::fabs(roll) > mCrashMaxAngVel) {
      if ((roll < 0.0f) != (mLeanAngle < 0.0f)) {
        mCrashTimer += dt;
        if (mCrashTimer > kSlideCrashTime) {
          mCrashTimer = 0.0f;
          TriggerCrash(kCrashRollOver);
        }
      }
    } else {
      mCrashTimer = 0.0f;
    }
  }
  if (mbCrashed == 0 && mGroundContacts == 0 && mContactCount > 0 && up.y < kSin15Degrees) {
    if (calm) {
      TriggerCrash(kCrashUpsideDown);
    } else {
      const cVector3 side = NormaliseOrZero(cVector3(up.x, 0.0f, up.z));
      if (mGroundSpeed > 1.0f && side.Dot(mLinearVelocity) > 0.0f) TriggerCrash(kCrashTipped);
    }
  }
  // The limits are changes of velocity per substep: without a substep
  // there is nothing to compare.
  if (dt > 0.0f) TestImpact(1.0f / dt);
}

void SCBCrashTest::TestImpact(float k) {
  const cVector3& right = mRotation.row[0];
  const cVector3& up = mRotation.row[1];
  const cVector3& forward = mRotation.row[2];
  // The vertical test takes the change of velocity along the up axis: a
  // landing stops the bike from below, so its change points up. (Taken
  // against the up axis, as a downward change, no landing would ever count.)
  const float down = mAccel.Dot(up);
  auto impact = [this](float value, int32_t kind) {
    TriggerCrash(kCrashImpact);
    SetImpactScale(value);
    mCrashKind = kind;
  };
  if (down > mCrashMaxDownDeltav * k) return impact(down, kCrashKindDown);
  const float side = std::fabs(mAccel.Dot(right));
  if (side > mCrashMaxSideDeltavWithBody * k && mContactCount > 0 && mGroundContacts == 0)
    return impact(side, kCrashKindDown);
  if (side > mCrashMaxSideDeltav * k) return impact(side, kCrashKindDown);
  const float fwd = mAccel.Dot(forward);
  if (fwd > mCrashMaxFwdDeltav * k) return impact(fwd, kCrashKindForward);
  if (-fwd > mCrashMaxBackDeltav * k) return impact(-fwd, kCrashKindBack);
  SetImpactScale(mbCrashed != 0 ? 0.0f : down);
  mCrashKind = kCrashKindDown;
}

bool SCBCrashTest::CanCrashFromRiderCollision() { return mCrashFromRiderCollision != 0; }

float SCBCrashTest::TakeImpactValue() {
  const float value = mImpactSum;
  mImpactSum = 0.0f;
  return value;
}

void SCBCrashTest::ResetCrashTest() {
  mUpsideDownTimer = 0.0f;
  mImpactSum = 0.0f;
  mCrashKind = kCrashKindBack;
  mLastVelocity = kZero;
  mPrevVelocity = kZero;
  mAccel = kZero;
  mImpactEnabled = 1;
}

void SCBCrashTest::ApplyCrashParams(const SCBParams& p) {
  mCrashMaxDownDeltav = p.mCrashMaxDownDeltav;
  mCrashMaxSideDeltavWithBody = p.mCrashMaxSideDeltavWithBody;
  mCrashMaxSideDeltav = p.mCrashMaxSideDeltav;
  mCrashMaxBackDeltav = p.mCrashMaxBackDeltav;
  mCrashMaxFwdDeltav = p.mCrashMaxFwdDeltav;
  mCrashFromRiderCollision = p.mCrashFromRiderCollision > 0.0f ? 1 : 0;
  mAllowRagdoll = p.mAllowRagdoll > 0.0f ? 1 : 0;
}
