// One wheel of a handling model: a suspension sliding along an axis fixed in
// the vehicle body, a spinning tyre, and the list of vehicle contacts that
// collision detection made for the wheel's sphere in the current substep.
// The wheel turns its contacts into suspension travel, a push-out and a
// spring-and-damper force on the body, and keeps its spin for the model's
// drive, brake and grip code and for drawing.
//
// Rules:
// - The model drives its wheels from its own body operations, in this order
//   each substep: ClearContacts (its ClearContacts), contacts added by the
//   vehicle collision volume, ProcessContacts (its ResolveContacts, before
//   the body's own), ApplySuspension (its ApplyCollisionImpulses), Update
//   (its Integrate, after the body has moved; also Update(0) to place it).
// - Contact records belong to the substep's pool; the list only links them
//   and clearing it returns nothing one by one. Only the copied contact
//   values outlive the substep.
// - Positive suspension positions are compression: the wheel centre is the
//   attachment point plus position × the suspension axis.
// - The owner (the model's body) and the owner view (what the wheel reads of
//   the model beyond its body) are set together by SetOwner; a wheel without
//   an owner does nothing when updated.
// - Lengths in world units, times in seconds, spin in radians.
// - Main thread only. Nothing here allocates.
#pragma once

#include <cstdint>

#include "Kiln/cPlane.h"
#include "Kiln/cVector.h"

class cPhysicsBody;
class cPhysicalObject;
struct VehicleContact;
struct WheelParams;

// What a wheel reads of its handling model beyond the rigid body; the models
// implement it. The neutral answers are those of a model without them.
class cWheelOwner {
 public:
  virtual ~cWheelOwner();
  // World units travelled: the phase of the surface bumps.
  virtual float GetDistanceTravelled() const;
  // The factor on surface bump heights (1.0 after a model's reset).
  virtual float GetBumpScale() const;
  // Four-wheel models: the larger of the power-slide and donut amounts, by
  // which a driven wheel spins with the engine rather than the road.
  virtual float GetDriveSlipAmount() const;
};

class cWheel {
 public:
  // The time since contact of a wheel that never touched.
  static constexpr float kNeverTouched = 9e30f;
  static constexpr int32_t kBaseStateSize = 36;

  cWheel();
  virtual ~cWheel();
  cWheel(const cWheel&) = delete;
  cWheel& operator=(const cWheel&) = delete;

  // Slot order.
  // Empties the contacts and the spin, suspension and lock states, and
  // places the wheel at the owner's pose.
  virtual void Reset();
  // Moves the suspension and the spin over dt seconds and places the wheel
  // centre; 0 only places it.
  virtual void Update(float dt);
  virtual void ProcessContacts(float dt) = 0;
  virtual void ApplySuspension(float dt) = 0;
  virtual int32_t GetStateSize() const;
  // Suspension position and speed, spin angle and rate, the reserved word,
  // spin flag and amount, lock flag and amount (nine 32-bit words).
  virtual void SaveState(uint8_t* record) const;
  virtual void RestoreState(const uint8_t* record);

  // Takes the parameter values, then resets.
  void SetFromParams(const WheelParams& params);
  // Sets both owner views; the view may be null (neutral answers).
  void SetOwner(cPhysicalObject* owner, const cWheelOwner* view);
  // Empties the list (records are not returned), in-contact flag 0, axis
  // alignment −2, deepest depth −1, surface damping 1, previous material =
  // material, material and bump index 0.
  void ClearContacts();

  void AddContact(VehicleContact* contact);
  void RemoveContact(VehicleContact* contact);
  // Unlinks every record whose other body is the given one (a body that
  // leaves the world in mid-substep).
  void RemoveContactsWith(const cPhysicsBody* body);
  // Empties the list only.
  void ClearContactList();

  cPhysicalObject* mpOwner;
  float mSuspensionPosition;  // along the suspension axis from the attachment point
  float mSuspensionSpeed;
  float mSpinAngle;  // radians, in [0, 2π)
  float mSpinSpeed;  // radians per second
  uint32_t mReserved;
  // Spin and lock states that the models set; the wheel stores, saves and
  // uses them.
  uint32_t mbSpinning;
  float mSpinAmount;
  float mSpinRate;          // WHEELSPINRATE
  float mSpinDecreaseRate;  // WHEELSPINDECREASERATE
  uint32_t mbLocked;
  float mLockAmount;         // 0..1
  float mLockRate;           // WHEELLOCKRATE
  cVector3 mAttachPoint;     // body axes (WHEELOFFSET)
  cVector3 mSuspensionAxis;  // body axes (WHEELAXIS)
  float mMass;
  float mRadius;
  float mWidth;
  float mStiffness;
  float mDamping;
  float mMinPos;  // travel limits
  float mMaxPos;
  float mMaxVel;                // suspension speed limit
  uint32_t mSteered;            // set by the model
  uint32_t mDriven;             // set by the model: the engine turns the wheel
  cVector3 mWorldAttachOffset;  // from the owner's rotation
  cVector3 mWorldSuspensionAxis;
  cVector3 mCentre;  // world
  cVector3 mPrevCentre;
  // The body's push-out of the substep (the model copies it here), so that
  // the previous centre follows the body's positional correction.
  cVector3 mBodyPushOut;
  VehicleContact* mpFirstContact;
  VehicleContact* mpLastContact;
  int32_t mContactCount;
  uint32_t mbInContact;
  // Values taken from the deepest contact.
  cPlane mContactPlane;
  cVector3 mContactPoint;  // world
  cVector3 mSurfacePoint;
  cVector3 mSurfaceDirection;
  float mContactFriction;
  float mSurfaceDamping;  // 1.0 without contact
  uint32_t mMaterial;
  uint32_t mBump;
  uint32_t mPrevMaterial;  // the material of the previous substep
  float mAxisAlignment;    // suspension axis · normal of the deepest contact
  float mDeepestDepth;
  const cWheelOwner* mpOwnerView;
  float mTimeSinceContact;
  float mSuspensionForce;     // accumulated along the axis; the model may add to it
  float mPositionCorrection;  // suspension travel the contact asks for
  cVector3 mSurfaceVelocity;  // of the deepest contact
  uint32_t mbApplied;         // ApplySuspension ran in this substep

 protected:
  // The owner's rotation applied to the attachment point and the axis.
  void UpdateWorldAxes();
  // Previous centre = centre + push-out; centre = owner position + offset +
  // position × axis.
  void PlaceCentre();
  // The forward component of the owner's local velocity.
  float GetForwardSpeed() const;
  // Speed of the body at the attachment point along n.
  float GetApproachSpeed(const cVector3& normal) const;
  // Suspension speed dropped and the spring force taken off the accumulator
  // of a wheel in the air; the damper is dropped too when it would reverse
  // the motion within the step.
  void AccumulateFreeSuspension(float dt);
  void ClampSuspension(float dt);
  // Travel limits of a wheel in contact: the excess is pushed out of the body.
  void LimitTravel();
  // Takes the deepest contact's values; false when its bump drops it below
  // the surface (the contact ends). bumpPhase: the x of the bump lookup.
  bool TakeContactValues(const VehicleContact& deepest, float bumpPhase);
  // The deepest record among those before `end` (null: all), and its axis
  // alignment; for a deepest record that a later duplicate removed.
  VehicleContact* FindDeepest(const VehicleContact* end);
  void WrapSpinAngle(float dt);
  float GetDistanceTravelled() const;
  float GetBumpScale() const;
};
