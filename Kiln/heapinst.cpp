// One heap: carving blocks out of its free list from the bottom or the top,
// and taking them back with their neighbours merged.
#include "Kiln/heapinst.h"

namespace {

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

HeapInstance::HeapInstance(uint32_t id, HeapInstance* parent, bool ownsMemory)
    : mId(id), mpParent(parent), mbOwnsMemory(ownsMemory) {}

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

void HeapInstance::SetLink(HeapFreeBlock* prev, HeapFreeBlock* next) {
  if (!prev) {
    mpFreeList = next;
    return;
  }
  HeapPoison::Open(prev, sizeof *prev);
  prev->mpNext = next;
  HeapPoison::Seal(prev, sizeof *prev);
}

uint8_t* HeapInstance::Carve(HeapFreeBlock* prev, HeapFreeBlock* block, FreeView view, uintptr_t header,
                             uint32_t blockSize, uint32_t requested) {
  const uintptr_t start = Address(block);
  const uintptr_t end = start + view.mSize;
  const uintptr_t restStart = header + blockSize;

  // Relink: [gap before the header] [the block] [rest after it] -> next.
  HeapFreeBlock* after = view.mpNext;
  if (restStart < end) {
    auto* rest = reinterpret_cast<HeapFreeBlock*>(restStart);
    WriteFree(rest, static_cast<uint32_t>(end - restStart), after);
    after = rest;
  }
  if (header > start) {
    WriteFree(block, static_cast<uint32_t>(header - start), after);
  } else {
    SetLink(prev, after);
  }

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
  HeapFreeBlock* prev = nullptr;
  for (HeapFreeBlock* block = mpFreeList; block;) {
    FreeView view = ReadFree(block);
    const uintptr_t start = Address(block);
    const uintptr_t end = start + view.mSize;
    // The header goes where its data address meets the alignment.
    const uintptr_t header = ((start + kHeapBlockHeaderBytes + alignment - 1) & mask) - kHeapBlockHeaderBytes;
    if (header + need <= end) {
      const uintptr_t whole = end - header;
      // A rest of 16 bytes or less is not worth a free block: it goes along.
      const uint32_t blockSize = whole - need > kHeapGranule ? need : static_cast<uint32_t>(whole);
      return Carve(prev, block, view, header, blockSize, requested);
    }
    prev = block;
    block = view.mpNext;
  }
  return nullptr;
}

uint8_t* HeapInstance::AllocateFromTop(uint32_t need, uint32_t alignment, uint32_t requested) {
  // The list is in ascending order, so the last block that fits is the
  // highest one; one walk finds it.
  const uintptr_t mask = ~(static_cast<uintptr_t>(alignment) - 1);
  HeapFreeBlock* bestPrev = nullptr;
  HeapFreeBlock* best = nullptr;
  FreeView bestView{};
  uintptr_t bestHeader = 0;
  HeapFreeBlock* prev = nullptr;
  for (HeapFreeBlock* block = mpFreeList; block;) {
    FreeView view = ReadFree(block);
    if (view.mSize >= need) {
      const uintptr_t start = Address(block);
      const uintptr_t end = start + view.mSize;
      const uintptr_t data = (end - need + kHeapBlockHeaderBytes) & mask;
      if (data >= start + kHeapBlockHeaderBytes) {
        bestPrev = prev;
        best = block;
        bestView = view;
        bestHeader = data - kHeapBlockHeaderBytes;
      }
    }
    prev = block;
    block = view.mpNext;
  }
  if (!best) return nullptr;
  return Carve(bestPrev, best, bestView, bestHeader, need, requested);
}

bool HeapInstance::ReturnBlock(uint8_t* block, uint32_t size) {
  uint8_t* end = block + size;
  HeapFreeBlock* prev = nullptr;
  FreeView prevView{};
  HeapFreeBlock* next = mpFreeList;
  while (next && reinterpret_cast<uint8_t*>(next) < block) {
    FreeView view = ReadFree(next);
    prev = next;
    prevView = view;
    next = view.mpNext;
  }
  // A block that overlaps free space was freed before: keep the list intact.
  if (prev && reinterpret_cast<uint8_t*>(prev) + prevView.mSize > block) return false;
  if (next && reinterpret_cast<uint8_t*>(next) < end) return false;

  HeapPoison::Seal(block, size);
  uint32_t merged = size;
  HeapFreeBlock* after = next;
  if (next && reinterpret_cast<uint8_t*>(next) == end) {
    FreeView view = ReadFree(next);
    merged += view.mSize;
    after = view.mpNext;
  }
  if (prev && reinterpret_cast<uint8_t*>(prev) + prevView.mSize == block) {
    WriteFree(prev, prevView.mSize + merged, after);
  } else {
    auto* freed = reinterpret_cast<HeapFreeBlock*>(block);
    WriteFree(freed, merged, after);
    SetLink(prev, freed);
  }
  return true;
}

uint32_t HeapInstance::LargestFree() const {
  uint32_t largest = 0;
  for (const HeapFreeBlock* block = mpFreeList; block;) {
    FreeView view = ReadFree(block);
    if (view.mSize > largest) largest = view.mSize;
    block = view.mpNext;
  }
  return largest > kHeapBlockHeaderBytes ? (largest - kHeapBlockHeaderBytes) & ~(kHeapGranule - 1) : 0;
}

uint32_t HeapInstance::FreeSum() const {
  uint32_t sum = 0;
  for (const HeapFreeBlock* block = mpFreeList; block;) {
    FreeView view = ReadFree(block);
    sum += view.mSize;
    block = view.mpNext;
  }
  return sum;
}

uint32_t HeapInstance::RegionSum() const {
  uint32_t sum = 0;
  for (const HeapRegion* region = mpRegions; region; region = RegionNext(region)) sum += RegionSize(region);
  return sum;
}

int32_t HeapInstance::GetFreeSpans(HeapSpan* out, int32_t capacity) const {
  int32_t count = 0;
  for (const HeapFreeBlock* block = mpFreeList; block; ++count) {
    FreeView view = ReadFree(block);
    if (out && count < capacity)
      out[count] = {reinterpret_cast<uint8_t*>(const_cast<HeapFreeBlock*>(block)), view.mSize};
    block = view.mpNext;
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
