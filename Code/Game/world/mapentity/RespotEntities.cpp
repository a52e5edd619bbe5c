// Respot points, respot areas, the finish volume and the teleport.
#include "world/mapentity/RespotEntities.h"

#include "Kiln/DebugOutput.h"
#include "world/PhysicalEntity.h"
#include "world/mapentity/MapEntityServices.h"
#include "world/mapentity/MapEntityZone.h"

namespace {

// Chooses where vehicles come back and acts on those that enter respot areas and finish volumes.
// Points join the list headed here in Reset, and FindNearest searches the enabled ones. An area
// takes its point off that list in Initialise and passes the point's id to the services when a
// player enters. A point's Reset lists it again, so points must be reset before the areas
// initialise. Finish volumes and the teleport act on players directly through the services.
cRespotPointEntity* gpPointHead = nullptr;

// (side, forward) before scaling, per pattern.
constexpr float kSpread[2][cRespotPointEntity::kCandidates][2] = {
    {{-0.5f, 1.5f},
     {0.5f, 1.5f},
     {-0.5f, 0.5f},
     {0.5f, 0.5f},
     {-0.5f, -0.5f},
     {0.5f, -0.5f},
     {-0.5f, -1.5f},
     {0.5f, -1.5f}},
    {{-0.5f, 0.5f},
     {0.5f, 0.5f},
     {-0.5f, -0.5f},
     {0.5f, -0.5f},
     {-0.5f, 1.5f},
     {0.5f, 1.5f},
     {-0.5f, -1.5f},
     {0.5f, -1.5f}},
};

// Half the side of the box tested around a rider: one at (10, 0, 5) is tested from (9, -1, 4) to
// (11, 1, 6).
constexpr float kFinishRiderHalfBox = 1.0f;

// Compares squared lengths, which avoids a root. At distance 3, an offset of (2, 0, 2) gives 8
// against 9 and counts as near; so does a vehicle exactly at the distance.
bool VehicleNear(const cVector3& point, float distance) {
  MapEntityServices& services = GetMapEntityServices();
  for (int32_t slot = 0; slot < MapEntityServices::kMaxPlayers; ++slot) {
    const PhysicalEntity* vehicle = services.GetLiveVehicle(slot);
    if (vehicle == nullptr) continue;
    const cVector3 d = vehicle->GetPosition() - point;
    if (d.Dot(d) <= distance * distance) return true;
  }
  return false;
}

}  // namespace

RespotPoint::~RespotPoint() = default;

// The list holds raw pointers, so a point must leave it before its memory goes.
cRespotPointEntity::~cRespotPointEntity() { Unlist(); }

