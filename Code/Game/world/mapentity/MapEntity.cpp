// The map-entity base, its registry and the manager passes.
#include "world/mapentity/MapEntity.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/HashName.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "world/mapentity/MapEntityServices.h"

namespace {

// Two separate singly linked lists run through the entities themselves: live ones by mpNext, those
// wanting Update by mpNextUpdating. Both grow at the front, so passes meet the newest first.
cMapEntity* gpLiveHead = nullptr;
cMapEntity* gpUpdatingHead = nullptr;
// Set by ResetAll and cleared by DeactivateAll, DestroyAll and ClearList, so a reset happens once
// per round even if asked for once per file.
bool gbResetDone = false;
cMapEntity::InitialiseHook gInitialiseHook = nullptr;

// Message nesting and the deliveries of the outermost send.
int32_t gMessageDepth = 0;
int32_t gMessagesThisSend = 0;
bool gbDropSaid = false;

constexpr float kPi = 3.14159265358979f;
constexpr float kGroundRayLength = 50.0f;
constexpr float kGroundRetryRise = 5.0f;
constexpr int32_t kGroundTries = 5;

}  // namespace

cMapEntity::~cMapEntity() = default;

void cMapEntity::PushLive() {
  // Listing an entity twice would make it follow itself and turn the list into a loop.
  if (mbListed != 0) return;
  mpNext = gpLiveHead;
  gpLiveHead = this;
  mbListed = 1;
}

void cMapEntity::UnlinkLive() {
  if (mbListed == 0) return;
  // Walking the links instead of the entities lets the head be removed like any other entry.
  for (cMapEntity** link = &gpLiveHead; *link != nullptr; link = &(*link)->mpNext) {
    if (*link == this) {
      *link = mpNext;
      break;
    }
  }
  mpNext = nullptr;
  mbListed = 0;
}

void cMapEntity::Reset() {
  mbDeactivated = 0;
  mbStarted = 1;
  mClock = 0.0f;
  // A restart finds the entity listed and leaves it where it is; one made
  // while the restart flag stands (a file read then) is listed all the same.
  if (mbUpdating == 0) mpNextUpdating = nullptr;
  PushLive();
}

void cMapEntity::Initialise() {}

void cMapEntity::Deactivate() {
  SetUpdating(false);
  // During a restart the entity stays in the live list, because ResetAll finds its entities there
  // and no file is read again.
  if (!GetMapEntityServices().IsRestarting()) UnlinkLive();
  mbStarted = 0;
  mbDeactivated = 1;
}

void cMapEntity::Update(float dt) { mClock += dt; }

void cMapEntity::HandleMessage(uint32_t) {}

void cMapEntity::GetPosition(cVector3&) {}

void cMapEntity::LoadData(uint32_t id, const void* payload, uint32_t length) {
  const uint32_t size = GetDataSize();
  // A size of 1 counts as no payload; it is what sizeof usually gives for an empty struct.
  const uint32_t n = size == 1 ? 0 : size;
  if (n != 0) {
    std::memset(GetData(), 0, n);
    // Short data leaves the rest zero and long data is cut: with 20 bytes expected and 12 given,
    // the last 8 stay 0.
    const uint32_t copied = length < n ? length : n;
    if (copied != 0 && payload != nullptr) std::memcpy(GetData(), payload, copied);
  }
  mId = id;
}

void cMapEntity::SetUpdating(bool updating) {
  // Only a change of state touches the list, so callers may repeat a request freely.
  if ((mbUpdating != 0) == updating) return;
  if (updating) {
    // Joining at the front puts the entity behind a running UpdateAll pass, so its first Update
    // comes in the next step.
    mpNextUpdating = gpUpdatingHead;
    gpUpdatingHead = this;
    mbUpdating = 1;
    return;
  }
  for (cMapEntity** link = &gpUpdatingHead; *link != nullptr; link = &(*link)->mpNextUpdating) {
    if (*link == this) {
      *link = mpNextUpdating;
      break;
    }
  }
  mpNextUpdating = nullptr;
  mbUpdating = 0;
}

