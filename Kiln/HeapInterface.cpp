// The heap object behind every allocation: the heap stack, the placement and
// alignment stacks, the lock, statistics and the zone name. The free-list
// work of one heap is in heapinst.cpp, the removal of a popped heap's regions
// in removeregion.cpp.
#include "Kiln/HeapInterface.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/HeapTrace.h"
#include "Kiln/Mutex.h"
#include "Kiln/heapinst.h"
#include "Platform/System.h"

namespace {

// The program's heap. Set once, during the initialisation of global objects
// (single-threaded), and read without a lock afterwards.
HeapInterface* gpHeap = nullptr;
bool gbHeapTried = false;

// Room for the heap's own objects in front of the first region is checked
// against this much usable space at least.
constexpr size_t kMinimumRegionBytes = 256;
// Keeps block sizes and the statistics inside 32-bit signed numbers.
constexpr size_t kMaximumBlockBytes = 0x7FFFFFF0;
constexpr size_t kMaximumRequest = kMaximumBlockBytes - 2 * kHeapGranule;
// The smallest free block a pushed heap takes over as a region.
constexpr uint32_t kPushedBlockBytes = 4 * kHeapGranule;

uint8_t* AlignUp(uint8_t* p, uintptr_t alignment) {
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + alignment - 1) & ~(alignment - 1));
}

uint8_t* AlignDown(uint8_t* p, uintptr_t alignment) {
  return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) & ~(alignment - 1));
}

}  // namespace

// ---- Creation --------------------------------------------------------------

HeapInterface* HeapInterface::Existing() { return gpHeap; }

HeapInterface* HeapInterface::Instance() {
  if (gpHeap || gbHeapTried) return gpHeap;
  gbHeapTried = true;
  void* block = Platform::AllocateProcessBlock(kPlatformBlockBytes);
  if (!block) {
    DebugPrintf("Heap: the platform could not supply the %u-byte heap block; every allocation fails\n",
                kPlatformBlockBytes);
    return nullptr;
  }
  HeapInterface* heap = Build(block, kPlatformBlockBytes);
  if (!heap) return nullptr;
  // Global before the mutex exists: the platform allocates the mutex through
  // operator new, which must already find this heap.
  gpHeap = heap;
  heap->MakeMutex();
  return heap;
}

HeapInterface* HeapInterface::Create(void* block, size_t bytes) {
  HeapInterface* heap = Build(block, bytes);
  if (heap) heap->MakeMutex();
  return heap;
}

HeapInterface* HeapInterface::Build(void* block, size_t bytes) {
  if (!block) {
    DebugPrintf("Heap: no memory block to build a heap in\n");
    return nullptr;
  }
  if (bytes > kMaximumBlockBytes) {
    DebugPrintf("Heap: a block of %zu bytes is more than a heap can address\n", bytes);
    return nullptr;
  }
  uint8_t* start = AlignUp(static_cast<uint8_t*>(block), kHeapGranule);
  uint8_t* end = AlignDown(static_cast<uint8_t*>(block) + bytes, kHeapGranule);
  uint8_t* rootAt = start;
  uint8_t* interfaceAt = AlignUp(rootAt + sizeof(HeapInstance), kHeapGranule);
  uint8_t* regionStart = AlignUp(interfaceAt + sizeof(HeapInterface), kHeapGranule) + kLayoutGapBytes;
  if (end <= regionStart || static_cast<size_t>(end - regionStart) < kMinimumRegionBytes) {
    DebugPrintf("Heap: a block of %zu bytes is too small for a heap\n", bytes);
    return nullptr;
  }
  auto* root = new (rootAt) HeapInstance(0, nullptr, false);
  if (!root->MakeIndex(regionStart, end)) return nullptr;
  auto* heap = new (interfaceAt) HeapInterface(root, start, end);
  HeapPoison::Seal(regionStart - kLayoutGapBytes, kLayoutGapBytes);
  root->AddRegion(regionStart, static_cast<uint32_t>(end - regionStart), nullptr);
  return heap;
}

