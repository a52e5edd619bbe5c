// One heap: carving blocks out of its free blocks from the bottom or the top,
// and taking them back with their neighbours merged. The free blocks form a
// treap by address whose nodes carry the largest free size below them.
#include "Kiln/heapinst.h"

namespace {

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The treap priority of a free block: a fixed mix of the granule number of
// its end. Carving from the bottom of a block and merging a block into the
// one above it keep the end, so the node keeps its place and only moves.
// The mix is a bijection, and free blocks never share an end, so no two
// blocks tie.
uint32_t Priority(uint32_t endGranule) {
  uint32_t x = endGranule;
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  return x;
}

uint32_t Max(uint32_t a, uint32_t b) { return a > b ? a : b; }

}  // namespace

HeapInstance::HeapInstance(uint32_t id, HeapInstance* parent, bool ownsMemory, uint8_t* base)
    : mpBase(base), mId(id), mpParent(parent), mbOwnsMemory(ownsMemory) {}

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

// ---- The tree ------------------------------------------------------------------

void HeapInstance::Refresh(uint32_t granule, HeapFreeBlock& node) {
  node.mLargest = Max(node.mSize, Max(Largest(node.mLeft), Largest(node.mRight)));
  Write(granule, node);
}

uint32_t HeapInstance::Insert(uint32_t root, uint32_t granule, uint32_t size) {
  HeapFreeBlock node = root ? Read(root) : HeapFreeBlock{};
  if (root == 0 || Priority(granule + size / kHeapGranule) > Priority(root + node.mSize / kHeapGranule)) {
    HeapFreeBlock fresh{size, 0, 0, size};
    Split(root, granule, &fresh.mLeft, &fresh.mRight);
    Refresh(granule, fresh);
    return granule;
  }
  if (granule < root) {
    node.mLeft = Insert(node.mLeft, granule, size);
  } else {
    node.mRight = Insert(node.mRight, granule, size);
  }
  node.mLargest = Max(node.mLargest, size);
  Write(root, node);
  return root;
}

void HeapInstance::Split(uint32_t root, uint32_t key, uint32_t* low, uint32_t* high) {
  if (root == 0) {
    *low = *high = 0;
    return;
  }
  HeapFreeBlock node = Read(root);
  if (root < key) {
    Split(node.mRight, key, &node.mRight, high);
    *low = root;
  } else {
    Split(node.mLeft, key, low, &node.mLeft);
    *high = root;
  }
  Refresh(root, node);
}

uint32_t HeapInstance::Join(uint32_t low, uint32_t high) {
  if (low == 0) return high;
  if (high == 0) return low;
  HeapFreeBlock lowNode = Read(low), highNode = Read(high);
  if (Priority(low + lowNode.mSize / kHeapGranule) > Priority(high + highNode.mSize / kHeapGranule)) {
    lowNode.mRight = Join(lowNode.mRight, high);
    Refresh(low, lowNode);
    return low;
  }
  highNode.mLeft = Join(low, highNode.mLeft);
  Refresh(high, highNode);
  return high;
}

uint32_t HeapInstance::Erase(uint32_t root, uint32_t granule, uint32_t size) {
  HeapFreeBlock node = Read(root);
  if (root == granule) return Join(node.mLeft, node.mRight);
  if (granule < root) {
    node.mLeft = Erase(node.mLeft, granule, size);
  } else {
    node.mRight = Erase(node.mRight, granule, size);
  }
  Settle(root, node, size, 0);
  return root;
}

void HeapInstance::Settle(uint32_t granule, HeapFreeBlock& node, uint32_t oldSize, uint32_t newSize) {
  if (newSize >= node.mLargest) {
    node.mLargest = newSize;
  } else if (oldSize >= node.mLargest) {
    // The block that was the largest here shrank or left: look again.
    Refresh(granule, node);
    return;
  }
  Write(granule, node);
}

uint32_t HeapInstance::Move(uint32_t root, uint32_t from, uint32_t to, uint32_t oldSize, uint32_t size) {
  HeapFreeBlock node = Read(root);
  if (root == from) {
    node.mSize = size;
    Settle(to, node, oldSize, size);
    return to;
  }
  if (from < root) {
    node.mLeft = Move(node.mLeft, from, to, oldSize, size);
  } else {
    node.mRight = Move(node.mRight, from, to, oldSize, size);
  }
  Settle(root, node, oldSize, size);
  return root;
}

