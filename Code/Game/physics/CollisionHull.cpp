// CollisionHull: plane arrays and placement.
#include "physics/CollisionHull.h"

#include <cstring>
#include <new>

#include "physics/cPhysicsBody.h"

namespace {

// Keeps a hull's planes in three arrays of equal length: local, placed in the world, and placed
// one move earlier. CopyPlanes fills a local array the hull owns, while UsePlanes borrows the
// caller's. SetTransform then starts a placement without motion, MoveTo advances it by one move,
// and UpdateTransform and Translate correct the current placement only.
cPlane* NewPlanes(int32_t count) { return new (std::nothrow) cPlane[static_cast<size_t>(count)](); }

}  // namespace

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
  // The clearing must come first, as it would also wipe the bounds reset on the next line.
  std::memset(static_cast<void*>(&mHitTriangle), 0, sizeof(mHitTriangle));
  mHitTriangle.mBounds.Reset();
}

CollisionHull::~CollisionHull() { FreeArrays(); }

void CollisionHull::FreeArrays() {
  delete[] mpPrevious;
  delete[] mpWorld;
  if (mbOwnsLocal != 0) delete[] mpLocal;
  mpPrevious = nullptr;
  mpWorld = nullptr;
  mpLocal = nullptr;
  mCount = 0;
  mbOwnsLocal = 0;
}

// Compares with the old mCount, so callers store the new count only after this call.
bool CollisionHull::ResizeWorldArrays(int32_t count) {
  if (mpWorld == nullptr || mCount != count) {
    delete[] mpWorld;
    mpWorld = NewPlanes(count);
  }
  if (mpPrevious == nullptr || mCount != count) {
    delete[] mpPrevious;
    mpPrevious = NewPlanes(count);
  }
  return mpWorld != nullptr && mpPrevious != nullptr;
}

bool CollisionHull::Allocate(int32_t count) {
  if (count <= 0) {
    if (mbOwnsLocal != 0) delete[] mpLocal;
    mpLocal = nullptr;
    mCount = 0;
    mbOwnsLocal = 0;
    return true;
  }
  // A borrowed array is replaced even when its length fits, otherwise CopyPlanes would write into
  // the caller's planes.
  if (mpLocal == nullptr || mCount != count || mbOwnsLocal == 0) {
    if (mbOwnsLocal != 0) delete[] mpLocal;
    mpLocal = NewPlanes(count);
  }
  const bool worldOk = ResizeWorldArrays(count);
  // Set before the failure check so that FreeArrays also deletes the new local array.
  mbOwnsLocal = 1;
  mCount = count;
  if (mpLocal == nullptr || !worldOk) {
    FreeArrays();
    return false;
  }
  return true;
}

bool CollisionHull::CopyPlanes(const cPlane* planes, int32_t count) {
  if (!Allocate(count)) return false;
  for (int32_t i = 0; i < mCount; ++i) mpLocal[i] = planes[i];
  return true;
}

bool CollisionHull::UsePlanes(cPlane* planes, int32_t count) {
  if (mbOwnsLocal != 0) delete[] mpLocal;
  // Only the pointer is kept, so the caller's array must stay alive while the hull uses it.
  mpLocal = planes;
  mbOwnsLocal = 0;
  if (count <= 0 || planes == nullptr) {
    mpLocal = nullptr;
    mCount = 0;
    return true;
  }
  const bool worldOk = ResizeWorldArrays(count);
  mCount = count;
  if (!worldOk) {
    FreeArrays();
    return false;
  }
  return true;
}

void CollisionHull::SetCollisionDisabled(uint32_t value) {
  mbCollisionDisabled = value;
  if (mpOwner != nullptr) mpOwner->mbSleepWithoutGround = value;
}

void CollisionHull::PlacePlanes(const cVector3& position, const cMatrix33& rotation) {
  for (int32_t i = 0; i < mCount; ++i) {
    const cVector3 normal = mpLocal[i].normal * rotation;
    // Moving a plane along its normal lowers d: normal (0,1,0) with d -2, unrotated at height 10,
    // gets d -12 and lies at y = 12.
    mpWorld[i] = cPlane(normal, mpLocal[i].d - normal.Dot(position));
  }
}

void CollisionHull::PlaceBox(const cVector3& position) {
  // The box is shifted but not rotated, so it encloses a turned hull only if mLocalBox already
  // allows for that rotation.
  mCurrentBox.min = mLocalBox.min + position;
  mCurrentBox.max = mLocalBox.max + position;
}

void CollisionHull::SetTransform(const cVector3& position, const cMatrix33& rotation) {
  PlacePlanes(position, rotation);
  for (int32_t i = 0; i < mCount; ++i) mpPrevious[i] = mpWorld[i];
  PlaceBox(position);
  mPreviousBox = mCurrentBox;
  mBounds = mCurrentBox;
}

void CollisionHull::MoveTo(const cVector3& position, const cMatrix33& rotation) {
  mPreviousBox = mCurrentBox;
  mBounds = mPreviousBox;
  // Swapping the pointers turns the current planes into the previous ones without copying;
  // PlacePlanes then overwrites every stale entry.
  cPlane* old = mpPrevious;
  mpPrevious = mpWorld;
  mpWorld = old;
  PlacePlanes(position, rotation);
  PlaceBox(position);
  mBounds.Add(mCurrentBox);
}

void CollisionHull::UpdateTransform(const cVector3& position, const cMatrix33& rotation) {
  // Starting again from the previous box drops the replaced placement from the swept bounds.
  mBounds = mPreviousBox;
  PlacePlanes(position, rotation);
  PlaceBox(position);
  mBounds.Add(mCurrentBox);
}

void CollisionHull::Translate(const cVector3& offset) {
  // The local planes stay as they are, so the next placement from them discards this shift.
  for (int32_t i = 0; i < mCount; ++i) mpWorld[i].d -= mpWorld[i].normal.Dot(offset);
  mCurrentBox.min += offset;
  mCurrentBox.max += offset;
  mBounds = mPreviousBox;
  mBounds.Add(mCurrentBox);
}

float CollisionHull::RayCast(const cVector3&, const cVector3&, const uint32_t*, int32_t) { return kRayMiss; }
