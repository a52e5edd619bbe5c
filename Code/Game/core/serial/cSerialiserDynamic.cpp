// cSerialiserDynamic: dynamic objects of the serialisers (see cSerialiser.h):
// the class hierarchy, the pointer maps, and the operations that save objects
// with their class names and identifiers and load them back by creating each
// class by name.
//
// A file saved with DynCreate ends its root object with "DO_NOT_CHANGE" (one
// child per saved object, named by its class, with the u32 field "ID") and,
// with DynCreateHierarchy, "_DYN_HIERARCHY_" (the classes as a tree under
// "cSerialiseObject"). Each dynamic object carries its identifier in the u32
// field "_DYN_CREATE_"; a reference is the u32 identifier of its object.
#include "core/serial/cSerialiserDynamic.h"

#include <new>

#include "Kiln/Utf8.h"
#include "core/files/Files.h"
#include "core/serial/DynamicCreateManager.h"
#include "core/serial/cSerialiseObject.h"
#include "core/serial/cSerialiser.h"

namespace {

// Objects are saved with a class name and an identifier and are rebuilt from these on loading.
// When saving, SerialiseDynamicObject numbers each object and notes its class, and
// FinishDynamicCreation writes the collected lists at the end. When loading, SetUpDynamicCreation
// reads those lists first and either creates the objects or, on demand, notes their classes and
// positions; LoadDynamicObject and LoadReference then look identifiers up in the top object map.
// That map owns an object until mbHandedOut is set, after which the caller does. Identifier 0
// means no object.
constexpr const char* kDynamicField = "_DYN_CREATE_";
constexpr const char* kObjectList = "DO_NOT_CHANGE";
constexpr const char* kHierarchyObject = "_DYN_HIERARCHY_";
constexpr uint32_t kMaxIdentifier = 0xFFFFFFFFu;
// Children of one class read from a stored hierarchy.
constexpr int kMaxHierarchyChildren = 32;
// Deepest walk into stored objects and hierarchies (the node stacks hold 64).
constexpr int kMaxWalkDepth = 64;

}  // namespace

// ---- cClassHierarchy ---------------------------------------------------------------------

cClassHierarchy::cClassHierarchy() { mpRoot = FindOrMake(kRootName); }

// The buckets own the records and the parent links own nothing, so the order of deletion does not
// matter. Each node is unlinked before it is deleted, because the list still reads it while
// removing it.
cClassHierarchy::~cClassHierarchy() {
  for (cIntrusiveList& bucket : mBuckets) {
    while (!bucket.Empty()) {
      cIntrusiveNode* node = bucket.Head();
      bucket.Remove(node);
      delete static_cast<Record*>(node);
    }
  }
}

cClassHierarchy::Record* cClassHierarchy::Find(const char* name) const {
  if (name == nullptr) return nullptr;
  // Must pick the bucket the same way as FindOrMake, or records would be stored where this search
  // does not look.
  const cIntrusiveList& bucket = mBuckets[DynamicCreateManager::StringHash(name) % kBucketCount];
  for (cIntrusiveNode* node = bucket.Head(); node != bucket.End(); node = node->mpNext) {
    Record* record = static_cast<Record*>(node);
    if (strcompare(record->mName.Text(), name) == 0) return record;
  }
  return nullptr;
}

// A new record starts without a parent, which marks it as not yet placed. Null comes back for a
// null name, a failed allocation or a name that cannot be stored, and in those cases the table is
// unchanged.
cClassHierarchy::Record* cClassHierarchy::FindOrMake(const char* name) {
  if (name == nullptr) return nullptr;
  if (Record* found = Find(name)) return found;
  Record* record = new (std::nothrow) Record();
  if (record == nullptr || !record->mName.Assign(name)) {
    delete record;
    return nullptr;
  }
  mBuckets[DynamicCreateManager::StringHash(name) % kBucketCount].PushBack(record);
  ++mCount;
  return record;
}

