// A set of capped cylinders (type 5). No object creates one; its contact
// functions exist for the pair matrix.
//
// Rules: like a sphere set's current placement, an array of cylinders the
// set does not own, given in world space; the contact body is the sphere
// set's owner.
#pragma once

#include <cstdint>

#include "Kiln/cPlane.h"
#include "physics/collision/CollisionVolume.h"

class CollisionSphereSet;

struct CollisionCylinder {
  cVector3 mCentre;
  cVector3 mHalfAxis;  // from the centre to the middle of one cap
  float mRadius;
  float mLength;  // 2 |half axis|
};

class CollisionCylinderSet : public CollisionVolume {
 public:
  CollisionCylinderSet() : CollisionVolume(kVolumeCylinderSet), mpCylinders(nullptr), mCount(0) {}

  CollisionCylinder* mpCylinders;
  int32_t mCount;
};

// A sphere swept from previousCentre to centre against one cylinder: 1 with
// the penetration depth and the world contact plane when it touches.
uint32_t SweepSphereCylinder(const CollisionCylinder& cylinder, const cVector3& previousCentre, const cVector3& centre,
                             float radius, float& depth, cPlane& plane);
// Every sphere of s against every cylinder of c; body = s's owner.
int32_t CollideCylinderSet(CollisionCylinderSet& c, CollisionSphereSet& s);
