// One heap: carving blocks out of its free blocks from the bottom or the top,
// and taking them back with their neighbours merged, through the page index
// described in heapinst.h.
#include "Kiln/heapinst.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Platform/System.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

constexpr uint32_t kFanout = HeapInstance::kFanout;
constexpr uint32_t kNodeMask = kFanout - 1;
constexpr size_t kLine = 64;

uint32_t LowestBit(uint64_t bits) { return static_cast<uint32_t>(__builtin_ctzll(bits)); }
uint32_t HighestBit(uint64_t bits) { return 63u - static_cast<uint32_t>(__builtin_clzll(bits)); }

// An index entry is a block size in granules, capped at kSaturated, less
// 0x8000: signed 16-bit compares and maxima then order entries as the sizes.
constexpr int32_t kBias = 0x8000;
constexpr int16_t kNoBlock = -kBias;

inline int16_t EntryOf(uint32_t size) {
  const uint32_t granules = size / kHeapGranule;
  return static_cast<int16_t>(
      static_cast<int32_t>(granules < HeapInstance::kSaturated ? granules : HeapInstance::kSaturated) - kBias);
}
inline uint32_t BytesOf(int16_t entry) { return static_cast<uint32_t>(entry + kBias) * kHeapGranule; }
constexpr int16_t kSaturatedEntry = static_cast<int16_t>(static_cast<int32_t>(HeapInstance::kSaturated) - kBias);

#if defined(__SSE2__)

// Bit k set where node[k] >= key, the entry of a need of 16 bytes or more.
inline uint32_t AtLeast(const int16_t* node, int16_t key) {
  const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(key - 1));
  const __m128i* v = reinterpret_cast<const __m128i*>(node);
  const __m128i a = _mm_cmpgt_epi16(_mm_load_si128(v), limit);
  const __m128i b = _mm_cmpgt_epi16(_mm_load_si128(v + 1), limit);
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
}

// The largest entry of a node, in every lane.
inline __m128i NodeMaxLanes(const int16_t* node) {
  const __m128i* v = reinterpret_cast<const __m128i*>(node);
  __m128i m = _mm_max_epi16(_mm_load_si128(v), _mm_load_si128(v + 1));
  m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = _mm_max_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_max_epi16(m,
                       _mm_shufflehi_epi16(_mm_shufflelo_epi16(m, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1)));
}

inline int16_t NodeMax(const int16_t* node) { return static_cast<int16_t>(_mm_cvtsi128_si32(NodeMaxLanes(node))); }

// An entry is written as the whole 16 bytes a search reads it in, so that a
// search soon after takes the value from the store instead of waiting for
// the store to reach the cache.
alignas(16) constexpr int16_t kLaneMasks[8][8] = {
    {-1, 0, 0, 0, 0, 0, 0, 0}, {0, -1, 0, 0, 0, 0, 0, 0}, {0, 0, -1, 0, 0, 0, 0, 0}, {0, 0, 0, -1, 0, 0, 0, 0},
    {0, 0, 0, 0, -1, 0, 0, 0}, {0, 0, 0, 0, 0, -1, 0, 0}, {0, 0, 0, 0, 0, 0, -1, 0}, {0, 0, 0, 0, 0, 0, 0, -1}};

// `lanes` holds the value in every lane.
inline void SetEntryLanes(int16_t* entry, __m128i lanes) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(entry);
  __m128i* chunk = reinterpret_cast<__m128i*>(at & ~uintptr_t(15));
  const __m128i lane = _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneMasks[(at >> 1) & 7]));
  const __m128i kept = _mm_andnot_si128(lane, _mm_load_si128(chunk));
  _mm_store_si128(chunk, _mm_or_si128(kept, _mm_and_si128(lane, lanes)));
}

inline void SetEntry(int16_t* entry, int16_t value) { SetEntryLanes(entry, _mm_set1_epi16(value)); }

// The entry above a node takes the node's largest; kept in vector registers,
// as the next search waits for it.
inline void SetEntryToMax(int16_t* entry, const int16_t* node) { SetEntryLanes(entry, NodeMaxLanes(node)); }