// Keeps the links free of cycles by walking up from the new parent. If A already hangs below B,
// SetParent(B, A) visits A, then B, meets the record itself and refuses. A record cannot be its
// own parent either. The walks up the parents elsewhere depend on this to end.
bool cClassHierarchy::SetParent(Record* record, Record* parent) {
  if (record == nullptr) return false;
  for (const Record* above = parent; above != nullptr; above = above->mpParent) {
    if (above == record) return false;
  }
  record->mpParent = parent;
  return true;
}

void cClassHierarchy::AddClass(const char* className) { AddClassAt(FindOrMake(className), 0); }

// Places a class below its registered base, first adding bases that are not yet recorded. For C
// derived from B derived from A, with an empty table, C makes B, B makes A, A goes below the root,
// and then B is linked to A and C to B. A class that already has a parent is left where it is, so
// saving many objects of one class adds it once.
void cClassHierarchy::AddClassAt(Record* record, int depth) {
  if (record == nullptr || record == mpRoot || record->mpParent != nullptr || depth > kMaxWalkDepth) return;
  const DynamicCreateManager* registry = DynamicCreateManager::GetInstance();
  const DynamicClassInfo* info = registry != nullptr ? registry->FindInfo(record->mName.Text()) : nullptr;
  const char* baseName = info != nullptr ? info->mpBaseClassName : nullptr;
  if (baseName == nullptr || baseName[0] == 0) {
    // A class without a known base hangs below the root.
    SetParent(record, mpRoot);
    return;
  }
  Record* base = Find(baseName);
  if (base == nullptr) {
    base = FindOrMake(baseName);
    if (base == nullptr) return;
    AddClassAt(base, depth + 1);
  }
  // The link is refused when it would close a cycle, for example when a class names itself as its
  // base. The class then goes below the root, so it still appears in the written tree.
  if (!SetParent(record, base)) SetParent(record, mpRoot);
}

// ---- cDynamicObjects -----------------------------------------------------------------------

cDynamicObjects::~cDynamicObjects() {
  while (mObjectMapCount > 0) PopObjectMap();
  // These are made only when an option or a save needs them and may have been freed by
  // FinishDynamicCreation; delete accepts null.
  delete mpOnDemandMap;
  delete mpSavedObjectMap;
  delete mpIdentifiers;
  delete mpHierarchy;
}

// False when the stack is full or memory runs out; the stack is then unchanged and the previous
// map stays on top.
bool cDynamicObjects::PushObjectMap() {
  if (mObjectMapCount >= kMaxObjectMaps) return false;
  cObjectMap* map = new (std::nothrow) cObjectMap();
  if (map == nullptr) return false;
  mpObjectMaps[mObjectMapCount++] = map;
  return true;
}

// The map leaves the stack before its objects are deleted, so a lookup made meanwhile cannot reach
// it.
void cDynamicObjects::PopObjectMap() {
  if (mObjectMapCount == 0) return;
  cObjectMap* map = mpObjectMaps[--mObjectMapCount];
  mpObjectMaps[mObjectMapCount] = nullptr;
  EmptyObjectMap(map);
  delete map;
}

void cDynamicObjects::EmptyObjectMap(cObjectMap* map) {
  if (map == nullptr) return;
  map->ForEach([](cObjectMap::Entry& entry) {
    // Objects that were handed out belong to their callers, and deleting them here would leave
    // those callers with dangling pointers. The entries are removed for both kinds.
    if (!entry.mValue.mbHandedOut) delete entry.mValue.mpObject;
  });
  map->Clear();
}

// ---- The serialiser's operations -------------------------------------------------------------

bool cSerialiser::BeginOnDemand() {
  // Lookups use only the top map, so once a new one is pushed, an identifier already loaded below
  // it is created afresh as a separate object.
  if (mpDynamic == nullptr || (mOptions & DynCreateOnDemand) == 0) return false;
  cPlacedAt placed(AllocFromTop);
  return mpDynamic->PushObjectMap();
}

