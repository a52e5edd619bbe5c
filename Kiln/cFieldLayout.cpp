// cFieldLayout (see cFieldLayout.h).
#include "Kiln/cFieldLayout.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "Kiln/strformat.h"

namespace {

// Builds a record layout at run time and holds the records laid out by it. AddField gives a named
// field an aligned byte offset in the map, and GetField reads that offset back into a handle.
// AllocateRecords and Init first call Finalise, which fixes the size at the stride, so fields
// should be added before records are attached.
uint32_t RoundUp(uint32_t value, uint32_t alignment) {
  if (alignment == 0) alignment = 1;
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

cFieldLayout::cFieldLayout() {
  // The field map is short-lived: keep it at the top end of the program heap.
  HeapInterface* heap = HeapInterface::Existing();
  if (heap) heap->PushPlacement(AllocFromTop);
  mpFields = new (std::nothrow) cFieldMap();
  if (mpFields != nullptr && !mpFields->Reserve(kMaxFields)) {
    delete mpFields;
    mpFields = nullptr;
  }
  if (heap) heap->PopPlacement();
  if (mpFields == nullptr) DebugPrintf("cFieldLayout: no memory for the field map\n");
}

cFieldLayout::~cFieldLayout() {
  ReleaseRecords();
  delete mpFields;
}

void cFieldLayout::ReleaseRecords() {
  // Memory handed to Init as owned must likewise come from new char[], and no record destructors
  // run.
  if (mbOwnsRecords) delete[] static_cast<char*>(mpRecords);
  mpRecords = nullptr;
  mbOwnsRecords = false;
  mCount = 0;
}

bool cFieldLayout::HasField(const char* name, int size, int alignment) const {
  return mpFields != nullptr && mpFields->Find(name) != mpFields->End();
}

bool cFieldLayout::AddField(const char* name, int size, int alignment) {
  if (mpFields == nullptr || size < 0 || alignment < 0) return false;
  const uint32_t align = alignment > 0 ? static_cast<uint32_t>(alignment) : 1u;
  const uint64_t offset = RoundUp(mSize, align);
  // The sum is made in 64 bits so it cannot wrap, and the limit keeps offsets within the handle's
  // int32_t.
  if (offset + static_cast<uint64_t>(size) > 0x7FFFFFFFu) {
    DebugPrintf("cFieldLayout: record too large, field refused\n");
    return false;
  }
  cFieldMap::Entry entry;
  if (!entry.mName.Assign(name != nullptr ? name : "")) {
    DebugPrintf("cFieldLayout: field name '%s' is too long\n", name);
    return false;
  }
  entry.mValue = static_cast<uint32_t>(offset);
  const cFieldMap::InsertResult result = mpFields->FindOrInsert(entry);
  if (result.mpEntry == nullptr) return false;
  // For a name already in the map this replaces the old offset; the bytes of the earlier field
  // stay in the record, as mSize only grows.
  result.mpEntry->mValue = static_cast<uint32_t>(offset);
  mSize = static_cast<uint32_t>(offset) + static_cast<uint32_t>(size);
  if (align > mAlignment) mAlignment = align;
  return true;
}

void cFieldLayout::GetField(Handle& handle, const char* name) const {
  // Set first, so a missing map or an unknown name leaves -1.
  handle.mOffset = -1;
  if (mpFields == nullptr) return;
  const cFieldMap::Entry* entry = mpFields->Find(name);
  if (entry != mpFields->End()) handle.mOffset = static_cast<int32_t>(entry->mValue);
}

// The padding keeps the fields of the next record aligned too: size 9 with alignment 4 gives 12.
uint32_t cFieldLayout::Stride() const { return RoundUp(mSize, mAlignment); }

// Rounds the size to the stride and shrinks the map to exactly its entries,
// so that lookups walk no empty entries.
void cFieldLayout::Finalise() {
  mSize = Stride();
  if (mpFields == nullptr || mpFields->Count() == mpFields->Capacity()) return;
  auto* exact = new (std::nothrow) cFieldMap();
  if (exact == nullptr || !exact->Reserve(mpFields->Count())) {
    delete exact;
    return;  // the larger map still works
  }
  // The entries must be copied before the old map is deleted.
  for (const cFieldMap::Entry* e = mpFields->Begin(); e != mpFields->End(); ++e) exact->FindOrInsert(*e);
  delete mpFields;
  mpFields = exact;
}

bool cFieldLayout::AllocateRecords(int n) {
  if (n < 0) return false;
  const uint64_t bytes = static_cast<uint64_t>(n) * Stride();
  if (bytes > 0x7FFFFFFFu) {
    DebugPrintf("cFieldLayout: records too large, refused\n");
    return false;
  }
  // At least one byte is requested, so that zero records still get a block of their own.
  char* records = new (std::nothrow) char[bytes > 0 ? bytes : 1];
  if (records == nullptr) {
    DebugPrintf("cFieldLayout: no memory for the records\n");
    return false;
  }
  // Nothing is changed until the allocation has succeeded, so a failure keeps the old records.
  // Finalise leaves the stride as it was when bytes was computed.
  Finalise();
  ReleaseRecords();
  mpRecords = records;
  mCount = static_cast<uint32_t>(n);
  mbOwnsRecords = true;
  return true;
}

void cFieldLayout::Init(void* records, int count, bool owns) {
  Finalise();
  // This clears the pointer, count and ownership, so it must precede the assignments. It also
  // frees an owned block, so records must not be that same block.
  ReleaseRecords();
  mpRecords = records;
  mCount = count > 0 ? static_cast<uint32_t>(count) : 0u;
  mbOwnsRecords = owns;
}
