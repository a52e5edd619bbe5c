// A convex hull given by planes (type 9): a point is inside when
// n · p + d ≤ 0 for every plane.
//
// Rules:
// - Local, world and previous plane arrays of one count, as the sphere set's
//   arrays (owns-local 1 unless the local array is borrowed).
// - The local box lies around the owner's origin; placement only moves it.
// - A hull has no ray cast; its hit triangle is never written.
// - Placement allocates nothing.
#pragma once

#include <cstdint>

#include "Kiln/cPlane.h"
#include "physics/collision/CollisionTriangle.h"
#include "physics/collision/CollisionVolume.h"

class CollisionHull : public CollisionVolume {
 public:
  CollisionHull();
  ~CollisionHull() override;

  void SetTransform(const cVector3& position, const cMatrix33& rotation) override;
  void MoveTo(const cVector3& position, const cMatrix33& rotation) override;
  void UpdateTransform(const cVector3& position, const cMatrix33& rotation) override;
  void Translate(const cVector3& offset) override;
  uint32_t IsCollisionDisabled() const override { return mbCollisionDisabled; }
  float RayCast(const cVector3& start, const cVector3& delta, const uint32_t* excludedMaterials,
                int32_t excludedCount) override;
  const CollisionTriangle* GetHitTriangle() const override { return &mHitTriangle; }

  bool Allocate(int32_t count);
  bool CopyPlanes(const cPlane* planes, int32_t count);
  bool UsePlanes(cPlane* planes, int32_t count);
  void FreeArrays();
  // Stores the flag, and the owner body's sleep-without-ground flag with it.
  void SetCollisionDisabled(uint32_t value);

  cPlane* mpLocal;
  cPlane* mpWorld;
  cPlane* mpPrevious;
  int32_t mCount;
  uint32_t mbOwnsLocal;
  cBBox mLocalBox;
  cBBox mCurrentBox;
  cBBox mPreviousBox;
  uint32_t mbCollisionDisabled;
  CollisionTriangle mHitTriangle;

 private:
  void PlacePlanes(const cVector3& position, const cMatrix33& rotation);
  void PlaceBox(const cVector3& position);
};
