// The rigid body beneath every simulated object.
//
// Rules:
// - Momenta (linear, and angular in world axes) are the integrated state;
//   velocities, speed, the rotation matrix and the world inverse inertia are
//   derived from them by the operations below and cached for the contact code.
// - Times are seconds (the world substep, usually 1/60), lengths world units,
//   gravity world units per second squared.
// - One substep runs, for every awake body: ClearContacts, contact generation,
//   ResolveContacts (of every body before any impulse pass),
//   ApplyGravity, ApplyCollisionImpulses, Integrate.
// - A frozen body is skipped by Integrate, ApplyGravity, the sleep test and
//   the impulse pass; a fast contact from an awake body wakes it.
// - The fields are public for the handling models, the ragdoll system and
//   the replay; where an operation below exists, go through it.
// - Main thread only. Nothing here allocates.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cPlane.h"
#include "Kiln/cQuat.h"
#include "Kiln/cVector.h"

struct BodyContact;
class CollisionVolume;
class PhysicalEntity;

// The world gravity vector; every gravity force is mass times it (times the
// owner's scale, where it has one). Set by the script function SetGravity.
extern cVector3 WorldGravity;
inline constexpr cVector3 kDefaultGravity{0.0f, -25.0f, 0.0f};
// While 0, vehicles do not crash (script function EnableCrash; its setter is
// the world step's SetEnableCrash).
extern int32_t EnableCrash;
// While 0, the handling models never put their bodies to sleep (script
// function EnableDeactivation).
extern int32_t EnableDeactivation;

// sin 15°, read by the two-wheel model's crash tests.
inline constexpr float kSin15Degrees = 0.258819f;

// Activity states.
enum PhysicsBodyState : uint32_t {
  kBodyActive = 0,
  kBodySettling = 1,
  kBodyFrozen = 2,
};

// The description Setup fills a body from.
struct PhysicsBodyDesc {
  cMatrix33 mInertia;
  cVector3 mResistance;         // linear drag per second, per axis (RESISTANCE)
  cVector3 mAngResistance;      // angular drag per second, per axis (ANGRESISTANCE)
  float mMass;                  // MASS
  float mFriction;              // FRICTION
  float mHardness;              // HARDNESS, the restitution of the body's contacts
  float mSettleTime;            // seconds
  float mContactMergeDistance;  // world units
  int32_t mMinContactCount;
  float mDeactivationSpeed[2];
  float mNoMovementDeactivationTime;  // seconds

  PhysicsBodyDesc();
};

class cPhysicsBody {
 public:
  static constexpr int32_t kStateSize = 60;
  static constexpr float kDefaultHardness = 0.3f;
  static constexpr float kDefaultFriction = 1.0f;
  // The sleep test: movement within 0.3 units and 5° of the rest pose.
  static constexpr float kRestDistanceSquared = 0.09f;
  static constexpr float kRestCosHalfAngle = 0.99976209f;  // cos 2.5°

  cPhysicsBody();
  virtual ~cPhysicsBody();

  // Virtual operations, in slot order.
  // The ragdoll system's notification (mode 0, data the touching jig body) and
  // question (mode 1, data a word preset to 1 that may be cleared to opt out).
  virtual void OnJigContact(int32_t mode, void* data);
  // Weighted impulse sum += weight × vector; squared weights += weight².
  virtual void AccumulateWeighted(float weight, const cVector3& vector, const cVector3& point);
  // Merges a positional correction into the push-out accumulator per axis:
  // same signs keep the larger magnitude, opposite signs add.
  virtual void AddPushOut(const cVector3& vector, const cVector3& point);
  virtual void UpdateDeactivation(float dt);
  virtual void OnActivate();
  // Non-zero vetoes a hull contact; every body answers its spare word.
  virtual uint32_t GetSpareWord(const cPhysicsBody* other, const cPlane& plane, const cVector3& offset, float depth);
  virtual void ClearContacts();
  virtual int32_t GetGroundContactCount();
  // Non-zero: a contact with this body gives the other body no support.
  virtual uint32_t IgnoresSupport(const BodyContact& contact);
  virtual void ResetToPose(const cVector3& position, const cMatrix33& rotation);
  virtual void Integrate(float dt);
  virtual void SpareHookB(float value);
  virtual void ResolveContacts(float dt);
  virtual void ApplyGravity(float dt);
  virtual void ApplyCollisionImpulses(float dt);
  virtual int32_t GetStateSize() const;
  // The 60-byte record: position, linear momentum, angular momentum,
  // orientation (x y z w), state, settle timer.
  virtual void SaveState(uint8_t* record) const;
  virtual void RestoreState(const uint8_t* record);

  // Set-up.
  void Setup(const PhysicsBodyDesc& desc);
  void SetInertiaTensor(const cMatrix33& inertia);
  void SetAngularResistance(const cVector3& resistance);

  // Activity.
  void Activate();
  void Deactivate();
  void UpdateSleepTimer(float dt);
  void SetDoNotMove(uint32_t flag);

