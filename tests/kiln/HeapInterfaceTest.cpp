/*
 * Checks a heap that serves 16-aligned blocks from one piece of memory, and the stack of heaps
 * pushed on top of it, each taking its memory from the free blocks of the one below. Most tests
 * use a fresh 4 MiB heap and compare free spans, regions and sums before and after. Expected sizes
 * follow one rule: a block is a 16-byte header plus the data rounded up to 16. Two random tests
 * feed the same requests to the heap and to a plain first-fit model, which must name the same
 * address each time. Tests of the process-wide heap run in child processes.
 */
#include "Kiln/HeapInterface.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/heapinst.h"
#include "support/DebugCapture.h"

namespace {

// What PushHeap takes from the parent for the child's own record: the HeapInstance object as an
// ordinary block, rounded up and with its header.
constexpr uint32_t kRecordBlock = ((sizeof(HeapInstance) + 15) & ~15u) + 16;

// The whole block behind a request, header included: 0 bytes need 16, 1 byte needs 32 and 100
// bytes need 112 + 16 = 128.
uint32_t BlockOf(uint32_t size) { return ((size + 15) & ~15u) + 16; }

// A heap over a block of the test's own.
class HeapTest : public ::testing::Test {
 protected:
  static constexpr size_t kBlockBytes = 4 << 20;

  void SetUp() override {
    mpBlock = std::aligned_alloc(16, kBlockBytes);
    mpHeap = HeapInterface::Create(mpBlock, kBlockBytes);
    ASSERT_NE(mpHeap, nullptr);
  }
  // The heap's own objects lie in mpBlock, so Destroy has to run before the memory is freed.
  void TearDown() override {
    HeapInterface::Destroy(mpHeap);
    std::free(mpBlock);
  }

  // GetFreeSpans is called twice: with no buffer it just returns the number of spans, which sizes
  // the vector, and then it fills it. Nothing may allocate or free in between, or the count would
  // be stale. With no argument the current heap is asked.
  std::vector<HeapSpan> FreeSpans(HeapInstance* heap = nullptr) {
    heap = heap ? heap : mpHeap->GetCurrentHeap();
    std::vector<HeapSpan> spans(heap->GetFreeSpans(nullptr, 0));
    heap->GetFreeSpans(spans.data(), static_cast<int32_t>(spans.size()));
    return spans;
  }
  std::vector<HeapSpan> RegionSpans(HeapInstance* heap) {
    std::vector<HeapSpan> spans(heap->GetRegionSpans(nullptr, 0));
    heap->GetRegionSpans(spans.data(), static_cast<int32_t>(spans.size()));
    return spans;
  }
  uint8_t* Lowest() { return FreeSpans().front().mpStart; }

  void* mpBlock = nullptr;
  HeapInterface* mpHeap = nullptr;
};

TEST_F(HeapTest, FreshHeapIsOneRegionWithTheMutexHolderFirst) {
  HeapInstance* root = mpHeap->GetRootHeap();
  EXPECT_EQ(root, mpHeap->GetCurrentHeap());
  EXPECT_EQ(root->GetId(), 0u);
  auto regions = RegionSpans(root);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].mpStart + regions[0].mSize, static_cast<uint8_t*>(mpBlock) + kBlockBytes);
  // Region header, then the mutex holder's 32-byte block, then free space.
  auto spans = FreeSpans();
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].mpStart, regions[0].mpStart + kHeapRegionHeaderBytes + 32);
  EXPECT_EQ(mpHeap->GetFreeMemory(), static_cast<int32_t>(regions[0].mSize - kHeapRegionHeaderBytes - 32));
  // Used memory counts the heap's own overhead, so it is not 0 on a fresh heap. The largest free
  // amount is given in bytes of data and is therefore 16, one header, below the free span.
  EXPECT_EQ(mpHeap->GetUsedMemory(), static_cast<int32_t>(kHeapRegionHeaderBytes + 32));
  EXPECT_EQ(mpHeap->GetLargestFree(), mpHeap->GetFreeMemory() - 16);
  EXPECT_EQ(mpHeap->GetPlacement(), AllocFromBottom);
  EXPECT_EQ(mpHeap->GetAlignment(), 16u);
}

TEST_F(HeapTest, SmallAllocationsAreSixteenAlignedAndPacked) {
  const int32_t free = mpHeap->GetFreeMemory();
  uint8_t* lowest = Lowest();
  void* zeroA = mpHeap->Allocate(0);
  void* zeroB = mpHeap->Allocate(0);
  EXPECT_EQ(zeroA, lowest + 16);
  EXPECT_EQ(zeroB, lowest + 32);  // distinct, and each block is 16 bytes
  EXPECT_EQ(mpHeap->GetFreeMemory(), free - 32);
  mpHeap->Free(zeroA);
  mpHeap->Free(zeroB);
  EXPECT_EQ(mpHeap->GetFreeMemory(), free);

  auto* a = static_cast<uint8_t*>(mpHeap->Allocate(1));
  auto* b = static_cast<uint8_t*>(mpHeap->Allocate(1));
  EXPECT_EQ(a, lowest + 16);
  EXPECT_EQ(b - a, 32);
  mpHeap->Free(a);
  mpHeap->Free(b);
  EXPECT_EQ(mpHeap->GetFreeMemory(), free);
  // One span means the freed neighbours were merged; the sum alone would look right even if they
  // had stayed in pieces.
  EXPECT_EQ(FreeSpans().size(), 1u);
}

TEST_F(HeapTest, BottomPlacementGivesASmallRestAwayAndSplitsALargerOne) {
  // extra: the free block's size minus the block needed.
  for (uint32_t extra : {0u, 16u, 32u, 48u}) {
    SCOPED_TRACE(extra);
    const uint32_t hole = 256;  // data bytes of the hole's block
    void* holeData = mpHeap->Allocate(hole);
    // The guard keeps the freed hole from merging with the free memory above it, so its size stays
    // 256 + 16 = 272.
    void* guard = mpHeap->Allocate(16);
    mpHeap->Free(holeData);
    const int32_t free = mpHeap->GetFreeMemory();
    const uint32_t request = hole - extra;  // need + extra == the hole's block
    void* p = mpHeap->Allocate(request);
    EXPECT_EQ(p, holeData);
    // The rest stays with the block when it is 16 bytes or less, as it could hold nothing but a
    // header. For extra = 16 the block needs 256 of 272 and takes all 272; for extra = 32 it needs
    // 240, and the remaining 32 are split off.
    const uint32_t taken = extra <= 16 ? hole + 16 : BlockOf(request);
    EXPECT_EQ(free - mpHeap->GetFreeMemory(), static_cast<int32_t>(taken));
    mpHeap->Free(p);
    mpHeap->Free(guard);
  }
}

