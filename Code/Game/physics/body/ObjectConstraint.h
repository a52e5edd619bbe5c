// A point of a body pinned to a world point (made for objects by the script
// function Object.LoadPhysicsConstraints): each step the anchor's velocity
// is cancelled and the error closed over a number of 1/60 s steps.
//
// Rules: the impulse is computed for at most 10 units per second of
// relative speed; below 0.04 nothing is applied. Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class cPhysicsBody;

class ObjectConstraint {
 public:
  static constexpr float kMaxSpeed = 10.0f;
  static constexpr float kMinSpeed = 0.04f;

  ObjectConstraint() = default;
  virtual ~ObjectConstraint();
  // Body; anchor in body space; target in world space; a value kept for the
  // owner (0.05 from the script function); steps to close the error (5.0).
  void Set(cPhysicsBody* body, float anchorX, float anchorY, float anchorZ, float targetX, float targetY, float targetZ,
           float value, float steps);
  virtual void Prepare();
  // True when an impulse was applied.
  virtual bool Apply();
  virtual bool IsActive() const;

  cPhysicsBody* mpBody = nullptr;
  cVector3 mLocalAnchor{0.0f, 0.0f, 0.0f};
  cVector3 mTarget{0.0f, 0.0f, 0.0f};
  cVector3 mAnchorOffset{0.0f, 0.0f, 0.0f};  // world axes
  cVector3 mError{0.0f, 0.0f, 0.0f};
  cVector3 mCorrectionVelocity{0.0f, 0.0f, 0.0f};
  float mValue = 0.0f;
  float mCorrectionSteps = 5.0f;
};
