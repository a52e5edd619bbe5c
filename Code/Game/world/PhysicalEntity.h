// PhysicalEntity: the Entity that the world simulation moves. It links a
// rigid body (whose owner link points back here), an optional collision
// volume tested against the level, a node in the world grid of the
// broadphase, and the camera box it belongs to; it adds the hooks that the
// world substep passes call on the Physical list.
//
// Rules:
// - An entity joins the Physical list only with a body (AddToPhysicalList
//   refuses one without); the dynamic flag picks PhysicalDynamic or
//   PhysicalStatic at the moment it joins and not later.
// - GetPosition and GetOrientation are the body's; without a body they are
//   the origin and the identity.
// - The grid node is made at the first UpdateWorldGrid (the first
//   post-physics pass in which the entity is Live with an awake body),
//   re-filed from the entity's bounds at every later one, and removed only by
//   the destructor.
// - Destruction always sends session event 23 with the entity, with or
//   without a body, and leaves the lists while the body link still holds:
//   a class that deletes its body itself drops it first (SetBody(nullptr)
//   or RemoveFromPhysicalList), so no pass and no list meets a dead body.
// - Main thread only.
#pragma once

#include <cstdint>

#include "world/Entity.h"

struct cBBox;
class cPhysicsBody;
class CollisionVolume;
struct WorldGridNode;
class PhysicalEntity;

// The world grid's side of a physical entity. The grid lives in the physics
// library; it installs these when it is made. Without them an entity keeps
// no grid node.
struct PhysicalEntityGridHooks {
  // Files a new node for the entity over the bounds; null when the grid
  // cannot take it.
  WorldGridNode* (*mpAdd)(PhysicalEntity* entity, const cBBox& bounds);
  // Re-files the node over the entity's current bounds.
  void (*mpInsert)(WorldGridNode* node, const cBBox& bounds);
  // Unlinks the node from every cell and frees it.
  void (*mpRemove)(WorldGridNode* node);
};
// The hooks are copied; null removes them.
void SetPhysicalEntityGridHooks(const PhysicalEntityGridHooks* hooks);

class PhysicalEntity : public Entity {
 public:
  // No body, no volume, static, no grid node, no camera box; LateUpdate off.
  explicit PhysicalEntity(uint32_t kind);
  // As above, with the body (whose owner becomes this entity) and the
  // dynamic flag.
  PhysicalEntity(uint32_t kind, cPhysicsBody* body, bool dynamic);

  // Clears the camera box, sends session event 23, leaves the world grid,
  // then every list.
  ~PhysicalEntity() override;

  const cVector3& GetPosition() const override;
  const cMatrix33& GetOrientation() const override;

  // ---- Virtual operations, in slot order after Entity's (dt in seconds) ----
  virtual void PostPhysicsUpdate(float dt);
  virtual void PostPhysicsAlways(float dt);
  virtual void ApplyForces(float dt);
  virtual void PrePhysics(float dt);
  // Empties the body's contact list.
  virtual void ClearContacts();
  virtual void SyncFromBody();
  virtual void UpdateAttachments(float dt);
  virtual void PreCollide(float dt);
  virtual void PostForces(float dt);
  // The rider hands the contacts of its own body to its vehicle's here.
  virtual void ContactCallback();
  // Joins the world grid, or re-files the node held.
  virtual void UpdateWorldGrid();
  virtual void LateUpdate(float dt);
  // Stores the camera box (0 = none) and returns it.
  virtual int32_t SetCamBox(int32_t camBox);

  // ---- Non-virtual ----
  // With a body: stores it and sets its owner. With null: clears the owner
  // link of the body held so far and holds none.
  void SetBody(cPhysicsBody* body);
  cPhysicsBody* GetBody() const { return mpBody; }
  // Takes effect the next time the entity joins the Physical list.
  void SetDynamic(bool dynamic) { mbDynamic = dynamic ? 1u : 0u; }
  bool IsDynamic() const { return mbDynamic != 0; }
  void SetCollisionVolume(CollisionVolume* volume) { mpCollisionVolume = volume; }
  CollisionVolume* GetCollisionVolume() const { return mpCollisionVolume; }
  int32_t GetCamBox() const { return mCamBox; }
  WorldGridNode* GetGridNode() const { return mpGridNode; }
  // The box the world grid files the entity under: the collision volume's
  // bounds when it has been placed, else the body's position as a point.
  void GetGridBounds(cBBox& bounds) const;

  WorldGridNode* mpGridNode;
  int32_t mCamBox;
  cPhysicsBody* mpBody;
  CollisionVolume* mpCollisionVolume;
  uint32_t mbDynamic;
  // While set, LatePhysicsPass skips the entity. Only the player-vehicle
  // factory clears it.
  uint32_t mbNoLateUpdate;
};