TEST_F(HeapTest, AlignmentLeavesTheGapsFree) {
  const HeapSpan region = RegionSpans(mpHeap->GetRootHeap())[0];
  uint8_t* const regionEnd = region.mpStart + region.mSize;
  for (int32_t placement : {AllocFromBottom, AllocFromTop}) {
    for (uint32_t alignment : {1u, 8u, 32u, 64u, 256u, 4096u}) {
      SCOPED_TRACE(testing::Message() << "placement " << placement << " alignment " << alignment);
      const int32_t free = mpHeap->GetFreeMemory();
      void* spacer = mpHeap->Allocate(16);  // moves the lowest free address
      uint8_t* lowest = Lowest();
      mpHeap->PushPlacement(placement);
      mpHeap->PushAlignment(alignment);
      auto* p = static_cast<uint8_t*>(mpHeap->Allocate(100));
      mpHeap->PopAlignment();
      mpHeap->PopPlacement();
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % std::max(alignment, 16u), 0u);
      // The sum falls by 32 for the spacer and 128 for the block and no more: bytes skipped to
      // reach the alignment are not charged to the block.
      EXPECT_EQ(free - mpHeap->GetFreeMemory(), static_cast<int32_t>(BlockOf(16) + BlockOf(100)));
      // Free space runs right up to the header and on from the block's end.
      bool before = false, after = false;
      for (const HeapSpan& s : FreeSpans()) {
        before |= s.mpStart + s.mSize == p - 16;
        after |= s.mpStart == p + 112;
      }
      if (placement == AllocFromBottom) {
        // From the bottom the gap lies in front of the header; from the top it lies behind the
        // data, which ends at p + 112. Where the address happens to fit without a gap there is no
        // free span to look for, and the block must touch the boundary itself.
        if (p - 16 > lowest) {
          EXPECT_TRUE(before);
        } else {
          EXPECT_EQ(p - 16, lowest);
        }
      } else {
        if (p + 112 < regionEnd) {
          EXPECT_TRUE(after);
        } else {
          EXPECT_EQ(p + 112, regionEnd);
        }
      }
      mpHeap->Free(p);
      mpHeap->Free(spacer);
      EXPECT_EQ(mpHeap->GetFreeMemory(), free);
      EXPECT_EQ(FreeSpans().size(), 1u);
    }
  }
}

TEST_F(HeapTest, TopPlacementPutsABufferAtTheEndAndMergesItBack) {
  const int32_t free = mpHeap->GetFreeMemory();
  HeapSpan region = RegionSpans(mpHeap->GetRootHeap())[0];
  void* low = mpHeap->Allocate(64);
  mpHeap->SetNextAllocation(AllocFromTop, 16);
  EXPECT_EQ(mpHeap->GetPlacement(), AllocFromTop);
  auto* buffer = static_cast<uint8_t*>(mpHeap->Allocate(1 << 20));
  EXPECT_EQ(mpHeap->GetPlacement(), AllocFromBottom);  // the one-shot is undone
  EXPECT_EQ(buffer + (1 << 20), region.mpStart + region.mSize);
  void* next = mpHeap->Allocate(64);
  EXPECT_LT(next, buffer);  // bottom again
  mpHeap->Free(buffer);
  mpHeap->Free(low);
  mpHeap->Free(next);
  EXPECT_EQ(mpHeap->GetFreeMemory(), free);
  EXPECT_EQ(FreeSpans().size(), 1u);
}

TEST_F(HeapTest, TopPlacementPrefersTheHighestBlockThatFits) {
  // Free holes of 1 KiB at three heights; a 512-byte buffer from the top goes
  // into the highest free block, which is the rest of the region.
  std::vector<void*> keep;
  void* holes[3];
  for (void*& hole : holes) {
    hole = mpHeap->Allocate(1024);
    keep.push_back(mpHeap->Allocate(16));
  }
  for (void* hole : holes) mpHeap->Free(hole);
  HeapSpan region = RegionSpans(mpHeap->GetRootHeap())[0];
  mpHeap->SetNextAllocation(AllocFromTop, 16);
  auto* p = static_cast<uint8_t*>(mpHeap->Allocate(512));
  EXPECT_EQ(p + 512, region.mpStart + region.mSize);
  mpHeap->Free(p);
  // With the rest of the region taken, the highest hole is used.
  void* rest = mpHeap->Allocate(mpHeap->GetLargestFree());
  ASSERT_NE(rest, nullptr);
  mpHeap->SetNextAllocation(AllocFromTop, 16);
  p = static_cast<uint8_t*>(mpHeap->Allocate(512));
  EXPECT_EQ(p + 512, static_cast<uint8_t*>(holes[2]) + 1024);
  mpHeap->Free(p);
  mpHeap->Free(rest);
  for (void* k : keep) mpHeap->Free(k);
  EXPECT_EQ(FreeSpans().size(), 1u);
}

// The index tells sizes apart only below about 1 MiB: two free blocks above
// that look alike to it, so placements and the largest free amount must come
// from the blocks themselves.
TEST_F(HeapTest, BlocksBeyondTheIndexRangeArePlacedAndMeasuredExactly) {
  constexpr uint32_t kSmaller = 1100 << 10, kLarger = 1700 << 10;
  static_assert(kSmaller > HeapInstance::kExactBytes);
  auto* smaller = static_cast<uint8_t*>(mpHeap->Allocate(kSmaller));
  void* fence = mpHeap->Allocate(16);
  auto* larger = static_cast<uint8_t*>(mpHeap->Allocate(kLarger));
  void* fence2 = mpHeap->Allocate(16);
  ASSERT_NE(fence2, nullptr);
  const int32_t rest = mpHeap->GetLargestFree();
  // Of 4096 KiB, 1100 and 1700 are taken, which leaves a little under 1296 KiB. That is enough for
  // the 1200 KiB requests below but not for the 1500 KiB one, and the cases depend on it.
  ASSERT_GT(rest, static_cast<int32_t>(1200 << 10));
  ASSERT_LT(rest, static_cast<int32_t>(1500 << 10));
  mpHeap->Free(smaller);
  mpHeap->Free(larger);
  EXPECT_EQ(mpHeap->GetLargestFree(), static_cast<int32_t>(kLarger));

  // From the bottom, plain and aligned: the lower block is too small.
  for (uint32_t alignment : {16u, 4096u}) {
    mpHeap->SetNextAllocation(AllocFromBottom, alignment);
    auto* p = static_cast<uint8_t*>(mpHeap->Allocate(1200 << 10));
    EXPECT_GE(p, larger) << alignment;
    EXPECT_LT(p, larger + alignment) << alignment;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
    mpHeap->Free(p);
  }
  // From the top: the rest of the region is too small, the larger block fits.
  mpHeap->SetNextAllocation(AllocFromTop, 16);
  auto* p = static_cast<uint8_t*>(mpHeap->Allocate(1500 << 10));
  EXPECT_EQ(p + (1500 << 10), larger + kLarger);
  EXPECT_EQ(mpHeap->GetLargestFree(), rest);
  mpHeap->Free(p);
  // Nothing holds more than the larger block.
  EXPECT_EQ(mpHeap->Allocate(kLarger + 16), nullptr);
  mpHeap->Free(fence);
  mpHeap->Free(fence2);
  EXPECT_EQ(FreeSpans().size(), 1u);
}

