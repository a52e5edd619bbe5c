/*
 * Runs a real heap inside a fixed block of memory and checks what the recorder writes down about
 * it. One test replays the same workload with and without recording, then compares the addresses,
 * the events in memory and the bytes of the finished file. The others cover a full buffer, a
 * second start and a path that cannot be opened. The recorder is reached through static calls, so
 * its state outlives a single test and the fixture has to end any recording itself.
 */
#include "Kiln/HeapTrace.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/HeapInterface.h"
#include "support/DebugCapture.h"

namespace {

// aligned_alloc needs a size that is a multiple of the alignment; 1 MiB is a multiple of 16.
constexpr size_t kBlockBytes = 1 << 20;

// A mixed run on a heap: bottom and top placements, an aligned block, frees
// out of order, a block from another thread, marks between.
std::vector<uintptr_t> Work(HeapInterface* heap, bool marks) {
  std::vector<uintptr_t> offsets;
  auto note = [&](void* p) { offsets.push_back(reinterpret_cast<uintptr_t>(p)); };
  void* a = heap->Allocate(40);
  note(a);
  if (marks) HeapTrace::Mark(HeapTrace::kLoadBegin);
  heap->SetNextAllocation(AllocFromTop, 16);
  void* file = heap->Allocate(5000);
  note(file);
  heap->SetNextAllocation(AllocFromBottom, 256);
  void* aligned = heap->Allocate(100);
  note(aligned);
  void* fromThread = nullptr;
  // Joining at once keeps the order of events fixed although two threads allocate.
  std::thread([&] { fromThread = heap->Allocate(24); }).join();
  note(fromThread);
  heap->Free(file);
  if (marks) HeapTrace::Mark(HeapTrace::kLoadEnd);
  if (marks) HeapTrace::Mark(HeapTrace::kFrame);
  heap->Free(a);
  note(heap->Allocate(8));
  heap->Free(fromThread);
  heap->Free(aligned);
  return offsets;
}

std::string TempPath(const char* stem) {
  // The process id keeps test processes that run side by side from sharing a file.
  return (std::string(::testing::TempDir()) + stem + std::to_string(static_cast<long>(getpid())));
}

class HeapTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mpBlock = std::aligned_alloc(16, kBlockBytes);
    mpHeap = HeapInterface::Create(mpBlock, kBlockBytes);
    ASSERT_NE(mpHeap, nullptr);
  }
  void TearDown() override {
    // Also reached when an ASSERT leaves a test early, so a recording never outlasts the heap it
    // watches.
    HeapTrace::Cancel();
    HeapInterface::Destroy(mpHeap);
    std::free(mpBlock);
  }
  uint32_t Offset(uintptr_t p) const { return static_cast<uint32_t>(p - reinterpret_cast<uintptr_t>(mpBlock)); }

  void* mpBlock = nullptr;
  HeapInterface* mpHeap = nullptr;
};