void HeapInterface::MakeMutex() {
  // The mutex holder is the first block of the heap.
  void* holder = Allocate(sizeof(MutexHolder));
  if (!holder) return;
  mpMutex = new (holder) MutexHolder;
  Mutex::Create(mpMutex);
  mpLock = mpMutex->mpHandle;
}

HeapInterface::HeapInterface(HeapInstance* root, uint8_t* blockStart, uint8_t* blockEnd)
    : mpRoot(root), mpCurrent(root), mpBlockStart(blockStart), mpBlockEnd(blockEnd) {
  mPlacementStack[0] = AllocFromBottom;
  mAlignmentStack[0] = kDefaultAlignment;
}

HeapInterface::~HeapInterface() {
  if (mpMutex) {
    MutexHolder* holder = mpMutex;
    mpLock = nullptr;
    Mutex::Destroy(holder);
    mpMutex = nullptr;
    FreeLocked(holder);
  }
  if (gpHeap == this) gpHeap = nullptr;
}

void HeapInterface::Destroy(HeapInterface* heap) {
  if (!heap) return;
  uint8_t* start = heap->mpBlockStart;
  uint8_t* end = heap->mpBlockEnd;
  HeapInstance* top = heap->mpCurrent;
  heap->~HeapInterface();
  for (HeapInstance* h = top; h; h = h->GetParent()) h->ReleaseIndex();
  // The block goes back to its owner with nothing sealed.
  HeapPoison::Open(start, static_cast<size_t>(end - start));
}

// ---- Lock ------------------------------------------------------------------
// Always taken: the recursive mutex costs little when nobody else holds it,
// and it closes the window in which another thread could meet the heap with
// the lock still off.

// The platform mutex without the holder: these run twice per Allocate and
// Free, and their uncontended paths are inlined.
void HeapInterface::Enter() {
  if (mpLock) Platform::LockMutex(mpLock);
}
void HeapInterface::Leave() {
  if (mpLock) Platform::UnlockMutex(mpLock);
}

void HeapInterface::SetThreadSafe(bool on) {
  Enter();
  mbThreadSafeRequested = on;
  Leave();
}

int32_t HeapInterface::QueryOption(int32_t) { return 0; }

// ---- Heap stack --------------------------------------------------------------

HeapInstance* HeapInterface::PushHeap() {
  Enter();
  if (HeapTrace::gpRecorded == this) HeapTrace::NoteHeap(HeapTrace::kPushHeap);
  HeapInstance* parent = mpCurrent;
  void* record = AllocateLocked(sizeof(HeapInstance));
  if (!record) {
    DebugPrintf("Heap: no room for the record of a new heap\n");
    Leave();
    return nullptr;
  }
  auto* heap = new (record) HeapInstance(mNextHeapId++, parent, true);
  // The new heap's regions will be the parent's free blocks of more than 48
  // bytes: its index covers the range they span.
  uint8_t* spanStart = static_cast<uint8_t*>(record);
  uint8_t* spanEnd = spanStart;
  parent->FreeSpan(kPushedBlockBytes, &spanStart, &spanEnd);
  if (!heap->MakeIndex(spanStart, spanEnd)) {
    FreeLocked(record);
    Leave();
    return nullptr;
  }
  // Take every free block that leaves a useful region; the parent keeps only
  // blocks of 48 bytes or less.
  for (uint32_t largest = parent->LargestFree(); largest > 2 * kHeapGranule; largest = parent->LargestFree()) {
    uint8_t* range = parent->AllocateFromBottom(largest + kHeapBlockHeaderBytes, kHeapGranule, largest);
    if (!range) break;
    heap->AddRegion(range, largest, parent);
  }
  heap->mUsedAtPush = heap->RegionSum() - heap->FreeSum();
  mpCurrent = heap;
  Leave();
  return heap;
}

