// A world object as the simulation sees it: what the world grid files and
// what the broadphase tests. The level world's PhysicalEntity implements it
// (physics never includes world code).
//
// Rules:
// - The entity's world-grid node is its GridRecord, its link to the world
//   grid; the entity leaves the grid when it is destroyed.
// - Colliding-list members (moving meshes) answer GetCollidingMesh with a
//   mesh in their own frame whose mBounds hold its world bounds, and their
//   frame and velocities through GetMovingFrame and GetMovingVelocity.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

class cPhysicalObject;
class cPhysicsBody;
class CollisionTriMesh;
class CollisionVolume;
struct GridRecord;

class SimEntity {
 public:
  // Life states the simulation reads.
  static constexpr uint32_t kLifeRemove = 1;
  static constexpr uint32_t kLifeLive = 3;

  SimEntity() = default;
  // Leaves the world grid.
  virtual ~SimEntity();
  SimEntity(const SimEntity&) = delete;
  SimEntity& operator=(const SimEntity&) = delete;

  virtual uint32_t GetLifeState() const = 0;
  virtual cPhysicsBody* GetBody() const = 0;
  virtual CollisionVolume* GetCollisionVolume() const = 0;
  // Empties the body's contact list (when there is a body).
  virtual void ClearContacts();
  // Called after a contact routine made contacts for this entity.
  virtual void OnContacts();
  virtual const CollisionTriMesh* GetCollidingMesh() const;
  // The body's pose, or identity at the origin without one.
  virtual void GetMovingFrame(cVector3& position, cMatrix33& rotation) const;
  // The body's velocities (world units per second, radians per second), or zero.
  virtual void GetMovingVelocity(cVector3& linear, cVector3& angular) const;
  // The handling model of a vehicle entity (its body, as the model class),
  // or null. A vehicle's collision volume reaches its wheels through it.
  virtual cPhysicalObject* GetHandlingModel() const;
  // True while something other than the simulation moves the frozen body
  // (a traffic car on its road): it then finds the other entities in its way
  // as an awake one would, but not the level.
  virtual bool IsMovedWhileFrozen() const { return false; }

  // Adds the entity to the world grid on the first call, re-files it after.
  // Does nothing while there is no grid; false when the grid is full.
  bool UpdateWorldGrid();
  void LeaveWorldGrid();

  // The entity's record in the world grid; null while it is not filed.
  GridRecord* mpGridNode = nullptr;
};