TEST_F(HeapTest, FailedAllocationsReturnNull) {
  EXPECT_EQ(mpHeap->Allocate(kBlockBytes), nullptr);
  // Cut to 32 bits this size would be 0 and would succeed, and SIZE_MAX would wrap to a small
  // number once rounded up, so both have to be refused before any narrowing or adding.
  EXPECT_EQ(mpHeap->Allocate(static_cast<size_t>(1) << 40), nullptr);
  EXPECT_EQ(mpHeap->Allocate(SIZE_MAX), nullptr);
  mpHeap->PushPlacement(7);  // no such placement
  EXPECT_EQ(mpHeap->Allocate(16), nullptr);
  mpHeap->PopPlacement();
  // The largest free amount is exactly what one allocation can still take.
  const int32_t largest = mpHeap->GetLargestFree();
  void* all = mpHeap->Allocate(largest);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(mpHeap->GetFreeMemory(), 0);
  EXPECT_EQ(mpHeap->GetLargestFree(), 0);
  EXPECT_EQ(mpHeap->Allocate(0), nullptr);
  mpHeap->Free(all);
  EXPECT_EQ(mpHeap->GetLargestFree(), largest);
}

TEST_F(HeapTest, PushTakesAllFreeMemoryAndPopGivesItBack) {
  HeapInstance* root = mpHeap->GetRootHeap();
  const int32_t free = mpHeap->GetFreeMemory();
  HeapInstance* child = mpHeap->PushHeap();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(mpHeap->GetCurrentHeap(), child);
  EXPECT_EQ(child->GetId(), 1u);
  EXPECT_EQ(child->GetParent(), root);
  // One parent block became one region: its block header and the region
  // header are lost to the child.
  EXPECT_EQ(mpHeap->GetFreeMemory(), free - static_cast<int32_t>(kRecordBlock) - 16 - 32);
  EXPECT_EQ(mpHeap->GetUsedMemory(), 32);
  EXPECT_EQ(root->FreeSum(), 0u);

  void* a = mpHeap->Allocate(1000);
  void* b = mpHeap->Allocate(5000);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Popping returns the child's regions whole to the parent, so blocks still live in the child
  // need no Free, and their pointers are dead from here on.
  mpHeap->PopHeap();  // a and b go with it
  EXPECT_EQ(mpHeap->GetCurrentHeap(), root);
  EXPECT_EQ(mpHeap->GetFreeMemory(), free);
  EXPECT_EQ(FreeSpans().size(), 1u);

  // Ids are never reused.
  EXPECT_EQ(mpHeap->PushHeap()->GetId(), 2u);
  mpHeap->PopHeap();
}

TEST_F(HeapTest, PopIfUnusedRefusesWhileABlockOfThePushedHeapLives) {
  const int32_t free = mpHeap->GetFreeMemory();
  EXPECT_FALSE(mpHeap->PopHeapIfUnused());  // the root heap stays
  HeapInstance* child = mpHeap->PushHeap();
  ASSERT_NE(child, nullptr);
  void* a = mpHeap->Allocate(1000);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(mpHeap->PopHeapIfUnused());
  EXPECT_EQ(mpHeap->GetCurrentHeap(), child);
  mpHeap->Free(a);
  EXPECT_TRUE(mpHeap->PopHeapIfUnused());
  EXPECT_EQ(mpHeap->GetCurrentHeap(), mpHeap->GetRootHeap());
  EXPECT_EQ(mpHeap->GetFreeMemory(), free);
}

TEST_F(HeapTest, PushOverFragmentedMemoryLeavesTheParentOnlySmallBlocks) {
  // Free blocks of 32, 48, 64, 96 and 4096 bytes between live ones.
  std::vector<void*> live, holes;
  for (uint32_t data : {16u, 32u, 48u, 80u, 4080u}) {
    holes.push_back(mpHeap->Allocate(data));
    live.push_back(mpHeap->Allocate(16));
  }
  for (void* h : holes) mpHeap->Free(h);
  HeapInstance* root = mpHeap->GetRootHeap();
  const uint32_t parentFreeBefore = root->FreeSum();

  HeapInstance* child = mpHeap->PushHeap();
  ASSERT_NE(child, nullptr);
  uint32_t parentFreeAfter = 0;
  for (const HeapSpan& s : FreeSpans(root)) {
    // A block of the parent costs the child a 16-byte header and a 32-byte region header. At 48
    // bytes nothing would be left, so blocks up to that size stay with the parent.
    EXPECT_LE(s.mSize, 48u);
    parentFreeAfter += s.mSize;
  }
  const auto regions = RegionSpans(child);
  uint32_t regionBlocks = 0;
  for (const HeapSpan& r : regions) regionBlocks += r.mSize + 16;
  // Nothing may get lost: what the parent had free is now the child's record, the blocks that
  // became regions (each region plus 16 for its header) and the small blocks left behind.
  EXPECT_EQ(parentFreeBefore, kRecordBlock + regionBlocks + parentFreeAfter);
  EXPECT_EQ(static_cast<uint32_t>(mpHeap->GetFreeMemory()),
            regionBlocks - static_cast<uint32_t>(regions.size()) * (16 + kHeapRegionHeaderBytes));
  mpHeap->PopHeap();
  EXPECT_EQ(root->FreeSum(), parentFreeBefore);
  for (void* l : live) mpHeap->Free(l);
  EXPECT_EQ(FreeSpans().size(), 1u);
}

TEST_F(HeapTest, ParentBlockFreedWhileChildIsPushedGoesBackToTheParent) {
  void* parentBlock = mpHeap->Allocate(4000);
  void* keep = mpHeap->Allocate(16);
  const int32_t freeBeforePush = mpHeap->GetFreeMemory();
  mpHeap->PushHeap();
  const int32_t childFree = mpHeap->GetFreeMemory();
  mpHeap->Free(parentBlock);
  // Free returns a block to the heap that made it, not to the current one, so the child's sum does
  // not move. The 4016 bytes show up once the parent is current again.
  EXPECT_EQ(mpHeap->GetFreeMemory(), childFree);  // not the child's
  mpHeap->PopHeap();
  EXPECT_EQ(mpHeap->GetFreeMemory(), freeBeforePush + static_cast<int32_t>(BlockOf(4000)));
  mpHeap->Free(keep);
  EXPECT_EQ(FreeSpans().size(), 1u);
}

