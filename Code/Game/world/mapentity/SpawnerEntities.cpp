// The object spawner's objects, messages and events.
#include "world/mapentity/SpawnerEntities.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "world/Entity.h"
#include "world/Pickup.h"
#include "world/SessionNotify.h"
#include "world/pedestrians/Pedestrians.h"

namespace {

struct HeightRow {
  uint32_t mFirst;
  uint32_t mLast;
  float mHeight;
};
constexpr HeightRow kHeights[] = {
    {0, 0, 0.5f},       {104, 104, 1.352f}, {106, 106, 3.0f},   {108, 108, 1.0f},   {200, 200, 0.6f},
    {203, 203, 1.2f},   {204, 204, 1.352f}, {205, 205, 0.0f},   {208, 208, 0.75f},  {455, 455, 1.25f},
    {458, 458, 2.5f},   {701, 701, 1.25f},  {1000, 1000, 0.6f}, {1010, 1011, 0.6f}, {1020, 1021, 1.1f},
    {1040, 1040, 1.0f}, {1041, 1047, 2.0f},
};

// Codes said once: boats without path groups, and codes not built yet.
bool gNoPathGroupsSaid = false;
bool gRowPathSaid = false;
constexpr int32_t kSaidCodes = 1100;
bool gCodeSaid[kSaidCodes] = {};

bool IsFiniteVector(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

float cSpawnerEntity::GetSpawnHeight(uint32_t code) {
  for (const HeightRow& row : kHeights) {
    if (code >= row.mFirst && code <= row.mLast) return row.mHeight;
  }
  return 0.0f;
}

cSpawnerEntity::~cSpawnerEntity() { FreeArrays(); }

void cSpawnerEntity::FreeArrays() {
  // Deleting a holder tells its object 4; the object may answer with 4, which
  // forgets the objects: the arrays are detached before that.
  DelegateHolder* delegates = mpDelegates;
  Entity** objects = mpObjects;
  mpDelegates = nullptr;
  mpObjects = nullptr;
  mCapacity = 0;
  mSpawned = 0;
  delete[] delegates;
  delete[] objects;
}

void cSpawnerEntity::Initialise() {
  cMapEntity::Initialise();
  FreeArrays();
  const int32_t capacity = mData.mRowPath != 0 ? mData.mRowCount : 1;
  if (capacity > 0) {
    mpDelegates = new (std::nothrow) DelegateHolder[static_cast<size_t>(capacity)];
    mpObjects = new (std::nothrow) Entity*[static_cast<size_t>(capacity)]();
    if (mpDelegates == nullptr || mpObjects == nullptr) {
      DebugPrintf("Spawner: no memory for %d objects\n", capacity);
      FreeArrays();
    } else {
      mCapacity = capacity;
    }
  }
  mbCompletedSeen = mbRemovedSeen = 0;
  mSpawned = 0;
  if (mData.mSpawnOnTrigger == 0) Spawn();
}

void cSpawnerEntity::Spawn() {
  if (mCapacity == 0) return;
  if (mData.mRowPath != 0) {
    // The row's chain of spawn path nodes is a kind of its own, not made
    // yet: a row spawns nothing.
    if (!gRowPathSaid) {
      gRowPathSaid = true;
      DebugPrintf("Spawner: rows along spawn path nodes not built yet; none spawned\n");
    }
    return;
  }
  cMatrix33 orientation;
  MakeMapEntityOrientation(orientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  SpawnOne(mData.mPosition, orientation);
}

void cSpawnerEntity::SpawnOne(const cVector3& at, const cMatrix33&) {
  if (mSpawned >= mCapacity) return;
  const int32_t slot = mSpawned++;
  cVector3 position = at;
  const uint32_t code = mData.mCode;
  if (mData.mPlaceOnGround != 0) PlaceOnGround(position, GetSpawnHeight(code));
  switch (code) {
    case kCodeBailPoints:
    case kCodeRidingPoints: {
      Pickup* pickup = Pickup::Create(code == kCodeBailPoints ? Pickup::kBailPoints : Pickup::kRidingPoints, position);
      if (pickup != nullptr) {
        mpObjects[slot] = pickup;
        mpDelegates[slot].Bind(pickup, &Pickup::HandleOwnerMessage);
        pickup->BindOwner(this, &cSpawnerEntity::OnObjectEvent);
      }
      break;
    }
    case kCodeSpeedBoat:
    case kCodeJetSki:
      // A boat runs on path 0 of the payload's path group; path groups are
      // not made yet, so there is no path and no boat.
      if (!gNoPathGroupsSaid) {
        gNoPathGroupsSaid = true;
        DebugPrintf("Spawner: no path groups, so no boat\n");
      }
      break;
    default:
      if (code < static_cast<uint32_t>(kSaidCodes) && !gCodeSaid[code]) {
        gCodeSaid[code] = true;
        DebugPrintf("Spawner: object code %u not built yet; nothing spawned\n", code);
      }
      break;
  }
  mbCompletedSeen = mbRemovedSeen = 0;
}

void cSpawnerEntity::OnObjectEvent(int32_t event) {
  switch (event) {
    case kDelegateEventTouched:
      NotifySession(kSessionEventSpawnerCompleted, static_cast<intptr_t>(GetId()));
      SendPair(mData.mCompleted);
      mbCompletedSeen = 1;
      return;
    case kDelegateEventSmashed:
      SendPair(mData.mRemoved);
      mbRemovedSeen = 1;
      return;
    case kDelegateEventLast:
      // The object is going: every owner delegate is let go, and the objects
      // are forgotten so that none is reached after it is reaped.
      for (int32_t i = 0; i < mSpawned; ++i) {
        mpObjects[i] = nullptr;
        mpDelegates[i].Release();
      }
      return;
    default: return;
  }
}

void cSpawnerEntity::HandleMessage(uint32_t message) {
  switch (message) {
    case kMapEntityTrigger:
      if (mData.mSpawnOnTrigger != 0 && mSpawned == 0) Spawn();
      return;
    case kMapEntityActivate:
    case kMapEntityDeactivate:
      for (int32_t i = 0; i < mSpawned; ++i) mpDelegates[i].Fire(message == kMapEntityActivate ? 0 : 1);
      return;
    case kMapEntityReset: {
      if (mData.mSpawnOnTrigger == 0) return;
      const int32_t spawned = mSpawned;
      for (int32_t i = 0; i < spawned && i < mSpawned; ++i) {
        Entity* object = mpObjects[i];
        mpObjects[i] = nullptr;
        if (object != nullptr) object->Kill();
        mpDelegates[i].Release();
      }
      mSpawned = 0;
      mbCompletedSeen = mbRemovedSeen = 0;
      return;
    }
    default: return;
  }
}

void cSpawnerEntity::GetPosition(cVector3& position) {
  if (mSpawned == 1 && mpObjects != nullptr && mpObjects[0] != nullptr) position = mpObjects[0]->GetPosition();
}

void cSpawnerEntity::Deactivate() {
  FreeArrays();
  cMapEntity::Deactivate();
}

// ---- Pedestrian area ----

void cPedestrianAreaEntity::Initialise() {
  cMatrix33 orientation;
  MakeMapEntityOrientation(orientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  cOBBox box;
  box.Set(mData.mCentre, orientation, mData.mHalfExtents);
  if (mData.mbDisabled == 1) return;
  if (!IsFiniteVector(mData.mCentre) || !IsFiniteVector(mData.mHalfExtents) || !IsFiniteVector(mData.mAngles)) {
    DebugPrintf("Pedestrian area: a box that is not finite; no area\n");
    return;
  }
  PedestrianManager* manager = GetPedestrianManager();
  if (manager == nullptr) {
    DebugPrintf("Pedestrian area: no pedestrian manager; no area\n");
    return;
  }
  manager->AddArea(box, mData.mCount < 1 ? kDefaultCount : mData.mCount);
}
