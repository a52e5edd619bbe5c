// cSerialiserDynamic: the serialisers' side of dynamic objects: the pointer
// maps that turn 32-bit identifiers into objects and back, and the class
// hierarchy stored with DynCreateHierarchy. Only cSerialiser includes this
// header.
//
// Rules:
// - Maps have a fixed number of buckets (97; 13 for a hierarchy) and are
//   never resized; a lookup walks one bucket. Iteration goes bucket by
//   bucket, each in insertion order, so saved files do not depend on
//   addresses.
// - Identifiers are handed out 1, 2, 3 ... in the order objects are first
//   met while saving (0 is no object); they need only be unique in a file.
// - An object created while loading belongs to the serialiser until it is
//   handed out through a dynamic object or a reference; objects never handed
//   out are deleted with their map.
// - Hierarchy links never form a cycle: a parent that would close one is
//   refused, so every walk up the hierarchy ends.
#pragma once

#include <cstdint>
#include <new>

#include "Kiln/cGenString.h"
#include "Kiln/cIntrusiveList.h"
#include "core/serial/DynamicCreateManager.h"
#include "core/serial/cSerialiser.h"

template <typename Key, typename Value>
class cIdMap {
 public:
  static constexpr uint32_t kBucketCount = 97;

  struct Entry : cIntrusiveNode {
    Key mKey{};
    Value mValue{};
  };

  cIdMap() = default;
  ~cIdMap() { Clear(); }
  cIdMap(const cIdMap&) = delete;
  cIdMap& operator=(const cIdMap&) = delete;

  Entry* Find(Key key) const {
    const cIntrusiveList& bucket = mBuckets[BucketOf(key)];
    for (cIntrusiveNode* node = bucket.Head(); node != bucket.End(); node = node->mpNext) {
      Entry* entry = static_cast<Entry*>(node);
      if (entry->mKey == key) return entry;
    }
    return nullptr;
  }

  // A new entry at the end of its bucket; null when memory runs out.
  Entry* Insert(Key key) {
    Entry* entry = new (std::nothrow) Entry();
    if (entry == nullptr) return nullptr;
    entry->mKey = key;
    cIntrusiveList& bucket = mBuckets[BucketOf(key)];
    if (!bucket.Empty()) ++mCollisions;
    bucket.PushBack(entry);
    ++mCount;
    return entry;
  }

  template <typename Fn>
  void ForEach(Fn fn) const {
    for (const cIntrusiveList& bucket : mBuckets) {
      for (cIntrusiveNode* node = bucket.Head(); node != bucket.End(); node = node->mpNext) {
        fn(*static_cast<Entry*>(node));
      }
    }
  }

  void Clear() {
    for (cIntrusiveList& bucket : mBuckets) {
      while (!bucket.Empty()) {
        cIntrusiveNode* node = bucket.Head();
        bucket.Remove(node);
        delete static_cast<Entry*>(node);
      }
    }
    mCount = 0;
    mCollisions = 0;
  }

  uint32_t Count() const { return mCount; }
  uint32_t Collisions() const { return mCollisions; }

  static uint32_t BucketOf(Key key) {
    const uint64_t wide = static_cast<uint64_t>(key);
    return DynamicCreateManager::IntegerHash(static_cast<uint32_t>(wide ^ (wide >> 32))) % kBucketCount;
  }

 private:
  cIntrusiveList mBuckets[kBucketCount];
  uint32_t mCount = 0;
  uint32_t mCollisions = 0;
};

// An object made by name while loading.
struct DynamicObjectEntry {
  cSerialiseObject* mpObject = nullptr;
  bool mbHandedOut = false;
};

// A class and the place of its object in the file, for creation on demand.
struct OnDemandEntry {
  cGenString mClassName;
  SerialiseNode mNode = 0;
};

using cObjectMap = cIdMap<uint32_t, DynamicObjectEntry>;
using cOnDemandMap = cIdMap<uint32_t, OnDemandEntry>;
using cSavedObjectMap = cIdMap<uint32_t, cGenString>;
using cIdentifierMap = cIdMap<uintptr_t, uint32_t>;

// A class of a stored hierarchy and its parent.
struct cHierarchyRecord : cIntrusiveNode {
  cGenString mName;
  cHierarchyRecord* mpParent = nullptr;
};

class cClassHierarchy {
 public:
  static constexpr uint32_t kBucketCount = 13;
  static constexpr const char* kRootName = "cSerialiseObject";

  using Record = cHierarchyRecord;

  cClassHierarchy();
  ~cClassHierarchy();
  cClassHierarchy(const cClassHierarchy&) = delete;
  cClassHierarchy& operator=(const cClassHierarchy&) = delete;

  Record* Find(const char* name) const;
  // Null when the name is null or memory runs out.
  Record* FindOrMake(const char* name);
  // False (nothing changed) when parent is the record or one of its
  // descendants.
  bool SetParent(Record* record, Record* parent);
  // Enters the class and its chain of base classes from the registry.
  void AddClass(const char* className);

  Record* GetRoot() const { return mpRoot; }
  uint32_t Count() const { return mCount; }

  template <typename Fn>
  void ForEachChild(const Record* parent, Fn fn) const {
    for (const cIntrusiveList& bucket : mBuckets) {
      for (cIntrusiveNode* node = bucket.Head(); node != bucket.End(); node = node->mpNext) {
        Record* record = static_cast<Record*>(node);
        if (record->mpParent == parent) fn(*record);
      }
    }
  }

 private:
  void AddClassAt(Record* record, int depth);

  cIntrusiveList mBuckets[kBucketCount];
  Record* mpRoot = nullptr;
  uint32_t mCount = 0;
};

// Everything a serialiser keeps for dynamic objects (made with DynCreate).
struct cDynamicObjects {
  static constexpr int kMaxObjectMaps = cSerialiser::kMaxPointerMaps;

  cDynamicObjects() = default;
  ~cDynamicObjects();
  cDynamicObjects(const cDynamicObjects&) = delete;
  cDynamicObjects& operator=(const cDynamicObjects&) = delete;

  cObjectMap* TopObjectMap() const { return mObjectMapCount > 0 ? mpObjectMaps[mObjectMapCount - 1] : nullptr; }
  bool PushObjectMap();
  void PopObjectMap();
  // Deletes the objects of the map that were never handed out, then empties it.
  static void EmptyObjectMap(cObjectMap* map);

  cObjectMap* mpObjectMaps[kMaxObjectMaps] = {};
  int mObjectMapCount = 0;
  cOnDemandMap* mpOnDemandMap = nullptr;
  cSavedObjectMap* mpSavedObjectMap = nullptr;
  cIdentifierMap* mpIdentifiers = nullptr;
  uint32_t mNextIdentifier = 1;
  cClassHierarchy* mpHierarchy = nullptr;
};
