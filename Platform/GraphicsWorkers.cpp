// The rasteriser's worker threads: see GraphicsWorkers.h for the rules.
#include "Platform/GraphicsWorkers.h"

#include <sched.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "Platform/System.h"

namespace Platform {

namespace {

// How long a worker waits on the spot before it sleeps, and the caller
// before it yields: about the gap between a frame's large draws. Measured
// on the clock, since a pause costs from a few to hundreds of nanoseconds
// (under some hypervisors it leaves the processor).
constexpr int64_t kSpinNanoseconds = 30000;

inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

inline int64_t NowNanoseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Counts a wait's rounds and says when its time on the spot is over.
class SpinBudget {
 public:
  bool Spin() {
    if ((++mRounds & 7) == 0) {
      const int64_t now = NowNanoseconds();
      if (mStart == 0) mStart = now;
      if (now - mStart > kSpinNanoseconds) return false;
    }
    SpinPause();
    return true;
  }

 private:
  uint32_t mRounds = 0;
  int64_t mStart = 0;
};

uint32_t ProcessorLanes() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  if (count < 1) count = 1;
  return uint32_t(count) < kMaxRasterLanes ? uint32_t(count) : kMaxRasterLanes;
}

uint32_t ReadRasterLanes() {
  const char* text = GetEnvironment("ZORVEX_RASTER_THREADS");
  if (text == nullptr || *text == '\0') return ProcessorLanes();
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 1 || value > long(kMaxRasterLanes)) {
    char line[160];
    std::snprintf(
        line, sizeof line,
        "GraphicsDevice: ZORVEX_RASTER_THREADS=\"%.32s\" is not a count from 1 to %u; drawing on %u threads\n", text,
        kMaxRasterLanes, ProcessorLanes());
    DebugOutput(line);
    return ProcessorLanes();
  }
  return uint32_t(value);
}

}  // namespace

uint32_t DefaultRasterLanes() {
  static const uint32_t lanes = ReadRasterLanes();
  return lanes;
}

struct WorkerPool::Worker {
  WorkerPool* pool = nullptr;
  uint32_t lane = 0;
  Thread* thread = nullptr;
  Semaphore* wake = nullptr;
  std::atomic<bool> asleep{false};
};

WorkerPool* WorkerPool::Create(uint32_t lanes) {
  if (lanes < 1) lanes = 1;
  if (lanes > kMaxRasterLanes) lanes = kMaxRasterLanes;
  WorkerPool* pool = new (std::nothrow) WorkerPool();
  if (!pool) return nullptr;
  pool->mpWorkers = new (std::nothrow) Worker[lanes - 1];
  if (!pool->mpWorkers) {
    delete pool;
    return nullptr;
  }
  for (uint32_t i = 0; i + 1 < lanes; ++i) {
    Worker& w = pool->mpWorkers[i];
    w.pool = pool;
    w.lane = i + 1;
    w.wake = CreateSemaphore(0, 1);
    w.thread = w.wake ? CreateThread(0, &WorkerPool::WorkerMain, &w, false) : nullptr;
    if (!w.thread) {
      DebugOutput("GraphicsDevice: no worker thread could be made; drawing on one thread\n");
      if (w.wake) DestroySemaphore(w.wake);
      w.wake = nullptr;
      pool->mLanes = i + 1;  // the workers made so far, ended by the destructor
      delete pool;
      return nullptr;
    }
    pool->mLanes = i + 2;
  }
  return pool;
}

WorkerPool::~WorkerPool() {
  mStop.store(true);
  mGeneration.fetch_add(1);
  for (uint32_t i = 0; i + 1 < mLanes; ++i) Wake(mpWorkers[i]);
  for (uint32_t i = 0; i + 1 < mLanes; ++i) {
    Worker& w = mpWorkers[i];
    // The worker touches nothing of the pool once its entry has returned.
    while (GetExitCode(w.thread) == kStillActive) YieldThread();
    CloseThread(w.thread);
    DestroySemaphore(w.wake);
  }
  delete[] mpWorkers;
}

void WorkerPool::Wake(Worker& w) {
  if (w.asleep.exchange(false)) ReleaseSemaphore(w.wake);
}

namespace {
constexpr uint64_t kClosed = 1ull << 63;
constexpr uint64_t kOneLane = 1ull << 32;
inline uint32_t LanesTaken(uint64_t claims) { return uint32_t((claims & ~kClosed) >> 32); }
}  // namespace

void WorkerPool::Run(Job job, void* user, uint32_t wanted) {
  if (wanted == 0 || wanted > mLanes) wanted = mLanes;
  if (wanted == 1) {
    job(0, user);
    return;
  }
  mJob = job;
  mpUser = user;
  const uint64_t generation = mGeneration.load(std::memory_order_relaxed) + 1;
  mDone.store(0, std::memory_order_relaxed);
  mClaims.store(generation & 0xFFFFFFFFu);
  mGeneration.store(generation);  // publishes the job
  // Each wake-up of a sleeper is a system call: none for lanes the job has
  // no work for.
  for (uint32_t i = 0; i + 1 < wanted; ++i) Wake(mpWorkers[i]);
  job(0, user);
  const uint32_t taken = LanesTaken(mClaims.fetch_or(kClosed));
  SpinBudget budget;
  while (mDone.load(std::memory_order_acquire) != taken)
    if (!budget.Spin()) YieldThread();
}

uint32_t WorkerPool::WorkerMain(void* arg) {
  Worker& w = *static_cast<Worker*>(arg);
  WorkerPool& pool = *w.pool;
  uint64_t seen = 0;
  for (;;) {
    uint64_t now = pool.mGeneration.load(std::memory_order_acquire);
    SpinBudget budget;
    for (; now == seen; now = pool.mGeneration.load(std::memory_order_acquire)) {
      if (budget.Spin()) continue;
      budget = SpinBudget();
      // Sleep unless a job came meanwhile; whoever turns `asleep` back
      // first decides whether a wake-up is posted, so none is lost or left.
      w.asleep.store(true);
      if (pool.mGeneration.load() != seen && w.asleep.exchange(false)) continue;
      WaitSemaphore(w.wake);
    }
    seen = now;
    if (pool.mStop.load()) return 0;
    // Take a lane of this job unless it is closed or a later one began.
    uint64_t claims = pool.mClaims.load();
    uint32_t lane = 0;
    while ((claims & kClosed) == 0 && (claims & 0xFFFFFFFFu) == (now & 0xFFFFFFFFu) &&
           LanesTaken(claims) + 1 < pool.mLanes) {
      if (pool.mClaims.compare_exchange_weak(claims, claims + kOneLane)) {
        lane = LanesTaken(claims) + 1;
        break;
      }
    }
    if (lane == 0) continue;
    pool.mJob(lane, pool.mpUser);
    pool.mDone.fetch_add(1, std::memory_order_release);
  }
}

}  // namespace Platform