#else

inline uint32_t AtLeast(const int16_t* node, int16_t key) {
  uint32_t mask = 0;
  for (uint32_t k = 0; k < kFanout; ++k) mask |= uint32_t(node[k] >= key) << k;
  return mask;
}

inline int16_t NodeMax(const int16_t* node) {
  int16_t m = node[0];
  for (uint32_t k = 1; k < kFanout; ++k) m = node[k] > m ? node[k] : m;
  return m;
}

inline void SetEntry(int16_t* entry, int16_t value) { *entry = value; }

inline void SetEntryToMax(int16_t* entry, const int16_t* node) { *entry = NodeMax(node); }

#endif

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

HeapInstance::HeapInstance(uint32_t id, HeapInstance* parent, bool ownsMemory)
    : mId(id), mpParent(parent), mbOwnsMemory(ownsMemory) {}

// ---- The index -----------------------------------------------------------------

size_t HeapInstance::IndexBytes(size_t bytes) {
  const size_t pages = bytes / kPageBytes + 1;
  size_t total = kLine + RoundUp(2 * (pages + 1) * sizeof(uint64_t), kLine);
  for (size_t entries = RoundUp(pages, kFanout);; entries = RoundUp(entries / kFanout, kFanout)) {
    total += entries * sizeof(int16_t);
    if (entries == kFanout) break;
  }
  return total;
}

bool HeapInstance::MakeIndex(uint8_t* start, uint8_t* end) {
  const size_t bytes = end > start ? static_cast<size_t>(end - start) : 0;
  const size_t total = IndexBytes(bytes);
  void* block = Platform::AllocateProcessBlock(total);
  if (!block) {
    DebugPrintf("Heap: the platform could not supply %zu bytes for the index of heap %u\n", total, mId);
    return false;
  }
  Platform::PrefaultPages(block, total);
  memset(block, 0, total);
  mpIndexBlock = block;
  mpIndexStart = start;
  mpIndexEnd = start + bytes;
  mPages = static_cast<uint32_t>(bytes / kPageBytes + 1);

  // Cache-line aligned: the bit words, then each level of the tree.
  auto* at = reinterpret_cast<uint8_t*>(RoundUp(Address(block), kLine));
  mpBits = reinterpret_cast<uint64_t*>(at);
  at += RoundUp(2 * (mPages + 1) * sizeof(uint64_t), kLine);
  mTop = 0;
  for (size_t entries = RoundUp(mPages, kFanout);; entries = RoundUp(entries / kFanout, kFanout)) {
    mpLevel[mTop] = reinterpret_cast<int16_t*>(at);
    mLevelEntries[mTop] = static_cast<uint32_t>(entries);
    at += entries * sizeof(int16_t);
    if (entries == kFanout) break;
    ++mTop;
  }
  for (int16_t* entry = mpLevel[0]; entry != reinterpret_cast<int16_t*>(at); ++entry) *entry = kNoBlock;
  return true;
}

void HeapInstance::ReleaseIndex() {
  if (mpIndexBlock) Platform::FreeProcessBlock(mpIndexBlock);
  mpIndexBlock = nullptr;
  mpIndexEnd = mpIndexStart;
  mpBits = nullptr;
  for (int16_t*& level : mpLevel) level = nullptr;
  mPages = 0;
  mTop = 0;
  mFreeBytes = 0;
}

uint32_t HeapInstance::LowestPage(uint32_t from, uint32_t need, int32_t level) {
  if (!mpIndexBlock) return kNone;
  const int16_t key = EntryOf(need);
  uint32_t at = from;
  for (;;) {
    // Up through the nodes to the right of `at` until one holds a fit.
    uint32_t fits;
    for (;;) {
      if (at >= mLevelEntries[level]) return kNone;
      fits = AtLeast(mpLevel[level] + (at & ~kNodeMask), key) & (0xFFFFu << (at & kNodeMask));
      if (fits) break;
      if (level == mTop) return kNone;
      at = at / kFanout + 1;
      ++level;
    }
    // Down along the leftmost fitting entries. An entry over a node that
    // holds no fit was too high: it gets the node's largest, and the search
    // goes on to its right.
    for (;;) {
      at = (at & ~kNodeMask) + LowestBit(fits);
      if (level == 0) return at;
      --level;
      at *= kFanout;
      fits = AtLeast(mpLevel[level] + at, key);
      if (!fits) break;
    }
    SetEntryToMax(&mpLevel[level + 1][at / kFanout], mpLevel[level] + at);
    at = at / kFanout + 1;
    ++level;
  }
}

