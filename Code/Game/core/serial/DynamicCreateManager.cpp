// DynamicCreateManager (see DynamicCreateManager.h).
#include "core/serial/DynamicCreateManager.h"

#include <new>

#include "Kiln/Utf8.h"

DynamicCreateManager* DynamicCreateManager::GetInstance() {
  static DynamicCreateManager* instance = new (std::nothrow) DynamicCreateManager();
  return instance;
}

uint32_t DynamicCreateManager::StringHash(const char* text) {
  uint32_t hash = 0;
  for (const char* p = text; p != nullptr && *p != 0; ++p) {
    hash = hash * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  }
  return hash & 0x7FFFFFFFu;
}

uint32_t DynamicCreateManager::IntegerHash(uint32_t key) {
  key += ~(key << 15);
  key ^= key >> 10;
  key += key << 3;
  key ^= key >> 6;
  key += ~(key << 11);
  key ^= key >> 16;
  return key;
}

const DynamicCreateManager::Record* DynamicCreateManager::FindRecord(const char* className) const {
  if (className == nullptr) return nullptr;
  const cIntrusiveList& bucket = mBuckets[StringHash(className) % kBucketCount];
  for (const cIntrusiveNode* node = bucket.Head(); node != bucket.End(); node = node->mpNext) {
    const Record* record = static_cast<const Record*>(node);
    if (strcompare(record->mKey.Text(), className) == 0) return record;
  }
  return nullptr;
}

const DynamicClassInfo* DynamicCreateManager::FindInfo(const char* className) const {
  const Record* record = FindRecord(className);
  return record != nullptr ? &record->mInfo : nullptr;
}

bool DynamicCreateManager::RegisterClass(const char* className, const char* baseClassName, DynamicCreateFn create) {
  if (className == nullptr || FindRecord(className) != nullptr) return false;
  Record* record = new (std::nothrow) Record();
  if (record == nullptr || !record->mKey.Assign(className) ||
      !record->mBaseName.Assign(baseClassName != nullptr ? baseClassName : "")) {
    delete record;
    return false;
  }
  record->mInfo.mpClassName = record->mKey.Text();
  record->mInfo.mpBaseClassName = record->mBaseName.Text();
  record->mInfo.mpCreate = create;
  cIntrusiveList& bucket = mBuckets[StringHash(className) % kBucketCount];
  if (!bucket.Empty()) ++mCollisions;
  bucket.PushBack(record);
  ++mCount;

  if (const Record* base = FindRecord(record->mBaseName.Text())) record->mInfo.mpBase = &base->mInfo;
  // Classes that named this one as their base before it arrived.
  for (cIntrusiveList& other : mBuckets) {
    for (cIntrusiveNode* node = other.Head(); node != other.End(); node = node->mpNext) {
      Record* waiting = static_cast<Record*>(node);
      if (waiting->mInfo.mpBase == nullptr && strcompare(waiting->mBaseName.Text(), className) == 0) {
        waiting->mInfo.mpBase = &record->mInfo;
      }
    }
  }
  return true;
}

cSerialiseObject* DynamicCreateManager::Create(const char* className, bool useBaseClasses) const {
  const Record* record = FindRecord(className);
  if (record == nullptr) return nullptr;
  if (record->mInfo.mpCreate != nullptr) return record->mInfo.mpCreate();
  if (!useBaseClasses) return nullptr;
  for (uint32_t steps = 0; steps < mCount; ++steps) {
    record = FindRecord(record->mBaseName.Text());
    if (record == nullptr) return nullptr;
    if (record->mInfo.mpCreate != nullptr) return record->mInfo.mpCreate();
  }
  return nullptr;
}