// Linear search. If two live entities share an id, the one listed last is found.
cMapEntity* cMapEntity::FindById(uint32_t id) {
  for (cMapEntity* entity = gpLiveHead; entity != nullptr; entity = entity->mpNext) {
    if (entity->mId == id) return entity;
  }
  return nullptr;
}

// Delivery is immediate: the handler, and whatever it sends in turn, finishes before this returns.
// Id 0 and ids with no live entity are ignored and do not count towards the limits.
void cMapEntity::SendMessageById(uint32_t id, uint32_t message) {
  if (id == 0) return;
  cMapEntity* target = FindById(id);
  if (target == nullptr) return;
  // Only an outermost send restarts the tally; nested sends add to it.
  if (gMessageDepth == 0) {
    gMessagesThisSend = 0;
    gbDropSaid = false;
  }
  // The depth limit stops entities that message each other in a circle. The total is needed as
  // well, since relays fan out: ten messages each over three levels already make 1110 deliveries
  // at a depth of three.
  if (gMessageDepth >= kMaxMessageDepth || gMessagesThisSend >= kMaxMessagesPerSend) {
    if (!gbDropSaid) {
      char name[12];
      DebugPrintf("Map entities: message %u to %s dropped; the messages loop (%d deep, %d sent)\n", message,
                  GetEntityName(id, name), static_cast<int>(gMessageDepth), static_cast<int>(gMessagesThisSend));
      gbDropSaid = true;
    }
    return;
  }
  ++gMessagesThisSend;
  ++gMessageDepth;
  target->HandleMessage(message);
  --gMessageDepth;
}

void cMapEntity::SendMessageByName(const char* name, uint32_t message) { SendMessageById(HashName(name), message); }

int32_t cMapEntity::CountCollected() {
  int32_t count = 0;
  for (cMapEntity* entity = gpLiveHead; entity != nullptr; entity = entity->mpNext) {
    if (entity->AsPathMover() != nullptr && entity->IsSaveStateSet()) ++count;
  }
  return count;
}

// Uses the same filter and order as CountCollected, so n from 0 to that count minus 1 gives an
// entity and anything else gives null.
cPathMoverEntity* cMapEntity::GetCollected(int32_t n) {
  if (n < 0) return nullptr;
  for (cMapEntity* entity = gpLiveHead; entity != nullptr; entity = entity->mpNext) {
    if (entity->AsPathMover() == nullptr || !entity->IsSaveStateSet()) continue;
    if (n-- == 0) return entity->AsPathMover();
  }
  return nullptr;
}

cMapEntity* cMapEntity::GetFirst() { return gpLiveHead; }
cMapEntity* cMapEntity::GetFirstUpdating() { return gpUpdatingHead; }

int32_t cMapEntity::GetCount() {
  int32_t count = 0;
  for (cMapEntity* entity = gpLiveHead; entity != nullptr; entity = entity->mpNext) ++count;
  return count;
}

// Drops only the list heads and deletes nothing; DestroyAll is the call that also frees the
// entities.
void cMapEntity::ClearList() {
  gpLiveHead = nullptr;
  gpUpdatingHead = nullptr;
  gbResetDone = false;
}

void cMapEntity::DestroyAll() {
  while (gpLiveHead != nullptr) {
    // The head is read afresh each round, as Deactivate may change the list. It runs before the
    // delete so that derived classes can still release what they registered.
    cMapEntity* entity = gpLiveHead;
    entity->Deactivate();
    // Deactivate unlinks it unless a restart runs; the list must shrink.
    entity->UnlinkLive();
    entity->SetUpdating(false);
    delete entity;
  }
  gpUpdatingHead = nullptr;
  gbResetDone = false;
}

