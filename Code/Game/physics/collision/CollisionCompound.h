// A hull and a sphere set moved together (type 10), so that contact
// generation can test the hull of one object against the spheres of the
// other.
//
// Rules: placement runs on the spheres, then the hull, and the compound's
// bounds are the spheres' alone. The hull-priority flag (1 in smash parts)
// makes compound pairs test only that compound's hull.
#pragma once

#include <cstdint>

#include "physics/collision/CollisionHull.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionVolume.h"

class CollisionCompound : public CollisionVolume {
 public:
  CollisionCompound();
  ~CollisionCompound() override;

  void SetTransform(const cVector3& position, const cMatrix33& rotation) override;
  void MoveTo(const cVector3& position, const cMatrix33& rotation) override;
  void UpdateTransform(const cVector3& position, const cMatrix33& rotation) override;
  void Translate(const cVector3& offset) override;
  uint32_t IsCollisionDisabled() const override { return mbCollisionDisabled; }
  // The nearer of the spheres' and the hull's hits; records the winner.
  float RayCast(const cVector3& start, const cVector3& delta, const uint32_t* excludedMaterials,
                int32_t excludedCount) override;
  const CollisionTriangle* GetHitTriangle() const override;

  void SetCollisionDisabled(uint32_t value);

  CollisionHull mHull;
  CollisionSphereSet mSpheres;
  uint32_t mbCollisionDisabled;
  uint32_t mbHullPriority;
  uint32_t mRayWinner;  // 1 spheres, 0 hull
};