// Most allocations from the bottom find their page below the first two nodes
// of the second level (512 pages), which are read first, at once, and the
// page through them, also when it lies in the first 16: one more read that
// never waits on a mispredicted test of those 16. Past them the search goes
// on from the third level. An entry found too high is lowered by the common
// search, which goes on to its right; a small heap takes it whole.
inline uint32_t HeapInstance::LowestPageFromBottom(uint32_t need) {
  if (mTop > 1) {
    // A second level under a third has two nodes at least.
    const int16_t key = EntryOf(need);
    if (const uint32_t groups = AtLeast(mpLevel[1], key) | AtLeast(mpLevel[1] + kFanout, key) << kFanout) {
      const uint32_t node = LowestBit(groups) * kFanout;
      if (const uint32_t fits = AtLeast(mpLevel[0] + node, key)) return node + LowestBit(fits);
      return LowestPage(node / kFanout, need, 1);
    }
    return LowestPage(2, need, 2);
  }
  return LowestPage(0, need);
}

uint32_t HeapInstance::HighestPage(uint32_t from, uint32_t need) {
  if (!mpIndexBlock) return kNone;
  const int16_t key = EntryOf(need);
  uint32_t at = from < mPages ? from : mPages - 1;
  int32_t level = 0;
  bool entered = false;
  for (;;) {
    const int16_t* node = mpLevel[level] + (at & ~kNodeMask);
    const uint32_t fits = AtLeast(node, key) & (0xFFFFu >> (kNodeMask - (at & kNodeMask)));
    if (fits) {
      at = (at & ~kNodeMask) + HighestBit(fits);
      if (level == 0) return at;
      --level;
      at = at * kFanout + kNodeMask;
      entered = true;
      continue;
    }
    if (level == mTop) return kNone;
    const uint32_t above = at / kFanout;
    if (entered) SetEntryToMax(&mpLevel[level + 1][above], node);
    if (above == 0) return kNone;
    at = above - 1;
    ++level;
    entered = false;
  }
}

uint32_t HeapInstance::ScanPage(uint32_t page) const {
  uint32_t largest = 0;
  for (uint64_t starts = Starts(page); starts; starts &= starts - 1) {
    const uint32_t size = SizeAt(AddressOf(page * 64 + LowestBit(starts)));
    largest = size > largest ? size : largest;
  }
  return largest;
}

__attribute__((always_inline)) inline void HeapInstance::LiftPage(uint32_t page, int16_t largest) {
  const int16_t old = mpLevel[0][page];
  SetEntry(&mpLevel[0][page], largest);
  if (largest <= old) return;  // the entries above stay high enough
  // The first entry above takes it without a test; higher up, most entries
  // hold more already.
  if (mTop == 0) return;
  int16_t* first = &mpLevel[1][page / kFanout];
  SetEntry(first, *first > largest ? *first : largest);
  for (int32_t level = 2; level <= mTop; ++level) {
    page /= kFanout;
    int16_t* entry = &mpLevel[level][page / kFanout];
    if (*entry >= largest) return;
    SetEntry(entry, largest);
  }
}

void HeapInstance::SetPageLargest(uint32_t page, uint32_t largest) { LiftPage(page, EntryOf(largest)); }

inline void HeapInstance::RaisePage(uint32_t page, uint32_t size) {
  const int16_t entry = EntryOf(size);
  if (entry > mpLevel[0][page]) LiftPage(page, entry);
}