bool HeapInterface::PopHeapIfUnused() {
  Enter();
  HeapInstance* top = mpCurrent;
  if (top == mpRoot) {
    DebugPrintf("Heap: PopHeap with only the root heap on the stack is refused\n");
    Leave();
    return false;
  }
  // A parent's block freed into this heap counts as free without a region:
  // the sum may go below the mark, never above it while nothing is in use.
  const uint32_t regions = top->RegionSum();
  const uint32_t free = top->FreeSum();
  if (free < regions && regions - free > top->mUsedAtPush) {
    DebugPrintf("Heap: heap %u still holds %u bytes in use; not popped\n", static_cast<unsigned>(top->GetId()),
                static_cast<unsigned>(regions - free - top->mUsedAtPush));
    Leave();
    return false;
  }
  PopHeap();  // the mutex is recursive
  Leave();
  return true;
}

void HeapInterface::PopHeap() {
  Enter();
  if (HeapTrace::gpRecorded == this) HeapTrace::NoteHeap(HeapTrace::kPopHeap);
  HeapInstance* popped = mpCurrent;
  if (popped == mpRoot) {
    DebugPrintf("Heap: PopHeap with only the root heap on the stack is refused\n");
    Leave();
    return;
  }
  mpCurrent = popped->GetParent();
  if (popped->OwnsMemory()) {
    while (HeapRegion* region = popped->GetFirstRegion()) {
      HeapInstance* owner = HeapInstance::RegionOwner(region);
      popped->RemoveRegion(region);
      // The region is the data of one block of its owner.
      auto* header = reinterpret_cast<HeapBlockHeader*>(reinterpret_cast<uint8_t*>(region) - kHeapBlockHeaderBytes);
      HeapPoison::Open(header, sizeof *header);
      const uint32_t size = header->mSize;
      HeapPoison::Seal(header, sizeof *header);
      if (owner) owner->ReturnBlock(reinterpret_cast<uint8_t*>(header), size);
    }
    popped->ReleaseIndex();
    FreeLocked(popped);
  }
  Leave();
}

HeapInstance* HeapInterface::FindHeap(uint32_t id) const {
  for (HeapInstance* heap = mpCurrent; heap; heap = heap->GetParent()) {
    if (heap->GetId() == id) return heap;
  }
  return nullptr;
}

// ---- Allocation ----------------------------------------------------------------

void* HeapInterface::Allocate(size_t size) {
  Enter();
  void* result;
  if (HeapTrace::gpRecorded == this) [[unlikely]] {
    const int32_t placement = mPlacementStack[mPlacementDepth - 1];
    const uint32_t alignment = static_cast<uint32_t>(mAlignmentStack[mAlignmentDepth - 1]);
    result = AllocateLocked(size);
    HeapTrace::NoteAllocate(
        placement, alignment, size,
        result != nullptr ? static_cast<uint32_t>(static_cast<uint8_t*>(result) - mpBlockStart) : 0);
  } else if (mbCommonAllocation && size <= kMaximumRequest) {
    const uint32_t requested = static_cast<uint32_t>(size);
    result = mpCurrent->AllocateLowest(((requested + kHeapGranule - 1) & ~(kHeapGranule - 1)) + kHeapBlockHeaderBytes,
                                       requested);
  } else {
    result = AllocateLocked(size);
  }
  Leave();
  return result;
}

void* HeapInterface::AllocateLocked(size_t size) {
  const int32_t placement = mPlacementStack[mPlacementDepth - 1];
  const uint32_t alignment = static_cast<uint32_t>(mAlignmentStack[mAlignmentDepth - 1]);
  void* result = nullptr;
  if (size <= kMaximumRequest) {
    const uint32_t requested = static_cast<uint32_t>(size);
    const uint32_t need = ((requested + kHeapGranule - 1) & ~(kHeapGranule - 1)) + kHeapBlockHeaderBytes;
    if (placement == AllocFromBottom) {
      result = mpCurrent->AllocateFromBottom(need, alignment, requested);
    } else if (placement == AllocFromTop) {
      result = mpCurrent->AllocateFromTop(need, alignment, requested);
    }
  }
  if (mbOneShot) {
    // Undo SetNextAllocation, including the lock it took.
    mbOneShot = false;
    --mPlacementDepth;
    --mAlignmentDepth;
    NoteAllocationMode();
    Leave();
  }
  if (mbLowWaterCheck) {
    const int32_t free = static_cast<int32_t>(mpCurrent->FreeSum());
    if (mLowestFree == -1 || mLowestFree > free) mLowestFree = free;
  }
  return result;
}