bool cSerialiser::EndOnDemand() {
  // The constructor's map stays.
  if (mpDynamic == nullptr || (mOptions & DynCreateOnDemand) == 0 || mpDynamic->mObjectMapCount <= 1) return false;
  // Deletes the objects made since the matching BeginOnDemand that were not handed out; the others
  // live on with their owners.
  mpDynamic->PopObjectMap();
  return true;
}

// The maps are keyed by identifier, so finding an object by its address means visiting every
// entry, from the newest map down. After true the caller must not delete the object, since its map
// will. After false, which is also the answer once the object's map has been popped, ownership has
// not changed.
bool cSerialiser::GiveBack(cSerialiseObject* object) {
  if (object == nullptr || mpDynamic == nullptr) return false;
  for (int i = mpDynamic->mObjectMapCount - 1; i >= 0; --i) {
    bool found = false;
    mpDynamic->mpObjectMaps[i]->ForEach([&](cObjectMap::Entry& entry) {
      if (entry.mValue.mpObject == object) {
        entry.mValue.mbHandedOut = false;
        found = true;
      }
    });
    if (found) return true;
  }
  return false;
}

// The address is the key, so an object gets the same identifier whether a reference to it or the
// object itself is saved first. Objects must therefore stay alive and in place until the save
// finishes: another object at a reused address would get the old identifier.
uint32_t cSerialiser::IdentifierOf(const cSerialiseObject* object) {
  if (object == nullptr || mpDynamic == nullptr) return 0;
  if (mpDynamic->mpIdentifiers == nullptr) {
    cPlacedAt placed(AllocFromTop);
    mpDynamic->mpIdentifiers = new (std::nothrow) cIdentifierMap();
    if (mpDynamic->mpIdentifiers == nullptr) return 0;
  }
  const uintptr_t address = reinterpret_cast<uintptr_t>(object);
  if (const cIdentifierMap::Entry* found = mpDynamic->mpIdentifiers->Find(address)) return found->mValue;
  cIdentifierMap::Entry* entry = mpDynamic->mpIdentifiers->Insert(address);
  // Returns 0 when there is no room, which is written like a null reference.
  if (entry == nullptr) return 0;
  entry->mValue = mpDynamic->mNextIdentifier++;
  return entry->mValue;
}

// Creates the object and enters it in the top map, which owns it until it is handed out. The
// callers check first that the identifier is not yet in that map. Needs mpDynamic to be set.
cSerialiseObject* cSerialiser::CreateByName(const char* className, uint32_t identifier) {
  const DynamicCreateManager* registry = DynamicCreateManager::GetInstance();
  const bool useHierarchy = (mOptions & DynCreateHierarchy) != 0;
  cSerialiseObject* object = registry != nullptr ? registry->Create(className, useHierarchy) : nullptr;
  // With the hierarchy, an unavailable class is replaced by its nearest ancestor that can be
  // created. If the file lists Boss below Enemy and only Enemy is registered, the walk tries Boss,
  // then Enemy, and stops there.
  if (object == nullptr && useHierarchy && registry != nullptr) {
    const cClassHierarchy* hierarchy = mpDynamic->mpHierarchy;
    const cHierarchyRecord* record = hierarchy != nullptr ? hierarchy->Find(className) : nullptr;
    if (record == nullptr) {
      object = registry->Create(className, true);
    } else {
      // Links never form a cycle, so the walk ends at the top.
      for (; record != nullptr && object == nullptr; record = record->mpParent) {
        object = registry->Create(record->mName.Text(), true);
      }
    }
  }
  if (object != nullptr && useHierarchy) {
    // Made in place of another class: record the class asked for, so that
    // saving it again keeps it.
    const char* own = object->mObjectName.Bytes() > 0 ? object->mObjectName.Text() : object->GetClassName();
    // In that example the Enemy object gets the name Boss, and SerialiseDynamicObject prefers this
    // name to the object's own class name.
    if (own == nullptr || strcompare(own, className) != 0) object->mObjectName.Assign(className);
  }
  if (object == nullptr) {
    Report(kSeverityMissing, "Class '%s' not registered in DynamicCreateManager - use DECLARE_DYNCREATE", className);
    return nullptr;
  }
  cObjectMap* map = mpDynamic->TopObjectMap();
  cObjectMap::Entry* entry = map != nullptr ? map->Insert(identifier) : nullptr;
  // An object that cannot be entered would have no owner, so it is deleted and the creation fails.
  if (entry == nullptr) {
    delete object;
    return nullptr;
  }
  entry->mValue.mpObject = object;
  return object;
}