inline void HeapInstance::SettlePage(uint32_t page, uint32_t oldSize) {
  if (EntryOf(oldSize) >= mpLevel[0][page]) LiftPage(page, EntryOf(ScanPage(page)));
}

// ---- Regions --------------------------------------------------------------------

HeapInstance* HeapInstance::RegionOwner(const HeapRegion* region) {
  HeapPoison::Open(region, sizeof *region);
  HeapInstance* owner = region->mpOwner;
  HeapPoison::Seal(region, sizeof *region);
  return owner;
}

uint32_t HeapInstance::RegionSize(const HeapRegion* region) {
  HeapPoison::Open(region, sizeof *region);
  uint32_t size = region->mSize;
  HeapPoison::Seal(region, sizeof *region);
  return size;
}

HeapRegion* HeapInstance::RegionNext(const HeapRegion* region) {
  HeapPoison::Open(region, sizeof *region);
  HeapRegion* next = region->mpNext;
  HeapPoison::Seal(region, sizeof *region);
  return next;
}

void HeapInstance::SetRegionNext(HeapRegion* region, HeapRegion* next) {
  HeapPoison::Open(region, sizeof *region);
  region->mpNext = next;
  HeapPoison::Seal(region, sizeof *region);
}

HeapRegion* HeapInstance::AddRegion(uint8_t* start, uint32_t size, HeapInstance* owner) {
  auto* region = reinterpret_cast<HeapRegion*>(start);
  HeapPoison::Open(region, sizeof *region);
  region->mpOwner = owner;
  region->mSpare = 0;
  region->mSize = size;
  region->mpNext = mpRegions;
  region->mPad = 0;
  HeapPoison::Seal(region, sizeof *region);
  mpRegions = region;
  ReturnBlock(start + kHeapRegionHeaderBytes, size - kHeapRegionHeaderBytes);
  return region;
}

// ---- Finding blocks -----------------------------------------------------------
// A page whose value fits holds a block that fits, unless the need is as
// large as a saturated entry: then the blocks are read, and a page without a
// fit sends the search on to the next.

uint8_t* HeapInstance::LowestBlock(uint32_t need, uint32_t* size) {
  for (uint32_t page = LowestPage(0, need); page != kNone; page = LowestPage(page + 1, need)) {
    for (uint64_t starts = Starts(page); starts; starts &= starts - 1) {
      uint8_t* start = AddressOf(page * 64 + LowestBit(starts));
      *size = SizeAt(start);
      if (*size >= need) return start;
    }
  }
  return nullptr;
}

uint8_t* HeapInstance::HighestBlock(uint32_t need, uint32_t* size) {
  for (uint32_t page = HighestPage(kNone, need); page != kNone; page = page ? HighestPage(page - 1, need) : kNone) {
    for (uint64_t starts = Starts(page); starts;) {
      const uint32_t bit = HighestBit(starts);
      starts &= ~Bit(bit);
      uint8_t* start = AddressOf(page * 64 + bit);
      *size = SizeAt(start);
      if (*size >= need) return start;
    }
  }
  return nullptr;
}

uint32_t HeapInstance::StartBelow(uint32_t bit) {
  const uint32_t page = bit / 64;
  if (const uint64_t low = Starts(page) & (Bit(bit) - 1)) return page * 64 + HighestBit(low);
  if (page > 0 && Starts(page - 1)) return (page - 1) * 64 + HighestBit(Starts(page - 1));
  const uint32_t lower = page > 0 ? HighestPage(page - 1, kHeapGranule) : kNone;
  return lower == kNone ? kNone : lower * 64 + HighestBit(Starts(lower));
}

// ---- Allocation ------------------------------------------------------------------

inline uint8_t* HeapInstance::HandOut(uint8_t* header, uint32_t blockSize, uint32_t requested) {
  mFreeBytes -= blockSize;

  auto* h = reinterpret_cast<HeapBlockHeader*>(header);
  HeapPoison::Open(h, sizeof *h);
  h->mSize = blockSize;
  h->mHeapId = mId;
  h->mSpare[0] = h->mSpare[1] = 0;
  HeapPoison::Seal(h, sizeof *h);

  // Free space is sealed whole, so only the bytes asked for are opened; the
  // rounding tail behind them stays sealed.
  uint8_t* data = header + kHeapBlockHeaderBytes;
  HeapPoison::Open(data, requested);
  return data;
}