  // Pose and motion.
  void UpdateWorldInertia();
  void SetPositionAndOrientation(const cVector3& position, const cQuat& orientation);
  void SetPositionAndOrientation(const cVector3& position, const cMatrix33& rotation) {
    SetPositionAndOrientation(position, cQuat::FromMatrix(rotation));
  }
  void SetMomenta(const cVector3& linear, const cVector3& angular);
  void SetVelocity(const cVector3& linear, const cVector3& angular);
  void UpdateVelocities();

  // Forces and impulses. Offsets are from the centre of mass, in world axes.
  void AddForce(const cVector3& force) { mForce += force; }
  void AddTorque(const cVector3& torque) { mTorque += torque; }
  void AddForceAtPoint(const cVector3& force, const cVector3& offset);
  void AddTorqueAtPoint(const cVector3& torque, const cVector3& offset);
  // Momenta change at once, velocities are derived at once.
  void AddImpulse(const cVector3& impulse, const cVector3& offset);
  void AddLinearImpulse(const cVector3& impulse);
  void AddAngularImpulse(const cVector3& impulse);
  void ApplyImpulseAtOffset(const cVector3& impulse, const cVector3& offset);
  // Velocities only (the ragdoll solver and constraints); momenta untouched.
  void ApplyImpulseAtPoint(const cVector3& impulse, const cVector3& worldPoint);

  // Contact list of the current substep. The body contact pool notes a body
  // whose list links one of its records and unlinks them when it frees them
  // (ReleasePoolContacts), so a list never names a record taken again.
  void AddContact(BodyContact* contact);
  void RemoveContact(BodyContact* contact);
  void RemoveContactsWith(const cPhysicsBody* body);
  // Unlinks every record of the body contact pool from the list, keeping
  // records held elsewhere in their order; the counts keep what the
  // substep's passes found.
  void ReleasePoolContacts();

  // Impulse magnitude giving the wanted velocity change along the unit
  // direction at the offset; 0 when the denominator is below 1e-6.
  float ContactImpulse(const cVector3& offset, const cVector3& direction, float wantedChange) const;
  float PairContactImpulse(const cVector3& offset, const cPhysicsBody& other, const cVector3& otherOffset,
                           const cVector3& direction, float wantedChange) const;
  bool IsOnImpulseStack() const;
  // How many impulse passes are running, nested (0 outside the pass; at most
  // the depth limit of 4).
  static int32_t ImpulseDepth();

  bool IsFrozen() const { return mState == kBodyFrozen; }

  cVector3 mPosition;
  cVector3 mLinearMomentum;
  cVector3 mAngularMomentum;
  cQuat mOrientation;
  cMatrix33 mRotation;  // rows are the body axes in world space
  cVector3 mLinearVelocity;
  cVector3 mAngularVelocity;
  float mSpeed;
  cVector3 mPrevPosition;
  cVector3 mPrevPrevPosition;
  cVector3 mPrevLinearVelocity;
  cVector3 mPrevAngularVelocity;
  cQuat mPrevOrientation;
  cMatrix33 mPrevRotation;
  cVector3 mForce;
  cVector3 mTorque;
  cVector3 mLinearImpulse;  // momentum waiting for the next velocity update
  cVector3 mAngularImpulse;
  float mMass;
  float mInvMass;  // 0 for an immovable body
  cMatrix33 mBodyInertia;
  cMatrix33 mBodyInvInertia;
  cMatrix33 mWorldInvInertia;
  cVector3 mAngularResistance;
  cVector3 mLinearResistance;
  uint32_t mbNonUniformResistance;
  uint32_t mbBodyAxesResistance;
  float mHardness;
  float mFriction;
  cVector3 mPushOut;
  BodyContact* mpFirstContact;
  BodyContact* mpLastContact;
  int32_t mContactCount;
  int32_t mWorldContactCount;
  int32_t mAwakeContactCount;
  float mTooFewContactsTime;
  uint32_t mbSupported;
  uint32_t mSpareWord;
  uint32_t mbIgnoresSupport;
  uint32_t mbListedInPool;  // noted by the body contact pool (see AddContact)
  float mContactMergeDistance;
  int32_t mMinContactCount;
  uint32_t mbSleepWithoutGround;
  uint32_t mbNoMerge;
  uint32_t mbDoNotMove;
  uint32_t mState;
  float mSettleTimer;
  float mSettleTime;
  float mSleepFactor[2];
  float mDeactivationSpeed[2];
  float mNoMovementDeactivationTime;
  cVector3 mWeightedImpulse;
  float mWeightSquaredSum;
  cVector3 mRestPosition;
  cQuat mRestOrientation;
  float mNoMovementTimer;
  // Links for the owning world object and its collision volume; the body
  // itself never reads them (null until the owner sets them).
  PhysicalEntity* mpOwnerEntity;
  CollisionVolume* mpCollisionVolume;

 private:
  // Velocities and speed from the momenta.
  void DeriveVelocities();
  // Force, torque and both impulse accumulators to zero.
  void ClearAccumulators();
  void UpdateNonUniformFlag();
  void ApplyDrag(cVector3& momentum, const cVector3& resistance, float dt) const;
};
