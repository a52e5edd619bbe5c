// cHandleTable (see cHandleTable.h).
#include "Kiln/cHandleTable.h"
#include "Kiln/DebugOutput.h"

#include <cstddef>
#include <new>

namespace {
cHandleTable* gpInstance = nullptr;
// Stands for slot 0 when the table could not get its storage.
void* gNullSlot = nullptr;
}  // namespace

cHandleTable::cHandleTable(int n) {
  if (n > 0 && static_cast<uint32_t>(n) < kCountMask) {
    mpSlots = new (std::nothrow) void*[static_cast<size_t>(n) + 1]();
    if (mpSlots != nullptr) mCountWord |= static_cast<uint32_t>(n) + 1;
  }
  if (mpSlots == nullptr) DebugPrintf("cHandleTable: no memory for the slots\n");
  gpInstance = this;
}

cHandleTable::~cHandleTable() {
  if ((mCountWord & kOwnsStorage) != 0) delete[] mpSlots;
  if (gpInstance == this) gpInstance = nullptr;
}

cHandleTable* cHandleTable::Instance() { return gpInstance; }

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
      return mpSlots + mCursor;
    }
  }
  DebugPrintf("cHandleTable: table full, handle refused\n");
  return mpSlots;
}