uint8_t* HeapInstance::Carve(uint8_t* start, uint32_t size, uint8_t* header, uint32_t blockSize, uint32_t requested) {
  // [gap before the header] [the block] [rest after it]
  const uint32_t startBit = BitOf(start);
  const uint32_t gap = static_cast<uint32_t>(header - start);
  const uint32_t rest = size - gap - blockSize;
  if (gap) {
    SetSizeAt(start, gap);
    const uint32_t gapEnd = startBit + gap / kHeapGranule - 1;
    Ends(gapEnd / 64) |= Bit(gapEnd);
  } else {
    Starts(startBit / 64) &= ~Bit(startBit);
  }
  uint32_t restPage = startBit / 64;
  if (rest) {
    // The rest keeps the block's end.
    const uint32_t restBit = BitOf(header + blockSize);
    restPage = restBit / 64;
    Starts(restPage) |= Bit(restBit);
    SetSizeAt(header + blockSize, rest);
  } else {
    const uint32_t last = startBit + size / kHeapGranule - 1;
    Ends(last / 64) &= ~Bit(last);
  }
  // A rest that left the page is the first free block of its own.
  SettlePage(startBit / 64, size);
  if (restPage != startBit / 64) RaisePage(restPage, rest);
  return HandOut(header, blockSize, requested);
}

// The common case on its own: every block of `need` bytes fits, so the
// lowest one is the place, and the page's largest block is worked out from
// the sizes read on the way to it. The need is below the saturated size, so
// the page found holds a fit.
uint8_t* HeapInstance::TakeLowest(uint32_t need, uint32_t requested) {
  const uint32_t page = LowestPageFromBottom(need);
  if (page == kNone) return nullptr;
  uint64_t starts = Starts(page);
  const int16_t value = mpLevel[0][page];
  uint32_t before = 0;  // the largest block below the one taken
  uint32_t bit = page * 64 + LowestBit(starts);
  uint32_t size;
  if ((starts & (starts - 1)) == 0 && value != kSaturatedEntry) {
    // The page's only block: its size is the page's value, and the block's
    // own memory need not be waited for.
    size = BytesOf(value);
  } else {
    for (;; starts &= starts - 1) {
      bit = page * 64 + LowestBit(starts);
      size = SizeAt(AddressOf(bit));
      if (size >= need) break;
      before = size > before ? size : before;
    }
  }
  uint8_t* header = AddressOf(bit);
  // A rest of 16 bytes or less is not worth a free block: it goes along.
  // Without a branch: whether a rest is left is as good as random.
  const uint32_t over = size - need;
  const uint32_t keep = 0u - static_cast<uint32_t>(over > kHeapGranule);  // all ones when a rest is left
  const uint32_t rest = over & keep;
  const uint32_t blockSize = size - rest;
  const uint64_t hasRest = rest != 0;
  const uint32_t restBit = bit + blockSize / kHeapGranule;  // just past the block when there is no rest
  const uint32_t restPage = restBit / 64;
  const uint32_t last = bit + size / kHeapGranule - 1;
  Starts(page) &= ~Bit(bit);
  Starts(restPage) |= hasRest << (restBit % 64);
  Ends(last / 64) &= ~((hasRest ^ 1) << (last % 64));
  if (HeapPoison::kActive) {
    if (rest) SetSizeAt(header + blockSize, rest);
  } else {
    // Past the block there is someone else's header: a missing rest writes
    // its 0 to a scratch word instead.
    uint32_t scratch;
    *(rest ? reinterpret_cast<uint32_t*>(header + blockSize) : &scratch) = rest;
  }
  if (EntryOf(size) >= value) {
    // The page's largest block shrank or left: the rest of the page is only
    // what lies above it.
    uint32_t largest = before;
    for (uint64_t later = starts & (starts - 1); later; later &= later - 1) {
      const uint32_t at = SizeAt(AddressOf(page * 64 + LowestBit(later)));
      largest = at > largest ? at : largest;
    }
    if (restPage == page && rest > largest) largest = rest;
    SetEntry(&mpLevel[0][page], EntryOf(largest));
    // The node was just searched: the entry above it is made exact at once,
    // which spares the next searches a descent into a node that holds no fit.
    if (mTop > 0) SetEntryToMax(&mpLevel[1][page / kFanout], mpLevel[0] + (page & ~kNodeMask));
  }
  if (restPage != page) RaisePage(restPage, rest);
  return HandOut(header, blockSize, requested);
}

