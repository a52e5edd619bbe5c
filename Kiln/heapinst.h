// One heap of the heap stack: its regions and its free blocks, and the block
// formats they share. Only HeapInterface drives it; it takes no lock itself.
//
// Rules:
// - Every size is a multiple of 16 and every block starts on a 16-byte
//   boundary. An allocated block is a 16-byte header (size including the
//   header, id of the heap that made the block) followed by the caller's data.
//   A free block keeps only its size, in its first word.
// - The free blocks of a heap never touch (they are merged when a block comes
//   back) and lie inside the heap's regions. They are found through an index
//   kept outside the heap's memory, over the address range the regions span,
//   cut into pages of 1 KiB:
//   - two bits per 16 bytes, one set where a free block starts and one where
//     it ends (two 64-bit words per page, side by side), which give a block's
//     free neighbours without touching them;
//   - per page, the largest free block that starts in it, and above the pages
//     a tree of 16-way nodes whose entries are at least the largest value in
//     the node below them. An entry is a size in granules in 16 bits, so a
//     node is two SSE loads and its largest entry a few integer maxima. It
//     saturates at kSaturated granules (just under 1 MiB): every larger block
//     reads as that much.
//   The lowest block that fits is the first fitting block of the leftmost page
//   whose largest block fits, so the index finds the very block an address-
//   ordered walk of the free blocks would find, in a few cache lines. A need
//   of kExactBytes or more, which a saturated entry cannot answer, reads the
//   blocks of the pages the index names and goes on to the next page when
//   none fits; the largest free block is read from the pages holding a
//   saturated value, few as only the largest blocks start there.
// - The page values are exact, but for saturation. A value that grows is
//   carried up the tree at once. One that drops is carried only to the entry
//   just above, and only by the common allocation, whose search has just read
//   the node below it; an entry left too high is lowered by the first search
//   that finds no fit below it, which costs that search one node, where
//   carrying every drop up would cost each carve and merge several.
// - The index memory comes from the platform when the heap is made (about
//   2% of the range it covers: 363 KiB for the program's 20 MiB) and goes back
//   when the heap is popped or destroyed. A heap whose index the platform
//   cannot supply is not made.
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
// In the first spare word of a block that has been freed; 0 while it is live.
constexpr uint32_t kHeapFreedMark = 0x46524545;

