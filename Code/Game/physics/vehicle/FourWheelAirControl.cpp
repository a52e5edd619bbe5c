// A ridden four-wheeler in the air: the rider's air control, the alignment
// assist, and the halfpipe assist that keeps a vehicle launched up a steep
// wall flying along that wall (0 none, 1 rising, 2 falling, 3 landed, 4
// pushed off); and the landing correction of the collision pass.
#include <cmath>

#include "Kiln/DebugOutput.h"
#include "physics/collision/ProbeLevelSphere.h"
#include "physics/vehicle/FourWheelMaths.h"
#include "physics/vehicle/HalfpipeLaunch.h"
#include "physics/vehicle/cFourWheelRideModel.h"

using namespace four_wheel;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kAlignTorque = 20.0f;
constexpr float kAlignDamping = 0.2f;
constexpr float kPlaneOffset = -0.25f;  // the halfpipe plane stands this far off the wall
constexpr float kPlaneSpringLimit = 100.0f;
constexpr float kTrackingAlignment = 0.5f;  // a probe normal less aligned ends the tracking
constexpr float kHardLandingSpeed = 5.0f;

// The torque that turns the axis towards the target, damped by the body's spin.
cVector3 AlignTorque(const cVector3& axis, const cVector3& target, const cVector3& angularVelocity) {
  return kAlignTorque * axis.Cross(target - (kAlignDamping * angularVelocity).Cross(axis));
}

float WrapAngle(float radians) {
  float a = std::fmod(radians + kPi, kTwoPi);
  if (a < 0.0f) a += kTwoPi;
  return a - kPi;
}

}  // namespace

void cFourWheelRideModel::ApplyAirControl() {
  const float s = (mKind.mAirSteerBoost ? mAirSteerBoost * 0.5f + 1.0f : 1.0f) * mSteer;
  const cVector3& right = mRotation.row[0];
  const cVector3& up = mRotation.row[1];
  const cVector3& forward = mRotation.row[2];
  const float pitchRate = mLocalAngVel.x, yawRate = mLocalAngVel.y, rollRate = mLocalAngVel.z;

  if (mAutoAlign != 0) {
    if (mHalfpipeState != kHalfpipeNone) mHalfpipeState = kHalfpipePushedOff;
    mTorque += AlignTorque(up, cVector3(0.0f, 1.0f, 0.0f), mAngularVelocity);
    cVector3 heading(mLinearVelocity.x, 0.0f, mLinearVelocity.z);
    heading.Normalise();
    mTorque += AlignTorque(forward, heading, mAngularVelocity);
  }
  if (mHalfpipeState == kHalfpipeNone || mHalfpipeState == kHalfpipePushedOff) {
    mTorque += (mInAirSteerVelScale * s - yawRate) * up;
    mTorque += (mInAirLeanScale * mRiderLean - pitchRate) * right;
    mTorque += forward *
               ((-mInAirSteerTwistScale * s - right.y - mInAirSteerTwistDamping * rollRate) * mInAirSteerTwistTorque);
  } else {
    cVector3 t = mHalfpipePlane.normal + cVector3(0.0f, 0.5f, 0.0f);
    t.Normalise();
    mTorque += AlignTorque(up, t, mAngularVelocity);
    mTorque += (mHalfPipeSteerTorqueScale * mInAirSteerVelScale * s - yawRate) * up;
  }
}

void cFourWheelRideModel::DetectHalfpipe(float dt) {
  if (mContactCount > 0) mHalfpipeState = kHalfpipeNone;
  switch (mHalfpipeState) {
    case kHalfpipeNone: {
      // Only on the first substep off a steep face, climbing steeply.
      halfpipe::Launch launch;
      if (mAirTime != 0.0f || !halfpipe::TryLaunch(mGroundFrame.row[1], mLinearVelocity, mPosition, mGroundContactPoint,
                                                   mProbeRadius, launch))
        break;
      mHalfpipeState = kHalfpipeRising;
      mHalfpipeTracking = 1;
      mProbePoint = launch.probePoint;
      mHalfpipePlane = launch.plane;
      mHalfpipeDist = launch.dist;
      mHalfpipeYaw = 0.0f;
      DebugTrace("Four-wheel ride: off a steep face climbing at %.1f m/s; held to its wall\n",
                 static_cast<double>(mLinearVelocity.y));
      FollowHalfpipe(dt);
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
    case kHalfpipePushedOff:
      if (mRotation.row[2].y < 0.0f)
        mHalfpipeState = kHalfpipeNone;
      else
        mForce += (-mKind.mHalfpipePushOff) * mHalfpipePlane.normal;
      break;
    default: break;
  }
}

void cFourWheelRideModel::FollowHalfpipe(float dt) {
  cVector3 n = mHalfpipePlane.normal;
  float d = mHalfpipePlane.d;

  // The probe follows the wall as the body moves.
  if (mHalfpipeTracking != 0) {
    const float height = mProbePoint.y;
    mProbePoint = mPosition - n * mHalfpipeDist;
    mProbePoint.y = height;
    cVector3 touched;
    cPlane push;
    if (ProbeLevelSphere(touched, push, mProbePoint, mProbeRadius, 1) != 0) {
      if (push.normal.Dot(n) < kTrackingAlignment) {
        mHalfpipeTracking = 0;
      } else {
        mProbePoint = cVector3(touched.x, height, touched.z);
        const float before = std::atan2(n.x, n.z);
        n = push.normal;
        d = kPlaneOffset - (touched + n * mHalfpipeDist).Dot(n);
        mHalfpipeYaw += WrapAngle(std::atan2(n.x, n.z) - before);
      }
    }
  }

  // Turn with the wall, at most π radians per second.
  const float step = Clamp(mHalfpipeYaw, -kPi * dt, kPi * dt);
  mHalfpipeYaw -= step;
  if (step != 0.0f) {
    const cMatrix33 turn = cMatrix33::RotationY(step);
    const cMatrix33 rotated(mRotation.row[0] * turn, mRotation.row[1] * turn, mRotation.row[2] * turn);
    SetPositionAndOrientation(mPosition, cQuat::FromMatrix(rotated));
  }

  // A spring and damper hold the body on the plane.
  const float e = Clamp(-(n.Dot(mPosition) + d) * mHalfPipePlaneForceScale, -kPlaneSpringLimit, kPlaneSpringLimit);
  mForce += e * n;
  // A negative scale has no stiffness to damp.
  const float stiffness = Max(mMass * mHalfPipePlaneForceScale, 0.0f);
  mForce += (mLinearVelocity.Dot(n) * 2.0f * std::sqrt(stiffness) * -3.0f) * n;
  mTorque += -mHalfPipeAngDamping * mAngularMomentum;
  mHalfpipePlane = cPlane(n, d);
}

void cFourWheelRideModel::UpdateLandingImpact(float dt) {
  if (mbCrashed != 0) {
    mLandingImpact = 0.0f;
    return;
  }
  mLandingImpact = Clamp(mLandingImpact - 10.0f * dt, 0.0f, 1.0f);
  const cVector3& groundUp = mGroundFrame.row[1];
  const cVector3& forward = mRotation.row[2];
  // A hard landing nose first into the surface.
  if (mGroundContacts > 0 && groundUp.Dot(forward) > 0.0f && -mLinearVelocity.Dot(groundUp) > kHardLandingSpeed)
    mLandingImpact = Max(mLandingImpact, Clamp(groundUp.y, 0.0f, 1.0f));
  if (forward.y < 0.0f) mLandingImpact = 0.0f;
}
