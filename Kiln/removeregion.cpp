// Taking a region away from a heap when the heap is popped: its free blocks
// leave the free list and the region leaves the region list, so its memory can
// go back to the heap it came from as one block.
#include "Kiln/heapinst.h"

void HeapInstance::RemoveRegion(HeapRegion* region) {
  const uint8_t* start = reinterpret_cast<const uint8_t*>(region);
  const uint8_t* end = start + RegionSize(region);

  HeapFreeBlock* prev = nullptr;
  for (HeapFreeBlock* block = mpFreeList; block;) {
    FreeView view = ReadFree(block);
    const uint8_t* at = reinterpret_cast<const uint8_t*>(block);
    if (at >= start && at < end) {
      SetLink(prev, view.mpNext);
    } else {
      prev = block;
    }
    block = view.mpNext;
  }

  HeapRegion* before = nullptr;
  for (HeapRegion* r = mpRegions; r; before = r, r = RegionNext(r)) {
    if (r != region) continue;
    HeapRegion* next = RegionNext(r);
    if (before) {
      SetRegionNext(before, next);
    } else {
      mpRegions = next;
    }
    return;
  }
}
