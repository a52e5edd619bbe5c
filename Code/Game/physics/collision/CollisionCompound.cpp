// CollisionCompound: placement of both members and the ray cast.
#include "physics/collision/CollisionCompound.h"

#include "physics/body/cPhysicsBody.h"

CollisionCompound::CollisionCompound()
    : CollisionVolume(kVolumeCompound), mbCollisionDisabled(0), mbHullPriority(0), mRayWinner(0) {}

CollisionCompound::~CollisionCompound() = default;

// Both members get the same pose. The bounds are copied last, since the spheres' box is only
// current after their own placement; the same holds for the three moves below.
void CollisionCompound::SetTransform(const cVector3& position, const cMatrix33& rotation) {
  mSpheres.SetTransform(position, rotation);
  mHull.SetTransform(position, rotation);
  mBounds = mSpheres.mBounds;
}

void CollisionCompound::MoveTo(const cVector3& position, const cMatrix33& rotation) {
  mSpheres.MoveTo(position, rotation);
  mHull.MoveTo(position, rotation);
  mBounds = mSpheres.mBounds;
}

void CollisionCompound::UpdateTransform(const cVector3& position, const cMatrix33& rotation) {
  mSpheres.UpdateTransform(position, rotation);
  mHull.UpdateTransform(position, rotation);
  mBounds = mSpheres.mBounds;
}

void CollisionCompound::Translate(const cVector3& offset) {
  mSpheres.Translate(offset);
  mHull.Translate(offset);
  mBounds = mSpheres.mBounds;
}

float CollisionCompound::RayCast(const cVector3& start, const cVector3& delta, const uint32_t* excludedMaterials,
                                 int32_t excludedCount) {
  const float spheres = mSpheres.RayCast(start, delta, excludedMaterials, excludedCount);
  const float hull = mHull.RayCast(start, delta, excludedMaterials, excludedCount);
  // The strict comparison gives a tie to the hull, and so also the case where both return the same
  // miss value.
  if (spheres < hull) {
    mRayWinner = 1;
    return spheres;
  }
  mRayWinner = 0;
  return hull;
}

// Answers for the latest RayCast only, as each cast overwrites the winner; before the first one
// the hull is asked.
const CollisionTriangle* CollisionCompound::GetHitTriangle() const {
  return mRayWinner != 0 ? mSpheres.GetHitTriangle() : mHull.GetHitTriangle();
}

// The members' own flags stay untouched. The owner's flag follows only if an owner is attached at
// the time of the call.
void CollisionCompound::SetCollisionDisabled(uint32_t value) {
  mbCollisionDisabled = value;
  if (mpOwner != nullptr) mpOwner->mbSleepWithoutGround = value;
}