TEST_F(HeapTest, NestedHeapsPopInOrder) {
  const int32_t free = mpHeap->GetFreeMemory();
  mpHeap->PushHeap();
  void* a = mpHeap->Allocate(100);
  const int32_t childFree = mpHeap->GetFreeMemory();
  HeapInstance* grandchild = mpHeap->PushHeap();
  ASSERT_NE(grandchild, nullptr);
  void* b = mpHeap->Allocate(100);
  ASSERT_NE(b, nullptr);
  mpHeap->Free(a);  // the child's block goes to the child
  mpHeap->PopHeap();
  EXPECT_EQ(mpHeap->GetFreeMemory(), childFree + static_cast<int32_t>(BlockOf(100)));
  mpHeap->PopHeap();
  EXPECT_EQ(mpHeap->GetFreeMemory(), free);
}

TEST_F(HeapTest, LowWaterCheckKeepsTheSmallestFreeSum) {
  EXPECT_EQ(mpHeap->GetLowestFree(), -1);
  void* a = mpHeap->Allocate(1000);
  EXPECT_EQ(mpHeap->GetLowestFree(), -1);  // switched off
  mpHeap->SetLowWaterCheck(true);
  void* b = mpHeap->Allocate(5000);
  const int32_t low = mpHeap->GetFreeMemory();
  EXPECT_EQ(mpHeap->GetLowestFree(), low);
  mpHeap->Free(b);
  mpHeap->Free(a);
  void* c = mpHeap->Allocate(100);
  EXPECT_EQ(mpHeap->GetLowestFree(), low);
  mpHeap->Free(c);
  mpHeap->SetLowWaterCheck(false);
}

TEST_F(HeapTest, StacksKeepTheirEntriesAndTheOneShotUndoesItself) {
  // The pushes leave bottom, top, bottom on the stack, and each call returns the placement it
  // pushed. SetPlacement replaces the top entry and returns the one it replaced, so the last pop
  // still finds the bottom entry.
  EXPECT_EQ(mpHeap->PushOppositePlacement(), AllocFromTop);
  EXPECT_EQ(mpHeap->PushOppositePlacement(), AllocFromBottom);
  mpHeap->PopPlacement();
  EXPECT_EQ(mpHeap->GetPlacement(), AllocFromTop);
  EXPECT_EQ(mpHeap->SetPlacement(AllocFromBottom), AllocFromTop);
  mpHeap->PopPlacement();
  EXPECT_EQ(mpHeap->GetPlacement(), AllocFromBottom);

  EXPECT_EQ(mpHeap->SetAlignment(64), 16u);
  EXPECT_EQ(mpHeap->SetAlignment(16), 64u);

  // A second SetNextAllocation before the allocation replaces the first.
  mpHeap->SetNextAllocation(AllocFromTop, 128);
  mpHeap->SetNextAllocation(AllocFromTop, 256);
  // Had the two calls stacked up, the single Allocate below would undo just one of them and 128
  // would stay in force.
  EXPECT_EQ(mpHeap->GetAlignment(), 256u);
  void* p = mpHeap->Allocate(10);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 256, 0u);
  EXPECT_EQ(mpHeap->GetAlignment(), 16u);
  EXPECT_EQ(mpHeap->GetPlacement(), AllocFromBottom);
  mpHeap->Free(p);
}

// Allocate takes a short way when nothing asks for more than the plain
// placement: every change of placement, alignment or low-water measurement
// must reach the next Allocate, and undoing it must bring the short way back.
TEST_F(HeapTest, EveryChangeOfPlacementReachesTheNextAllocation) {
  // change puts the heap into a state the next Allocate must respect, and undo takes it out again.
  // They are plain function pointers, which works because the lambdas capture nothing.
  // SetNextAllocation has an empty undo, as Allocate itself ends the one-shot.
  struct Case {
    const char* what;
    void (*change)(HeapInterface*);
    void (*undo)(HeapInterface*);
    bool top;
    uint32_t alignment;
    bool lowWater;
  };
  const Case cases[] = {
      {"PushPlacement", [](HeapInterface* h) { h->PushPlacement(AllocFromTop); },
       [](HeapInterface* h) { h->PopPlacement(); }, true, 16, false},
      {"PushOppositePlacement", [](HeapInterface* h) { h->PushOppositePlacement(); },
       [](HeapInterface* h) { h->PopPlacement(); }, true, 16, false},
      {"SetPlacement", [](HeapInterface* h) { h->SetPlacement(AllocFromTop); },
       [](HeapInterface* h) { h->SetPlacement(AllocFromBottom); }, true, 16, false},
      {"SetNextAllocation", [](HeapInterface* h) { h->SetNextAllocation(AllocFromTop, 16); }, [](HeapInterface*) {},
       true, 16, false},
      {"PushAlignment", [](HeapInterface* h) { h->PushAlignment(256); }, [](HeapInterface* h) { h->PopAlignment(); },
       false, 256, false},
      {"SetAlignment", [](HeapInterface* h) { h->SetAlignment(256); }, [](HeapInterface* h) { h->SetAlignment(16); },
       false, 256, false},
      {"SetLowWaterCheck", [](HeapInterface* h) { h->SetLowWaterCheck(true); },
       [](HeapInterface* h) { h->SetLowWaterCheck(false); }, false, 16, true},
  };
  const HeapSpan region = RegionSpans(mpHeap->GetRootHeap())[0];
  // The lowest data address is kept off a multiple of 256, so that an
  // aligned block cannot land there by chance.
  void* spacer = (reinterpret_cast<uintptr_t>(Lowest()) + 16) % 256 == 0 ? mpHeap->Allocate(16) : nullptr;
  auto* plain = Lowest() + 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(mpHeap);
    auto* p = static_cast<uint8_t*>(mpHeap->Allocate(100));
    ASSERT_NE(p, nullptr);
    if (c.top) {
      EXPECT_EQ(p + BlockOf(100) - 16, region.mpStart + region.mSize);
    } else {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
      EXPECT_EQ(p == plain, c.alignment == 16);
    }
    if (c.lowWater) {
      EXPECT_EQ(mpHeap->GetLowestFree(), mpHeap->GetFreeMemory());
    }
    mpHeap->Free(p);
    c.undo(mpHeap);
    void* q = mpHeap->Allocate(100);
    EXPECT_EQ(q, plain);
    mpHeap->Free(q);
  }
  mpHeap->Free(spacer);
}