void cRespotPointEntity::Reset() {
  cMapEntity::Reset();
  mPosition = mData.mPosition;
  if (mData.mPlaceOnGround != 0) PlaceOnGround(mPosition, 0.0f);
  MakeMapEntityOrientation(mOrientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  // Linking a point that is already the head would make it its own successor, and list walks would
  // never end.
  if (!mbInPointList) {
    mpNextPoint = gpPointHead;
    gpPointHead = this;
    mbInPointList = true;
  }
  mbEnabled = mData.mStartsDisabled == 0 ? 1 : 0;
}

// Walks the addresses of the links, so removing the head needs no special case. A second call does
// nothing.
void cRespotPointEntity::Unlist() {
  if (!mbInPointList) return;
  for (cRespotPointEntity** link = &gpPointHead; *link != nullptr; link = &(*link)->mpNextPoint) {
    if (*link == this) {
      *link = mpNextPoint;
      break;
    }
  }
  mpNextPoint = nullptr;
  mbInPointList = false;
}

void cRespotPointEntity::Deactivate() {
  cMapEntity::Deactivate();
  Unlist();
}

void cRespotPointEntity::HandleMessage(uint32_t message) {
  // A point claimed by an area is off the list and keeps its enabled state whatever messages
  // arrive.
  if (!mbInPointList) return;
  if (message == kMapEntityActivate) mbEnabled = 1;
  if (message == kMapEntityDeactivate) mbEnabled = 0;
}

void cRespotPointEntity::GetRespotTransform(cVector3& position, cMatrix33& orientation) {
  position = mPosition;
  orientation = mOrientation;
  if (mData.mSpread != 1 && mData.mSpread != 2) return;
  // Spread 1 tries the front pair first and works backwards; spread 2 tries the four places
  // closest to the point before the outer ones.
  const auto& pattern = kSpread[mData.mSpread - 1];
  for (int32_t i = 0; i < kCandidates; ++i) {
    // In the point's frame: side along its first axis, forward along its
    // third (the matrix times the offset would turn a turned point's
    // pattern backwards).
    const cVector3 offset =
        mOrientation.row[0] * (pattern[i][0] * kSpreadScale) + mOrientation.row[2] * (pattern[i][1] * kSpreadScale);
    cVector3 candidate = mPosition + offset;
    // Grounded before the clearance test, since that test includes height and the accepted
    // candidate is returned as it stands.
    PlaceOnGround(candidate, 0.0f);
    // The last candidate is taken untested, so a crowded point still yields a position.
    if (i == kCandidates - 1 || !VehicleNear(candidate, kVehicleClearance)) {
      position = candidate;
      return;
    }
  }
}

void cRespotPointEntity::SendRespotMessage() {
  char name[12];
  DebugPrintf("Map entities: a vehicle respotted at point %s (%.1f, %.1f, %.1f)\n", GetEntityName(GetId(), name),
              static_cast<double>(mPosition.x), static_cast<double>(mPosition.y), static_cast<double>(mPosition.z));
  SendPair(mData.mRespotMessage);
}

cRespotPointEntity* cRespotPointEntity::FindNearest(const cVector3& position) {
  cRespotPointEntity* best = nullptr;
  float bestDistance = 9e30f;
  for (cRespotPointEntity* point = gpPointHead; point != nullptr; point = point->mpNextPoint) {
    if (point->mbEnabled == 0) continue;
    const cVector3 d = point->mPosition - position;
    const float distance = d.Dot(d);
    // Distances stay squared. On a tie the point nearer the list head wins, which is the one
    // listed later; with no enabled point the result is null.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = point;
    }
  }
  return best;
}

