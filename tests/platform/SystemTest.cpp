#include "Platform/System.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files.h"
#include "support/DebugCapture.h"

namespace {

struct Counter {
  std::atomic<int> value{0};
};

uint32_t CountOnce(void* arg) {
  static_cast<Counter*>(arg)->value++;
  return 7;
}

uint32_t WaitForExit(Platform::Thread* t) {
  uint32_t code;
  while ((code = Platform::GetExitCode(t)) == Platform::kStillActive) Platform::YieldThread();
  return code;
}

TEST(PlatformThread, SuspendedThreadStartsOnlyWhenResumed) {
  Counter c;
  Platform::Thread* t = Platform::CreateThread(16 * 1024, CountOnce, &c, true);
  ASSERT_NE(t, nullptr);
  Platform::Sleep(5);
  EXPECT_EQ(c.value.load(), 0);
  EXPECT_EQ(Platform::GetExitCode(t), Platform::kStillActive);
  EXPECT_EQ(Platform::ResumeThread(t), 1);
  EXPECT_EQ(WaitForExit(t), 7u);
  EXPECT_EQ(c.value.load(), 1);
  Platform::CloseThread(t);
}

struct SelfSuspender {
  std::atomic<int> rounds{0};
  std::atomic<bool> stop{false};
};

uint32_t SuspendLoop(void* arg) {
  auto* s = static_cast<SelfSuspender*>(arg);
  while (!s->stop.load()) {
    Platform::SuspendThread(nullptr);
    s->rounds++;
  }
  Platform::ExitThread(3);
}

TEST(PlatformThread, ResumeBeforeSelfSuspendIsNotLost) {
  SelfSuspender s;
  Platform::Thread* t = Platform::CreateThread(0, SuspendLoop, &s, false);
  ASSERT_NE(t, nullptr);
  // Every resume lets exactly one round through, whether it lands before or
  // after the thread suspends itself.
  for (int i = 1; i <= 50; ++i) {
    if (i == 50) s.stop = true;
    Platform::ResumeThread(t);
    while (s.rounds.load() < i) Platform::YieldThread();
  }
  EXPECT_EQ(WaitForExit(t), 3u);
  EXPECT_EQ(s.rounds.load(), 50);
  Platform::CloseThread(t);
}

struct HandOff {
  Platform::Semaphore* ping;
  Platform::Semaphore* pong;
  int value = 0;
};

uint32_t Ponger(void* arg) {
  auto* h = static_cast<HandOff*>(arg);
  for (int i = 0; i < 100; ++i) {
    Platform::WaitSemaphore(h->ping);
    h->value++;
    Platform::ReleaseSemaphore(h->pong);
  }
  return 0;
}

TEST(PlatformSemaphore, HandsOffBetweenThreadsAndRespectsMaximum) {
  HandOff h{Platform::CreateSemaphore(0, 1), Platform::CreateSemaphore(0, 1)};
  Platform::Thread* t = Platform::CreateThread(0, Ponger, &h, false);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(h.value, i);
    Platform::ReleaseSemaphore(h.ping);
    Platform::WaitSemaphore(h.pong);
  }
  EXPECT_EQ(h.value, 100);
  WaitForExit(t);
  Platform::CloseThread(t);

  EXPECT_FALSE(Platform::WaitSemaphore(h.ping, 0));
  EXPECT_TRUE(Platform::ReleaseSemaphore(h.ping));
  EXPECT_FALSE(Platform::ReleaseSemaphore(h.ping));  // would pass the maximum of 1
  EXPECT_TRUE(Platform::WaitSemaphore(h.ping, 0));
  EXPECT_EQ(Platform::CreateSemaphore(2, 1), nullptr);
  Platform::DestroySemaphore(h.ping);
  Platform::DestroySemaphore(h.pong);
}