TEST_F(HeapTest, MisuseIsRefusedWithAMessage) {
  DebugCapture capture;
  const int32_t free = mpHeap->GetFreeMemory();

  mpHeap->PopHeap();
  EXPECT_TRUE(capture.Contains("root heap"));
  EXPECT_EQ(mpHeap->GetCurrentHeap(), mpHeap->GetRootHeap());

  capture.Clear();
  mpHeap->PopPlacement();
  mpHeap->PopAlignment();
  EXPECT_TRUE(capture.Contains("last placement entry"));
  EXPECT_TRUE(capture.Contains("last alignment entry"));
  EXPECT_EQ(mpHeap->GetPlacement(), AllocFromBottom);
  EXPECT_EQ(mpHeap->GetAlignment(), 16u);

  // 15 pushes fit; the 16th and 17th are refused, and their pops undo them
  // and nothing else.
  capture.Clear();
  // One base entry and 15 pushes make 16. The refused pushes carry the other placement, so one
  // that took effect would show as AllocFromBottom. Refused pushes still have to be matched,
  // because callers pop once for each push: the first two pops below cancel them, and then 15 pops
  // unwind the real ones.
  for (int i = 0; i < 17; ++i) mpHeap->PushPlacement(i < 15 ? AllocFromTop : AllocFromBottom);
  EXPECT_TRUE(capture.Contains("placement stack is full"));
  EXPECT_EQ(mpHeap->GetPlacement(), AllocFromTop);
  mpHeap->SetNextAllocation(AllocFromBottom, 64);
  EXPECT_TRUE(capture.Contains("SetNextAllocation is refused"));
  for (int i = 0; i < 2; ++i) mpHeap->PopPlacement();
  EXPECT_EQ(mpHeap->GetPlacement(), AllocFromTop);
  for (int i = 0; i < 15; ++i) mpHeap->PopPlacement();
  EXPECT_EQ(mpHeap->GetPlacement(), AllocFromBottom);

  capture.Clear();
  mpHeap->PushAlignment(48);
  EXPECT_TRUE(capture.Contains("not a power of two"));
  EXPECT_EQ(mpHeap->GetAlignment(), 16u);
  mpHeap->PushAlignment(64);
  mpHeap->PopAlignment();
  mpHeap->PopAlignment();
  EXPECT_EQ(mpHeap->GetAlignment(), 16u);
  EXPECT_EQ(mpHeap->SetAlignment(0), 16u);
  EXPECT_EQ(mpHeap->GetAlignment(), 16u);

  // Frees of memory the heap did not hand out, or handed out and got back.
  capture.Clear();
  int onStack = 0;
  mpHeap->Free(&onStack);
  EXPECT_TRUE(capture.Contains("did not hand out"));
  void* p = mpHeap->Allocate(100);
  capture.Clear();
  // An address inside a block has no header 16 bytes in front of it, so it is refused and p can
  // still be freed.
  mpHeap->Free(static_cast<uint8_t*>(p) + 8);
  EXPECT_TRUE(capture.Contains("did not hand out"));
  mpHeap->Free(p);
  capture.Clear();
  mpHeap->Free(p);
  EXPECT_TRUE(capture.Contains("free already"));

  mpHeap->PushHeap();
  void* stale = mpHeap->Allocate(100);
  mpHeap->PopHeap();
  capture.Clear();
  // The heap with the block's id no longer exists; the memory already belongs to the parent again
  // and must not be returned twice.
  mpHeap->Free(stale);
  EXPECT_TRUE(capture.Contains("has been popped"));

  mpHeap->Free(nullptr);
  EXPECT_EQ(mpHeap->GetFreeMemory(), free);
  EXPECT_EQ(FreeSpans().size(), 1u);
}

// A header that passes every check on its own words but lies outside its
// heap's regions (here in the gap in front of the first one, where the heap's
// own objects end) is refused, not taken into the index.
TEST_F(HeapTest, FreeOfAHeaderOutsideItsHeapIsRefused) {
  DebugCapture capture;
  const int32_t free = mpHeap->GetFreeMemory();
  uint8_t* region = RegionSpans(mpHeap->GetRootHeap())[0].mpStart;
  // The fake header lies 32 bytes before the region and claims 32 bytes, so its block ends exactly
  // where the region starts. Its data address, region - 16, is what gets passed to Free.
  auto* fake = reinterpret_cast<HeapBlockHeader*>(region - 32);
  // That memory may be closed to access under AddressSanitizer, so it is opened for the write and
  // sealed again, as the heap's own headers are.
  HeapPoison::Open(fake, sizeof *fake);
  *fake = {32, 0, {0, 0}};  // a 32-byte block of the root heap
  HeapPoison::Seal(fake, sizeof *fake);
  mpHeap->Free(region - 16);
  EXPECT_TRUE(capture.Contains("did not hand out"));
  EXPECT_EQ(mpHeap->GetFreeMemory(), free);
  EXPECT_EQ(FreeSpans().size(), 1u);
}

TEST_F(HeapTest, FlagsZoneNameAndTheQuietOperations) {
  mpHeap->SetFlagBits(0x5);
  // SetFlags replaces the whole word and returns the old one, while SetFlagBits and ClearFlagBits
  // touch just the given bits. 0x42 has bits 1 and 6; clearing 0x2 leaves 0x40.
  EXPECT_EQ(mpHeap->SetFlags(0x42), 0x5u);
  EXPECT_TRUE(mpHeap->TestFlag(1));
  EXPECT_TRUE(mpHeap->TestFlag(6));
  EXPECT_FALSE(mpHeap->TestFlag(0));
  EXPECT_FALSE(mpHeap->TestFlag(40));
  mpHeap->ClearFlagBits(0x2);
  EXPECT_EQ(mpHeap->SetFlags(0), 0x40u);

  EXPECT_STREQ(mpHeap->GetZoneName(), "");
  mpHeap->SetZoneName("LevelLoad");
  EXPECT_STREQ(mpHeap->GetZoneName(), "LevelLoad");
  // Cut at 255 bytes, never inside a character: 254 ASCII bytes and a
  // two-byte character that would straddle the cut.
  std::string longName(254, 'x');
  longName += "\xC3\xA9tail";
  mpHeap->SetZoneName(longName.c_str());
  // Bytes 254 and 255 are the two halves of one character. A cut at 255 would keep the first half,
  // so the name ends at 254. The 300 plain characters after it are cut at 255 exactly.
  EXPECT_EQ(std::string(mpHeap->GetZoneName()), std::string(254, 'x'));
  mpHeap->SetZoneName(std::string(300, 'y').c_str());
  EXPECT_EQ(strlen(mpHeap->GetZoneName()), 255u);
  mpHeap->SetZoneName(nullptr);
  EXPECT_STREQ(mpHeap->GetZoneName(), "");

  mpHeap->SetSourceFile("UNKNOWN FILE");
  mpHeap->SetSourceLine(-1);
  mpHeap->SelectHeap(1);
  EXPECT_EQ(mpHeap->GetSelectedHeap(), 0);
  EXPECT_EQ(mpHeap->QueryOption(3), 0);
  mpHeap->DumpMemoryHeap(0, 0);
  mpHeap->DumpMemoryHeapToFile(0, 0);
}

