// The zone base: shape, filter, members.
#include "world/mapentity/MapEntityZone.h"

#include <cmath>

#include "physics/collision/CollisionVolume.h"
#include "world/Entity.h"
#include "world/ObjectList.h"
#include "world/PhysicalEntity.h"

namespace {

// Keeps a list of the vehicles, riders or listed objects inside a cube or oriented box and turns
// changes of that list into enter and leave calls. Update picks candidates by the filter mode,
// gets a world box for them and hands it to TestEntity, which compares the inside test with the
// membership. The members then get WhileInside, provided the entity is still updating. Reset and
// Deactivate drop the shape, so one must be set again before anything counts as inside. The
// destroyed-entity event, held from Reset to Deactivate, takes dying objects off the list.
constexpr float kRiderHalfBox = 0.25f;

// A participant without a controller (3) passes along with a pad (1). An empty slot reports 0,
// which none of the three selectors accepts.
bool SelectHuman(int32_t controller) {
  return controller == MapEntityServices::kControllerPad || controller == MapEntityServices::kControllerNone;
}
bool SelectAI(int32_t controller) { return controller == MapEntityServices::kControllerAI; }
bool SelectAny(int32_t controller) { return controller != 0; }

// The world box of a list entity: its collision volume's bounds, when set.
bool EntityBox(const PhysicalEntity& entity, cBBox* box) {
  const CollisionVolume* volume = entity.GetCollisionVolume();
  if (volume == nullptr) return false;
  const cBBox& bounds = volume->mBounds;
  // Written as a negated "all in order" test, so bounds holding a NaN are rejected as well as
  // inverted ones.
  if (!(bounds.min.x <= bounds.max.x && bounds.min.y <= bounds.max.y && bounds.min.z <= bounds.max.z)) return false;
  *box = bounds;
  return true;
}

// Carries the zone and the list number through the untyped context pointer of ObjectList::Visit.
struct ListWalk {
  cMapEntityZone* mpZone;
  int32_t mList;
};

void VisitListMember(Entity* entity, void* context) {
  const ListWalk& walk = *static_cast<const ListWalk*>(context);
  if (entity == nullptr || !entity->IsLive()) return;
  // The physical list is narrowed to four kinds; the scripted list is taken whole.
  if (walk.mList == ObjectList::kPhysical) {
    const uint32_t kind = entity->GetKind();
    if (kind != 1 && kind != 2 && kind != 6 && kind != 11) return;
  }
  auto* physical = dynamic_cast<PhysicalEntity*>(entity);
  cBBox box;
  // An object without usable bounds is not tested at all, so its membership stays as it was.
  if (physical != nullptr && EntityBox(*physical, &box)) walk.mpZone->TestEntity(physical, box);
}

}  // namespace

// Overlap on all three axes. With centre 0 and half size 5, a box from 5 to 7 is outside (5 >= 5),
// while one from -7 to -5 is inside.
bool MapEntityCubeContains(const cVector3& centre, float halfSize, const cBBox& box) {
  if (box.min.x >= centre.x + halfSize || centre.x - halfSize > box.max.x) return false;
  if (box.min.y >= centre.y + halfSize || centre.y - halfSize > box.max.y) return false;
  if (box.min.z >= centre.z + halfSize || centre.z - halfSize > box.max.z) return false;
  return true;
}

bool MapEntityBoxContains(const cVector3& centre, const cVector3& halfExtents, const cMatrix33& orientation,
                          const cBBox& box) {
  const cVector3 d = (box.min + box.max) * 0.5f - centre;
  const cVector3 size = box.max - box.min;
  // Half the box's diagonal: a size of (2, 4, 4) gives sqrt(36 * 0.25) = 3. With a half extent of
  // 10 on an axis, the box counts as inside up to 13 from the centre along it. The rows must have
  // unit length for these distances to hold.
  const float radius = std::sqrt((size.x * size.x + size.y * size.y + size.z * size.z) * 0.25f);
  return std::fabs(d.Dot(orientation.row[0])) <= halfExtents.x + radius &&
         std::fabs(d.Dot(orientation.row[1])) <= halfExtents.y + radius &&
         std::fabs(d.Dot(orientation.row[2])) <= halfExtents.z + radius;
}