TEST(PlatformMutex, IsRecursive) {
  Platform::Mutex* m = Platform::CreateMutex();
  Platform::LockMutex(m);
  Platform::LockMutex(m);
  Platform::UnlockMutex(m);
  Platform::UnlockMutex(m);
  Platform::DestroyMutex(m);
}

// Threads that take the mutex (nested) around an unprotected read-modify-
// write lose no update; one of them holds it already when the others start.
TEST(PlatformMutex, ExcludesOtherThreads) {
  struct Shared {
    Platform::Mutex* mutex;
    int total = 0;  // guarded by the mutex only
  } shared{Platform::CreateMutex()};
  constexpr int kThreads = 4, kRounds = 20000;
  Platform::LockMutex(shared.mutex);
  Platform::Thread* threads[kThreads];
  for (auto& t : threads) {
    t = Platform::CreateThread(
        0,
        [](void* arg) -> uint32_t {
          auto* s = static_cast<Shared*>(arg);
          for (int i = 0; i < kRounds; ++i) {
            Platform::LockMutex(s->mutex);
            Platform::LockMutex(s->mutex);
            const int seen = s->total;
            s->total = seen + 1;
            Platform::UnlockMutex(s->mutex);
            Platform::UnlockMutex(s->mutex);
          }
          return 0;
        },
        &shared, false);
    ASSERT_NE(t, nullptr);
  }
  shared.total = -1;
  Platform::UnlockMutex(shared.mutex);
  for (auto* t : threads) {
    WaitForExit(t);
    Platform::CloseThread(t);
  }
  EXPECT_EQ(shared.total, kThreads * kRounds - 1);
  Platform::DestroyMutex(shared.mutex);
}

TEST(PlatformCounter, RealCounterMovesAndVirtualCounterIsSet) {
  EXPECT_EQ(Platform::QueryPerformanceFrequency(), 733333333u);
  uint64_t a = Platform::QueryPerformanceCounter();
  Platform::Sleep(2);
  EXPECT_GT(Platform::QueryPerformanceCounter(), a);

  Platform::UseVirtualCounter(true, 1000);
  EXPECT_EQ(Platform::QueryPerformanceCounter(), 1000u);
  Platform::AdvanceVirtualCounter(733333333);
  EXPECT_EQ(Platform::QueryPerformanceCounter(), 733334333u);
  Platform::SetVirtualCounter(5);
  EXPECT_EQ(Platform::QueryPerformanceCounter(), 5u);
  // A wait never moves the virtual counter, so it returns at once.
  Platform::WaitForCounter(733333333, 1000);
  EXPECT_EQ(Platform::QueryPerformanceCounter(), 5u);
  Platform::UseVirtualCounter(false);

  // On the real counter it sleeps until the target, or its most.
  a = Platform::QueryPerformanceCounter();
  Platform::WaitForCounter(a + 733333333 / 200, 1000);  // 5 ms
  EXPECT_GE(Platform::QueryPerformanceCounter(), a + 733333333 / 200);
  a = Platform::QueryPerformanceCounter();
  Platform::WaitForCounter(a + 100ull * 733333333, 3);  // 100 s, at most 3 ms
  EXPECT_LT(Platform::QueryPerformanceCounter(), a + 733333333);
}

TEST(PlatformDebug, OutputReachesSinkAndLogFile) {
  std::string path = ::testing::TempDir() + "platform_debug.log";
  {
    DebugCapture capture;
    ASSERT_TRUE(Platform::OpenLogFile(path.c_str()));
    Platform::DebugOutput("hello ");
    // The log is written like any file: a failed write loses that text only.
    Platform::FailFileOps(Platform::FileOp::Write, Platform::kErrorWriteFault);
    Platform::DebugOutput("lost ");
    Platform::ClearFileFaults();
    Platform::DebugOutput("world\n");
    Platform::OpenLogFile(nullptr);
    EXPECT_EQ(capture.Text(), "hello lost world\n");
  }
  FILE* f = fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buffer[64] = {};
  fread(buffer, 1, sizeof buffer - 1, f);
  fclose(f);
  EXPECT_STREQ(buffer, "hello world\n");
  EXPECT_FALSE(Platform::OpenLogFile("/nonexistent-folder/x.log"));
  Platform::FailFileOps(Platform::FileOp::Open, Platform::kErrorAccessDenied);
  EXPECT_FALSE(Platform::OpenLogFile(path.c_str()));
  Platform::ClearFileFaults();
  EXPECT_GT(Platform::GetMemoryStatus().totalPhysical, 0u);
}

