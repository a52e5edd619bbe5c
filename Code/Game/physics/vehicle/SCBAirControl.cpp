// SCBAirControl: the stunt bike in the air and at landing: the rider's air control, the
// vehicle's auto-alignment, the halfpipe assistance that keeps a bike
// launched off a steep ramp in the ramp's vertical plane (with one short
// hang at the top of each flight), the landing state and the stabiliser
// that damps pitch after a jump.
#include "physics/vehicle/SCBAirControl.h"

#include <cmath>

#include "core/shell/Shell.h"
#include "physics/collision/ProbeLevelSphere.h"
#include "physics/vehicle/HalfpipeLaunch.h"
#include "physics/vehicle/HandlingMaths.h"

using handling::Clamp;
using handling::NormaliseOrZero;

namespace {

const cVector3 kZero{0.0f, 0.0f, 0.0f};
const cVector3 kWorldUp{0.0f, 1.0f, 0.0f};
constexpr float kPlaneOffset = 0.25f;
constexpr float kLeavingPush = 7.0f;
constexpr float kAlignGain = 20.0f;
constexpr float kAlignLookAhead = 0.2f;
constexpr float kHalfPi = 1.5707964f;

// Torque pulling axis towards target, looking ahead by the spin.
cVector3 AlignTorque(const cVector3& axis, const cVector3& target, const cVector3& spin) {
  return axis.Cross(target - kAlignLookAhead * spin.Cross(axis)) * kAlignGain;
}

}  // namespace

void SCBAirControl::DetectHalfpipe(float dt) {
  if (mContactCount > 0) mHalfpipeState = kHalfpipeNone;

  // Hang time: no air gravity while it runs. A finished hang leaves the
  // timer negative, so there is one hang per flight.
  if (mHangTimer <= 0.0f) {
    mGravityScale = 1.0f;
  } else {
    mHangTimer -= dt;
    mGravityScale = 0.0f;
  }
  if ((mHalfpipeState == kHalfpipeRising || mHalfpipeState == kHalfpipeFalling) &&
      std::fabs(mLinearVelocity.y) < 1.0f && mHangTimer == 0.0f)
    mHangTimer = GetGlobalTweaks().mHangTime;

  switch (mHalfpipeState) {
    case kHalfpipeNone: {
      mHangTimer = 0.0f;
      // The first airborne substep: leaving a steep face going up.
      halfpipe::Launch launch;
      if (mAirTime != 0.0f ||
          !halfpipe::TryLaunch(mGroundFrame.row[1], mLinearVelocity, mPosition, mGroundPoint, mProbeRadius, launch))
        break;
      mHalfpipeState = kHalfpipeRising;
      mHalfpipeTracking = 1;
      mProbePoint = launch.probePoint;
      mHalfpipePlane = launch.plane;
      mHalfpipeDist = launch.dist;
      FollowHalfpipe(dt);  // the spring acts from the first substep
      break;
    }
    case kHalfpipeRising:
      FollowHalfpipe(dt);
      mHalfpipeState =
          halfpipe::NextRisingState(mLinearVelocity.y, mRiderLean, mHalfpipeExitAllowed, mHalfpipeExitTimer, dt);
      break;
    case kHalfpipeFalling:
      FollowHalfpipe(dt);
      mHalfpipeExitTimer = 0.0f;
      break;
    case kHalfpipeLeaving:
      if (mRotation.row[2].y < 0.0f)
        mHalfpipeState = kHalfpipeNone;
      else
        AddForce(mHalfpipePlane.normal * -kLeavingPush);
      break;
    default: break;
  }
}

