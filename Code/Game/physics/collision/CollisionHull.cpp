// CollisionHull: plane arrays and placement.
#include "physics/collision/CollisionHull.h"

#include <cstring>

#include "physics/body/cPhysicsBody.h"
#include "physics/collision/PlacedArrays.h"

CollisionHull::CollisionHull()
    : CollisionVolume(kVolumeHull),
      mpLocal(nullptr),
      mpWorld(nullptr),
      mpPrevious(nullptr),
      mCount(0),
      mbOwnsLocal(0),
      mbCollisionDisabled(0) {
  mLocalBox.Reset();
  mCurrentBox.Reset();
  mPreviousBox.Reset();
  // The bounds are reset after the memset, which would otherwise wipe out their empty state.
  std::memset(static_cast<void*>(&mHitTriangle), 0, sizeof(mHitTriangle));
  mHitTriangle.mBounds.Reset();
}

CollisionHull::~CollisionHull() { FreeArrays(); }

void CollisionHull::FreeArrays() { PlacedArrays::Free(*this); }

bool CollisionHull::Allocate(int32_t count) { return PlacedArrays::Allocate(*this, count); }

bool CollisionHull::CopyPlanes(const cPlane* planes, int32_t count) { return PlacedArrays::Copy(*this, planes, count); }

bool CollisionHull::UsePlanes(cPlane* planes, int32_t count) { return PlacedArrays::Borrow(*this, planes, count); }

void CollisionHull::SetCollisionDisabled(uint32_t value) {
  mbCollisionDisabled = value;
  if (mpOwner != nullptr) mpOwner->mbSleepWithoutGround = value;
}

// Turning the normal and subtracting its dot product with the position keeps the plane on the
// hull. Unrotated, normal (0, 1, 0) with d = -2 placed at (0, 5, 0) gets d = -7: the face at
// height 2 is now at height 7.
void CollisionHull::PlacePlanes(const cVector3& position, const cMatrix33& rotation) {
  for (int32_t i = 0; i < mCount; ++i) {
    const cVector3 normal = mpLocal[i].normal * rotation;
    mpWorld[i] = cPlane(normal, mpLocal[i].d - normal.Dot(position));
  }
}

// The rotation does not enter here, so the box encloses a turned hull only if the local box has
// room for that orientation.
void CollisionHull::PlaceBox(const cVector3& position) {
  mCurrentBox.min = mLocalBox.min + position;
  mCurrentBox.max = mLocalBox.max + position;
}

// Previous and current placement become equal, so a hull set down somewhere new shows no motion
// from its old place.
void CollisionHull::SetTransform(const cVector3& position, const cMatrix33& rotation) {
  PlacePlanes(position, rotation);
  for (int32_t i = 0; i < mCount; ++i) mpPrevious[i] = mpWorld[i];
  PlaceBox(position);
  mPreviousBox = mCurrentBox;
  mBounds = mCurrentBox;
}

// Starts a new step. The old box and planes must be kept before the new placement is written: the
// swap hands the current planes over as the previous ones, and PlacePlanes then fills the other
// array. The bounds cover both ends of the step.
void CollisionHull::MoveTo(const cVector3& position, const cMatrix33& rotation) {
  mPreviousBox = mCurrentBox;
  mBounds = mPreviousBox;
  PlacedArrays::SwapWorldAndPrevious(*this);
  PlacePlanes(position, rotation);
  PlaceBox(position);
  mBounds.Add(mCurrentBox);
}

// Replaces the end of the current step and keeps its start, so it can be repeated. The bounds
// begin again from the previous box, which drops the discarded placement.
void CollisionHull::UpdateTransform(const cVector3& position, const cMatrix33& rotation) {
  mBounds = mPreviousBox;
  PlacePlanes(position, rotation);
  PlaceBox(position);
  mBounds.Add(mCurrentBox);
}

void CollisionHull::Translate(const cVector3& offset) {
  // A shift leaves the normals alone: normal (0, 1, 0) with d = -7 moved up by 1 gets d = -8. The
  // previous planes stay, so the shift counts as part of the step's motion.
  for (int32_t i = 0; i < mCount; ++i) mpWorld[i].d -= mpWorld[i].normal.Dot(offset);
  mCurrentBox.min += offset;
  mCurrentBox.max += offset;
  mBounds = mPreviousBox;
  mBounds.Add(mCurrentBox);
}

// Every ray misses a hull, so in a compound only the spheres can supply a hit.
float CollisionHull::RayCast(const cVector3&, const cVector3&, const uint32_t*, int32_t) { return kRayMiss; }