uint32_t HeapInstance::LowestFit(uint32_t need) const {
  if (Largest(mRoot) < need) return 0;
  // Every step keeps a subtree whose largest block fits.
  for (uint32_t at = mRoot;;) {
    const HeapFreeBlock node = Read(at);
    if (node.mLeft && Largest(node.mLeft) >= need) {
      at = node.mLeft;
    } else if (node.mSize >= need) {
      return at;
    } else {
      at = node.mRight;
    }
  }
}

uint32_t HeapInstance::FirstFit(uint32_t root, uint32_t from, uint32_t need) const {
  if (root == 0) return 0;
  const HeapFreeBlock node = Read(root);
  if (node.mLargest < need) return 0;
  if (root < from) return FirstFit(node.mRight, from, need);
  if (uint32_t found = FirstFit(node.mLeft, from, need)) return found;
  if (node.mSize >= need) return root;
  return FirstFit(node.mRight, from, need);
}

uint32_t HeapInstance::LastFit(uint32_t root, uint32_t to, uint32_t need) const {
  if (root == 0) return 0;
  const HeapFreeBlock node = Read(root);
  if (node.mLargest < need) return 0;
  if (root > to) return LastFit(node.mLeft, to, need);
  if (uint32_t found = LastFit(node.mRight, to, need)) return found;
  if (node.mSize >= need) return root;
  return LastFit(node.mLeft, to, need);
}

uint32_t HeapInstance::SumOf(uint32_t root) const {
  if (root == 0) return 0;
  const HeapFreeBlock node = Read(root);
  return node.mSize + SumOf(node.mLeft) + SumOf(node.mRight);
}

int32_t HeapInstance::Spans(uint32_t root, HeapSpan* out, int32_t capacity, int32_t count) const {
  if (root == 0) return count;
  const HeapFreeBlock node = Read(root);
  count = Spans(node.mLeft, out, capacity, count);
  if (out && count < capacity) out[count] = {reinterpret_cast<uint8_t*>(Block(root)), node.mSize};
  return Spans(node.mRight, out, capacity, count + 1);
}

// ---- Allocation ------------------------------------------------------------------

uint8_t* HeapInstance::Carve(uint32_t granule, const HeapFreeBlock& node, uintptr_t header, uint32_t blockSize,
                             uint32_t requested) {
  const uintptr_t start = Address(Block(granule));
  const uintptr_t end = start + node.mSize;
  const uintptr_t restStart = header + blockSize;

  // [gap before the header] [the block] [rest after it]; a rest alone keeps
  // the block's end and so its node.
  const uint32_t restGranule = Granule(reinterpret_cast<void*>(restStart));
  const uint32_t restSize = static_cast<uint32_t>(end - restStart);
  if (header == start) {
    mRoot = restSize ? Move(mRoot, granule, restGranule, node.mSize, restSize) : Erase(mRoot, granule, node.mSize);
  } else {
    mRoot = Erase(mRoot, granule, node.mSize);
    mRoot = Insert(mRoot, granule, static_cast<uint32_t>(header - start));
    if (restSize) mRoot = Insert(mRoot, restGranule, restSize);
  }
  mFreeBytes -= blockSize;

  auto* h = reinterpret_cast<HeapBlockHeader*>(header);
  HeapPoison::Open(h, sizeof *h);
  h->mSize = blockSize;
  h->mHeapId = mId;
  h->mSpare[0] = h->mSpare[1] = 0;
  HeapPoison::Seal(h, sizeof *h);

  // Free space is sealed whole, so only the bytes asked for are opened; the
  // rounding tail behind them stays sealed.
  uint8_t* data = reinterpret_cast<uint8_t*>(header) + kHeapBlockHeaderBytes;
  HeapPoison::Open(data, requested);
  return data;
}

