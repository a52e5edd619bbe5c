// One heap of the heap stack: its regions and its free blocks, and the block
// formats they share. Only HeapInterface drives it; it takes no lock itself.
//
// Rules:
// - Every size is a multiple of 16 and every block starts on a 16-byte
//   boundary. An allocated block is a 16-byte header (size including the
//   header, id of the heap that made it) followed by the caller's data.
// - The free blocks of a heap never touch (they are merged when a block comes
//   back) and are indexed by a tree kept inside them: a treap ordered by
//   address, each node holding the largest free size of its subtree, so the
//   lowest (or highest) block that fits is found in logarithmic time and is
//   the same block an address-ordered walk would find. A free block is at
//   least 16 bytes: its size, its two children and that largest size, the
//   links as 16-byte granule numbers from the start of the heap's memory.
// - Treap priorities are a hash of the granule number where a block ends, so
//   the tree's shape depends on the addresses only: the same traffic builds
//   the same tree.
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

// A free block as a node of its heap's tree; links are granule numbers, 0 for
// none (granule 0 holds the root heap's record, never a free block).
struct HeapFreeBlock {
  uint32_t mSize;     // including these words
  uint32_t mLeft;     // lower addresses
  uint32_t mRight;    // higher addresses
  uint32_t mLargest;  // largest mSize in the subtree rooted here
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
  // base: the start of the memory all heaps of the stack live in (16-byte
  // aligned); free blocks are numbered from it.
  HeapInstance(uint32_t id, HeapInstance* parent, bool ownsMemory, uint8_t* base);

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
  // Returns a block (header included) to the free blocks, merging it with its
  // neighbours. False when it overlaps free space already (freed twice).
  bool ReturnBlock(uint8_t* block, uint32_t size);

  // Largest (free block size - 16), 0 when there is no free block.
  uint32_t LargestFree() const;
  uint32_t FreeSum() const { return mFreeBytes; }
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
  HeapFreeBlock* Block(uint32_t granule) const {
    return reinterpret_cast<HeapFreeBlock*>(mpBase + size_t(granule) * kHeapGranule);
  }
  uint32_t Granule(const void* p) const {
    return static_cast<uint32_t>((static_cast<const uint8_t*>(p) - mpBase) / kHeapGranule);
  }
  HeapFreeBlock Read(uint32_t granule) const;
  void Write(uint32_t granule, const HeapFreeBlock& node);
  uint32_t Largest(uint32_t granule) const { return granule ? Read(granule).mLargest : 0; }
  // Stores the node with its largest size worked out from its children.
  void Refresh(uint32_t granule, HeapFreeBlock& node);
  static void SetRegionNext(HeapRegion* region, HeapRegion* next);

  // Tree operations on the subtree at `root`; each returns the new root.
  uint32_t Insert(uint32_t root, uint32_t granule, uint32_t size);
  uint32_t Erase(uint32_t root, uint32_t granule, uint32_t size);
  // Moves node `from` to `to` with a new size; nothing may lie between them
  // and the block's end must stay, so the node keeps its place.
  uint32_t Move(uint32_t root, uint32_t from, uint32_t to, uint32_t oldSize, uint32_t size);
  // Stores a node on the path to a block whose size went from oldSize to
  // newSize (0: the block left), reading its children only when the largest
  // size below it may have dropped.
  void Settle(uint32_t granule, HeapFreeBlock& node, uint32_t oldSize, uint32_t newSize);
  uint32_t Join(uint32_t low, uint32_t high);
  // Nodes below `key` go left, the others right.
  void Split(uint32_t root, uint32_t key, uint32_t* low, uint32_t* high);
  // The lowest node at or above `from` (the highest at or below `to`) of at
  // least `need` bytes; 0 when there is none.
  uint32_t FirstFit(uint32_t root, uint32_t from, uint32_t need) const;
  uint32_t LowestFit(uint32_t need) const;
  uint32_t LastFit(uint32_t root, uint32_t to, uint32_t need) const;
  uint32_t SumOf(uint32_t root) const;
  int32_t Spans(uint32_t root, HeapSpan* out, int32_t capacity, int32_t count) const;

  // Takes the block at `header` out of free block `granule`; what lies before
  // and after it stays free.
  uint8_t* Carve(uint32_t granule, const HeapFreeBlock& node, uintptr_t header, uint32_t blockSize, uint32_t requested);

  uint8_t* mpBase;
  HeapRegion* mpRegions = nullptr;
  uint32_t mRoot = 0;       // the tree of free blocks
  uint32_t mFreeBytes = 0;  // sum of their sizes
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

inline HeapFreeBlock HeapInstance::Read(uint32_t granule) const {
  const HeapFreeBlock* block = Block(granule);
  HeapPoison::Open(block, sizeof *block);
  HeapFreeBlock node = *block;
  HeapPoison::Seal(block, sizeof *block);
  return node;
}

inline void HeapInstance::Write(uint32_t granule, const HeapFreeBlock& node) {
  HeapFreeBlock* block = Block(granule);
  HeapPoison::Open(block, sizeof *block);
  *block = node;
  HeapPoison::Seal(block, sizeof *block);
}
