// Taking a region away from a heap when the heap is popped: its free blocks
// leave the tree and the region leaves the region list, so its memory can go
// back to the heap it came from as one block.
#include "Kiln/heapinst.h"

void HeapInstance::RemoveRegion(HeapRegion* region) {
  const uint32_t first = Granule(region);
  const uint32_t end = first + RegionSize(region) / kHeapGranule;

  uint32_t low, rest, inside, high;
  Split(mRoot, first, &low, &rest);
  Split(rest, end, &inside, &high);
  mFreeBytes -= SumOf(inside);
  mRoot = Join(low, high);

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