int32_t MapEntityMemberList::Find(const void* member) const {
  for (int32_t i = 0; i < mCount; ++i) {
    if (mpMembers[i] == member) return i;
  }
  return -1;
}

// Does not look for duplicates; TestEntity calls Find first. A full list refuses the member and
// stays unchanged.
bool MapEntityMemberList::Add(void* member) {
  if (mCount >= kCapacity) return false;
  mpMembers[mCount++] = member;
  return true;
}

void MapEntityMemberList::Remove(const void* member) {
  const int32_t index = Find(member);
  if (index < 0) return;
  // Closes the gap by shifting, which keeps the insertion order: removing A from A, B, C leaves B,
  // C and a null.
  for (int32_t i = index; i + 1 < mCount; ++i) mpMembers[i] = mpMembers[i + 1];
  mpMembers[--mCount] = nullptr;
}

void cMapEntityZone::Reset() {
  cMapEntity::Reset();
  // Reset may run again without a Deactivate between; the flag prevents a second subscription, and
  // a failed one is tried again at the next Reset.
  if (!mbListening)
    mbListening = GetMapEntityServices().SubscribeSessionEvent(MapEntityServices::kEventEntityDestroyed, this);
  // Unlike ClearMembers, this leaves the entities and their camera boxes alone.
  mMembers.Clear();
  mbShapeSet = 0;
}

void cMapEntityZone::Deactivate() {
  cMapEntity::Deactivate();
  if (mbListening) GetMapEntityServices().UnsubscribeSessionEvent(MapEntityServices::kEventEntityDestroyed, this);
  mbListening = false;
  ClearMembers(false);
  mbShapeSet = 0;
}

void cMapEntityZone::OnEnter(PhysicalEntity*) {}
void cMapEntityZone::OnLeave(PhysicalEntity*) {}
void cMapEntityZone::WhileInside(PhysicalEntity*) {}

// Members are kept when the shape changes; the next Update that tests them decides by the new
// shape.
void cMapEntityZone::SetShapeCube(uint32_t filterMode, const cVector3& centre, float halfSize) {
  mFilterMode = filterMode;
  mShapeKind = kShapeCube;
  mbShapeSet = 1;
  mCubeCentre = centre;
  mCubeHalfSize = halfSize;
}

void cMapEntityZone::SetShapeBox(uint32_t filterMode, const cVector3& centre, const cVector3& halfExtents,
                                 const cMatrix33& orientation) {
  mFilterMode = filterMode;
  mShapeKind = kShapeBox;
  mbShapeSet = 1;
  mBoxCentre = centre;
  mBoxHalfExtents = halfExtents;
  mBoxOrientation = orientation;
}

bool cMapEntityZone::Contains(const cBBox& box) const {
  if (mbShapeSet == 0) return false;
  if (mShapeKind == kShapeCube) return MapEntityCubeContains(mCubeCentre, mCubeHalfSize, box);
  if (mShapeKind == kShapeBox) return MapEntityBoxContains(mBoxCentre, mBoxHalfExtents, mBoxOrientation, box);
  return false;
}

// OnEnter runs before the entity is on the list and OnLeave while it still is, so handlers see the
// membership from before the change. With the list full nothing is recorded, so the object is
// tried again at later updates.
void cMapEntityZone::TestEntity(PhysicalEntity* entity, const cBBox& box) {
  const bool inside = Contains(box);
  const bool member = mMembers.Find(entity) >= 0;
  if (!inside && member) {
    OnLeave(entity);
    mMembers.Remove(entity);
    entity->SetCamBox(0);
  } else if (inside && !member && !mMembers.IsFull()) {
    OnEnter(entity);
    mMembers.Add(entity);
    entity->SetCamBox(CamBoxOfZone());
  }
}

void cMapEntityZone::RemoveEntity(PhysicalEntity* entity) { mMembers.Remove(entity); }