void HeapInterface::Free(void* pointer) {
  if (!pointer) return;
  Enter();
  if (HeapTrace::gpRecorded == this) [[unlikely]]
    HeapTrace::NoteFree(static_cast<uint32_t>(static_cast<uint8_t*>(pointer) - mpBlockStart));
  FreeLocked(pointer);
  Leave();
}

void HeapInterface::FreeLocked(void* pointer) {
  uint8_t* header = static_cast<uint8_t*>(pointer) - kHeapBlockHeaderBytes;
  if ((reinterpret_cast<uintptr_t>(pointer) & (kHeapGranule - 1)) != 0 || header < mpBlockStart ||
      header + kHeapBlockHeaderBytes > mpBlockEnd) {
    DebugPrintf("Heap: Free of %p, which this heap did not hand out, is refused\n", pointer);
    return;
  }
  // Block headers are always sealed; open memory in front of the pointer
  // means it points into the middle of someone's data.
  if (HeapPoison::kActive && !HeapPoison::IsSealed(header, kHeapBlockHeaderBytes)) {
    DebugPrintf("Heap: Free of %p, which is not the start of a block, is refused\n", pointer);
    return;
  }
  auto* h = reinterpret_cast<HeapBlockHeader*>(header);
  HeapPoison::Open(h, sizeof *h);
  const uint32_t size = h->mSize;
  const uint32_t id = h->mHeapId;
  const bool freed = h->mSpare[0] == kHeapFreedMark;
  HeapPoison::Seal(h, sizeof *h);
  if (freed) {
    DebugPrintf("Heap: Free of %p, which is free already, is refused\n", pointer);
    return;
  }
  if (size < kHeapBlockHeaderBytes || (size & (kHeapGranule - 1)) != 0 ||
      size > static_cast<size_t>(mpBlockEnd - header)) {
    DebugPrintf("Heap: Free of %p with a damaged block header is refused\n", pointer);
    return;
  }
  HeapInstance* heap = FindHeap(id);
  if (!heap) {
    DebugPrintf("Heap: Free of %p from heap %u, which has been popped, is refused\n", pointer, id);
    return;
  }
  // A header that looks sound but lies outside its heap would send the index
  // out of its memory.
  if (!heap->Covers(header, size)) {
    DebugPrintf("Heap: Free of %p, which this heap did not hand out, is refused\n", pointer);
    return;
  }
  // Marked, so that a second Free of the same pointer is caught while the
  // memory has not been handed out again.
  HeapPoison::Open(h, sizeof *h);
  h->mSpare[0] = kHeapFreedMark;
  HeapPoison::Seal(h, sizeof *h);
  if (!heap->ReturnBlock(header, size)) {
    DebugPrintf("Heap: Free of %p, which is free already, is refused\n", pointer);
  }
}

// ---- Placement and alignment stacks ---------------------------------------------

bool HeapInterface::IsValidAlignment(uint32_t alignment) {
  return alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment <= kMaxAlignment;
}

void HeapInterface::PushEntry(int32_t* stack, int32_t& depth, int32_t& refused, int32_t value, const char* what) {
  if (depth == kStackEntries) {
    // Counted, so that the matching pop undoes this push and nothing else.
    DebugPrintf("Heap: the %s stack is full (%d entries); the push is refused\n", what, kStackEntries);
    ++refused;
    return;
  }
  stack[depth++] = value;
  NoteAllocationMode();
}

