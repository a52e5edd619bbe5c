// PhysicalEntity: the Entity that the world simulation moves. It links a
// rigid body (whose owner link points back here), an optional collision
// volume tested against the level, a record in the world grid of the
// broadphase, and the camera box it belongs to; it adds the hooks that the
// world substep passes call on the Physical list. It is the simulation's
// SimEntity: the broadphase and the world grid reach it through that base.
//
// Rules:
// - An entity joins the Physical list only with a body (AddToPhysicalList
//   refuses one without); the dynamic flag picks PhysicalDynamic or
//   PhysicalStatic at the moment it joins and not later.
// - GetPosition and GetOrientation are the body's; without a body they are
//   the origin and the identity.
// - The grid record (mpGridNode) is taken at the first UpdateWorldGrid (the
//   first post-physics pass in which the entity is Live with an awake body)
//   while the world has a grid, re-filed from the collision volume's bounds
//   at every later one, and given back only by the destructor. An entity
//   without a volume holds a record but is filed in no cell.
// - Destruction always sends session event 23 with the entity, with or
//   without a body, and leaves the lists while the body link still holds:
//   a class that deletes its body itself drops it first (SetBody(nullptr)
//   or RemoveFromPhysicalList), so no pass and no list meets a dead body.
// - Main thread only.
#pragma once

#include <cstdint>

#include "physics/body/SimEntity.h"
#include "world/Entity.h"

class cPhysicsBody;
class CollisionVolume;

class PhysicalEntity : public Entity, public SimEntity {
 public:
  // No body, no volume, static, no grid record, no camera box; LateUpdate off.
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
  // Empties the body's contact list (also the simulation's ClearContacts).
  void ClearContacts() override;
  virtual void SyncFromBody();
  virtual void UpdateAttachments(float dt);
  virtual void PreCollide(float dt);
  virtual void PostForces(float dt);
  // The rider hands the contacts of its own body to its vehicle's here. The
  // broadphase calls it (through OnContacts) after it made contacts for the
  // entity.
  virtual void ContactCallback();
  // Joins the world grid, or re-files the record held; nothing while the
  // world has no grid.
  virtual void UpdateWorldGrid();
  virtual void LateUpdate(float dt);
  // Stores the camera box (0 = none) and returns it.
  virtual int32_t SetCamBox(int32_t camBox);

  // ---- The simulation's view (SimEntity) ----
  uint32_t GetLifeState() const override { return mState; }
  cPhysicsBody* GetBody() const override { return mpBody; }
  CollisionVolume* GetCollisionVolume() const override { return mpCollisionVolume; }
  void OnContacts() override { ContactCallback(); }

  // ---- Non-virtual ----
  // With a body: stores it and sets its owner. With null: clears the owner
  // link of the body held so far and holds none.
  void SetBody(cPhysicsBody* body);
  // Takes effect the next time the entity joins the Physical list.
  void SetDynamic(bool dynamic) { mbDynamic = dynamic ? 1u : 0u; }
  bool IsDynamic() const { return mbDynamic != 0; }
  void SetCollisionVolume(CollisionVolume* volume) { mpCollisionVolume = volume; }
  int32_t GetCamBox() const { return mCamBox; }

  // mpGridNode, the world-grid record, is the SimEntity part's.
  int32_t mCamBox;
  cPhysicsBody* mpBody;
  CollisionVolume* mpCollisionVolume;
  uint32_t mbDynamic;
  // While set, LatePhysicsPass skips the entity. Only the player-vehicle
  // factory clears it.
  uint32_t mbNoLateUpdate;
};
