// ObjectList: the eleven lists, their node pools and the passes.
//
// Each list is doubly linked through nodes taken from its own pool: one
// array of nodes with a free chain threaded through the free ones (taking
// takes the chain's first node, giving back puts the node at its front).
// A walk keeps a cursor on the node that follows the one it stands on; the
// unlink of any node moves every cursor that points at it on to its
// successor, so a call that removes members never leaves a walk on a node
// that was given back.
#include "world/ObjectList.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cOwnedArray.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/sim/SmashBodyPool.h"
#include "world/Entity.h"
#include "world/PhysicalEntity.h"

namespace ObjectList {
namespace {

struct ListNode {
  ListNode* mpNext;
  ListNode* mpPrev;
  Entity* mpEntity;  // null while the node is in the free chain
};

struct EntityList {
  ListNode* mpHead = nullptr;
  ListNode* mpTail = nullptr;
  int32_t mCount = 0;
  cOwnedArray<ListNode> mpNodes;
  int32_t mCapacity = 0;
  ListNode* mpFree = nullptr;
  int32_t mFreeCount = 0;
  ListNode** mpCursors[kMaxNestedWalks] = {};
  int32_t mWalkDepth = 0;
};

constexpr const char* kListNames[kListCount] = {
    "Object",  "Physical", "PhysicalStatic", "PhysicalDynamic", "PhysicalScripted",
    "Vehicle", "Render",   "Colliding",      "Smashing",        "ProcessInputs",
    "Kill"};

EntityList gLists[kListCount];

uint32_t Bit(int32_t list) { return 1u << list; }

// Every node back in the free chain, the list empty; members lose the bit.
void ResetPool(int32_t index) {
  EntityList& list = gLists[index];
  for (ListNode* node = list.mpHead; node != nullptr; node = node->mpNext) {
    if (node->mpEntity != nullptr) node->mpEntity->mListFlags &= ~Bit(index);
  }
  list.mpHead = nullptr;
  list.mpTail = nullptr;
  list.mCount = 0;
  list.mpFree = nullptr;
  for (int32_t i = list.mCapacity - 1; i >= 0; --i) {
    list.mpNodes[i].mpEntity = nullptr;
    list.mpNodes[i].mpPrev = nullptr;
    list.mpNodes[i].mpNext = list.mpFree;
    list.mpFree = &list.mpNodes[i];
  }
  list.mFreeCount = list.mCapacity;
}

// The node array is replaced only when the capacity changes; below 1 the
// list has none. False when the new array could not be allocated.
bool SetCapacity(int32_t index, int32_t capacity) {
  EntityList& list = gLists[index];
  if (capacity < 1) capacity = 0;
  ResetPool(index);
  if (capacity == list.mCapacity) return true;
  list.mpNodes.Reset();
  list.mCapacity = 0;
  list.mFreeCount = 0;
  list.mpFree = nullptr;
  if (capacity == 0) return true;
  list.mpNodes.Reset(new (std::nothrow) ListNode[static_cast<size_t>(capacity)]);
  if (list.mpNodes == nullptr) return false;
  list.mCapacity = capacity;
  ResetPool(index);
  return true;
}

bool Append(int32_t index, Entity* entity) {
  EntityList& list = gLists[index];
  ListNode* node = list.mpFree;
  if (node == nullptr) {
    DebugPrintf("ObjectList: the %s list is full (%d entries); entity %08x not added\n", kListNames[index],
                static_cast<int>(list.mCapacity), static_cast<unsigned>(entity->mId));
    return false;
  }
  list.mpFree = node->mpNext;
  --list.mFreeCount;
  node->mpEntity = entity;
  node->mpNext = nullptr;
  node->mpPrev = list.mpTail;
  if (list.mpTail != nullptr) {
    list.mpTail->mpNext = node;
  } else {
    list.mpHead = node;
  }
  list.mpTail = node;
  ++list.mCount;
  entity->mListFlags |= Bit(index);
  return true;
}

// Unlinks the node, moves walk cursors past it and gives it back.
void Unlink(int32_t index, ListNode* node) {
  EntityList& list = gLists[index];
  for (int32_t i = 0; i < list.mWalkDepth; ++i) {
    if (*list.mpCursors[i] == node) *list.mpCursors[i] = node->mpNext;
  }
  if (node->mpPrev != nullptr) {
    node->mpPrev->mpNext = node->mpNext;
  } else {
    list.mpHead = node->mpNext;
  }
  if (node->mpNext != nullptr) {
    node->mpNext->mpPrev = node->mpPrev;
  } else {
    list.mpTail = node->mpPrev;
  }
  if (node->mpEntity != nullptr) node->mpEntity->mListFlags &= ~Bit(index);
  node->mpEntity = nullptr;
  node->mpPrev = nullptr;
  node->mpNext = list.mpFree;
  list.mpFree = node;
  ++list.mFreeCount;
  --list.mCount;
}

// Finds the entity from the head and unlinks it; nothing when its bit is
// clear.
void Remove(int32_t index, Entity* entity) {
  if (entity == nullptr || (entity->mListFlags & Bit(index)) == 0) return;
  for (ListNode* node = gLists[index].mpHead; node != nullptr; node = node->mpNext) {
    if (node->mpEntity == entity) {
      Unlink(index, node);
      return;
    }
  }
  // The bit said it was there: keep the invariant rather than the bit.
  entity->mListFlags &= ~Bit(index);
}

// Removal of the node a walk stands on. The member's own call may already
// have taken it out (or out and back in elsewhere), so the node is trusted
// only while it still holds the entity.
void RemoveInWalk(int32_t index, ListNode* node, Entity* entity) {
  if (node->mpEntity == entity) {
    Unlink(index, node);
  } else {
    Remove(index, entity);
  }
}

// Only physical entities have a body; while an entity is being destroyed
// down to its Entity part it has none any more.
void LeavePhysicalSubLists(Entity* entity) {
  Remove(kPhysicalDynamic, entity);
  Remove(kPhysicalStatic, entity);
  const PhysicalEntity* physical = dynamic_cast<const PhysicalEntity*>(entity);
  if (physical != nullptr && physical->mpBody != nullptr) physical->mpBody->ClearContacts();
}

void RemoveFromPhysicalInWalk(ListNode* node, Entity* entity) {
  RemoveInWalk(kPhysical, node, entity);
  LeavePhysicalSubLists(entity);
}

// Walks the list from its head, calling visit(node, entity) for each node;
// removal-safe (see the file comment).
template <typename Visit>
void Walk(int32_t index, Visit&& visit) {
  EntityList& list = gLists[index];
  if (list.mWalkDepth >= kMaxNestedWalks) {
    DebugPrintf("ObjectList: walks of the %s list nest too deep; walk skipped\n", kListNames[index]);
    return;
  }
  ListNode* next = nullptr;
  list.mpCursors[list.mWalkDepth++] = &next;
  for (ListNode* node = list.mpHead; node != nullptr; node = next) {
    next = node->mpNext;
    visit(node, node->mpEntity);
  }
  --list.mWalkDepth;
}

// A Physical-list member's body may be dropped while it is in the list; such
// a member is passed over like a frozen one.
bool IsAwake(const PhysicalEntity* entity) { return entity->mpBody != nullptr && !entity->mpBody->IsFrozen(); }

}  // namespace

const char* GetListName(int32_t list) { return list >= 0 && list < kListCount ? kListNames[list] : "?"; }

bool Init(int32_t object, int32_t physical, int32_t physicalStatic, int32_t physicalDynamic, int32_t physicalScripted,
          int32_t vehicle, int32_t render, int32_t colliding, int32_t smashing, int32_t smashingBodyPool,
          int32_t processInputs, int32_t kill) {
  bool ok = true;
  const int32_t sizes[kListCount] = {object,  physical, physicalStatic, physicalDynamic, physicalScripted,
                                     vehicle, render,   colliding,      smashing,        processInputs,
                                     kill};
  for (int32_t i = 0; i < kListCount; ++i) {
    if (!SetCapacity(i, sizes[i])) {
      DebugPrintf("ObjectList: no memory for %d %s list nodes\n", static_cast<int>(sizes[i]), kListNames[i]);
      ok = false;
    }
    // The smashed-body pool is made between Smashing and ProcessInputs.
    if (i == kSmashing && !GetSmashBodyPool().Create(smashingBodyPool)) ok = false;
  }
  return ok;
}

bool InitDefaults() {
  return Init(kDefaultObjectSize, kDefaultPhysicalSize, kDefaultPhysicalStaticSize, kDefaultPhysicalDynamicSize,
              kDefaultPhysicalScriptedSize, kDefaultVehicleSize, kDefaultRenderSize, kDefaultCollidingSize,
              kDefaultSmashingSize, kDefaultSmashingBodyPoolSize, kDefaultProcessInputsSize, kDefaultKillSize);
}

void Shutdown() {
  for (int32_t i = 0; i < kListCount; ++i) SetCapacity(i, 0);
  GetSmashBodyPool().Destroy();
}

int32_t GetCount(int32_t list) { return list >= 0 && list < kListCount ? gLists[list].mCount : 0; }
int32_t GetCapacity(int32_t list) { return list >= 0 && list < kListCount ? gLists[list].mCapacity : 0; }

bool IsInList(const Entity* entity, int32_t list) {
  return entity != nullptr && list >= 0 && list < kListCount && (entity->mListFlags & Bit(list)) != 0;
}

// ---- Membership ----

namespace {

void Add(int32_t index, Entity* entity) {
  if (entity == nullptr || (entity->mListFlags & Bit(index)) != 0) return;
  Append(index, entity);
}

}  // namespace

void AddToObjectList(Entity* entity) { Add(kObject, entity); }
void AddToRenderList(Entity* entity) { Add(kRender, entity); }
void AddToCollidingList(Entity* entity) { Add(kColliding, entity); }
void AddToSmashingList(Entity* entity) { Add(kSmashing, entity); }
void AddToProcessInputsList(Entity* entity) { Add(kProcessInputs, entity); }
void AddToPhysicalScriptedList(Entity* entity) { Add(kPhysicalScripted, entity); }
void AddToVehicleList(Entity* entity) { Add(kVehicle, entity); }

void AddToPhysicalList(PhysicalEntity* entity) {
  if (entity == nullptr) return;
  // The physics passes read every member's body.
  if (entity->mpBody == nullptr) {
    DebugPrintf("ObjectList: entity %08x has no body; not added to the Physical list\n",
                static_cast<unsigned>(entity->mId));
    return;
  }
  if ((entity->mListFlags & kPhysicalBit) == 0 && Append(kPhysical, entity)) {
    if (!Append(entity->mbDynamic != 0 ? kPhysicalDynamic : kPhysicalStatic, entity)) {
      // Half a membership would break the sub-list invariant.
      Remove(kPhysical, entity);
    }
  }
  entity->mpBody->ClearContacts();
}

void RemoveFromObjectList(Entity* entity) { Remove(kObject, entity); }
void RemoveFromRenderList(Entity* entity) { Remove(kRender, entity); }
void RemoveFromCollidingList(Entity* entity) { Remove(kColliding, entity); }
void RemoveFromSmashingList(Entity* entity) { Remove(kSmashing, entity); }
void RemoveFromProcessInputsList(Entity* entity) { Remove(kProcessInputs, entity); }
void RemoveFromPhysicalScriptedList(Entity* entity) { Remove(kPhysicalScripted, entity); }
void RemoveFromVehicleList(Entity* entity) { Remove(kVehicle, entity); }
void RemoveFromKillList(Entity* entity) { Remove(kKill, entity); }

void RemoveFromPhysicalList(Entity* entity) {
  if (entity == nullptr) return;
  Remove(kPhysical, entity);
  LeavePhysicalSubLists(entity);
}

void RemoveFromAllLists(Entity* entity) {
  if (entity == nullptr) return;
  const uint32_t flags = entity->mListFlags;
  if ((flags & kObjectBit) != 0) RemoveFromObjectList(entity);
  if ((flags & (kPhysicalBit | kPhysicalStaticBit | kPhysicalDynamicBit)) != 0) RemoveFromPhysicalList(entity);
  if ((flags & kPhysicalScriptedBit) != 0) RemoveFromPhysicalScriptedList(entity);
  if ((flags & kVehicleBit) != 0) RemoveFromVehicleList(entity);
  if ((flags & kRenderBit) != 0) RemoveFromRenderList(entity);
  if ((flags & kCollidingBit) != 0) RemoveFromCollidingList(entity);
  if ((flags & kSmashingBit) != 0) RemoveFromSmashingList(entity);
  if ((flags & kProcessInputsBit) != 0) RemoveFromProcessInputsList(entity);
  if ((flags & kKillBit) != 0) RemoveFromKillList(entity);
}

void Visit(int32_t list, EntityVisitor visit, void* context) {
  if (list < 0 || list >= kListCount || visit == nullptr) return;
  Walk(list, [&](ListNode*, Entity* entity) { visit(entity, context); });
}

// ---- Passes ----

void UpdateLifeStates(float dt) {
  Walk(kObject, [&](ListNode*, Entity* entity) { entity->UpdateLifeState(dt); });
}

namespace {

// The common pass shape: Live members get call(entity), Remove members
// leave the walked list.
template <typename Call>
void LivePass(int32_t index, Call&& call) {
  Walk(index, [&](ListNode* node, Entity* entity) {
    if (entity->mState == kEntityLive) {
      call(entity);
    } else if (entity->mState == kEntityRemove) {
      RemoveInWalk(index, node, entity);
    }
  });
}

template <typename Call>
void LivePhysicalPass(Call&& call) {
  Walk(kPhysical, [&](ListNode* node, Entity* entity) {
    if (entity->mState == kEntityLive) {
      call(static_cast<PhysicalEntity*>(entity));
    } else if (entity->mState == kEntityRemove) {
      RemoveFromPhysicalInWalk(node, entity);
    }
  });
}

}  // namespace

void ProcessInputsPass(float t) {
  LivePass(kProcessInputs, [&](Entity* entity) { entity->ProcessInput(t); });
}

void PrePhysicsPass(float dt) {
  Walk(kPhysical, [&](ListNode*, Entity* entity) {
    if (entity->mState == kEntityLive) static_cast<PhysicalEntity*>(entity)->PrePhysics(dt);
  });
}

void ClearContactsPass() {
  LivePhysicalPass([](PhysicalEntity* entity) { entity->ClearContacts(); });
}

void ForcesPass(float dt) {
  LivePhysicalPass([&](PhysicalEntity* entity) {
    entity->PreCollide(dt);
    entity->ApplyForces(dt);
  });
  LivePhysicalPass([&](PhysicalEntity* entity) { entity->PostForces(dt); });
}

void PostPhysicsPass(float dt) {
  LivePhysicalPass([&](PhysicalEntity* entity) {
    if (IsAwake(entity)) {
      entity->SyncFromBody();
      entity->PostPhysicsUpdate(dt);
      entity->UpdateWorldGrid();
      entity->UpdateAttachments(dt);
    }
    entity->PostPhysicsAlways(dt);
  });
}

void LatePhysicsPass(float dt) {
  Walk(kPhysical, [&](ListNode*, Entity* member) {
    PhysicalEntity* entity = static_cast<PhysicalEntity*>(member);
    if (entity->mbNoLateUpdate == 0) entity->LateUpdate(dt);
  });
}

void PostProcessInputPass(float dt) {
  LivePass(kProcessInputs, [&](Entity* entity) { entity->PostProcessInput(dt); });
}

void UpdateRenderables() {
  LivePass(kRender, [](Entity* entity) { entity->Update(); });
}

int32_t RenderAll() {
  int32_t drawn = 0;
  LivePass(kRender, [&](Entity* entity) { drawn += entity->Render(); });
  return drawn;
}

void PostUpdateAndReap() {
  int32_t overflow = 0;
  Walk(kObject, [&](ListNode* node, Entity* entity) {
    entity->PostUpdate();
    if (entity->mState != kEntityRemove) return;
    if (entity->mbAutoDelete != 0 && (entity->mListFlags & kKillBit) == 0) {
      if (gLists[kKill].mpFree == nullptr) {
        // Stays in the Object list for the walk below.
        ++overflow;
        return;
      }
      Append(kKill, entity);
    }
    if ((entity->mListFlags & kObjectBit) != 0) RemoveInWalk(kObject, node, entity);
  });
  // A deletion may delete other members; their destructors take them out of
  // this list and the walk moves past them.
  Walk(kKill, [](ListNode* node, Entity* entity) {
    RemoveInWalk(kKill, node, entity);
    RemoveFromAllLists(entity);
    delete entity;
  });
  if (overflow == 0) return;
  // More entities died than the Kill list holds: the rest are deleted here,
  // still after every PostUpdate of the frame, rather than lost or kept.
  DebugPrintf("ObjectList: the Kill list is full (%d entries); %d more entities reaped directly\n",
              static_cast<int>(gLists[kKill].mCapacity), static_cast<int>(overflow));
  Walk(kObject, [](ListNode* node, Entity* entity) {
    if (entity->mState != kEntityRemove || entity->mbAutoDelete == 0 || (entity->mListFlags & kKillBit) != 0) return;
    RemoveInWalk(kObject, node, entity);
    RemoveFromAllLists(entity);
    delete entity;
  });
}

int32_t DeleteAutoDeleteEntities() {
  int32_t deleted = 0;
  for (bool found = true; found;) {
    found = false;
    for (ListNode* node = gLists[kObject].mpHead; node != nullptr; node = node->mpNext) {
      if (node->mpEntity->mbAutoDelete != 0) {
        delete node->mpEntity;
        ++deleted;
        found = true;
        break;
      }
    }
  }
  return deleted;
}

}  // namespace ObjectList
