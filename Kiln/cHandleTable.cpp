// cHandleTable (see cHandleTable.h).
#include "Kiln/cHandleTable.h"
#include "Kiln/DebugOutput.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace {
cHandleTable* gpInstance = nullptr;
// Stands for slot 0 when the table could not get its storage.
void* gNullSlot = nullptr;
}  // namespace

cHandleTable::cHandleTable(int n) {
  if (n > 0 && static_cast<uint32_t>(n) < kCountMask) {
    mpSlots = new (std::nothrow) void*[static_cast<size_t>(n) + 1]();
    mpGenerations = new (std::nothrow) uint32_t[static_cast<size_t>(n) + 1]();
    if (mpSlots == nullptr || mpGenerations == nullptr) {
      delete[] mpSlots;
      delete[] mpGenerations;
      mpSlots = nullptr;
      mpGenerations = nullptr;
    } else {
      mCountWord |= static_cast<uint32_t>(n) + 1;
    }
  }
  if (mpSlots == nullptr) DebugPrintf("cHandleTable: no memory for the slots\n");
  gpInstance = this;
}

cHandleTable::~cHandleTable() {
  if ((mCountWord & kOwnsStorage) != 0) {
    delete[] mpSlots;
    delete[] mpGenerations;
  }
  if (gpInstance == this) gpInstance = nullptr;
}

cHandleTable* cHandleTable::Instance() { return gpInstance; }

bool cHandleTable::Holds(void* const* slot) const {
  // Compared as addresses, so a slot of another (or a dead) table is only
  // looked at, never read.
  const uintptr_t first = reinterpret_cast<uintptr_t>(mpSlots);
  const uintptr_t at = reinterpret_cast<uintptr_t>(slot);
  return mpSlots != nullptr && at >= first && at < first + sizeof(void*) * static_cast<size_t>(SlotCount()) &&
         (at - first) % sizeof(void*) == 0;
}

uint32_t cHandleTable::SlotGeneration(void* const* slot) const {
  if (!Holds(slot)) return kNoGeneration;
  return mpGenerations[slot - mpSlots];
}

void** cHandleTable::Add(void* pointer) {
  if (mpSlots == nullptr) {
    gNullSlot = nullptr;
    return &gNullSlot;
  }
  const int last = SlotCount() - 1;
  bool wrapped = false;
  // At most one full round: a table with no null slot left refuses.
  for (int step = 0; step < last; ++step) {
    if (++mCursor > last) {
      mCursor = 1;
      if (!wrapped) ++mGeneration;
      wrapped = true;
    }
    if (mpSlots[mCursor] == nullptr) {
      mpSlots[mCursor] = pointer;
      mpGenerations[mCursor] = mGeneration;
      return mpSlots + mCursor;
    }
  }
  DebugPrintf("cHandleTable: table full, handle refused\n");
  return mpSlots;
}