// Takes the front member until none is left. Removal goes by pointer, so if OnLeave has already
// unlinked the member, Remove finds nothing and returns.
void cMapEntityZone::ClearMembers(bool callLeave) {
  while (mMembers.GetCount() > 0) {
    auto* entity = static_cast<PhysicalEntity*>(mMembers.Get(0));
    if (callLeave) OnLeave(entity);
    mMembers.Remove(entity);
    entity->SetCamBox(0);
  }
}

int32_t cMapEntityZone::FindPlayerIndex(const PhysicalEntity* entity) const {
  MapEntityServices& services = GetMapEntityServices();
  for (int32_t slot = 0; slot < MapEntityServices::kMaxPlayers; ++slot) {
    // The null check keeps a null entity from matching a slot that has no live vehicle.
    if (entity != nullptr && services.GetLiveVehicle(slot) == entity) return slot;
  }
  return -1;
}

void cMapEntityZone::OnMapEntityEvent(int32_t event, intptr_t value) {
  // The pointer is only compared with the list entries; the object being destroyed is not read.
  if (event == MapEntityServices::kEventEntityDestroyed) RemoveEntity(reinterpret_cast<PhysicalEntity*>(value));
}

void cMapEntityZone::TestPlayers(bool (*select)(int32_t controller), bool riderOnOnly) {
  MapEntityServices& services = GetMapEntityServices();
  const int32_t players = services.GetPlayerCount();
  for (int32_t slot = 0; slot < players && slot < MapEntityServices::kMaxPlayers; ++slot) {
    if (!select(services.GetControllerType(slot))) continue;
    PhysicalEntity* vehicle = services.GetLiveVehicle(slot);
    if (vehicle == nullptr) continue;
    // A skipped slot is not tested, so a vehicle already inside stays a member while its rider is
    // off.
    if (riderOnOnly && !services.IsRiderOnVehicle(slot)) continue;
    cBBox box;
    if (services.GetVehicleBox(slot, &box)) TestEntity(vehicle, box);
  }
}

void cMapEntityZone::TestList(int32_t list) {
  ListWalk walk{this, list};
  ObjectList::Visit(list, &VisitListMember, &walk);
}

void cMapEntityZone::Update(float dt) {
  cMapEntity::Update(dt);
  MapEntityServices& services = GetMapEntityServices();
  // Modes 5 to 7 repeat 0 to 2 but want the rider on the vehicle. An unknown mode tests nothing,
  // though existing members still get WhileInside.
  switch (mFilterMode) {
    case 0: TestPlayers(&SelectHuman, false); break;
    case 1: TestPlayers(&SelectAI, false); break;
    case 2: TestPlayers(&SelectAny, false); break;
    case 3: TestList(ObjectList::kPhysical); break;
    case 4: {
      // Riders off their vehicles; a rider back on is no longer tested and
      // so stays a member until the zone goes or the rider does.
      const int32_t players = services.GetPlayerCount();
      for (int32_t slot = 0; slot < players && slot < MapEntityServices::kMaxPlayers; ++slot) {
        PhysicalEntity* rider = services.GetRider(slot);
        cVector3 position;
        if (rider == nullptr || services.IsRiderOnVehicle(slot) || !services.GetRiderPosition(slot, &position))
          continue;
        // The rider is tested as a cube of side 0.5 around its position: x = 10 gives 9.75 to
        // 10.25.
        const cVector3 half(kRiderHalfBox, kRiderHalfBox, kRiderHalfBox);
        TestEntity(rider, cBBox(position - half, position + half));
      }
      break;
    }
    case 5: TestPlayers(&SelectHuman, true); break;
    case 6: TestPlayers(&SelectAI, true); break;
    case 7: TestPlayers(&SelectAny, true); break;
    case 8: TestList(ObjectList::kPhysicalScripted); break;
    default: break;
  }
  // Asked again here because an OnEnter or OnLeave above may have switched the entity off.
  if (!IsUpdating()) return;
  // The count is read afresh on each pass, which keeps the index in range when WhileInside removes
  // members.
  for (int32_t i = 0; i < mMembers.GetCount(); ++i) WhileInside(static_cast<PhysicalEntity*>(mMembers.Get(i)));
}