TEST_F(HeapTraceTest, RecordsEveryOperationAndLeavesPlacementAlone) {
  const std::vector<uintptr_t> plain = Work(mpHeap, false);
  HeapInterface::Destroy(mpHeap);
  // The first run leaves its last block allocated; a fresh heap in the same memory makes the
  // addresses of both runs comparable.
  mpHeap = HeapInterface::Create(mpBlock, kBlockBytes);
  ASSERT_TRUE(HeapTrace::Start(mpHeap, 64));
  const std::vector<uintptr_t> traced = Work(mpHeap, true);
  EXPECT_EQ(traced, plain);

  using E = HeapTrace::Event;
  // Fields run: kind, thread number, placement, alignment as a power of two, size, offset in the
  // block. Alignment 16 gives 4 and 256 gives 8; the later 8-byte block is back at 4, as a
  // placement request covers one allocation. Frees carry only the offset.
  const std::vector<E> expected = {
      {HeapTrace::kAllocate, 0, AllocFromBottom, 4, 40, Offset(traced[0])},
      {HeapTrace::kLoadBegin, 0, 0, 0, 0, 0},
      {HeapTrace::kAllocate, 0, AllocFromTop, 4, 5000, Offset(traced[1])},
      {HeapTrace::kAllocate, 0, AllocFromBottom, 8, 100, Offset(traced[2])},
      {HeapTrace::kAllocate, 1, AllocFromBottom, 4, 24, Offset(traced[3])},
      {HeapTrace::kFree, 0, 0, 0, 0, Offset(traced[1])},
      {HeapTrace::kLoadEnd, 0, 0, 0, 0, 0},
      {HeapTrace::kFrame, 0, 0, 0, 0, 0},
      {HeapTrace::kFree, 0, 0, 0, 0, Offset(traced[0])},
      {HeapTrace::kAllocate, 0, AllocFromBottom, 4, 8, Offset(traced[4])},
      {HeapTrace::kFree, 0, 0, 0, 0, Offset(traced[3])},
      {HeapTrace::kFree, 0, 0, 0, 0, Offset(traced[2])},
  };
  ASSERT_EQ(HeapTrace::GetEventCount(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::memcmp(&HeapTrace::GetEvents()[i], &expected[i], sizeof(E)), 0) << "event " << i;
  }

  // The file: tag, counts, the events as they lie.
  const std::string path = TempPath("heap_trace_");
  ASSERT_TRUE(HeapTrace::Finish(path.c_str()));
  EXPECT_FALSE(HeapTrace::IsRecording());
  // Work after the end is not recorded (and the recorder is gone).
  mpHeap->Free(mpHeap->Allocate(16));
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // One spare byte, so a file longer than expected shows up as a larger read.
  std::vector<uint8_t> bytes(HeapTrace::kHeaderBytes + expected.size() * sizeof(E) + 1);
  const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  std::remove(path.c_str());
  ASSERT_EQ(read, bytes.size() - 1);
  EXPECT_EQ(std::memcmp(bytes.data(), HeapTrace::kFileTag, 8), 0);
  // Looks at the lowest byte of the count, which is enough for 12 events; the count of dropped
  // events starts at byte 12.
  EXPECT_EQ(bytes[8], expected.size());
  EXPECT_EQ(bytes[12], 0u);
  EXPECT_EQ(std::memcmp(bytes.data() + HeapTrace::kHeaderBytes, expected.data(), expected.size() * sizeof(E)), 0);
}

TEST_F(HeapTraceTest, AFullBufferDropsAndCountsAndOnlyOneRecordingRuns) {
  ASSERT_TRUE(HeapTrace::Start(mpHeap, 2));
  {
    DebugCapture capture;
    EXPECT_FALSE(HeapTrace::Start(mpHeap, 8));
    EXPECT_TRUE(capture.Contains("a recording runs already"));
  }
  // Three pairs make six events: two fill the buffer, the other four are only counted, hence 2 and
  // 4 in the header.
  for (int i = 0; i < 3; ++i) mpHeap->Free(mpHeap->Allocate(16));
  EXPECT_EQ(HeapTrace::GetEventCount(), 2u);
  const std::string path = TempPath("heap_trace_full_");
  ASSERT_TRUE(HeapTrace::Finish(path.c_str()));
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  uint8_t header[HeapTrace::kHeaderBytes] = {};
  ASSERT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
  std::fclose(file);
  std::remove(path.c_str());
  EXPECT_EQ(header[8], 2u);
  EXPECT_EQ(header[12], 4u);
}

TEST_F(HeapTraceTest, AFileThatCannotBeWrittenFailsWithAMessage) {
  ASSERT_TRUE(HeapTrace::Start(mpHeap, 8));
  mpHeap->Free(mpHeap->Allocate(16));
  DebugCapture capture;
  EXPECT_FALSE(HeapTrace::Finish("/nonexistent-folder/trace"));
  EXPECT_TRUE(capture.Contains("could not be written"));
  // A failed write ends the recording too.
  EXPECT_FALSE(HeapTrace::IsRecording());
}

}  // namespace