// Works in two passes: it first collects the names of the children of the current object, then
// enters each one by name. Descending during the first loop would move the current position away
// from the siblings being listed.
void cSerialiser::ReadHierarchy(cHierarchyRecord* record, int depth) {
  if (depth >= kMaxWalkDepth) return;
  cGenString names[kMaxHierarchyChildren];
  bool adopted[kMaxHierarchyChildren] = {};
  int count = 0;
  if (CountChildren(nullptr) > 0 && BeginObject(nullptr, kObjectPlain)) {
    do {
      names[count++].Assign(GetNodeName());
    } while (count < kMaxHierarchyChildren && NextSibling(nullptr));
    EndObject(nullptr);
  }
  cClassHierarchy* hierarchy = mpDynamic->mpHierarchy;
  for (int i = 0; i < count; ++i) {
    cHierarchyRecord* child = names[i].Bytes() > 0 ? hierarchy->FindOrMake(names[i].Text()) : nullptr;
    // A class is placed once: a name met again (or one that would close a
    // cycle) is not entered again, so no file can make the walk repeat.
    if (child != nullptr && child->mpParent == nullptr && child != hierarchy->GetRoot()) {
      adopted[i] = hierarchy->SetParent(child, record);
    }
  }
  for (int i = 0; i < count; ++i) {
    // Only children adopted in this call are entered, so a name listed twice has its subtree read
    // once.
    if (!adopted[i] || !BeginObject(names[i].Text(), kObjectPlain)) continue;
    ReadHierarchy(hierarchy->Find(names[i].Text()), depth + 1);
    EndObject(names[i].Text());
  }
}

// Writes each class as an object nested in its parent's, the form ReadHierarchy takes apart. The
// return inside the lambda skips only that child.
void cSerialiser::WriteHierarchy(const cHierarchyRecord* record, int depth) {
  if (depth >= kMaxWalkDepth) return;
  mpDynamic->mpHierarchy->ForEachChild(record, [&](const cHierarchyRecord& child) {
    if (!BeginObject(child.mName.Text(), kObjectNamed)) return;
    WriteHierarchy(&child, depth + 1);
    EndObject(child.mName.Text());
  });
}

// Walks every object below the current one, depth first, and notes where each listed object has
// its fields. Must run after the object list has been read, because only identifiers already in
// the on-demand map get a position.
void cSerialiser::FindOnDemandNodes(int depth) {
  if (depth >= kMaxWalkDepth || !BeginObject(nullptr, kObjectPlain)) return;
  cOnDemandMap* map = mpDynamic->mpOnDemandMap;
  do {
    SerialiseNode node = 0;
    GetCurrentNode(&node);
    uint32_t identifier = 0;
    // Only a dynamic object's own node has this field. References are stored under the caller's
    // field names and the list entries under "ID", so neither is mistaken for the object.
    if (Serialise(kDynamicField, &identifier, 0u, kMaxIdentifier) && identifier != 0) {
      OnDemandEntry* entry = nullptr;
      if (cOnDemandMap::Entry* found = map->Find(identifier)) entry = &found->mValue;
      // The first node found for an identifier is kept; later ones do not replace it.
      if (entry != nullptr && entry->mNode == 0) entry->mNode = node;
    }
    FindOnDemandNodes(depth + 1);
  } while (NextSibling(nullptr));
  EndObject(nullptr);
}