struct HeapBlockHeader {
  uint32_t mSize;    // including this header
  uint32_t mHeapId;  // heap that made the block
  uint32_t mSpare[2];
};
static_assert(sizeof(HeapBlockHeader) == kHeapBlockHeaderBytes);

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
  static constexpr uint32_t kPageBytes = 1024;
  static constexpr uint32_t kGranulesPerPage = kPageBytes / kHeapGranule;  // one 64-bit word
  static constexpr uint32_t kFanout = 16;                                  // index tree node: 32 bytes
  static constexpr int32_t kMaxLevels = 8;                                 // 16^8 pages: far beyond 2 GiB
  // Index entries count granules up to this many; larger blocks read as it.
  static constexpr uint32_t kSaturated = 0xFFFF;
  // Needs below this are told apart exactly by the index.
  static constexpr uint32_t kExactBytes = kSaturated * kHeapGranule;

  HeapInstance(uint32_t id, HeapInstance* parent, bool ownsMemory);

  // Takes the index over [start, end) from the platform; every region added
  // later must lie inside. False (with a message) when the platform has no
  // memory to give. An empty range gives an index that finds nothing.
  bool MakeIndex(uint8_t* start, uint8_t* end);
  // Gives the index memory back; the heap finds nothing afterwards.
  void ReleaseIndex();
  // Bytes of index memory for a range of `bytes` bytes.
  static size_t IndexBytes(size_t bytes);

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
  uint8_t* AllocateFromBottom(uint32_t need, uint32_t alignment, uint32_t requested) {
    return alignment <= kHeapGranule ? AllocateLowest(need, requested) : TakeLowestAligned(need, alignment, requested);
  }
  // The same at 16-byte alignment. A need the index cannot tell apart takes
  // the search that reads the blocks.
  uint8_t* AllocateLowest(uint32_t need, uint32_t requested) {
    return need < kExactBytes ? TakeLowest(need, requested) : TakeLowestAligned(need, kHeapGranule, requested);
  }
  // The same from the highest free block where it fits, at the highest aligned
  // position; whatever is left on either side stays free.
  uint8_t* AllocateFromTop(uint32_t need, uint32_t alignment, uint32_t requested);
  // Whether [block, block + size) lies in the range the index covers, past
  // its first granule (a region header is always there), as every block of
  // this heap does.
  bool Covers(const uint8_t* block, uint32_t size) const {
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    return at > reinterpret_cast<uintptr_t>(mpIndexStart) && at + size <= reinterpret_cast<uintptr_t>(mpIndexEnd);
  }
  // Returns a block (header included) to the free blocks, merging it with its
  // neighbours. False when its start is free already (freed twice).
  bool ReturnBlock(uint8_t* block, uint32_t size);

  // From the start of the lowest free block of at least `size` bytes to the
  // end of the highest one; false when there is none.
  bool FreeSpan(uint32_t size, uint8_t** start, uint8_t** end);

  // Largest (free block size - 16), 0 when there is no free block.
  uint32_t LargestFree();
  uint32_t FreeSum() const { return mFreeBytes; }
  uint32_t RegionSum() const;

  // Diagnostics and tests: the free blocks in address order and the regions
  // in list order. Returns the total count; fills at most `capacity` entries.
  // Not for use while another thread works on the heap.
  int32_t GetFreeSpans(HeapSpan* out, int32_t capacity);
  int32_t GetRegionSpans(HeapSpan* out, int32_t capacity) const;

  uint32_t GetId() const { return mId; }
  HeapInstance* GetParent() const { return mpParent; }
  bool OwnsMemory() const { return mbOwnsMemory; }
  // Bytes in use (region bytes less free bytes) right after the push: the
  // regions' own headers. PopHeapIfUnused compares against it.
  uint32_t mUsedAtPush = 0;
  HeapRegion* GetFirstRegion() const { return mpRegions; }
  // The owner and size of a region, read through the poisoning.
  static HeapInstance* RegionOwner(const HeapRegion* region);
  static uint32_t RegionSize(const HeapRegion* region);
  static HeapRegion* RegionNext(const HeapRegion* region);

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  // Granule number (bit of the start map) of an address inside the range,
  // and back.
  uint32_t BitOf(const void* p) const {
    return static_cast<uint32_t>(static_cast<size_t>(static_cast<const uint8_t*>(p) - mpIndexStart) / kHeapGranule);
  }
  uint8_t* AddressOf(uint32_t bit) const { return mpIndexStart + size_t(bit) * kHeapGranule; }
  // The page's words: where free blocks start, and where they end (the bit
  // of a block's last 16 bytes).
  uint64_t& Starts(uint32_t page) const { return mpBits[2 * page]; }
  uint64_t& Ends(uint32_t page) const { return mpBits[2 * page + 1]; }
  static uint64_t Bit(uint32_t bit) { return uint64_t(1) << (bit % 64); }

  // The size word of a free block.
  static uint32_t SizeAt(const uint8_t* block);
  static void SetSizeAt(uint8_t* block, uint32_t size);

  // The leftmost page at or after `from` (the rightmost at or before it)
  // whose largest block has at least `need` bytes; kNone when there is none.
  // The lowest may start at a higher level, from the entry `from` of it.
  uint32_t LowestPage(uint32_t from, uint32_t need, int32_t level = 0);
  // LowestPage(0, need), quicker for the usual fits near the bottom.
  uint32_t LowestPageFromBottom(uint32_t need);
  uint32_t HighestPage(uint32_t from, uint32_t need);
  // The largest block starting in the page, worked out from the blocks.
  uint32_t ScanPage(uint32_t page) const;
  // Stores a page's largest block; a larger one is carried up the tree.
  void SetPageLargest(uint32_t page, uint32_t largest);
  // These three are inlined into the takes and merges, and defined in
  // heapinst.cpp for use there only. LiftPage is SetPageLargest.
  inline void LiftPage(uint32_t page, int16_t largest);
  inline void RaisePage(uint32_t page, uint32_t size);
  // A block that started in `page` with `oldSize` bytes shrank or left: the
  // page is looked at again if it may have been its largest.
  inline void SettlePage(uint32_t page, uint32_t oldSize);
  // The lowest (highest) free block of at least `need` bytes and its size;
  // null when there is none.
  uint8_t* LowestBlock(uint32_t need, uint32_t* size);
  uint8_t* HighestBlock(uint32_t need, uint32_t* size);
  // The highest free start below `bit`; kNone when there is none.
  uint32_t StartBelow(uint32_t bit);
  static void SetRegionNext(HeapRegion* region, HeapRegion* next);

  // Returns a block with a free neighbour above or below, or both, merged.
  void Merge(uint8_t* block, uint32_t size, bool above, bool below);
  // The lowest block of `need` bytes, carved at 16-byte alignment, and the
  // same for a larger alignment.
  uint8_t* TakeLowest(uint32_t need, uint32_t requested);
  uint8_t* TakeLowestAligned(uint32_t need, uint32_t alignment, uint32_t requested);
  // Takes the block at `header` out of the free block at `start`; what lies
  // before and after it stays free.
  uint8_t* Carve(uint8_t* start, uint32_t size, uint8_t* header, uint32_t blockSize, uint32_t requested);
  // The last step of every take: the block of blockSize bytes at `header`
  // leaves the free bytes, gets its header and opens the bytes asked for.
  // Returns the block's data.
  uint8_t* HandOut(uint8_t* header, uint32_t blockSize, uint32_t requested);

  HeapRegion* mpRegions = nullptr;
  uint32_t mFreeBytes = 0;  // sum of the free blocks' sizes
  uint32_t mId;
  HeapInstance* mpParent;  // heap that was current when this one was pushed
  bool mbOwnsMemory;

  // The index (see the top of the file).
  uint8_t* mpIndexStart = nullptr;          // page 0 begins here
  uint8_t* mpIndexEnd = nullptr;            // end of the range given to MakeIndex
  uint64_t* mpBits = nullptr;               // two words per page, and two zero words past the last
  int16_t* mpLevel[kMaxLevels] = {};        // [0]: per page; [top]: one node
  uint32_t mLevelEntries[kMaxLevels] = {};  // per level, a multiple of 16
  int32_t mTop = 0;
  uint32_t mPages = 0;
  void* mpIndexBlock = nullptr;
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

// The whole first granule is opened: poisoning works on 8-byte units.
inline uint32_t HeapInstance::SizeAt(const uint8_t* block) {
  HeapPoison::Open(block, kHeapGranule);
  const uint32_t size = *reinterpret_cast<const uint32_t*>(block);
  HeapPoison::Seal(block, kHeapGranule);
  return size;
}

inline void HeapInstance::SetSizeAt(uint8_t* block, uint32_t size) {
  HeapPoison::Open(block, kHeapGranule);
  *reinterpret_cast<uint32_t*>(block) = size;
  HeapPoison::Seal(block, kHeapGranule);
}