void cRespotAreaBase::Reset() {
  cMapEntity::Reset();
  MakeMapEntityOrientation(mOrientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  // Cleared so that a vehicle already inside after a restart counts as entering and gets the
  // respot point again.
  for (uint8_t& inside : mbInside) inside = 0;
  SetUpdating(true);
}

void cRespotAreaBase::Initialise() {
  cMapEntity* entity = FindById(mData.mRespotPoint);
  // An id that finds no respot point is passed over, and areas may share a point because Unlist
  // can be repeated.
  if (cRespotPointEntity* point = entity != nullptr ? entity->AsRespotPoint() : nullptr) point->Unlist();
}

void cRespotAreaBase::Update(float dt) {
  cMapEntity::Update(dt);
  MapEntityServices& services = GetMapEntityServices();
  const int32_t players = services.GetPlayerCount();
  for (int32_t slot = 0; slot < players && slot < MapEntityServices::kMaxPlayers; ++slot) {
    if (services.GetLiveVehicle(slot) == nullptr) continue;
    cBBox box;
    const bool valid = services.GetVehicleBox(slot, &box);
    // Without a box, a non-latching area forgets the vehicle but does not withdraw the respot
    // point; the next box found inside counts as a new entry.
    if (!valid && !mbLatch) {
      mbInside[slot] = 0;
      continue;
    }
    bool inside = false;
    // A latching area treats a crashed vehicle as outside, so the point is set again once the
    // vehicle is inside and no longer crashed.
    if (valid && !(mbLatch && services.IsVehicleCrashed(slot))) {
      const cVector3 half(mData.mHalf[0], mData.mHalf[1], mData.mHalf[2]);
      // The cube uses only the first half extent and ignores the orientation. A shape other than 0
      // or 2 contains nothing.
      if (mData.mShape == 0) inside = MapEntityCubeContains(mData.mCentre, mData.mHalf[0], box);
      if (mData.mShape == 2) inside = MapEntityBoxContains(mData.mCentre, half, mOrientation, box);
    }
    if (inside && mbInside[slot] == 0) {
      char name[12];
      DebugTrace("Respot area %s: player %d in\n", GetEntityName(GetId(), name), static_cast<int>(slot));
      services.SetRespotEntity(slot, mData.mRespotPoint, false);
    }
    // Only a non-latching area withdraws its point on exit; a latching one leaves it set.
    if (!inside && mbInside[slot] != 0 && !mbLatch) services.ClearRespotEntity(slot, mData.mRespotPoint);
    mbInside[slot] = inside ? 1 : 0;
  }
}

void cFinishVolumeEntity::Reset() {
  cMapEntity::Reset();
  MakeMapEntityOrientation(mOrientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  SetUpdating(true);
}

void cFinishVolumeEntity::ApplyAction(int32_t slot) {
  MapEntityServices& services = GetMapEntityServices();
  if (!services.IsVehicleActive(slot)) return;
  // Set ahead of the finish or crash, so the respot point is already in place when either happens.
  // Other action values do no more than this.
  if (mData.mRespotPoint != 0) services.SetRespotEntity(slot, mData.mRespotPoint, true);
  if (mData.mAction == 0) services.Finish(slot);
  if (mData.mAction == 1) services.TriggerCrash(slot, 0);
}

// No memory of being inside: the action and the message repeat on every
// step a vehicle stays in the volume.
void cFinishVolumeEntity::Update(float dt) {
  cMapEntity::Update(dt);
  MapEntityServices& services = GetMapEntityServices();
  const cVector3 half(mData.mHalfFirst, mData.mHalfSecond, mData.mHalfThird);
  const int32_t players = services.GetPlayerCount();
  for (int32_t slot = 0; slot < players && slot < MapEntityServices::kMaxPlayers; ++slot) {
    const PhysicalEntity* vehicle = services.GetLiveVehicle(slot);
    if (vehicle == nullptr) continue;
    cBBox box;
    bool inside = services.GetVehicleBox(slot, &box) && MapEntityBoxContains(mData.mCentre, half, mOrientation, box);
    // Finishing has a second chance: when the vehicle's box is missing or outside, the rider's
    // position is tested, or the vehicle's own if there is no rider.
    if (!inside && mData.mAction == 0) {
      cVector3 point = vehicle->GetPosition();
      if (services.GetRider(slot) != nullptr) services.GetRiderPosition(slot, &point);
      const cVector3 around(kFinishRiderHalfBox, kFinishRiderHalfBox, kFinishRiderHalfBox);
      inside = MapEntityBoxContains(mData.mCentre, half, mOrientation, cBBox(point - around, point + around));
    }
    if (!inside) continue;
    ApplyAction(slot);
    // Sent for each vehicle inside, even one ApplyAction skipped as inactive.
    SendPair(mData.mMessage);
  }
}

void cFinishVolumeEntity::HandleMessage(uint32_t message) {
  // A trigger applies the action to every player wherever they are, but sends the message once. A
  // deactivated volume ignores it.
  if (message == kMapEntityTrigger && IsUpdating()) {
    MapEntityServices& services = GetMapEntityServices();
    for (int32_t slot = 0; slot < MapEntityServices::kMaxPlayers; ++slot) {
      if (services.HasPlayer(slot)) ApplyAction(slot);
    }
    SendPair(mData.mMessage);
  }
  if (message == kMapEntityActivate) SetUpdating(true);
  if (message == kMapEntityDeactivate) SetUpdating(false);
}

void cTeleportEntity::HandleMessage(uint32_t message) {
  if (message != kMapEntityTrigger) return;
  MapEntityServices& services = GetMapEntityServices();
  // Needs exactly one human player, and a player in slot 0.
  if (services.GetHumanPlayerCount() != 1 || !services.HasPlayer(0)) return;
  // Works on a copy, so grounding leaves the payload's height unchanged for the next trigger.
  cVector3 target = mData.mPosition;
  if (mData.mKeepHeight == 0) PlaceOnGround(target, 0.0f);
  cMatrix33 orientation;
  MakeMapEntityOrientation(orientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  services.TeleportPlayer(target, orientation);
}