// Saving only prepares the maps that SerialiseDynamicObject fills and then returns. Loading starts
// with fresh maps, reads the stored hierarchy and then the object list.
void cSerialiser::SetUpDynamicCreation() {
  if (mpDynamic == nullptr) return;
  const bool onDemand = (mOptions & DynCreateOnDemand) != 0;
  const bool useHierarchy = (mOptions & DynCreateHierarchy) != 0;
  {
    cPlacedAt placed(AllocFromTop);
    if (mbSaving) {
      if (mpDynamic->mpSavedObjectMap == nullptr) mpDynamic->mpSavedObjectMap = new (std::nothrow) cSavedObjectMap();
      if (useHierarchy && mpDynamic->mpHierarchy == nullptr) {
        mpDynamic->mpHierarchy = new (std::nothrow) cClassHierarchy();
      }
      return;
    }
    if (useHierarchy) {
      delete mpDynamic->mpHierarchy;
      mpDynamic->mpHierarchy = new (std::nothrow) cClassHierarchy();
    }
    if (onDemand) {
      delete mpDynamic->mpOnDemandMap;
      mpDynamic->mpOnDemandMap = new (std::nothrow) cOnDemandMap();
    }
  }

  cClassHierarchy* hierarchy = mpDynamic->mpHierarchy;
  // The hierarchy comes before the list, because CreateByName needs it to find substitutes.
  // Counting first lets a file without a stored hierarchy pass without trying to enter it.
  if (useHierarchy && hierarchy != nullptr && CountChildren(kHierarchyObject) > 0 &&
      BeginObject(kHierarchyObject, kObjectPlain)) {
    if (BeginObject(cClassHierarchy::kRootName, kObjectPlain)) {
      ReadHierarchy(hierarchy->GetRoot(), 0);
      EndObject(cClassHierarchy::kRootName);
    }
    EndObject(kHierarchyObject);
  }

  // Objects left in the top map by an earlier load are deleted here unless they were handed out.
  cDynamicObjects::EmptyObjectMap(mpDynamic->TopObjectMap());
  cOnDemandMap* onDemandMap = mpDynamic->mpOnDemandMap;
  int created = 0;
  if (BeginObject(kObjectList, kObjectPlain)) {
    if (CountChildren(nullptr) > 0 && BeginObject(nullptr, kObjectPlain)) {
      do {
        cGenString className(GetNodeName());
        uint32_t identifier = 0;
        // In a do-while loop, continue goes to the condition, so a bad entry is skipped and
        // NextSibling still moves on.
        if (!Serialise("ID", &identifier, 0u, kMaxIdentifier) || identifier == 0) continue;
        if (onDemand) {
          if (onDemandMap == nullptr) continue;
          // On demand, nothing is created yet: the entry holds the class name now and gets its
          // node from FindOnDemandNodes below.
          cOnDemandMap::Entry* entry = onDemandMap->Find(identifier);
          if (entry == nullptr) entry = onDemandMap->Insert(identifier);
          if (entry != nullptr) entry->mValue.mClassName.Assign(className);
        } else {
          const cObjectMap* map = mpDynamic->TopObjectMap();
          // An identifier listed twice keeps its first object.
          if (map != nullptr && map->Find(identifier) == nullptr && CreateByName(className.Text(), identifier)) {
            ++created;
          }
        }
      } while (NextSibling(nullptr));
      EndObject(nullptr);
    }
    EndObject(kObjectList);
  }

  if (onDemand && onDemandMap != nullptr && onDemandMap->Count() > 0) {
    // Objects without the identifier field are the rule here, not an error.
    const uint32_t mask = mReportMask;
    // A masked report is not counted either, so the probing leaves the error count alone. The old
    // mask is put back afterwards so that later missing fields are reported again.
    mReportMask |= kSeverityMissing;
    FindOnDemandNodes(0);
    mReportMask = mask;
  }
  if (created == 1) {
    Report(kSeverityInfo, "1 Object dynamically created");
  } else if (created > 1) {
    Report(kSeverityInfo, "%d Objects dynamically created", created);
  }
}