TEST(PlatformMemory, ProcessBlockFaultOnDemand) {
  Platform::SetProcessBlockFault(true);
  EXPECT_EQ(Platform::AllocateProcessBlock(4096), nullptr);
  Platform::SetProcessBlockFault(false);
  void* block = Platform::AllocateProcessBlock(4096);
  EXPECT_NE(block, nullptr);
  Platform::FreeProcessBlock(block);
}

// Pages of a block in memory, counted by the kernel's residency map.
size_t ResidentPages(const void* start, size_t bytes) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(page - 1);
  std::vector<unsigned char> map((end - first) / page);
  if (mincore(reinterpret_cast<void*>(first), end - first, map.data()) != 0) return 0;
  size_t resident = 0;
  for (unsigned char m : map) resident += m & 1;
  return resident;
}

// The asked share of the next block comes in at once; the block after it is
// left to its first touches again.
TEST(PlatformMemory, ProcessBlockPrefaultBringsTheAskedPagesInOnce) {
  constexpr size_t kBlock = size_t(8) << 20, kAsked = size_t(4) << 20;
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  // Blocks this large come straight from the system, as at start-up: the C
  // library would otherwise raise its threshold after earlier tests freed
  // large blocks and hand back memory they touched. Blocks those tests left
  // free in the C library's lists are still taken first: their pages go
  // back to the system here, so a block made of them starts untouched too.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  malloc_trim(0);
  Platform::SetProcessBlockPrefault(kAsked);
  void* block = Platform::AllocateProcessBlock(kBlock);
  ASSERT_NE(block, nullptr);
  const size_t asked = ResidentPages(block, kAsked),
               rest = ResidentPages(static_cast<char*>(block) + kAsked, kBlock - kAsked);
  void* next = Platform::AllocateProcessBlock(kBlock);
  ASSERT_NE(next, nullptr);
  const size_t untouched = ResidentPages(next, kBlock);
  Platform::FreeProcessBlock(next);
  Platform::FreeProcessBlock(block);
  EXPECT_GE(asked, kAsked / page - 1);  // all whole pages inside the block
  EXPECT_LT(rest, (kBlock - kAsked) / page / 2);
  EXPECT_LT(untouched, kBlock / page / 2);
}

// Only the whole pages inside the asked bytes come in, and only from a few
// pages up; a null block is no fault.
TEST(PlatformMemory, PrefaultPagesBringsInTheWholePagesInside) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  struct Case {
    size_t offset, bytes, resident;  // resident: pages in afterwards
  };
  const Case cases[] = {
      {0, 8 * page, 8},             // whole pages
      {page / 2, 8 * page, 7},      // the two cut pages stay out
      {0, 4 * page, 4},             // the fewest pages that are brought in
      {page + 1, 5 * page - 2, 0},  // three whole pages: too few for the call
  };
  for (const Case& c : cases) {
    void* map = mmap(nullptr, 16 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    char* base = static_cast<char*>(map);
    Platform::PrefaultPages(base + c.offset, c.bytes);
    EXPECT_EQ(ResidentPages(base, 16 * page), c.resident) << c.offset << "+" << c.bytes;
    munmap(map, 16 * page);
  }
  Platform::PrefaultPages(nullptr, 64 * page);
}

}  // namespace
