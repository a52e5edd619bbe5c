// cMapEntityZone: the base of the map entities that watch a volume (a cube
// or an oriented box) and keep the objects inside as members, at most ten,
// in the order they came in; and the two inside tests every volume kind
// shares.
//
// Rules:
// - Members change only in the zone's Update; an eleventh object waits
//   outside until a place is free.
// - A member being destroyed leaves through session event 23 without
//   OnLeave; Deactivate drops every member without OnLeave.
// - Members are PhysicalEntity objects; the zone never deletes them.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "world/mapentity/MapEntity.h"
#include "world/mapentity/MapEntityServices.h"

class PhysicalEntity;

// Inside unless, on an axis, lo ≥ c + r or c − r > hi: touching the lower
// face from below is inside, the upper face from above outside.
bool MapEntityCubeContains(const cVector3& centre, float halfSize, const cBBox& box);
// The sphere around the box against the oriented box (rows of orientation
// are its axes): conservative near the corners.
bool MapEntityBoxContains(const cVector3& centre, const cVector3& halfExtents, const cMatrix33& orientation,
                          const cBBox& box);

// The members of a volume: capacity ten, insertion order.
class MapEntityMemberList {
 public:
  static constexpr int32_t kCapacity = 10;
  int32_t Find(const void* member) const;
  bool Add(void* member);
  void Remove(const void* member);
  void Clear() { mCount = 0; }
  int32_t GetCount() const { return mCount; }
  void* Get(int32_t index) const { return mpMembers[index]; }
  bool IsFull() const { return mCount >= kCapacity; }

 private:
  void* mpMembers[kCapacity] = {};
  int32_t mCount = 0;
};

class cMapEntityZone : public cMapEntity, public MapEntityEventSink {
 public:
  enum ShapeKind : uint32_t { kShapeCube = 0, kShapeBox = 2 };
  static constexpr int32_t kFilterModes = 9;

  void Reset() override;
  void Deactivate() override;
  void Update(float dt) override;

  virtual void OnEnter(PhysicalEntity* entity);
  virtual void OnLeave(PhysicalEntity* entity);
  virtual void WhileInside(PhysicalEntity* entity);

  void SetShapeCube(uint32_t filterMode, const cVector3& centre, float halfSize);
  void SetShapeBox(uint32_t filterMode, const cVector3& centre, const cVector3& halfExtents,
                   const cMatrix33& orientation);
  // Runs the inside test of the object's box and updates the membership;
  // a member's camera box names the zone (its id) until it leaves.
  void TestEntity(PhysicalEntity* entity, const cBBox& box);
  // Unlinks without OnLeave and without touching the entity.
  void RemoveEntity(PhysicalEntity* entity);
  // Every member leaves, its camera box cleared.
  void ClearMembers(bool callLeave);
  int32_t CamBoxOfZone() const { return static_cast<int32_t>(GetId()); }
  // The player slot whose vehicle the entity is, or -1.
  int32_t FindPlayerIndex(const PhysicalEntity* entity) const;

  bool Contains(const cBBox& box) const;
  const MapEntityMemberList& GetMembers() const { return mMembers; }

  // Session event 23: a physical entity is being destroyed.
  void OnMapEntityEvent(int32_t event, intptr_t value) override;

 protected:
  uint32_t mbShapeSet = 0;
  uint32_t mFilterMode = 0;
  uint32_t mShapeKind = 0;
  // The cube; meaningful while mShapeKind is kShapeCube and a shape is set.
  cVector3 mCubeCentre{0.0f, 0.0f, 0.0f};
  float mCubeHalfSize = 0.0f;
  cVector3 mBoxCentre{0.0f, 0.0f, 0.0f};
  cVector3 mBoxHalfExtents{0.0f, 0.0f, 0.0f};
  cMatrix33 mBoxOrientation = kMatrix33Identity;
  MapEntityMemberList mMembers;
  bool mbListening = false;

 private:
  void TestPlayers(bool (*select)(int32_t controller), bool riderOnOnly);
  void TestList(int32_t list);
};