// The lists are written last because only now is every saved object known. Freeing the maps lets a
// later save start with empty ones. After a load, the on-demand information goes too, so an object
// not yet made can no longer be created from a reference; those already made stay in the object
// maps.
void cSerialiser::FinishDynamicCreation() {
  if (mpDynamic == nullptr) return;
  if (mbSaving) {
    if (cSavedObjectMap* saved = mpDynamic->mpSavedObjectMap) {
      BeginObject(kObjectList, kObjectPlain);
      saved->ForEach([&](cSavedObjectMap::Entry& entry) {
        if (!BeginObject(entry.mValue.Text(), kObjectNamed)) return;
        // A copy, because Serialise takes a pointer to a changeable value and the map's key must
        // stay as it is.
        uint32_t identifier = entry.mKey;
        Serialise("ID", &identifier, 0u, kMaxIdentifier);
        EndObject(entry.mValue.Text());
      });
      EndObject(kObjectList);
    }
    if (cClassHierarchy* hierarchy = mpDynamic->mpHierarchy) {
      BeginObject(kHierarchyObject, kObjectPlain);
      if (BeginObject(cClassHierarchy::kRootName, kObjectPlain)) {
        WriteHierarchy(hierarchy->GetRoot(), 0);
        EndObject(cClassHierarchy::kRootName);
      }
      EndObject(kHierarchyObject);
    }
    delete mpDynamic->mpSavedObjectMap;
    mpDynamic->mpSavedObjectMap = nullptr;
    delete mpDynamic->mpIdentifiers;
    mpDynamic->mpIdentifiers = nullptr;
  }
  delete mpDynamic->mpOnDemandMap;
  mpDynamic->mpOnDemandMap = nullptr;
  delete mpDynamic->mpHierarchy;
  mpDynamic->mpHierarchy = nullptr;
}

// Without dynamic creation the object must already exist, and only its fields are passed through.
// Otherwise loading is left to LoadDynamicObject, and saving records the class, then writes the
// identifier followed by the fields.
bool cSerialiser::SerialiseDynamicObject(cSerialiseObject** object) {
  if (object == nullptr) return false;
  if (mpDynamic == nullptr) return *object != nullptr && (*object)->Serialise(this);
  if (!mbSaving) return LoadDynamicObject(object);
  cSerialiseObject* saved = *object;
  if (saved == nullptr) return false;
  // An object made in place of another class carries the requested name in mObjectName, so that
  // class goes back into the file.
  const char* className = saved->mObjectName.Bytes() > 0 ? saved->mObjectName.Text() : saved->GetClassName();
  uint32_t identifier = IdentifierOf(saved);
  if (cSavedObjectMap* map = mpDynamic->mpSavedObjectMap) {
    // An object saved several times is listed once, under the class name noted first.
    if (map->Find(identifier) == nullptr) {
      if (cSavedObjectMap::Entry* entry = map->Insert(identifier)) entry->mValue.Assign(className);
    }
  }
  if (mpDynamic->mpHierarchy != nullptr) mpDynamic->mpHierarchy->AddClass(className);
  const bool ok = Serialise(kDynamicField, &identifier, 0u, kMaxIdentifier);
  // The fields are written even if the identifier failed, since the call stands before &&.
  return saved->Serialise(this) && ok;
}

