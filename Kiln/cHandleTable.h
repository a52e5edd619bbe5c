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
// - Each slot remembers the generation in which it was last filled. A slot
//   is filled again only after the cursor has wrapped past it, so a holder
//   that keeps the slot with its generation can tell its object from a later
//   one in the same slot.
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

  // The generation in which slot was last filled (0 for slot 0 and for a
  // slot never filled); kNoGeneration for an address outside this table.
  static constexpr uint32_t kNoGeneration = 0xFFFFFFFFu;
  uint32_t SlotGeneration(void* const* slot) const;
  // True when slot is one of this table's slots (slot 0 included).
  bool Holds(void* const* slot) const;

  void** NullHandle() const { return mpSlots; }
  void** CursorSlot() const { return mpSlots + mCursor; }
  // Slots in all, slot 0 included.
  int SlotCount() const { return static_cast<int>(mCountWord & kCountMask); }
  int Cursor() const { return mCursor; }
  uint32_t Generation() const { return mGeneration; }

 private:
  uint32_t mCountWord = kConstructedBits;
  void** mpSlots = nullptr;
  uint32_t* mpGenerations = nullptr;  // one per slot
  int mCursor = 1;
  uint32_t mGeneration = 0;
};