uint8_t* HeapInstance::TakeLowestAligned(uint32_t need, uint32_t alignment, uint32_t requested) {
  uint32_t size;
  // Blocks of `need` bytes or more, lowest first, until one fits once its
  // data address is aligned.
  const uintptr_t mask = ~(static_cast<uintptr_t>(alignment) - 1);
  for (uint32_t page = LowestPage(0, need); page != kNone; page = LowestPage(page + 1, need)) {
    for (uint64_t starts = Starts(page); starts; starts &= starts - 1) {
      uint8_t* start = AddressOf(page * 64 + LowestBit(starts));
      size = SizeAt(start);
      if (size < need) continue;
      const uintptr_t end = Address(start) + size;
      // The header goes where its data address meets the alignment.
      const uintptr_t header =
          ((Address(start) + kHeapBlockHeaderBytes + alignment - 1) & mask) - kHeapBlockHeaderBytes;
      if (header + need > end) continue;
      const uintptr_t whole = end - header;
      const uint32_t blockSize = whole - need > kHeapGranule ? need : static_cast<uint32_t>(whole);
      return Carve(start, size, start + (header - Address(start)), blockSize, requested);
    }
  }
  return nullptr;
}

uint8_t* HeapInstance::AllocateFromTop(uint32_t need, uint32_t alignment, uint32_t requested) {
  const uintptr_t mask = ~(static_cast<uintptr_t>(alignment) - 1);
  for (uint32_t page = HighestPage(kNone, need); page != kNone; page = page ? HighestPage(page - 1, need) : kNone) {
    for (uint64_t starts = Starts(page); starts;) {
      const uint32_t bit = HighestBit(starts);
      starts &= ~Bit(bit);
      uint8_t* start = AddressOf(page * 64 + bit);
      const uint32_t size = SizeAt(start);
      if (size < need) continue;
      // The highest header position whose data address meets the alignment.
      const uintptr_t data = (Address(start) + size - need + kHeapBlockHeaderBytes) & mask;
      if (data < Address(start) + kHeapBlockHeaderBytes) continue;
      return Carve(start, size, start + (data - kHeapBlockHeaderBytes - Address(start)), need, requested);
    }
  }
  return nullptr;
}

bool HeapInstance::ReturnBlock(uint8_t* block, uint32_t size) {
  if (!mpIndexBlock) return false;
  const uint32_t bit = BitOf(block);
  const uint32_t endBit = bit + size / kHeapGranule;  // just past the block
  if (Starts(bit / 64) & Bit(bit)) return false;

  HeapPoison::Seal(block, size);
  mFreeBytes += size;
  const bool above = (Starts(endBit / 64) & Bit(endBit)) != 0;
  const bool below = bit > 0 && (Ends((bit - 1) / 64) & Bit(bit - 1)) != 0;
  if (above || below) {
    Merge(block, size, above, below);
  } else {
    // Between two live blocks: a free block of its own.
    Starts(bit / 64) |= Bit(bit);
    Ends((endBit - 1) / 64) |= Bit(endBit - 1);
    SetSizeAt(block, size);
    RaisePage(bit / 64, size);
  }
  return true;
}