uint8_t* HeapInstance::AllocateFromBottom(uint32_t need, uint32_t alignment, uint32_t requested) {
  const uintptr_t mask = ~(static_cast<uintptr_t>(alignment) - 1);
  // Blocks of `need` bytes or more, lowest first, until one fits once its
  // data address is aligned (with 16-byte alignment the first one does).
  for (uint32_t granule = LowestFit(need); granule != 0; granule = FirstFit(mRoot, granule + 1, need)) {
    const HeapFreeBlock node = Read(granule);
    const uintptr_t start = Address(Block(granule));
    const uintptr_t end = start + node.mSize;
    // The header goes where its data address meets the alignment.
    const uintptr_t header = ((start + kHeapBlockHeaderBytes + alignment - 1) & mask) - kHeapBlockHeaderBytes;
    if (header + need <= end) {
      const uintptr_t whole = end - header;
      // A rest of 16 bytes or less is not worth a free block: it goes along.
      const uint32_t blockSize = whole - need > kHeapGranule ? need : static_cast<uint32_t>(whole);
      return Carve(granule, node, header, blockSize, requested);
    }
  }
  return nullptr;
}

uint8_t* HeapInstance::AllocateFromTop(uint32_t need, uint32_t alignment, uint32_t requested) {
  const uintptr_t mask = ~(static_cast<uintptr_t>(alignment) - 1);
  for (uint32_t granule = LastFit(mRoot, UINT32_MAX, need); granule != 0; granule = LastFit(mRoot, granule - 1, need)) {
    const HeapFreeBlock node = Read(granule);
    const uintptr_t start = Address(Block(granule));
    const uintptr_t end = start + node.mSize;
    const uintptr_t data = (end - need + kHeapBlockHeaderBytes) & mask;
    if (data >= start + kHeapBlockHeaderBytes) {
      return Carve(granule, node, data - kHeapBlockHeaderBytes, need, requested);
    }
  }
  return nullptr;
}

bool HeapInstance::ReturnBlock(uint8_t* block, uint32_t size) {
  const uint32_t granule = Granule(block);
  const uint32_t endGranule = granule + size / kHeapGranule;
  // The free neighbours: the highest block below and the lowest at or above.
  uint32_t below = 0, above = 0;
  HeapFreeBlock belowNode{}, aboveNode{};
  for (uint32_t at = mRoot; at != 0;) {
    const HeapFreeBlock node = Read(at);
    if (at < granule) {
      below = at;
      belowNode = node;
      at = node.mRight;
    } else {
      above = at;
      aboveNode = node;
      at = node.mLeft;
    }
  }
  // A block that overlaps free space was freed before: keep the tree intact.
  if (below && below + belowNode.mSize / kHeapGranule > granule) return false;
  if (above && above < endGranule) return false;

  HeapPoison::Seal(block, size);
  mFreeBytes += size;
  // A merge with the block above keeps that block's end and so its node.
  const bool mergeBelow = below && below + belowNode.mSize / kHeapGranule == granule;
  const bool mergeAbove = above && above == endGranule;
  if (mergeAbove) {
    if (mergeBelow) mRoot = Erase(mRoot, below, belowNode.mSize);
    const uint32_t start = mergeBelow ? below : granule;
    const uint32_t merged = (mergeBelow ? belowNode.mSize : 0) + size + aboveNode.mSize;
    mRoot = Move(mRoot, above, start, aboveNode.mSize, merged);
  } else if (mergeBelow) {
    mRoot = Erase(mRoot, below, belowNode.mSize);
    mRoot = Insert(mRoot, below, belowNode.mSize + size);
  } else {
    mRoot = Insert(mRoot, granule, size);
  }
  return true;
}

uint32_t HeapInstance::LargestFree() const {
  const uint32_t largest = Largest(mRoot);
  return largest > kHeapBlockHeaderBytes ? (largest - kHeapBlockHeaderBytes) & ~(kHeapGranule - 1) : 0;
}

uint32_t HeapInstance::RegionSum() const {
  uint32_t sum = 0;
  for (const HeapRegion* region = mpRegions; region; region = RegionNext(region)) sum += RegionSize(region);
  return sum;
}

int32_t HeapInstance::GetFreeSpans(HeapSpan* out, int32_t capacity) const { return Spans(mRoot, out, capacity, 0); }

int32_t HeapInstance::GetRegionSpans(HeapSpan* out, int32_t capacity) const {
  int32_t count = 0;
  for (const HeapRegion* region = mpRegions; region; region = RegionNext(region), ++count) {
    if (out && count < capacity)
      out[count] = {reinterpret_cast<uint8_t*>(const_cast<HeapRegion*>(region)), RegionSize(region)};
  }
  return count;
}