void cMapEntity::DeactivateAll() {
  for (cMapEntity* entity = gpLiveHead; entity != nullptr;) {
    // Saved first, because Deactivate clears mpNext when it unlinks the entity.
    cMapEntity* next = entity->mpNext;
    entity->Deactivate();
    entity = next;
  }
  gbResetDone = false;
}

void cMapEntity::ResetAll() {
  if (gbResetDone) return;
  gbResetDone = true;
  for (cMapEntity* entity = gpLiveHead; entity != nullptr; entity = entity->mpNext) entity->Reset();
}

// Goes kind by kind in the given order, so entities of an earlier kind are set up before those of
// a later one. A kind missing from the order is not initialised.
void cMapEntity::InitialiseAll() {
  const uint32_t* order = nullptr;
  const int32_t count = GetMapEntityInitialiseOrder(&order);
  int32_t initialised = 0;
  for (int32_t i = 0; i < count; ++i) {
    for (cMapEntity* entity = gpLiveHead; entity != nullptr; entity = entity->mpNext) {
      if (entity->mKind != order[i]) continue;
      // The hook sees the entity after its data and Reset state are in place but before its own
      // setup.
      if (gInitialiseHook != nullptr) gInitialiseHook(*entity);
      entity->Initialise();
      ++initialised;
    }
  }
  // Every pass sets up all live entities: the count shows which files a
  // level script loaded before each pass.
  DebugTrace("Map entities: %d initialised\n", static_cast<int>(initialised));
}

void cMapEntity::SetInitialiseHook(InitialiseHook hook) { gInitialiseHook = hook; }

bool cMapEntity::LoadMapEntities(const char* fileName) {
  // In a restart the entities are still listed, so they are reset instead of being read again, and
  // the file name is not used.
  if (GetMapEntityServices().IsRestarting()) {
    ResetAll();
    return true;
  }
  return LoadFile(fileName);
}

void cMapEntity::UpdateAll(float dt) {
  if (GetMapEntityServices().IsPaused()) return;
  for (cMapEntity* entity = gpUpdatingHead; entity != nullptr;) {
    // Update may take the entity off the list, as the player-event relay's does, which clears its
    // link; hence the copy.
    cMapEntity* next = entity->mpNextUpdating;
    entity->Update(dt);
    entity = next;
  }
}

void MakeMapEntityOrientation(cMatrix33& orientation, float x, float y, float z) {
  orientation = cMatrix33::RotationX(x);
  // The middle angle is turned as pi minus y, so y = 0 gives a half turn. The three factors do not
  // commute, so their order must stay.
  orientation *= cMatrix33::RotationY(kPi - y);
  orientation *= cMatrix33::RotationZ(z);
}

// Casts 50 units down from the position and from 5, 10, 15 and 20 units above it, which finds
// ground for a point placed slightly below it. On false the position has been left 25 units
// higher.
bool PlaceOnGround(cVector3& position, float height) {
  const LevelCollision* level = GetLevelCollision();
  // The ray test does not change the skin; it is declared for every volume.
  auto* skin = level != nullptr ? const_cast<CollisionTriMesh*>(level->mpSkin) : nullptr;
  const cVector3 ray(0.0f, -kGroundRayLength, 0.0f);
  for (int32_t attempt = 0; attempt < kGroundTries; ++attempt) {
    const float t = skin != nullptr ? skin->RayCast(position, ray, nullptr, 0) : kRayMiss;
    if (t < kRayMiss) {
      // t is a fraction of the ray: 0.2 moves the position 10 units down, and height is then added
      // above the hit.
      position += ray * t;
      position.y += height;
      return true;
    }
    position.y += kGroundRetryRise;
  }
  return false;
}

const char* GetEntityName(uint32_t id, char buffer[12]) {
  // Eight hex digits and the terminator take 9 of the 12 bytes. The result is the caller's own
  // buffer and lasts only as long as it does.
  std::snprintf(buffer, 12, "%08x", id);
  return buffer;
}
