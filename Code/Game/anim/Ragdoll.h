// The ten-part ragdoll a rider or pedestrian becomes when thrown off: ten
// ragdoll parts joined by nine hinge joints with angle limits, stepped by
// the light physics system. While it flies it flails its limbs with
// sinusoidal joint torques that fade out over two seconds once it lands;
// it records the travel of the bail and reports its contacts.
//
// Rules:
// - A new ragdoll is built (shapes, masses, joints) but inactive; Activate
//   registers it with its system in the bind pose, Deactivate unregisters
//   everything and keeps the build for the next activation.
// - Speed queries read 0 for the first three steps after activation.
// - Pose springs, off after activation, hold each limb to the pose the
//   ragdoll was laid out in (the bind pose, or the pose the animation laid
//   it out from, kept by StorePose); a limp ragdoll has them off.
// - The injury step (joint limits breaking, parts fracturing) runs only
//   while the injury flag is set: Activate clears it, and a rider's bail
//   sets it (EnableInjury); its bone sound goes through a hook that the game
//   installs, and its factors are the tweak settings mBoneBreakFactor and
//   mBoneFractureFactor.
// - Main thread only; stepping allocates nothing.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "anim/JigBody.h"
#include "anim/JigConstraint.h"
#include "anim/JigPhysics.h"

class RagdollJoint : public JigController {
 public:
  static constexpr uint32_t kLimitBuilt = 1;
  static constexpr uint32_t kRegistered = 2;
  static constexpr uint32_t kLimitBroken = 4;

  ~RagdollJoint() override;

  // Works in body 1's axes and expects both bodies unrotated. Axis and pivot
  // (from body 1's position) in body-1 axes; half-width in world units;
  // limits a and b in degrees (above 150: no limit); damping strength in
  // (0, 1], anything ≤ 0 switching damping off.
  void Setup(JigPhysics* physics, JigBody* body1, JigBody* body2, const cVector3& axis, const cVector3& pivot,
             float halfWidth, float limitA, float limitB, float slack, float damping);
  void Step(float h) override;
  void AddToPhysics();
  void RemoveFromPhysics();
  void RestoreLimit();
  // Breaks the limit when its last impulse is longer than the threshold;
  // 1 when it broke now.
  uint32_t TryBreakLimit(float threshold);
  bool IsLimitBroken() const { return (mFlags & kLimitBroken) != 0; }

  cVector3 mAxis{1.0f, 0.0f, 0.0f};
  cVector3 mPivot{0.0f, 0.0f, 0.0f};
  JigPhysics* mpPhysics = nullptr;
  JigBody* mpBody1 = nullptr;
  JigBody* mpBody2 = nullptr;
  uint32_t mFlags = 0;
  float mDamping = -1.0f;
  float mDriveTorque = 0.0f;
  JigLimitedPointConstraint mPivotConstraint;
  JigPointConstraint mHinge[2];
  JigMaxDistanceConstraint mLimit;
};

// One contact as the bail handling and the blood trail read it.
struct RagdollContact {
  int32_t mPart;
  uint32_t mMaterial;
  cVector3 mPoint;  // world
  cVector3 mNormal;
  cVector3 mVelocity;  // of the part's point
};
static_assert(sizeof(RagdollContact) == 44);

struct RagdollFlail {
  float mAmplitude;
  float mPeriod;  // seconds
  float mPhase;   // fraction of a period
};

// Plays the rider-bone sound at a world position.
using RagdollBoneSoundHook = void (*)(const cVector3& position);
void SetRagdollBoneSoundHook(RagdollBoneSoundHook hook);

class Ragdoll : public JigController {
 public:
  static constexpr int32_t kPartCount = 10;
  static constexpr int32_t kJointCount = 9;
  static constexpr int32_t kSettleSteps = 3;

  explicit Ragdoll(JigPhysics& physics);
  ~Ragdoll() override;
  Ragdoll(const Ragdoll&) = delete;
  Ragdoll& operator=(const Ragdoll&) = delete;

  // False when the parts could not be built (the ragdoll stays inactive).
  bool Activate();
  void Deactivate();
  void Step(float h) override;

  // Moves every part by the same offset so that part 0 lands on position.
  void MoveTo(const cVector3& position);
  // Turns the whole ragdoll by m about part 0's position.
  void RotateTo(const cMatrix33& m);
  void SetLinearVelocity(const cVector3& velocity);
  void ResetToBindPose();
  void EnableFlailing(bool on);
  void EnablePoseSprings(bool on);
  // Bones may break while on (a rider's bail); off again at Activate.
  void EnableInjury(bool on) { mbInjury = on ? 1 : 0; }
  // The parts' present layout becomes the pose the springs hold.
  void StorePose();

  bool IsTouchingWorld() const;
  bool IsTouchingBody() const;
  bool IsTouchingMaterial(uint32_t material) const;
  int32_t CountPartsInContact() const;
  int32_t GetPartContacts(RagdollContact* records, int32_t count) const;
  float GetAverageSpeed() const;
  float GetMaxVelocityDeltaSq() const;
  void ResetTravelStats();
  void GetTravelStats(float* rise, float* longestWithoutBody, float* distance, float* drop) const;
  int32_t GetBrokenJoints(int32_t* list) const;
  // The player's steering of a bail, as accelerations (units per second
  // squared) every part takes at each step until they change: lateral to
  // the right of the launch (the level part of the last SetLinearVelocity;
  // part 0's right axis for a launch that barely moves), vertical along
  // world up. Activate clears them.
  void SetBailDrives(float lateral, float vertical);
  int32_t GetBrokenParts(int32_t* list) const;

  JigPhysics& mPhysics;
  uint32_t mbActive = 0;
  JigRagdollPart mParts[kPartCount];
  RagdollJoint mJoints[kJointCount];
  int32_t mBrokenJointCount = 0;
  int32_t mBrokenJoints[kJointCount] = {};
  int32_t mBrokenPartCount = 0;
  int32_t mBrokenParts[kPartCount] = {};
  RagdollFlail mFlail[kJointCount] = {};
  float mClock = 0.0f;  // seconds since Activate
  float mFadeTimer = 0.0f;
  uint32_t mbFading = 0;
  float mEnvelope = 1.0f;
  int32_t mSettleCounter = 0;
  uint32_t mbInjury = 0;
  float mInjuryScale = 1.0f;
  cVector3 mTravelStart{0.0f, 0.0f, 0.0f};
  float mTimeSinceBodyContact = 0.0f;
  float mGreatestRise = 0.0f;
  float mLongestWithoutBody = 0.0f;
  float mGreatestDistance = 0.0f;
  float mGreatestDrop = 0.0f;
  float mBailDriveLateral = 0.0f;
  float mBailDriveVertical = 0.0f;
  cVector3 mBailRight{1.0f, 0.0f, 0.0f};
  uint32_t mbBuilt = 0;
  uint32_t mbPoseSprings = 0;
  // Per joint: the child part's rotation in its parent's axes.
  cMatrix33 mPoseTargets[kJointCount];

 private:
  bool Build();
  void LayOutBindPose();
  void InjuryStep();
  void ApplyBailDrives();
  void ApplyPoseSprings(float h);
  void PlayBoneSound() const;
};
