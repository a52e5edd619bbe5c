// The constraint kinds' preparation and impulses.
#include "anim/JigConstraint.h"

#include "physics/body/cPhysicsBody.h"

namespace {

// The velocity of the body's point at the world offset.
cVector3 PointVelocity(const cPhysicsBody& body, const cVector3& offset) {
  // The offset runs from the body's position in world axes. Spin (0, 0, 2) at offset (3, 0, 0)
  // adds (0, 6, 0).
  return body.mLinearVelocity + body.mAngularVelocity.Cross(offset);
}

// n · ((I⁻¹ (r × n)) × r): the rotational share of the effective mass.
float AngularTerm(const cPhysicsBody& body, const cVector3& offset, const cVector3& n) {
  // Zero when the offset is parallel to n, since such a push causes no turn. With inverse inertia
  // 2 on the diagonal, offset (0, 1, 0) and n = (1, 0, 0), the result is 2.
  return n.Dot(body.mWorldInvInertia.Transform(offset.Cross(n)).Cross(offset));
}

// v shortened to the length when it is longer.
cVector3 Shorten(const cVector3& v, float length) {
  // A zero vector comes back unchanged for any length of 0 or more, so the division never sees l =
  // 0.
  const float l = v.Length();
  return l > length ? v * (length / l) : v;
}

}  // namespace

JigConstraint::~JigConstraint() = default;

// ---------------------------------------------------------------------------
// Point and maximum distance

void JigPointConstraint::Init(cPhysicsBody* body1, const cVector3& localPoint1, cPhysicsBody* body2,
                              const cVector3& localPoint2, float allowedError) {
  // The bodies are held by plain pointer. The world offsets and the error are not set here, so
  // PreStep has to run before Apply.
  mpBody1 = body1;
  mpBody2 = body2;
  mLocalPoint1 = localPoint1;
  mLocalPoint2 = localPoint2;
  mAllowedError = allowedError;
  mAccumulatedImpulse = {0.0f, 0.0f, 0.0f};
}

// Offsets, midpoint and error are worked out once here and stay fixed while Apply runs; Apply
// reads only the velocities afresh. The error points from body 2's point to body 1's.
void JigPointConstraint::PreStep(float) {
  mAccumulatedImpulse = {0.0f, 0.0f, 0.0f};
  if (mpBody1 == nullptr || mpBody2 == nullptr) return;
  mWorldOffset1 = mLocalPoint1 * mpBody1->mRotation;
  mWorldOffset2 = mLocalPoint2 * mpBody2->mRotation;
  const cVector3 p1 = mpBody1->mPosition + mWorldOffset1;
  const cVector3 p2 = mpBody2->mPosition + mWorldOffset2;
  mMidpoint = (p1 + p2) * 0.5f;
  mError = p1 - p2;
}

uint32_t JigPointConstraint::Apply(float h) {
  if (mpBody1 == nullptr || mpBody2 == nullptr) return 0;
  cPhysicsBody& b1 = *mpBody1;
  cPhysicsBody& b2 = *mpBody2;
  const cVector3 relative = PointVelocity(b1, mWorldOffset1) - PointVelocity(b2, mWorldOffset2);
  // Predicts the gap after h and shortens it to the allowed error. With h = 1/60, error 0.5,
  // allowed 0.2 and no relative motion, the wanted velocity is (0.2 - 0.5) × 60 = -18, which pulls
  // the points together.
  const cVector3 clamped = Shorten(mError + relative * h, mAllowedError);
  // The wanted velocity closes the error at 60 per second whatever the step.
  const cVector3 wanted = (clamped - mError) * 60.0f;
  cVector3 d = relative - wanted;
  const float length = d.Length();
  // Returning 0 tells the caller that no impulse was applied. It also keeps the division below
  // away from a near-zero length.
  if (length < 0.01f) return 0;
  const cVector3 n = d / length;
  const float k = b1.mInvMass + b2.mInvMass + AngularTerm(b1, mWorldOffset1, n) + AngularTerm(b2, mWorldOffset2, n);
  if (k < 0.0001f) return 0;
  // One call changes the relative velocity by about 10 at most. In the example above 18 is cut to
  // 10, and the remaining 8 is left to later calls.
  const float limited = length > 10.0f ? 10.0f : length;
  const cVector3 impulse = n * (0.0f - limited / k);
  // Equal and opposite impulses at one shared point add no net momentum or spin to the pair.
  b1.ApplyImpulseAtPoint(impulse, mMidpoint);
  b2.ApplyImpulseAtPoint(-impulse, mMidpoint);
  mAccumulatedImpulse += impulse;
  return 1;
}

