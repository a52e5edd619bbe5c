// ObjectConstraint: error, correction velocity and the pinning impulse.
#include "physics/body/ObjectConstraint.h"

#include <cmath>

#include "physics/body/cPhysicsBody.h"

// Pins a body's anchor to a world point by impulses. Set stores the setup, Prepare derives the
// anchor offset and correction velocity from the current pose, and Apply uses both with the body's
// live velocities, so Prepare must run again after the body moves.
ObjectConstraint::~ObjectConstraint() = default;

void ObjectConstraint::Set(cPhysicsBody* body, float anchorX, float anchorY, float anchorZ, float targetX,
                           float targetY, float targetZ, float value, float steps) {
  mpBody = body;
  mLocalAnchor = {anchorX, anchorY, anchorZ};
  mTarget = {targetX, targetY, targetZ};
  mValue = value;
  mCorrectionSteps = steps;
}

void ObjectConstraint::Prepare() {
  if (mpBody == nullptr) return;
  mAnchorOffset = mLocalAnchor * mpBody->mRotation;
  mError = (mpBody->mPosition + mAnchorOffset) - mTarget;
  const float errorSquared = mError.LengthSquared();
  // Zero steps would divide by zero: the error is then left alone.
  if (errorSquared <= 0.0001f || !(mCorrectionSteps > 0.0f)) {
    mCorrectionVelocity = {0.0f, 0.0f, 0.0f};
    return;
  }
  const float error = std::sqrt(errorSquared);
  // Dividing by the error length makes mError a direction. An error of 0.5 over 5 steps gives 0.49
  // / (5/60) = 5.88 units per second.
  mCorrectionVelocity = mError * ((error - 0.01f) / (error * mCorrectionSteps * (1.0f / 60.0f)));
}

bool ObjectConstraint::Apply() {
  if (mpBody == nullptr) return false;
  cPhysicsBody& body = *mpBody;
  cVector3 v = body.mLinearVelocity + body.mAngularVelocity.Cross(mAnchorOffset) + mCorrectionVelocity;
  float s = v.Length();
  // Written negated so that a NaN speed also leaves here.
  if (!(s >= kMinSpeed)) return false;
  const cVector3 u = v / s;
  if (s > kMaxSpeed) s = kMaxSpeed;
  const cVector3 arm = body.mWorldInvInertia.Transform(mAnchorOffset.Cross(u));
  // The speed change along u per unit of impulse; with the anchor at the body's position it is
  // just mInvMass.
  const float k = u.Dot(arm.Cross(mAnchorOffset)) + body.mInvMass;
  if (!(k > 0.0f)) return false;
  body.ApplyImpulseAtOffset(u * (-s / k), mAnchorOffset);
  return true;
}

bool ObjectConstraint::IsActive() const { return true; }
