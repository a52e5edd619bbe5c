// cFieldLayout: a run-time record layout of named fields, with which the
// particle framework builds its per-particle records of named channels.
//
// Rules:
// - Two phases: fields are added (each aligned, in the order added, never
//   reordered), then records are attached (AllocateRecords or Init), which
//   fixes the stride (size rounded up to the largest alignment) and the
//   count. Fields are not added after that.
// - A field is reached through a Handle holding its byte offset, so reading a
//   channel of a record costs one addition.
// - At most kMaxFields fields; names at most cFieldMap::kNameBytes - 1 bytes.
//   Anything more is refused with a message.
// - Records come from new[] (16-byte aligned); storage handed to Init with
//   owns set must come from new char[] as well.
// - The field map is short-lived and taken from the top end of the program
//   heap when that heap exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cFieldMap.h"

class cFieldLayout {
 public:
  static constexpr int kMaxFields = 256;

  struct Handle {
    int32_t mOffset = -1;  // -1: not bound
  };

  cFieldLayout();
  ~cFieldLayout();
  cFieldLayout(const cFieldLayout&) = delete;
  cFieldLayout& operator=(const cFieldLayout&) = delete;

  // True when a field of that name exists (size and alignment not compared).
  bool HasField(const char* name, int size, int alignment) const;
  // Adds (or moves) the field to the current size rounded up to alignment.
  // False when refused (name too long, map full, no map, bad size).
  bool AddField(const char* name, int size, int alignment);
  // Binds handle to the field; an unknown name leaves it at -1.
  void GetField(Handle& handle, const char* name) const;
  // n records of Stride() bytes each, owned by the layout.
  bool AllocateRecords(int n);
  // Attaches caller storage of count records.
  void Init(void* records, int count, bool owns);

  // Record size in bytes: running size while fields are added, the stride
  // once records are attached.
  uint32_t Size() const { return mSize; }
  uint32_t Stride() const;
  uint32_t Alignment() const { return mAlignment; }
  int Count() const { return static_cast<int>(mCount); }
  char* Records() const { return static_cast<char*>(mpRecords); }
  char* Record(int index) const { return Records() + static_cast<size_t>(index) * Stride(); }
  const cFieldMap* Fields() const { return mpFields; }

  template <typename T>
  static T& Field(char* record, Handle handle) {
    return *reinterpret_cast<T*>(record + handle.mOffset);
  }

  // Called around the field map's allocations: pushFromTop switches the heap
  // to placement from the top end, pop restores the previous placement.

 private:
  void Finalise();
  void ReleaseRecords();

  uint32_t mSize = 0;
  cFieldMap* mpFields = nullptr;
  void* mpRecords = nullptr;
  uint32_t mAlignment = 0;  // largest field alignment so far
  uint32_t mCount = 0;      // records attached
  bool mbOwnsRecords = false;
};
