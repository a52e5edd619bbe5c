// The collision volume interface: the shape an object collides with.
//
// Rules:
// - The type number selects the contact function of the pair matrix (15
//   columns, types 0 to 14); the bounds are world bounds for the broadphase,
//   empty (+9e30 / −9e30) until placed.
// - A local point p is placed at p × rotation + position (rotation rows are
//   the local axes). Moving volumes keep their current and previous placement
//   (MoveTo) so that contact tests can sweep over one substep.
// - The owner is the body the volume moves with; null means static geometry.
// - Main thread only; placement and ray casts allocate nothing.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

class cPhysicsBody;
struct CollisionTriangle;

enum CollisionVolumeType : uint32_t {
  kVolumeVehicle = 1,
  kVolumeSphereSet = 4,
  kVolumeCylinderSet = 5,
  kVolumeGrid = 6,
  kVolumeTreeMesh = 7,
  kVolumeTriMesh = 8,
  kVolumeHull = 9,
  kVolumeCompound = 10,
  kVolumeTraffic = 12,
  kVolumeSmashPart = 14,
  kVolumeTypeCount = 15,
};

// The ray-cast result that marks a miss.
inline constexpr float kRayMiss = 9e30f;

class CollisionVolume {
 public:
  explicit CollisionVolume(uint32_t type) : mType(type), mpOwner(nullptr) { mBounds.Reset(); }
  virtual ~CollisionVolume();
  CollisionVolume(const CollisionVolume&) = delete;
  CollisionVolume& operator=(const CollisionVolume&) = delete;

  // Places the volume; the previous placement becomes the same.
  virtual void SetTransform(const cVector3& position, const cMatrix33& rotation);
  // Moves the volume; the old placement becomes the previous one and the
  // bounds cover both.
  virtual void MoveTo(const cVector3& position, const cMatrix33& rotation);
  // Re-places the current placement without advancing the previous one.
  virtual void UpdateTransform(const cVector3& position, const cMatrix33& rotation);
  virtual void Translate(const cVector3& offset);
  // Non-zero: the broadphase skips this volume.
  virtual uint32_t IsCollisionDisabled() const;
  // The segment start + t·delta, t in [0, 1]: t of the nearest hit, or
  // kRayMiss. Triangles whose material index is in the excluded list are
  // passed through (meshes only).
  virtual float RayCast(const cVector3& start, const cVector3& delta, const uint32_t* excludedMaterials,
                        int32_t excludedCount);
  // The surface triangle of the last ray-cast hit, or null.
  virtual const CollisionTriangle* GetHitTriangle() const;

  uint32_t mType;
  cBBox mBounds;
  cPhysicsBody* mpOwner;
};