TEST(HeapCreate, MissingOrTinyBlocksGiveNoHeap) {
  DebugCapture capture;
  EXPECT_EQ(HeapInterface::Create(nullptr, HeapInterface::kPlatformBlockBytes), nullptr);
  EXPECT_TRUE(capture.Contains("no memory block"));
  alignas(16) static uint8_t tiny[512];
  EXPECT_EQ(HeapInterface::Create(tiny, sizeof tiny), nullptr);
  EXPECT_TRUE(capture.Contains("too small"));
}

TEST(HeapCreate, UnalignedBlockIsUsedFromItsFirstBoundary) {
  std::vector<uint8_t> storage(64 * 1024 + 7);
  HeapInterface* heap = HeapInterface::Create(storage.data() + 3, 64 * 1024);
  ASSERT_NE(heap, nullptr);
  void* p = heap->Allocate(100);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  EXPECT_GE(static_cast<uint8_t*>(p), storage.data());
  EXPECT_LE(static_cast<uint8_t*>(p) + 100, storage.data() + 3 + 64 * 1024);
  heap->Free(p);
  HeapInterface::Destroy(heap);
}

// Random traffic in both placements and several alignments, checked against
// the contents each block was filled with.
TEST_F(HeapTest, RandomTrafficKeepsEveryBlockIntact) {
  struct Live {
    uint8_t* p;
    uint32_t size;
    uint8_t fill;
  };
  std::vector<Live> live;
  const int32_t free = mpHeap->GetFreeMemory();
  uint32_t seed = 12345;
  // A fixed seed makes each run ask for the same things. The values are shifted before use because
  // the low bits of such a multiply-and-add generator repeat with a short period.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 20000; ++i) {
    if (live.size() < 200 && (next() >> 16) % 3 != 0) {
      const uint32_t size = (next() >> 8) % ((next() >> 28) == 0 ? 65536 : 512);
      const uint32_t alignment = 1u << ((next() >> 12) % 9);
      mpHeap->SetNextAllocation((next() >> 20) & 1 ? AllocFromTop : AllocFromBottom, alignment);
      auto* p = static_cast<uint8_t*>(mpHeap->Allocate(size));
      if (!p) continue;
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % std::max(alignment, 16u), 0u);
      const uint8_t fill = static_cast<uint8_t>(next() >> 24);
      memset(p, fill, size);
      live.push_back({p, size, fill});
    } else if (!live.empty()) {
      const size_t at = (next() >> 8) % live.size();
      Live l = live[at];
      // Each byte is compared just before the free, so damage done since the fill, such as a
      // neighbouring block or header written over it, is found.
      for (uint32_t k = 0; k < l.size; ++k) ASSERT_EQ(l.p[k], l.fill);
      mpHeap->Free(l.p);
      live[at] = live.back();
      live.pop_back();
    }
  }
  for (const Live& l : live) mpHeap->Free(l.p);
  EXPECT_EQ(mpHeap->GetFreeMemory(), free);
  EXPECT_EQ(FreeSpans().size(), 1u);
}

// Address-ordered first fit written plainly: each heap's free ranges in a
// sorted map, searched from the bottom or the top, merged on return. The heap
// must place every block where this model does.
class FirstFitModel {
 public:
  struct Block {
    uintptr_t header;
    uint32_t size;
    int heap;  // index in the model's heap stack
  };

  explicit FirstFitModel(const std::vector<HeapSpan>& rootFree) : mHeaps(1) {
    for (const HeapSpan& s : rootFree) mHeaps[0].free[reinterpret_cast<uintptr_t>(s.mpStart)] = s.mSize;
  }

  // The data address, or 0 when nothing fits.
  uintptr_t Allocate(uint32_t requested, int32_t placement, uint32_t alignment, Block* made) {
    const uint32_t need = BlockOf(requested);
    const uintptr_t mask = ~(uintptr_t(alignment) - 1);
    Heap& h = mHeaps.back();
    if (placement == AllocFromBottom) {
      for (auto [start, size] : h.free) {
        const uintptr_t end = start + size;
        // The data address is rounded up to the alignment and the header goes 16 below it. With
        // start 0x1000 and alignment 64, 0x1010 becomes 0x1040 and the header is at 0x1030; the
        // 0x30 bytes in front stay free.
        const uintptr_t header = ((start + 16 + alignment - 1) & mask) - 16;
        if (header + need > end) continue;
        // A rest of 16 bytes or less could hold just a header, so it joins the block. Blocks
        // placed from the top keep their exact size and leave such a rest free.
        const uint32_t blockSize = end - header - need > 16 ? need : uint32_t(end - header);
        return Carve(h, start, header, blockSize, made);
      }
    } else {
      for (auto it = h.free.rbegin(); it != h.free.rend(); ++it) {
        const auto [start, size] = *it;
        if (size < need) continue;
        // From the top the block goes as high as it can and is then rounded down. In a range of
        // 0x200 bytes at 0x1000, a need of 0x80 with alignment 64 gives 0x1190, rounded to 0x1180,
        // so 16 bytes stay free behind it. If rounding puts the header before the range, the next
        // lower range is tried.
        const uintptr_t data = (start + size - need + 16) & mask;
        if (data >= start + 16) return Carve(h, start, data - 16, need, made);
      }
    }
    return 0;
  }

  void Free(const Block& b) { Return(mHeaps[b.heap], b.header, b.size); }

  // The record is carved from the parent first, then the largest range is taken again and again
  // until none is over 48 bytes. Asking for largest - 16 takes a range whole, and among equal
  // ranges the lowest. The child is added at the end, because Allocate works on the last heap and
  // that has to be the parent until then.
  void Push() {
    Block record;
    Allocate(sizeof(HeapInstance), AllocFromBottom, 16, &record);
    Heap child;
    child.record = record;
    for (;;) {
      uint32_t largest = 0;
      for (auto [start, size] : mHeaps.back().free) largest = std::max(largest, size);
      if (largest <= 48) break;
      Block range;
      Allocate(largest - 16, AllocFromBottom, 16, &range);
      child.regions.push_back(range);
      Return(child, range.header + 16 + kHeapRegionHeaderBytes, range.size - 16 - kHeapRegionHeaderBytes);
    }
    mHeaps.push_back(std::move(child));
  }

  void Pop() {
    Heap popped = std::move(mHeaps.back());
    mHeaps.pop_back();
    // Regions and record go back with merging, while the child's own free ranges are simply
    // dropped. Live blocks of the child need no step of their own, since they lie within its
    // regions.
    for (const Block& region : popped.regions) Return(mHeaps.back(), region.header, region.size);
    Return(mHeaps[popped.record.heap], popped.record.header, popped.record.size);
  }

  int Depth() const { return int(mHeaps.size()); }