// Holds body 1's point within mAllowedError of body 2's, looking only at the velocity of body 1's
// point. h must not be zero, as the correction is divided by it.
uint32_t JigMaxDistanceConstraint::Apply(float h) {
  if (mpBody1 == nullptr || mpBody2 == nullptr) return 0;
  cPhysicsBody& b1 = *mpBody1;
  cPhysicsBody& b2 = *mpBody2;
  const cVector3 velocity = PointVelocity(b1, mWorldOffset1);
  const cVector3 clamped = Shorten(mError + velocity * h, mAllowedError);
  // With h = 1/60, error 0.5, allowed 1 and an outward velocity of 60, the predicted 1.5 is cut to
  // 1. That permits a velocity of 30, so d is the other 30.
  const cVector3 d = velocity - (clamped - mError) / h;
  const float length = d.Length();
  if (length < 0.01f) return 0;
  const cVector3 n = d / length;
  // Body 2 receives only 0.6 of the opposite impulse below, so its terms carry the same 0.6. The
  // two factors must change together.
  const float k =
      b1.mInvMass + AngularTerm(b1, mWorldOffset1, n) + 0.6f * (b2.mInvMass + AngularTerm(b2, mWorldOffset2, n));
  if (k < 0.0001f) return 0;
  const float limited = length > 100.0f ? 100.0f : length;
  const cVector3 impulse = n * (0.0f - limited / k);
  b1.ApplyImpulseAtPoint(impulse, b1.mPosition + mWorldOffset1);
  // A frozen body 2 is woken before it receives its share of the impulse.
  if (b2.IsFrozen()) b2.Activate();
  b2.ApplyImpulseAtPoint(impulse * -0.6f, b2.mPosition + mWorldOffset2);
  b2.SetVelocity(b2.mLinearVelocity, b2.mAngularVelocity);
  mAccumulatedImpulse += impulse;
  return 1;
}

// ---------------------------------------------------------------------------
// Limited point

void JigLimitedPointConstraint::Init(cPhysicsBody* body1, const cVector3& localPoint1, cPhysicsBody* body2,
                                     const cVector3& localPoint2, float limit, float timeFactor) {
  mpBody1 = body1;
  mpBody2 = body2;
  mLocalPoint1 = localPoint1;
  mLocalPoint2 = localPoint2;
  mLimit = limit;
  mTimeFactor = timeFactor;
  mTargetVelocity = {0.0f, 0.0f, 0.0f};
}

void JigLimitedPointConstraint::PreStep(float) {
  if (mpBody1 == nullptr || mpBody2 == nullptr) return;
  mWorldOffset1 = mLocalPoint1 * mpBody1->mRotation;
  mWorldOffset2 = mLocalPoint2 * mpBody2->mRotation;
  const cVector3 p1 = mpBody1->mPosition + mWorldOffset1;
  const cVector3 p2 = mpBody2->mPosition + mWorldOffset2;
  mMidpoint = (p1 + p2) * 0.5f;
  const cVector3 d = p1 - p2;
  const float distance = d.Length();
  // Cleared each step, so a pull from an earlier step does not last once the points are back
  // within the limit.
  mTargetVelocity = {0.0f, 0.0f, 0.0f};
  // Spreads the excess over mTimeFactor steps of 1/60 s: distance 0.5, limit 0.2 and factor 3 give
  // 0.3 / 0.05 = 6 units per second. A factor of 0 or less turns the pull off and avoids dividing
  // by zero.
  if (distance > mLimit && mTimeFactor > 0.0f)
    mTargetVelocity = (d / distance) * ((distance - mLimit) / (mTimeFactor * (1.0f / 60.0f)));
}