bool HeapInterface::PopEntry(int32_t& depth, int32_t& refused, const char* what) {
  if (refused > 0) {
    --refused;
    return true;
  }
  if (depth == 1) {
    DebugPrintf("Heap: popping the last %s entry is refused\n", what);
    return false;
  }
  --depth;
  NoteAllocationMode();
  return true;
}

void HeapInterface::NoteAllocationMode() {
  mbCommonAllocation = !mbOneShot && !mbLowWaterCheck && mPlacementStack[mPlacementDepth - 1] == AllocFromBottom &&
                       static_cast<uint32_t>(mAlignmentStack[mAlignmentDepth - 1]) <= kHeapGranule;
}

void HeapInterface::SetNextAllocation(int32_t placement, uint32_t alignment) {
  Enter();
  if (!IsValidAlignment(alignment)) {
    DebugPrintf("Heap: alignment %u is not a power of two up to 2^30; the current one is used\n", alignment);
    alignment = static_cast<uint32_t>(mAlignmentStack[mAlignmentDepth - 1]);
  }
  if (mbOneShot) {
    // A second call before the allocation replaces the first; it already
    // holds the lock and the stack entries.
    mPlacementStack[mPlacementDepth - 1] = placement;
    mAlignmentStack[mAlignmentDepth - 1] = static_cast<int32_t>(alignment);
    NoteAllocationMode();
    Leave();
    return;
  }
  if (mPlacementDepth == kStackEntries || mAlignmentDepth == kStackEntries) {
    DebugPrintf("Heap: the placement or alignment stack is full; SetNextAllocation is refused\n");
    Leave();
    return;
  }
  mPlacementStack[mPlacementDepth++] = placement;
  mAlignmentStack[mAlignmentDepth++] = static_cast<int32_t>(alignment);
  mbOneShot = true;  // stays entered until the next Allocate
  NoteAllocationMode();
}

int32_t HeapInterface::GetPlacement() {
  Enter();
  const int32_t placement = mPlacementStack[mPlacementDepth - 1];
  Leave();
  return placement;
}

void HeapInterface::PushPlacement(int32_t placement) {
  Enter();  // held until PopPlacement
  PushEntry(mPlacementStack, mPlacementDepth, mRefusedPlacements, placement, "placement");
}

void HeapInterface::PopPlacement() {
  Enter();
  if (PopEntry(mPlacementDepth, mRefusedPlacements, "placement")) Leave();  // the push's
  Leave();
}

int32_t HeapInterface::PushOppositePlacement() {
  Enter();  // held until PopPlacement
  const int32_t opposite = mPlacementStack[mPlacementDepth - 1] == AllocFromBottom ? AllocFromTop : AllocFromBottom;
  PushEntry(mPlacementStack, mPlacementDepth, mRefusedPlacements, opposite, "placement");
  return opposite;
}

int32_t HeapInterface::SetPlacement(int32_t placement) {
  Enter();
  const int32_t previous = mPlacementStack[mPlacementDepth - 1];
  mPlacementStack[mPlacementDepth - 1] = placement;
  NoteAllocationMode();
  Leave();
  return previous;
}

uint32_t HeapInterface::GetAlignment() {
  Enter();
  const uint32_t alignment = static_cast<uint32_t>(mAlignmentStack[mAlignmentDepth - 1]);
  Leave();
  return alignment;
}

void HeapInterface::PushAlignment(uint32_t alignment) {
  Enter();  // held until PopAlignment
  if (!IsValidAlignment(alignment)) {
    // The current value is pushed again, so the matching pop stays in step.
    DebugPrintf("Heap: alignment %u is not a power of two up to 2^30; the current one is kept\n", alignment);
    alignment = static_cast<uint32_t>(mAlignmentStack[mAlignmentDepth - 1]);
  }
  PushEntry(mAlignmentStack, mAlignmentDepth, mRefusedAlignments, static_cast<int32_t>(alignment), "alignment");
}

