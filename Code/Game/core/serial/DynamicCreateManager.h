// DynamicCreateManager: the registry of classes that can be created by name.
// Each class registers its name, its base class's name and a create function
// from the initialiser of a global object (IMPLEMENT_DYNCREATE), before the
// program's main starts; afterwards the registry is only read. The particle
// framework and the serialisers' dynamic objects create through it.
//
// Rules:
// - A hash map of 97 buckets by StringHash, never resized; names are
//   compared byte by byte with their case.
// - Registering a name twice keeps the first record. A class may register
//   before its base: the base link is set when the base arrives.
// - Create with base classes walks up the chain of base names to the first
//   class with a create function; the walk ends at a missing record, and
//   after as many steps as there are records, so a cycle of base names
//   cannot hang it.
// - Registration happens on one thread during global initialisation; reads
//   from any thread afterwards.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"
#include "Kiln/cIntrusiveList.h"

class cSerialiseObject;

// Makes a new object of its class (with new), or null.
using DynamicCreateFn = cSerialiseObject* (*)();

struct DynamicClassInfo {
  const char* mpClassName;
  const char* mpBaseClassName;
  DynamicCreateFn mpCreate;        // null for a class that is only a base
  const DynamicClassInfo* mpBase;  // null until the base registers
};

class DynamicCreateManager {
 public:
  static constexpr uint32_t kBucketCount = 97;

  // The registry, made on the first call.
  static DynamicCreateManager* GetInstance();

  // False when the name is null or already registered (nothing changes), or
  // memory runs out.
  bool RegisterClass(const char* className, const char* baseClassName, DynamicCreateFn create);
  // A new object of the class, or with useBaseClasses of its nearest
  // registered ancestor that has a create function; null otherwise.
  cSerialiseObject* Create(const char* className, bool useBaseClasses) const;
  const DynamicClassInfo* FindInfo(const char* className) const;
  bool IsRegistered(const char* className) const { return FindInfo(className) != nullptr; }

  uint32_t GetCount() const { return mCount; }

  // h = h * 31 + byte (bytes signed), top bit cleared.
  static uint32_t StringHash(const char* text);
  // The integer hash of the pointer maps (32-bit mixing of shifts and adds).
  static uint32_t IntegerHash(uint32_t key);

 private:
  struct Record : cIntrusiveNode {
    cGenString mKey;
    cGenString mBaseName;
    DynamicClassInfo mInfo{};
  };

  DynamicCreateManager() = default;
  const Record* FindRecord(const char* className) const;

  cIntrusiveList mBuckets[kBucketCount];
  uint32_t mCount = 0;
  uint32_t mCollisions = 0;
};

// In a class body: the class name and the create function.
#define DECLARE_DYNCREATE(Class)                               \
 public:                                                       \
  const char* GetClassName() const override { return #Class; } \
  static cSerialiseObject* CreateDynamic();

// At namespace scope in the class's source file: the create function and
// the registration, run by a global initialiser.
#define IMPLEMENT_DYNCREATE(Class, BaseClass)                                     \
  cSerialiseObject* Class::CreateDynamic() { return new (std::nothrow) Class(); } \
  static const bool g##Class##Registered =                                        \
      DynamicCreateManager::GetInstance()->RegisterClass(#Class, #BaseClass, &Class::CreateDynamic);
