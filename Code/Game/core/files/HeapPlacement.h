// Heap placement brackets of the file layer and the serialisers. Short-lived
// objects (whole files, streams opened for a moment, parse buffers) go to the
// top end of the program heap so that they do not fragment the long-lived
// part. Without a program heap (tests, tools) the brackets do nothing.
//
// Rules:
// - A bracket pushes in its constructor and pops in its destructor; it holds
//   the heap's lock meanwhile, so keep it around the allocation only.
// - `persistent` is the open flag of the file layer: 0 marks a short-lived
//   open.
#pragma once

#include <cstdint>

#include "Kiln/HeapInterface.h"

// Pushes the given placement.
class cPlacedAt {
 public:
  explicit cPlacedAt(int32_t placement) : mpHeap(HeapInterface::Existing()) {
    if (mpHeap) mpHeap->PushPlacement(placement);
  }
  ~cPlacedAt() {
    if (mpHeap) mpHeap->PopPlacement();
  }
  cPlacedAt(const cPlacedAt&) = delete;
  cPlacedAt& operator=(const cPlacedAt&) = delete;

 private:
  HeapInterface* mpHeap;
};

// "Placed by persistent": the bottom for persistent opens, the top otherwise.
class cPlacedByPersistent : public cPlacedAt {
 public:
  explicit cPlacedByPersistent(int32_t persistent) : cPlacedAt(persistent != 0 ? AllocFromBottom : AllocFromTop) {}
};

// "Placed short-lived": the top for short-lived opens; persistent opens keep
// whatever placement the caller chose.
class cPlacedShortLived {
 public:
  explicit cPlacedShortLived(int32_t persistent) : mpHeap(persistent == 0 ? HeapInterface::Existing() : nullptr) {
    if (mpHeap) mpHeap->PushPlacement(AllocFromTop);
  }
  ~cPlacedShortLived() {
    if (mpHeap) mpHeap->PopPlacement();
  }
  cPlacedShortLived(const cPlacedShortLived&) = delete;
  cPlacedShortLived& operator=(const cPlacedShortLived&) = delete;

 private:
  HeapInterface* mpHeap;
};

// Prepares the next allocation (placement and alignment; 0 means 16).
inline void SetNextFileAllocation(int32_t persistent, uint32_t alignment) {
  if (HeapInterface* heap = HeapInterface::Existing()) {
    heap->SetNextAllocation(persistent != 0 ? AllocFromBottom : AllocFromTop,
                            alignment != 0 ? alignment : HeapInterface::kDefaultAlignment);
  }
}
