// The shared vertex-buffer pool and its entries.
#include "render/mesh/VertexBufferPool.h"

#include <new>

// Hands out vertex regions from a linked list of buffers, each of which keeps a linked list of its
// own regions. Allocate takes the first matching buffer with room and otherwise appends a new one;
// Free finds the owner by its buffer's address and deletes it once its last region has gone. The
// pool owns the entries and the entries own their regions, so RemoveAll also ends regions that
// users still hold.
int32_t SharedVertexBuffer::sLiveEntries = 0;
int32_t SharedVertexBuffer::sLiveRegions = 0;

SharedVertexBuffer::SharedVertexBuffer(uint32_t capacity, uint32_t sharingClass, uint32_t setCount)
    : mFreeCount(capacity), mCapacity(capacity) {
  mbCreated = mBuffer.Create(capacity, sharingClass, setCount);
  ++sLiveEntries;
}

SharedVertexBuffer::~SharedVertexBuffer() {
  while (mpFirst) {
    VertexRegion* next = mpFirst->mpNext;
    delete mpFirst;
    --sLiveRegions;
    mpFirst = next;
  }
  mBuffer.Release();
  --sLiveEntries;
}

VertexRegion* SharedVertexBuffer::TakeRegion(uint32_t count) {
  if (count > mFreeCount) return nullptr;
  VertexRegion* region = new (std::nothrow) VertexRegion;
  if (!region) return nullptr;
  region->mpBuffer = &mBuffer;
  // The free space is one run at the end of the buffer: with capacity 1024 and 300 vertices taken,
  // 724 are free and the next region starts at 1024 - 724 = 300.
  region->mFirstVertex = mCapacity - mFreeCount;
  region->mVertexCount = count;
  region->mpPrevious = mpLast;
  if (mpLast)
    mpLast->mpNext = region;
  else
    mpFirst = region;
  mpLast = region;
  mFreeCount -= count;
  ++mRegionCount;
  ++sLiveRegions;
  return region;
}

int32_t SharedVertexBuffer::RemoveRegion(VertexRegion* region) {
  // The region is looked up in the list before it is unlinked, so a pointer that is not in this
  // entry is neither followed nor deleted.
  VertexRegion* r = mpFirst;
  while (r && r != region) r = r->mpNext;
  if (r) {
    (r->mpPrevious ? r->mpPrevious->mpNext : mpFirst) = r->mpNext;
    (r->mpNext ? r->mpNext->mpPrevious : mpLast) = r->mpPrevious;
    delete r;
    --mRegionCount;
    --sLiveRegions;
  }
  if (mpFirst) return 1;
  // Only an empty entry gets its space back; a gap between live regions cannot be expressed by the
  // single free count.
  mFreeCount = mCapacity;
  return 0;
}

VertexBufferPool* VertexBufferPool::Instance() {
  static VertexBufferPool pool;
  return &pool;
}

VertexRegion* VertexBufferPool::Allocate(uint32_t count, uint32_t sharingClass, uint32_t setCount, bool dedicated) {
  if (setCount > MultiVertexBuffer::kMaxTexCoordSets) setCount = MultiVertexBuffer::kMaxTexCoordSets;
  if (!dedicated) {
    for (SharedVertexBuffer* entry = mpFirst; entry; entry = entry->mpNext) {
      const MultiVertexBuffer& buffer = entry->Buffer();
      if (buffer.GetSharingClass() != sharingClass || buffer.GetSetCount() != setCount) continue;
      if (VertexRegion* region = entry->TakeRegion(count)) {
        mVerticesInUse += count;
        return region;
      }
    }
  }
  // A shared request for 200 vertices makes a buffer of 1024, leaving 824 for later users; one for
  // 3000 gets exactly 3000.
  const uint32_t capacity = dedicated || count > mMinCapacity ? count : mMinCapacity;
  SharedVertexBuffer* entry = new (std::nothrow) SharedVertexBuffer(capacity, sharingClass, setCount);
  // A buffer without every stream would take appends it cannot hold.
  if (!entry || !entry->IsCreated()) {
    delete entry;
    return nullptr;
  }
  VertexRegion* region = entry->TakeRegion(count);
  if (!region) {
    delete entry;
    return nullptr;
  }
  // Linked only after the region was taken, so the failure paths above can delete the entry
  // without repairing the list.
  entry->mpPrevious = mpLast;
  if (mpLast)
    mpLast->mpNext = entry;
  else
    mpFirst = entry;
  mpLast = entry;
  ++mBufferCount;
  mVerticesInUse += count;
  return region;
}

void VertexBufferPool::Free(VertexRegion* region) {
  if (!region) return;
  // Clamped so that the unsigned total stops at 0 instead of wrapping.
  mVerticesInUse -= region->mVertexCount <= mVerticesInUse ? region->mVertexCount : mVerticesInUse;
  SharedVertexBuffer* entry = mpFirst;
  while (entry && &entry->Buffer() != region->mpBuffer) entry = entry->mpNext;
  if (!entry || entry->RemoveRegion(region) != 0) return;
  (entry->mpPrevious ? entry->mpPrevious->mpNext : mpFirst) = entry->mpNext;
  (entry->mpNext ? entry->mpNext->mpPrevious : mpLast) = entry->mpPrevious;
  --mBufferCount;
  delete entry;
}

void VertexBufferPool::RemoveAll() {
  while (mpFirst) {
    SharedVertexBuffer* next = mpFirst->mpNext;
    delete mpFirst;
    mpFirst = next;
  }
  mpLast = nullptr;
  mBufferCount = 0;
  mVerticesInUse = 0;
}