  std::vector<std::pair<uintptr_t, uint32_t>> FreeOfTop() const {
    return {mHeaps.back().free.begin(), mHeaps.back().free.end()};
  }

 private:
  struct Heap {
    std::map<uintptr_t, uint32_t> free;
    std::vector<Block> regions;  // blocks of the parent
    Block record{};
  };

  // The range's end is read before its entry is erased, since free[start] on a missing key would
  // insert a size of 0. The pieces before and after the block go back as ranges of their own.
  uintptr_t Carve(Heap& h, uintptr_t start, uintptr_t header, uint32_t blockSize, Block* made) {
    const uintptr_t end = start + h.free[start];
    h.free.erase(start);
    if (header > start) h.free[start] = uint32_t(header - start);
    if (header + blockSize < end) h.free[header + blockSize] = uint32_t(end - header - blockSize);
    *made = {header, blockSize, int(&h - mHeaps.data())};
    return header + 16;
  }

  // The range above is absorbed first, then the result is joined to the one below. With 0x40 bytes
  // free at 0x100 and at 0x180, returning 0x40 at 0x140 first makes 0x80 at 0x140 and ends as one
  // range of 0xC0 at 0x100. Two free ranges therefore never touch.
  static void Return(Heap& h, uintptr_t start, uint32_t size) {
    auto next = h.free.lower_bound(start);
    if (next != h.free.end() && next->first == start + size) {
      size += next->second;
      next = h.free.erase(next);
    }
    if (next != h.free.begin()) {
      auto before = std::prev(next);
      if (before->first + before->second == start) {
        before->second += size;
        return;
      }
    }
    h.free[start] = size;
  }

  std::vector<Heap> mHeaps;
};

TEST_F(HeapTest, PlacementMatchesAddressOrderedFirstFit) {
  FirstFitModel model(FreeSpans());
  struct Live {
    void* p;
    FirstFitModel::Block block;
  };
  std::vector<Live> live;
  uint32_t seed = 4242;
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  auto sameFree = [&] {
    auto spans = FreeSpans();
    auto expected = model.FreeOfTop();
    if (spans.size() != expected.size()) return false;
    for (size_t i = 0; i < spans.size(); ++i) {
      if (reinterpret_cast<uintptr_t>(spans[i].mpStart) != expected[i].first || spans[i].mSize != expected[i].second)
        return false;
    }
    return true;
  };
  for (int step = 0; step < 30000; ++step) {
    const uint32_t roll = next() % 1000;
    if (roll < 3 && model.Depth() < 4) {
      model.Push();
      ASSERT_NE(mpHeap->PushHeap(), nullptr);
      ASSERT_TRUE(sameFree()) << "after a push at step " << step;
    } else if (roll < 6 && model.Depth() > 1) {
      // Blocks of the popped heap go with it.
      const int top = model.Depth() - 1;
      // The index of the top heap is used again by the next push, so an entry left in live would
      // later be freed into the wrong heap.
      std::erase_if(live, [top](const Live& l) { return l.block.heap == top; });
      model.Pop();
      mpHeap->PopHeap();
      ASSERT_TRUE(sameFree()) << "after a pop at step " << step;
    } else if (roll < 480 && !live.empty()) {
      const size_t at = next() % live.size();
      model.Free(live[at].block);
      mpHeap->Free(live[at].p);
      live[at] = live.back();
      live.pop_back();
    } else {
      const uint32_t size = next() % 100 < 90 ? next() % 200 : next() % 40000;
      int32_t placement = next() % 8 == 0 ? AllocFromTop : AllocFromBottom;
      const uint32_t alignment = next() % 6 == 0 ? 1u << (next() % 11) : 16u;
      mpHeap->SetNextAllocation(placement, alignment);
      Live l;
      l.p = mpHeap->Allocate(size);
      const uintptr_t expected = model.Allocate(size, placement, alignment, &l.block);
      // A refused allocation is checked too: the heap's null must match the model's 0. l.block is
      // then unset, so such an entry is not kept.
      ASSERT_EQ(reinterpret_cast<uintptr_t>(l.p), expected) << "step " << step;
      if (l.p) live.push_back(l);
    }
    // Each address is compared as it is made; the full list of free spans, which costs more, is
    // compared after pushes and pops and every 1000 steps.
    if (step % 1000 == 0) {
      ASSERT_TRUE(sameFree()) << "step " << step;
    }
  }
  while (model.Depth() > 1) {
    model.Pop();
    mpHeap->PopHeap();
  }
  EXPECT_TRUE(sameFree());
}

// Heaps of every height of index, from a few pages that are the whole tree to
// the program's 20 MiB with four levels above the pages: every placement as
// the model makes it, and the largest free amount, which the index carries
// up only as a bound when it drops, exact after every step.
class HeapIndexHeightTest : public ::testing::TestWithParam<size_t> {};

TEST_P(HeapIndexHeightTest, PlacementAndLargestFreeMatchTheModel) {
  const size_t bytes = GetParam();
  void* block = std::aligned_alloc(16, bytes);
  HeapInterface* heap = HeapInterface::Create(block, bytes);
  ASSERT_NE(heap, nullptr);
  HeapInstance* root = heap->GetRootHeap();
  auto freeSpans = [root] {
    std::vector<HeapSpan> spans(root->GetFreeSpans(nullptr, 0));
    root->GetFreeSpans(spans.data(), static_cast<int32_t>(spans.size()));
    return spans;
  };
  FirstFitModel model(freeSpans());
  std::vector<std::pair<void*, FirstFitModel::Block>> live;
  uint32_t seed = static_cast<uint32_t>(bytes);
  auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  const uint32_t large = static_cast<uint32_t>(bytes / 16);
  for (int step = 0; step < 6000; ++step) {
    if (next() % 100 < 45 && !live.empty()) {
      const size_t at = next() % live.size();
      model.Free(live[at].second);
      heap->Free(live[at].first);
      live[at] = live.back();
      live.pop_back();
    } else {
      const uint32_t size = next() % 100 < 85 ? next() % 160 : next() % large;
      const int32_t placement = next() % 6 == 0 ? AllocFromTop : AllocFromBottom;
      const uint32_t alignment = next() % 8 == 0 ? 1u << (next() % 10) : 16u;
      heap->SetNextAllocation(placement, alignment);
      std::pair<void*, FirstFitModel::Block> l;
      l.first = heap->Allocate(size);
      const uintptr_t expected = model.Allocate(size, placement, alignment, &l.second);
      ASSERT_EQ(reinterpret_cast<uintptr_t>(l.first), expected) << "step " << step;
      if (l.first) live.push_back(l);
    }
    uint32_t largest = 0;
    for (auto [start, size] : model.FreeOfTop()) largest = std::max(largest, size);
    // A free block of 16 bytes has room for its header alone, so it counts as 0, the same as no
    // free block.
    ASSERT_EQ(heap->GetLargestFree(), largest > 16 ? static_cast<int32_t>(largest - 16) : 0) << "step " << step;
  }
  for (auto& l : live) heap->Free(l.first);
  EXPECT_EQ(freeSpans().size(), 1u);
  HeapInterface::Destroy(heap);
  std::free(block);
}