uint32_t JigLimitedPointConstraint::Apply(float) {
  if (mpBody1 == nullptr || mpBody2 == nullptr) return 0;
  cPhysicsBody& b1 = *mpBody1;
  cPhysicsBody& b2 = *mpBody2;
  // The impulse drives this sum to zero, so body 1's point ends up moving towards body 2's at the
  // target velocity. Within the limit the target is zero, and the relative velocity itself is
  // damped.
  const cVector3 dv = PointVelocity(b1, mWorldOffset1) - PointVelocity(b2, mWorldOffset2) + mTargetVelocity;
  const float length = dv.Length();
  if (length < 0.04f) return 0;
  const cVector3 n = dv / length;
  const float k = b1.mInvMass + b2.mInvMass + AngularTerm(b1, mWorldOffset1, n) + AngularTerm(b2, mWorldOffset2, n);
  // Two immovable bodies give no effective mass: nothing to push.
  if (!(k > 0.0f)) return 0;
  // At most 10 units per second of velocity change per call, as in the point constraint.
  const float limited = length > 10.0f ? 10.0f : length;
  const cVector3 impulse = n * (0.0f - limited / k);
  b1.ApplyImpulseAtPoint(impulse, mMidpoint);
  b2.ApplyImpulseAtPoint(-impulse, mMidpoint);
  return 1;
}

// ---------------------------------------------------------------------------
// World point

void JigWorldPointConstraint::Init(cPhysicsBody* body, const cVector3& localPoint, const cVector3& worldPoint,
                                   float leashLength) {
  // PreStep does not touch mTargetVelocity, unlike in the limited point constraint, so it holds
  // its value from step to step.
  mpBody = body;
  mLocalPoint = localPoint;
  mWorldPoint = worldPoint;
  mLeashLength = leashLength;
  mTargetVelocity = {0.0f, 0.0f, 0.0f};
  mAccumulatedImpulse = {0.0f, 0.0f, 0.0f};
}

void JigWorldPointConstraint::PreStep(float) {
  mAccumulatedImpulse = {0.0f, 0.0f, 0.0f};
  if (mpBody == nullptr) return;
  mWorldOffset = mLocalPoint * mpBody->mRotation;
  mAnchor = mpBody->mPosition + mWorldOffset;
  // Points from the fixed world point to the body's anchor, so its length is how much of the leash
  // is in use.
  mError = mAnchor - mWorldPoint;
}

uint32_t JigWorldPointConstraint::Apply(float h) {
  if (mpBody == nullptr) return 0;
  cPhysicsBody& body = *mpBody;
  const cVector3 velocity = PointVelocity(body, mWorldOffset) - mTargetVelocity;
  // With leash 2, error 1.9, outward velocity 12 and h = 1/60, the predicted 2.1 is cut to 2. That
  // permits a velocity of 6, and the other 6 is removed. A leash of 0 pins the point. h must not
  // be zero.
  const cVector3 clamped = Shorten(mError + velocity * h, mLeashLength);
  const cVector3 d = velocity - (clamped - mError) / h;
  const float length = d.Length();
  if (length < 0.01f) return 0;
  const cVector3 n = d / length;
  // Only one body counts, as the world point does not move and takes no opposite impulse.
  const float k = body.mInvMass + AngularTerm(body, mWorldOffset, n);
  if (k < 0.0001f) return 0;
  const float limited = length > 20.0f ? 20.0f : length;
  const cVector3 impulse = n * (0.0f - limited / k);
  body.ApplyImpulseAtPoint(impulse, mAnchor);
  mAccumulatedImpulse += impulse;
  return 1;
}
