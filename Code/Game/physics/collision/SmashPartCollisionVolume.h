// The volume of a loose part of smashable scenery (type 14): a box as six
// hull planes and nine spheres in a compound, with its own local rotation.
//
// Rules: the world rotation is local rotation × placed rotation; the volume
// keeps its previous position and world rotation for the box-pair test.
// Its compound tests only its hull against another compound's spheres.
#pragma once

#include <cstdint>

#include "physics/collision/CollisionCompound.h"
#include "physics/collision/CollisionVolume.h"

class SmashPartCollisionVolume : public CollisionVolume {
 public:
  static constexpr int32_t kSphereCount = 9;

  SmashPartCollisionVolume();
  ~SmashPartCollisionVolume() override;

  void SetTransform(const cVector3& position, const cMatrix33& rotation) override;
  void MoveTo(const cVector3& position, const cMatrix33& rotation) override;
  void UpdateTransform(const cVector3& position, const cMatrix33& rotation) override;
  void Translate(const cVector3& offset) override;
  uint32_t IsCollisionDisabled() const override { return 0; }
  float RayCast(const cVector3& start, const cVector3& delta, const uint32_t* excludedMaterials,
                int32_t excludedCount) override;
  const CollisionTriangle* GetHitTriangle() const override { return mCompound.GetHitTriangle(); }

  // Makes the box with half extents hx, hy, hz (world units).
  void Build(float hx, float hy, float hz);
  void SetRotation(const cMatrix33& rotation);
  // The owner of the volume, its compound, hull and spheres.
  void SetBody(cPhysicsBody* body);

  CollisionCompound mCompound;
  cVector3 mHalfExtents;
  cVector3 mPosition;
  cMatrix33 mWorldRotation;
  cVector3 mPrevPosition;
  cMatrix33 mPrevWorldRotation;
  cMatrix33 mLocalRotation;
};
