// Joint constraints of the light physics system, solved on point
// velocities by sequential impulses: two points held together (or within an
// allowed error), a point pulled back within a limit distance, and a body
// point on a leash to a fixed world point.
//
// Rules:
// - PreStep (once per solver loop that prepares) turns the local points into
//   world offsets with the bodies' rotation matrices; Apply returns 1 only
//   when it applied an impulse.
// - Speeds are limited per application (10 for the point kinds, 100 for the
//   maximum distance, 20 for the world point) so that one step cannot fling
//   a body.
// - A constraint with a body missing applies nothing. Body 2 of a maximum
//   distance may be an ordinary body (a vehicle carrying a passenger): it is
//   woken and its momenta follow its new velocities.
// - h is the light physics step in seconds and is above 0 (the system skips
//   steps without time).
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class cPhysicsBody;

class JigConstraint {
 public:
  virtual ~JigConstraint();
  virtual void PreStep(float h) = 0;
  virtual uint32_t Apply(float h) = 0;
};

// Two body points kept together within the allowed error.
class JigPointConstraint : public JigConstraint {
 public:
  // Local points in each body's own axes; the allowed error in world units.
  void Init(cPhysicsBody* body1, const cVector3& localPoint1, cPhysicsBody* body2, const cVector3& localPoint2,
            float allowedError);
  void PreStep(float h) override;
  uint32_t Apply(float h) override;
  // The impulse summed since the last PreStep.
  const cVector3& GetAccumulatedImpulse() const { return mAccumulatedImpulse; }

  cVector3 mLocalPoint1{0.0f, 0.0f, 0.0f};
  cVector3 mLocalPoint2{0.0f, 0.0f, 0.0f};
  cVector3 mWorldOffset1{0.0f, 0.0f, 0.0f};
  cVector3 mWorldOffset2{0.0f, 0.0f, 0.0f};
  cVector3 mMidpoint{0.0f, 0.0f, 0.0f};
  cPhysicsBody* mpBody1 = nullptr;
  cPhysicsBody* mpBody2 = nullptr;
  float mAllowedError = 0.0f;
  cVector3 mError{0.0f, 0.0f, 0.0f};  // point 1 − point 2
  cVector3 mAccumulatedImpulse{0.0f, 0.0f, 0.0f};
};

// Body 1's point kept within the allowed error of body 2's; body 2 feels
// 0.6 of the impulse.
class JigMaxDistanceConstraint : public JigPointConstraint {
 public:
  uint32_t Apply(float h) override;
};

// Two body points pulled together once they are more than the limit apart.
class JigLimitedPointConstraint : public JigConstraint {
 public:
  // timeFactor: the pull closes the excess distance in timeFactor / 60 s.
  void Init(cPhysicsBody* body1, const cVector3& localPoint1, cPhysicsBody* body2, const cVector3& localPoint2,
            float limit, float timeFactor);
  void PreStep(float h) override;
  uint32_t Apply(float h) override;

  cVector3 mLocalPoint1{0.0f, 0.0f, 0.0f};
  cVector3 mLocalPoint2{0.0f, 0.0f, 0.0f};
  cVector3 mWorldOffset1{0.0f, 0.0f, 0.0f};
  cVector3 mWorldOffset2{0.0f, 0.0f, 0.0f};
  cVector3 mMidpoint{0.0f, 0.0f, 0.0f};
  cVector3 mTargetVelocity{0.0f, 0.0f, 0.0f};
  cPhysicsBody* mpBody1 = nullptr;
  cPhysicsBody* mpBody2 = nullptr;
  float mLimit = 0.0f;
  float mTimeFactor = 1.0f;
};

// A body point on a leash of the given length to a fixed world point.
class JigWorldPointConstraint : public JigConstraint {
 public:
  void Init(cPhysicsBody* body, const cVector3& localPoint, const cVector3& worldPoint, float leashLength);
  void PreStep(float h) override;
  uint32_t Apply(float h) override;
  const cVector3& GetAccumulatedImpulse() const { return mAccumulatedImpulse; }

  cVector3 mLocalPoint{0.0f, 0.0f, 0.0f};
  cVector3 mWorldOffset{0.0f, 0.0f, 0.0f};
  cVector3 mWorldPoint{0.0f, 0.0f, 0.0f};
  cVector3 mTargetVelocity{0.0f, 0.0f, 0.0f};
  cVector3 mAnchor{0.0f, 0.0f, 0.0f};
  cPhysicsBody* mpBody = nullptr;
  float mLeashLength = 0.0f;
  cVector3 mError{0.0f, 0.0f, 0.0f};
  cVector3 mAccumulatedImpulse{0.0f, 0.0f, 0.0f};
};
