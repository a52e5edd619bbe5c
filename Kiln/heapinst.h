// One heap of the heap stack: its regions and its free list, and the block
// formats they share. Only HeapInterface drives it; it takes no lock itself.
//
// Rules:
// - Every size is a multiple of 16 and every block starts on a 16-byte
//   boundary. An allocated block is a 16-byte header (size including the
//   header, id of the heap that made it) followed by the caller's data.
// - A free block is at least 16 bytes: its size, then the next free block of
//   the same heap. The free list is in ascending address order and never holds
//   two adjacent blocks (they are merged when a block comes back).
// - A region is a contiguous range owned by one heap. Its 32-byte header
//   (owner heap, size including the header, next region) is followed by the
//   free space it starts with. The owner is the heap the range was taken from,
//   null for the first region of the root heap.
// - Under AddressSanitizer, block headers, region headers and free space are
//   poisoned, so a caller running past its block is caught; the heap opens
//   the few words it reads or writes and seals them again.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kHeapBlockHeaderBytes = 16;
constexpr uint32_t kHeapRegionHeaderBytes = 32;
constexpr uint32_t kHeapGranule = 16;

struct HeapBlockHeader {
  uint32_t mSize;    // including this header
  uint32_t mHeapId;  // heap that made the block
  uint32_t mSpare[2];
};
static_assert(sizeof(HeapBlockHeader) == kHeapBlockHeaderBytes);

struct HeapFreeBlock {
  uint32_t mSize;  // including these words
  uint32_t mSpare;
  HeapFreeBlock* mpNext;
};
static_assert(sizeof(HeapFreeBlock) == kHeapGranule);

class HeapInstance;

struct HeapRegion {
  HeapInstance* mpOwner;  // heap the range was taken from; null for the first region
  uint32_t mSpare;        // 0
  uint32_t mSize;         // including this header
  HeapRegion* mpNext;     // next region of the same heap
  uint64_t mPad;
};
static_assert(sizeof(HeapRegion) == kHeapRegionHeaderBytes);

// A range of the heap as seen from outside (free blocks, regions).
struct HeapSpan {
  uint8_t* mpStart;
  uint32_t mSize;
};

class HeapInstance {
 public:
  HeapInstance(uint32_t id, HeapInstance* parent, bool ownsMemory);

  // Turns [start, start + size) into a region of this heap, all of it free
  // after the region header. start and size are multiples of 16, size is at
  // least the region header plus 16.
  HeapRegion* AddRegion(uint8_t* start, uint32_t size, HeapInstance* owner);
  // Drops every free block that starts inside the region and unlinks the
  // region; its memory is then the caller's to hand back.
  void RemoveRegion(HeapRegion* region);

  // Carves a block of `need` bytes (header included) from the lowest free
  // block where it fits with its data address aligned to `alignment` (a power
  // of two). The rest of a block is split off when more than 16 bytes are
  // left, else given away with it. Null when nothing fits.
  uint8_t* AllocateFromBottom(uint32_t need, uint32_t alignment, uint32_t requested);
  // The same from the highest free block where it fits, at the highest aligned
  // position; whatever is left on either side stays free.
  uint8_t* AllocateFromTop(uint32_t need, uint32_t alignment, uint32_t requested);
  // Returns a block (header included) to the free list, merging it with its
  // neighbours. False when it overlaps free space already (freed twice).
  bool ReturnBlock(uint8_t* block, uint32_t size);

  // Largest (free block size - 16), 0 when there is no free block.
  uint32_t LargestFree() const;
  uint32_t FreeSum() const;
  uint32_t RegionSum() const;

  // Diagnostics and tests: the free blocks in address order and the regions
  // in list order. Returns the total count; fills at most `capacity` entries.
  // Not for use while another thread works on the heap.
  int32_t GetFreeSpans(HeapSpan* out, int32_t capacity) const;
  int32_t GetRegionSpans(HeapSpan* out, int32_t capacity) const;

  uint32_t GetId() const { return mId; }
  HeapInstance* GetParent() const { return mpParent; }
  bool OwnsMemory() const { return mbOwnsMemory; }
  HeapRegion* GetFirstRegion() const { return mpRegions; }
  // The owner and size of a region, read through the poisoning.
  static HeapInstance* RegionOwner(const HeapRegion* region);
  static uint32_t RegionSize(const HeapRegion* region);
  static HeapRegion* RegionNext(const HeapRegion* region);

 private:
  struct FreeView {
    uint32_t mSize;
    HeapFreeBlock* mpNext;
  };
  static FreeView ReadFree(const HeapFreeBlock* block);
  static void WriteFree(HeapFreeBlock* block, uint32_t size, HeapFreeBlock* next);
  static void SetRegionNext(HeapRegion* region, HeapRegion* next);
  uint8_t* Carve(HeapFreeBlock* prev, HeapFreeBlock* block, FreeView view, uintptr_t header, uint32_t blockSize,
                 uint32_t requested);
  // Points the link before a free-list position (prev's next, or the head).
  void SetLink(HeapFreeBlock* prev, HeapFreeBlock* next);

  HeapRegion* mpRegions = nullptr;
  HeapFreeBlock* mpFreeList = nullptr;
  uint32_t mId;
  HeapInstance* mpParent;  // heap that was current when this one was pushed
  bool mbOwnsMemory;
};

// AddressSanitizer poisoning of the heap's own words; no cost otherwise.
#if defined(__SANITIZE_ADDRESS__)
#define KILN_HEAP_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KILN_HEAP_POISON 1
#endif
#endif

#if defined(KILN_HEAP_POISON)
#include <sanitizer/asan_interface.h>
#endif

namespace HeapPoison {
#if defined(KILN_HEAP_POISON)
constexpr bool kActive = true;
inline void Seal(const void* start, size_t bytes) { ASAN_POISON_MEMORY_REGION(start, bytes); }
inline void Open(const void* start, size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(start, bytes); }
inline bool IsSealed(const void* start, size_t bytes) {
  const char* p = static_cast<const char*>(start);
  return __asan_address_is_poisoned(p) && __asan_address_is_poisoned(p + bytes - 1);
}
#else
constexpr bool kActive = false;
inline void Seal(const void*, size_t) {}
inline void Open(const void*, size_t) {}
inline bool IsSealed(const void*, size_t) { return true; }
#endif
}  // namespace HeapPoison

inline HeapInstance::FreeView HeapInstance::ReadFree(const HeapFreeBlock* block) {
  HeapPoison::Open(block, sizeof *block);
  FreeView view{block->mSize, block->mpNext};
  HeapPoison::Seal(block, sizeof *block);
  return view;
}

inline void HeapInstance::WriteFree(HeapFreeBlock* block, uint32_t size, HeapFreeBlock* next) {
  HeapPoison::Open(block, sizeof *block);
  block->mSize = size;
  block->mSpare = 0;
  block->mpNext = next;
  HeapPoison::Seal(block, sizeof *block);
}