void SCBAirControl::FollowHalfpipe(float dt) {
  cVector3 n = mHalfpipePlane.normal;
  if (mHalfpipeTracking != 0) {
    // The plane follows the face under the bike, probed sideways only.
    cVector3 probe = mPosition - n * mHalfpipeDist;
    probe.y = mProbePoint.y;
    mProbePoint = probe;
    cVector3 hit;
    cPlane hitPlane;
    if (ProbeLevelSphere(hit, hitPlane, probe, mProbeRadius, 1) != 0) {
      const cVector3& m = hitPlane.normal;
      if (m.Dot(n) >= 0.5f) {
        // The face's turn is followed but never applied to the bike.
        const float turn = std::atan2(m.x, m.z) - std::atan2(n.x, n.z);
        mHalfpipeYaw += handling::WrapRadians(turn);
        mProbePoint = cVector3(hit.x, probe.y, hit.z);
        n = m;
        mHalfpipePlane = cPlane(n, -kPlaneOffset - n.Dot(mProbePoint + n * mHalfpipeDist));
      } else {
        mHalfpipeTracking = 0;
      }
    }
  }
  const float settle = dt * kHalfPi;
  mHalfpipeYaw = mHalfpipeYaw > 0.0f ? (mHalfpipeYaw > settle ? mHalfpipeYaw - settle : 0.0f)
                                     : (mHalfpipeYaw < -settle ? mHalfpipeYaw + settle : 0.0f);

  // A spring and damper hold the body to the plane. A negative or zero
  // stiffness has no critical damping (no root to take): no damper.
  const float stiffness = mHalfPipePlaneForceScale;
  AddForce(n * (-(n.Dot(mPosition) + mHalfpipePlane.d) * stiffness));
  const float massStiffness = mMass * stiffness;
  const float damping = massStiffness > 0.0f ? 2.0f * std::sqrt(massStiffness) : 0.0f;
  AddForce(n * (mLinearVelocity.Dot(n) * damping * -3.0f));
  AddTorque(mAngularMomentum * -mHalfPipeAngDamping);
}

void SCBAirControl::ApplyAirControl() {
  const cVector3& r = mRotation.row[0];
  const cVector3& u = mRotation.row[1];
  const cVector3& f = mRotation.row[2];
  const cVector3& w = mAngularVelocity;
  const cVector3& v = mLinearVelocity;
  float s = (1.0f + 0.5f * mAirSteerBoost) * mSteer;

  if (mAutoAlign != 0) {
    if (mHalfpipeState != kHalfpipeNone) mHalfpipeState = kHalfpipeLeaving;
    AddTorque(AlignTorque(u, kWorldUp, w));
    AddTorque(AlignTorque(f, NormaliseOrZero(cVector3(v.x, 0.0f, v.z)), w));
  }
  if (mHalfpipeState == kHalfpipeRising || mHalfpipeState == kHalfpipeFalling || mHalfpipeState == kHalfpipeLanded) {
    const cVector3 T = NormaliseOrZero(mHalfpipePlane.normal + cVector3(0.0f, 0.5f, 0.0f));
    AddTorque(AlignTorque(u, T, w));
    AddTorque(u * (mHalfPipeSteerTorqueScale * mInAirSteerVelScale * s - mLocalAngVel.y));
    return;
  }
  // Flying fast and upright with no steering, the bike turns towards its
  // direction of travel.
  if (std::fabs(mSteer) < 0.05f) {
    const float a = Clamp((f.Dot(v) - 10.0f) * 0.05f, 0.0f, 1.0f) * Clamp(u.y, 0.0f, 1.0f);
    if (a > 0.2f) s += r.Dot(NormaliseOrZero(v)) * (a - 0.2f) * 1.25f * mInAirSteerCorrection;
  }
  AddTorque(kWorldUp * (mInAirSteerVelScale * s - mInAirSteerDamping * w.y));
  AddTorque(r * (mInAirLeanScale * mRiderLean - mLocalAngVel.x * mInAirLeanDamping));
  // Roll levels, harder while falling, and banks into a sideways drift.
  const cVector3 g = r.y >= 0.99f ? cVector3(0.0f, 0.0f, 0.0f) : NormaliseOrZero(cVector3(r.x, 0.0f, r.z));
  const float m = Clamp(1.0f - v.y * 0.2f, 1.0f, 3.0f);
  const float t = Clamp(v.Dot(g) * 0.2f, -mInAirSteerTwistScale, mInAirSteerTwistScale);
  AddTorque(f * ((t - r.y * m - mLocalAngVel.z * mInAirSteerTwistDamping) * mInAirSteerTwistTorque));
}

