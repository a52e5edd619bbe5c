// cFieldMap: the sorted name map behind cFieldLayout, an array of (name,
// value) entries in ascending byte order of their names, searched by
// bisection.
//
// Rules:
// - Names are unique and at most kNameBytes - 1 bytes (they live in a 32-byte
//   fixed string); a longer name is refused with a message, never cut.
// - The map holds at most the entries reserved; an insertion into a full map
//   is refused with a message.
// - A null name reads as the empty text.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"

class cFieldMap {
 public:
  static constexpr int kNameBytes = 32;

  struct Entry {
    cGenString32 mName;
    uint32_t mValue = 0;
  };
  struct InsertResult {
    Entry* mpEntry;  // null when the insertion was refused
    bool mbInserted;
  };

  cFieldMap() = default;
  ~cFieldMap();
  cFieldMap(const cFieldMap&) = delete;
  cFieldMap& operator=(const cFieldMap&) = delete;

  // When n differs from the capacity: empties the map and makes room for n
  // entries. False when memory runs out (the map is then empty, capacity 0).
  bool Reserve(int n);
  // The first entry whose name is not less than name.
  Entry* LowerBound(const char* name) const;
  // The entry with that name, or End().
  Entry* Find(const char* name) const;
  // The entry with the same name (not inserted), or entry inserted in order.
  InsertResult FindOrInsert(const Entry& entry);
  // Moves the entries from position on up by one and copies entry there.
  bool InsertAt(Entry* position, const Entry& entry);
  // The value for name, inserting 0 when absent. A refused name or a full map
  // gives a scratch word that belongs to no entry.
  uint32_t& operator[](const char* name);

  Entry* Begin() const { return mpEntries; }
  Entry* End() const { return mpEntries + mCount; }
  int Count() const { return mCount; }
  int Capacity() const { return mCapacity; }

 private:
  int mCapacity = 0;
  int mCount = 0;
  Entry* mpEntries = nullptr;
  bool mbOwnsEntries = false;
  uint32_t mRefused = 0;
};
