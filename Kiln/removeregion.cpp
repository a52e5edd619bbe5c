// Taking a region away from a heap when the heap is popped: its free blocks
// leave the index and the region leaves the region list, so its memory can go
// back to the heap it came from as one block.
#include "Kiln/heapinst.h"

void HeapInstance::RemoveRegion(HeapRegion* region) {
  if (mpIndexBlock) {
    const uint32_t first = BitOf(region);
    const uint32_t end = first + RegionSize(region) / kHeapGranule;
    for (uint32_t word = first / 64; word * 64 < end; ++word) {
      uint64_t range = ~uint64_t(0);
      if (word == first / 64) range &= ~uint64_t(0) << (first % 64);
      if ((word + 1) * 64 > end) range &= ~(~uint64_t(0) << (end % 64));
      // Free blocks never cross a region's border: their ends go with them.
      Ends(word) &= ~range;
      const uint64_t inside = Starts(word) & range;
      if (!inside) continue;
      for (uint64_t starts = inside; starts; starts &= starts - 1)
        mFreeBytes -= SizeAt(AddressOf(word * 64 + static_cast<uint32_t>(__builtin_ctzll(starts))));
      Starts(word) &= ~inside;
      SetPageLargest(word, ScanPage(word));
    }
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