void SCBAirControl::UpdateLandingState() {
  switch (mHalfpipeState) {
    case kHalfpipeFalling: mHalfpipeState = kHalfpipeLanded; break;
    case kHalfpipeLanded: {
      // Held while the bike still runs mostly along the ramp's fall line.
      const cVector3& l = mGroundLocalVelocity;
      if (!(mGroundSpeed >= 2.0f && std::fabs(l.z) <= std::fabs(l.y) + std::fabs(l.x))) mHalfpipeState = kHalfpipeNone;
      break;
    }
    case kHalfpipeRising:
    case kHalfpipeLeaving: mHalfpipeState = kHalfpipeNone; break;
    default: break;
  }
}

void SCBAirControl::UpdateLandingStabiliser(float dt) {
  if (mGroundContacts == 0) {
    mLandingStab += mLandingStabInAirRate * dt * mLandingStabMax;
    if (mLandingStab > mLandingStabMax) mLandingStab = mLandingStabMax;
  } else if (mLandingStab > 0.0f) {
    mLandingStab -= mLandingStabDecayRate * mLandingStabMax * dt;
    AddTorque(mRotation.row[0] * (-mLocalAngVel.x * mLandingStab));
  } else {
    mLandingStab = 0.0f;
  }
}

bool SCBAirControl::GetStateRecord(cPlane& plane) const {
  if (mHalfpipeState != kHalfpipeRising && mHalfpipeState != kHalfpipeFalling) return false;
  plane = mHalfpipePlane;
  return true;
}

void SCBAirControl::ResetAirControl() {
  mAutoAlign = 0;
  mAirSteerBoost = 0.0f;
  mHalfpipeState = kHalfpipeNone;
  mHalfpipePlane = cPlane(kZero, 0.0f);
  mHalfpipeTracking = 0;
  mHalfpipeExitTimer = 0.0f;
  mHangTimer = 0.0f;
  mProbePoint = kZero;
  mHalfpipeDist = 0.0f;
  mHalfpipeYaw = 0.0f;
  mLandingStab = 0.0f;
  mInAirResistanceScale = 1.0f;
  mGravityScale = 1.0f;
  mProbeRadius = kProbeRadius;
}

void SCBAirControl::ApplyAirParams(const SCBParams& p) {
  mInAirSteerVelScale = p.mInAirSteerVelScale;
  mInAirSteerDamping = p.mInAirSteerDamping;
  mInAirSteerTwistScale = p.mInAirSteerTwistScale;
  mInAirSteerTwistTorque = p.mInAirSteerTwistTorque;
  mInAirSteerTwistDamping = p.mInAirSteerTwistDamping;
  mInAirLeanDamping = p.mInAirLeanDamping;
  mInAirLeanScale = p.mInAirLeanScale;
  mInAirResistanceScale = p.mInAirResistanceScale;
  mInAirSteerCorrection = p.mInAirSteerCorrection;
  mHalfPipeSteerTorqueScale = p.mHalfPipeSteerTorqueScale;
  mHalfPipeLeanTorqueScale = p.mHalfPipeLeanTorqueScale;
  mHalfPipeAngDamping = p.mHalfPipeAngDamping;
  mHalfPipeMomDamping = p.mHalfPipeMomDamping;
  mHalfPipePlaneForceScale = p.mHalfPipePlaneForceScale;
  mLandingStabInAirRate = p.mLandingStabInAirRate;
  mLandingStabMax = p.mLandingStabMax;
  mLandingStabDecayRate = p.mLandingStabDecayRate;
}