INSTANTIATE_TEST_SUITE_P(Heights, HeapIndexHeightTest,
                         ::testing::Values(size_t(8) << 10, size_t(64) << 10, size_t(2) << 20,
                                           size_t(HeapInterface::kPlatformBlockBytes)));

// The index lives outside the heap, in memory of the platform's: without it
// no heap is made and no heap is pushed, and nothing changes.
TEST_F(HeapTest, WithoutIndexMemoryNoHeapIsMadeOrPushed) {
  DebugCapture capture;
  const int32_t free = mpHeap->GetFreeMemory();
  void* keep = mpHeap->Allocate(100);
  const auto before = FreeSpans();
  // The fault would also hit whatever runs later. The checks until it is cleared use EXPECT, which
  // goes on after a failure, so the reset is still reached.
  Platform::SetProcessBlockFault(true);
  EXPECT_EQ(mpHeap->PushHeap(), nullptr);
  std::vector<uint8_t> other(64 * 1024);
  EXPECT_EQ(HeapInterface::Create(other.data(), other.size()), nullptr);
  Platform::SetProcessBlockFault(false);
  EXPECT_TRUE(capture.Contains("for the index of heap"));
  EXPECT_EQ(mpHeap->GetCurrentHeap(), mpHeap->GetRootHeap());
  const auto after = FreeSpans();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].mpStart, before[i].mpStart);
    EXPECT_EQ(after[i].mSize, before[i].mSize);
  }
  ASSERT_NE(mpHeap->PushHeap(), nullptr);  // with memory again
  mpHeap->PopHeap();
  mpHeap->Free(keep);
  EXPECT_EQ(mpHeap->GetFreeMemory(), free);
}

// Several threads allocate and free on one heap at once while one of them
// brackets work with placement pushes and another switches the thread-safe
// mode on and off the way the background loader does.
TEST_F(HeapTest, ThreadsAllocatingTogetherNeverShareABlock) {
  const int32_t free = mpHeap->GetFreeMemory();
  constexpr int kThreads = 4;
  constexpr int kRounds = 5000;
  std::vector<std::thread> threads;
  // One counter per thread, so the threads never write to the same int; the results are read after
  // the joins.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t, &failures] {
      uint32_t seed = 777u + t;
      auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
      std::vector<std::pair<uint8_t*, uint32_t>> mine;
      for (int round = 0; round < kRounds; ++round) {
        // The placement belongs to the heap and not to the thread, so other threads may get blocks
        // from the top while it is pushed. The test therefore checks contents and balance, not
        // addresses.
        if (t == 1) mpHeap->PushPlacement(AllocFromTop);
        if (t == 2) mpHeap->SetThreadSafe(true);
        const uint32_t size = 1 + (next() >> 8) % 300;
        auto* p = static_cast<uint8_t*>(mpHeap->Allocate(size));
        if (t == 2) mpHeap->SetThreadSafe(false);
        // Both brackets are closed before the null check, so the continue cannot leave one open.
        if (t == 1) mpHeap->PopPlacement();
        if (!p) {
          ++failures[t];
          continue;
        }
        // 0x10 + t marks the owner: if two threads had been given the same memory, one of them
        // would find the other's number when it checks its block.
        memset(p, 0x10 + t, size);
        mine.emplace_back(p, size);
        if (mine.size() > 32 || (next() >> 30) == 0) {
          auto [q, n] = mine[(next() >> 8) % mine.size()];
          for (uint32_t k = 0; k < n; ++k) {
            if (q[k] != 0x10 + t) {
              ++failures[t];
              break;
            }
          }
          mpHeap->Free(q);
          std::erase_if(mine, [q](const auto& e) { return e.first == q; });
        }
      }
      for (auto [q, n] : mine) mpHeap->Free(q);
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  EXPECT_EQ(mpHeap->GetFreeMemory(), free);
  EXPECT_EQ(mpHeap->GetPlacement(), AllocFromBottom);
}

TEST_F(HeapTest, OverflowPastABlockIsCaughtUnderAddressSanitizer) {
  if (!HeapPoison::kActive) GTEST_SKIP() << "needs an AddressSanitizer build";
  // EXPECT_DEATH runs its statement in a child process, so the bad writes do not touch this one.
  // The "threadsafe" style starts the test program anew for it instead of continuing from a bare
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The 24 bytes are rounded to 32, so p[24] to p[31] are the tail and p[32] is in the next
  // header. volatile keeps the compiler from dropping accesses whose result is unused.
  auto* p = static_cast<volatile uint8_t*>(mpHeap->Allocate(24));
  p[23] = 1;                                      // the last byte asked for is fine
  EXPECT_DEATH(p[24] = 1, "use-after-poison");    // rounding tail
  EXPECT_DEATH(p[32] = 1, "use-after-poison");    // the next block's header
  EXPECT_DEATH((void)p[-4], "use-after-poison");  // own header
  mpHeap->Free(const_cast<uint8_t*>(p));
  EXPECT_DEATH((void)p[0], "use-after-poison");  // freed
}

}  // namespace

namespace {

// The program's heap is made once per process, so these run in a child
// process of their own.
TEST(HeapProgramInstance, IsOnePlatformBlock) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 when two calls give the same heap, its total falls less than 4096 bytes
  // short of 0x1400000, which is 20 MiB, and an allocation succeeds. A new process is needed
  // because another test may already have made the instance.
  EXPECT_EXIT(
      {
        HeapInterface* heap = HeapInterface::Instance();
        bool ok = heap && HeapInterface::Instance() == heap &&
                  heap->GetFreeMemory() + heap->GetUsedMemory() > 0x1400000 - 4096 && heap->GetUsedMemory() < 4096;
        void* p = ok ? heap->Allocate(1000) : nullptr;
        if (p) heap->Free(p);
        std::exit(ok && p ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(HeapProgramInstance, MissingPlatformBlockGivesNoHeapAndAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The fault has to be set before the first Instance() call in the process. The second call
  // checks that asking again also gives null. The last argument is matched against what the child
  // wrote to stderr; 20971520 is 20 MiB.
  EXPECT_EXIT(
      {
        Platform::SetProcessBlockFault(true);
        HeapInterface* first = HeapInterface::Instance();
        HeapInterface* second = HeapInterface::Instance();
        std::exit(first == nullptr && second == nullptr ? 0 : 1);
      },
      testing::ExitedWithCode(0), "could not supply the 20971520-byte heap block");
}

}  // namespace