void HeapInstance::Merge(uint8_t* block, uint32_t size, bool above, bool below) {
  const uint32_t bit = BitOf(block);
  const uint32_t endBit = bit + size / kHeapGranule;
  uint32_t merged = size;
  // A free block above gives its end to the merged block; else the block's
  // own last granule ends it. The block above leaves its page, which is
  // settled at once unless the merged block may start there: then the merged
  // block, larger, takes its place.
  uint32_t aboveSize = 0;
  const uint32_t abovePage = endBit / 64;
  if (above) {
    aboveSize = SizeAt(block + size);
    merged += aboveSize;
    Starts(abovePage) &= ~Bit(endBit);
    if (abovePage != bit / 64) SettlePage(abovePage, aboveSize);
  } else {
    Ends((endBit - 1) / 64) |= Bit(endBit - 1);
  }
  uint32_t start = bit;
  if (below) {
    // A free block ends just below: it is the highest start below the block.
    Ends((bit - 1) / 64) &= ~Bit(bit - 1);
    start = StartBelow(bit);
    merged += (bit - start) * kHeapGranule;  // the block below ends at the freed one
    if (above && abovePage == bit / 64 && abovePage != start / 64) SettlePage(abovePage, aboveSize);
  } else {
    Starts(bit / 64) |= Bit(bit);
  }
  SetSizeAt(AddressOf(start), merged);
  RaisePage(start / 64, merged);
}

bool HeapInstance::FreeSpan(uint32_t size, uint8_t** start, uint8_t** end) {
  uint32_t lowSize = 0, highSize = 0;
  uint8_t* low = LowestBlock(size, &lowSize);
  uint8_t* high = low ? HighestBlock(size, &highSize) : nullptr;
  if (!high) return false;
  *start = low;
  *end = high + highSize;
  return true;
}

uint32_t HeapInstance::LargestFree() {
  if (!mpIndexBlock) return 0;
  // A saturated entry only says "this much or more": the blocks of the pages
  // holding one, few as only the largest blocks reach it, are read instead.
  uint32_t largest = 0;
  for (uint32_t page = LowestPage(0, kExactBytes); page != kNone; page = LowestPage(page + 1, kExactBytes)) {
    const uint32_t size = ScanPage(page);
    largest = size > largest ? size : largest;
  }
  // Else down along entries holding the top value; one that is higher than
  // the node below it is lowered, and the walk starts again.
  for (bool exact = largest != 0; !exact;) {
    const int16_t top = NodeMax(mpLevel[mTop]);
    largest = BytesOf(top);
    exact = true;
    uint32_t at = 0;
    for (int32_t level = mTop; level > 0 && largest; --level) {
      at = (at & ~kNodeMask) + LowestBit(AtLeast(mpLevel[level] + (at & ~kNodeMask), top));
      const int16_t below = NodeMax(mpLevel[level - 1] + at * kFanout);
      if (below < top) {
        SetEntry(&mpLevel[level][at], below);
        exact = false;
        break;
      }
      at *= kFanout;
    }
  }
  return largest > kHeapBlockHeaderBytes ? (largest - kHeapBlockHeaderBytes) & ~(kHeapGranule - 1) : 0;
}

uint32_t HeapInstance::RegionSum() const {
  uint32_t sum = 0;
  for (const HeapRegion* region = mpRegions; region; region = RegionNext(region)) sum += RegionSize(region);
  return sum;
}

int32_t HeapInstance::GetFreeSpans(HeapSpan* out, int32_t capacity) {
  int32_t count = 0;
  for (uint32_t page = LowestPage(0, kHeapGranule); page != kNone; page = LowestPage(page + 1, kHeapGranule)) {
    for (uint64_t starts = Starts(page); starts; starts &= starts - 1, ++count) {
      uint8_t* at = AddressOf(page * 64 + LowestBit(starts));
      if (out && count < capacity) out[count] = {at, SizeAt(at)};
    }
  }
  return count;
}

int32_t HeapInstance::GetRegionSpans(HeapSpan* out, int32_t capacity) const {
  int32_t count = 0;
  for (const HeapRegion* region = mpRegions; region; region = RegionNext(region), ++count) {
    if (out && count < capacity)
      out[count] = {reinterpret_cast<uint8_t*>(const_cast<HeapRegion*>(region)), RegionSize(region)};
  }
  return count;
}