bool cSerialiser::LoadDynamicObject(cSerialiseObject** object) {
  uint32_t identifier = 0;
  if (!Serialise(kDynamicField, &identifier, 0u, kMaxIdentifier)) return false;
  if (identifier == 0) return true;
  cObjectMap* map = mpDynamic->TopObjectMap();
  cObjectMap::Entry* entry = map != nullptr ? map->Find(identifier) : nullptr;
  // Without on-demand creation, the object was already made from the list, so only its fields
  // remain to be read. The serialiser stands in the object's own node here, so no change of
  // position is needed.
  if ((mOptions & DynCreateOnDemand) == 0) {
    if (entry == nullptr) {
      Report(kSeverityMissing, "Pointer value '0x%x' (%d) not found in dynamic create map.", identifier, identifier);
      *object = nullptr;
      return false;
    }
    entry->mValue.mbHandedOut = true;
    *object = entry->mValue.mpObject;
    (*object)->Serialise(this);
    return true;
  }
  // On demand: the first reference makes and loads the object.
  if (entry != nullptr) {
    // An object already in the map was loaded by the reference that created it, so its fields are
    // not read a second time.
    entry->mValue.mbHandedOut = true;
    *object = entry->mValue.mpObject;
    return true;
  }
  const cOnDemandMap::Entry* info =
      mpDynamic->mpOnDemandMap != nullptr ? mpDynamic->mpOnDemandMap->Find(identifier) : nullptr;
  if (info == nullptr) {
    Report(kSeverityMissing, "Pointer value '0x%x' (%d) not found in dynamic create INFO map.", identifier, identifier);
    *object = nullptr;
    return false;
  }
  cSerialiseObject* created = CreateByName(info->mValue.mClassName.Text(), identifier);
  *object = created;
  if (created == nullptr) return false;
  // CreateByName has just entered the object, so Find succeeds. The object is in the map and
  // marked before its fields load, so a reference back to it from those fields finds it instead of
  // creating another.
  map->Find(identifier)->mValue.mbHandedOut = true;
  created->Serialise(this);
  return true;
}

// Only the identifier is written, 0 for null. The object itself must also be saved through
// SerialiseDynamicObject, or loading finds no class for the identifier.
bool cSerialiser::Serialise(const char* name, cSerialiseObject** object) {
  if (object == nullptr) return false;
  if (mbSaving) {
    if (*object != nullptr && mpDynamic == nullptr) {
      Report(kSeverityUnusable, "Object reference '%s' needs dynamic creation", name != nullptr ? name : "");
      return false;
    }
    uint32_t identifier = IdentifierOf(*object);
    return Serialise(name, &identifier, 0u, kMaxIdentifier);
  }
  return LoadReference(name, object);
}

// Several references with the same identifier receive the same pointer, so their owners must agree
// on who deletes the object. If the identifier field cannot be read, the pointer keeps its old
// value.
bool cSerialiser::LoadReference(const char* name, cSerialiseObject** object) {
  uint32_t identifier = 0;
  if (!Serialise(name, &identifier, 0u, kMaxIdentifier)) return false;
  if (identifier == 0) {
    *object = nullptr;
    return true;
  }
  cObjectMap* map = mpDynamic != nullptr ? mpDynamic->TopObjectMap() : nullptr;
  if (cObjectMap::Entry* entry = map != nullptr ? map->Find(identifier) : nullptr) {
    entry->mValue.mbHandedOut = true;
    *object = entry->mValue.mpObject;
    return true;
  }
  // Without on-demand creation, all listed objects were made beforehand, so an identifier not in
  // the map cannot be resolved later.
  if (mpDynamic == nullptr || (mOptions & DynCreateOnDemand) == 0) {
    Report(kSeverityMissing, "Pointer value '0x%x' (%d) not found in dynamic create map.", identifier, identifier);
    *object = nullptr;
    return false;
  }
  const cOnDemandMap::Entry* info =
      mpDynamic->mpOnDemandMap != nullptr ? mpDynamic->mpOnDemandMap->Find(identifier) : nullptr;
  if (info == nullptr) {
    Report(kSeverityMissing, "Pointer value '0x%x' (%d) not found in dynamic create INFO map.", identifier, identifier);
    return false;
  }
  // The object's fields lie elsewhere in the document, so both its class and its noted position
  // are needed. An object that was listed but whose node was not found fails here.
  if (info->mValue.mClassName.Bytes() == 0 || info->mValue.mNode == 0) return false;
  cSerialiseObject* created = CreateByName(info->mValue.mClassName.Text(), identifier);
  if (created == nullptr) return false;
  // Marked before its fields are read so that circular references end: if A refers to B and B back
  // to A, loading B finds A in the map and does not create it again.
  map->Find(identifier)->mValue.mbHandedOut = true;
  // Reads the fields at the object's own node instead of at the reference, where the serialiser
  // now stands.
  SerialiseChild(info->mValue.mNode, created);
  *object = created;
  return true;
}