void HeapInterface::PopAlignment() {
  Enter();
  if (PopEntry(mAlignmentDepth, mRefusedAlignments, "alignment")) Leave();  // the push's
  Leave();
}

uint32_t HeapInterface::SetAlignment(uint32_t alignment) {
  Enter();
  const uint32_t previous = static_cast<uint32_t>(mAlignmentStack[mAlignmentDepth - 1]);
  if (IsValidAlignment(alignment)) {
    mAlignmentStack[mAlignmentDepth - 1] = static_cast<int32_t>(alignment);
    NoteAllocationMode();
  } else {
    DebugPrintf("Heap: alignment %u is not a power of two up to 2^30; the current one is kept\n", alignment);
  }
  Leave();
  return previous;
}

// ---- Statistics -------------------------------------------------------------------

int32_t HeapInterface::GetLargestFree() {
  Enter();
  const uint32_t largest = mpCurrent->LargestFree();
  Leave();
  return static_cast<int32_t>(largest);
}

int32_t HeapInterface::GetFreeMemory() {
  Enter();
  const uint32_t free = mpCurrent->FreeSum();
  Leave();
  return static_cast<int32_t>(free);
}

int32_t HeapInterface::GetUsedMemory() {
  Enter();
  const uint32_t regions = mpCurrent->RegionSum();
  const uint32_t used = regions == 0 ? 0 : regions - mpCurrent->FreeSum();
  Leave();
  return static_cast<int32_t>(used);
}

int32_t HeapInterface::GetLowestFree() {
  Enter();
  const int32_t lowest = mLowestFree;
  Leave();
  return lowest;
}

void HeapInterface::SetLowWaterCheck(bool on) {
  Enter();
  mbLowWaterCheck = on;
  NoteAllocationMode();
  Leave();
}

// ---- Flags, tags and zone -----------------------------------------------------------

uint32_t HeapInterface::SetFlags(uint32_t mask) {
  Enter();
  const uint32_t old = mFlags;
  SetFlagBits(mask & kFlagMask);
  ClearFlagBits(~mask & kFlagMask);
  Leave();
  return old;
}

void HeapInterface::SetFlagBits(uint32_t bits) {
  Enter();
  mFlags |= bits;
  Leave();
}

void HeapInterface::ClearFlagBits(uint32_t bits) {
  Enter();
  mFlags &= ~bits;
  Leave();
}

bool HeapInterface::TestFlag(int32_t bit) {
  if (bit < 0 || bit >= 32) return false;
  Enter();
  const bool set = (mFlags >> bit) & 1u;
  Leave();
  return set;
}

// Called around every operator new and delete: plain relaxed stores, no lock.
void HeapInterface::SetSourceFile(const char* file) { __atomic_store_n(&mpSourceFile, file, __ATOMIC_RELAXED); }
void HeapInterface::SetSourceLine(int32_t line) { __atomic_store_n(&mSourceLine, line, __ATOMIC_RELAXED); }

void HeapInterface::SetZoneName(const char* name) {
  size_t length = 0;
  if (name) {
    while (length < kZoneNameBytes && name[length]) ++length;
    if (length == kZoneNameBytes) {
      // Cut to fit, and never in the middle of a UTF-8 character.
      length = kZoneNameBytes - 1;
      while (length > 0 && (static_cast<uint8_t>(name[length]) & 0xC0) == 0x80) --length;
    }
  }
  Enter();
  for (size_t i = 0; i < length; ++i) mZoneName[i] = name[i];
  mZoneName[length] = '\0';
  Leave();
}

const char* HeapInterface::GetZoneName() { return mZoneName[0] ? mZoneName : ""; }

void HeapInterface::DumpMemoryHeap(int32_t, int32_t) {}
void HeapInterface::DumpMemoryHeapToFile(int32_t, int32_t) {}
void HeapInterface::SelectHeap(int32_t) {}
int32_t HeapInterface::GetSelectedHeap() { return 0; }
