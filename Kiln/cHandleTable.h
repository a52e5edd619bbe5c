// cHandleTable: the table of stable slots through which particle systems are
// referred to. A holder keeps the address of a slot and reads it before each
// use, so a system deleted by its manager reads as null instead of dangling.
//
// Rules:
// - Slot 0 is never filled and always holds null: its address is the null
//   handle. The table has n usable slots (1 .. n).
// - Add fills the next null slot after the cursor, wrapping from the last slot
//   to slot 1 (one generation per wrapping call). A full table refuses with a
//   message and returns the null handle.
// - One table exists, reached through Instance(); main thread only.
#pragma once

#include <cstdint>

// Usable slots of the table the start-up makes.
constexpr int kHandleTableSlots = 1024;

class cHandleTable {
 public:
  static constexpr uint32_t kCountMask = 0x3FFFFFFFu;
  static constexpr uint32_t kOwnsStorage = 0x80000000u;
  static constexpr uint32_t kConstructedBits = 0xC0000000u;

  // n usable slots (n + 1 in all), all null; becomes the Instance().
  explicit cHandleTable(int n);
  virtual ~cHandleTable();
  cHandleTable(const cHandleTable&) = delete;
  cHandleTable& operator=(const cHandleTable&) = delete;

  // The table made last, until it is destroyed; else null.
  static cHandleTable* Instance();

  // Files pointer in the next null slot and returns that slot's address (the
  // cursor is left on it).
  void** Add(void* pointer);

  void** NullHandle() const { return mpSlots; }
  void** CursorSlot() const { return mpSlots + mCursor; }
  // Slots in all, slot 0 included.
  int SlotCount() const { return static_cast<int>(mCountWord & kCountMask); }
  int Cursor() const { return mCursor; }
  uint32_t Generation() const { return mGeneration; }

 private:
  uint32_t mCountWord = kConstructedBits;
  void** mpSlots = nullptr;
  int mCursor = 1;
  uint32_t mGeneration = 0;
};
