// A collision volume of N spheres (type 4): vehicles, level objects, smasher
// parts and the ragdoll system collide with it.
//
// Rules:
// - Three arrays of the same count: local spheres (owner's frame), world
//   spheres (current placement) and previous spheres (the placement before
//   the last MoveTo). World and previous arrays are the set's; the local one
//   only when owns-local is 1 (UseSpheres borrows it).
// - Calling order: Allocate or CopySpheres, fill the local spheres, set the
//   owner, SetTransform when placed, MoveTo after each move of the owner.
// - MoveTo exchanges the world and previous arrays instead of copying.
// - Arrays are sized once; placement, ray casts and contact tests allocate
//   nothing.
#pragma once

#include <cstdint>

#include "Kiln/cSphere.h"
#include "physics/collision/CollisionTriangle.h"
#include "physics/collision/CollisionVolume.h"

class CollisionSphereSet : public CollisionVolume {
 public:
  CollisionSphereSet();
  ~CollisionSphereSet() override;

  void SetTransform(const cVector3& position, const cMatrix33& rotation) override;
  void MoveTo(const cVector3& position, const cMatrix33& rotation) override;
  void UpdateTransform(const cVector3& position, const cMatrix33& rotation) override;
  void Translate(const cVector3& offset) override;
  // The nearest hit among the world spheres; from inside a sphere the
  // parameter is negative and the hit is the exit point. Builds a small
  // tangent triangle at the hit for GetHitTriangle. Exclusions are ignored.
  float RayCast(const cVector3& start, const cVector3& delta, const uint32_t* excludedMaterials,
                int32_t excludedCount) override;
  const CollisionTriangle* GetHitTriangle() const override { return &mHitTriangle; }

  // Sizes the three arrays (contents zeroed); count 0 releases the local
  // array. False (and an empty set) when an allocation fails.
  bool Allocate(int32_t count);
  bool CopySpheres(const cSphere* spheres, int32_t count);
  // Borrows the given array as the local spheres (owns-local 0).
  bool UseSpheres(cSphere* spheres, int32_t count);
  void FreeArrays();

  // Contacts between every sphere pair of two sets, the body being a's
  // owner; returns the number committed. At most one per sphere pair.
  static int32_t CollideSphereSet(CollisionSphereSet& a, CollisionSphereSet& b);

  cSphere* mpLocal;
  cSphere* mpWorld;
  cSphere* mpPrevious;
  int32_t mCount;
  uint32_t mbOwnsLocal;
  cBBox mCurrentBox;
  cBBox mPreviousBox;
  CollisionTriangle mHitTriangle;

 private:
  void Place(const cVector3& position, const cMatrix33& rotation);
};
