// The rasteriser's worker threads: see GraphicsWorkers.h for the rules.
#include "Platform/GraphicsWorkers.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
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

// How much less a lane weighs with the scheduler than the drawing thread.
constexpr int kLaneNiceness = 8;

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

// Sleeps while `word` holds `value` (or until a wake-up, or a signal).
void WaitWhile(std::atomic<uint32_t>& word, uint32_t value) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void WakeWaiters(std::atomic<uint32_t>& word, uint32_t count) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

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

bool SpinBudget::Spin() {
  if ((++mRounds & 7) == 0) {
    const int64_t now = NowNanoseconds();
    if (mStart == 0) mStart = now;
    if (now - mStart > kSpinNanoseconds) return false;
  }
  SpinPause();
  return true;
}

uint32_t DefaultRasterLanes() {
  static const uint32_t lanes = ReadRasterLanes();
  return lanes;
}

struct WorkerPool::Worker {
  WorkerPool* pool = nullptr;
  uint32_t lane = 0;
  Thread* thread = nullptr;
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
    w.thread = CreateThread(0, &WorkerPool::WorkerMain, &w, false);
    if (!w.thread) {
      DebugOutput("GraphicsDevice: no worker thread could be made; drawing on one thread\n");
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
  mSignal.fetch_add(1);
  Wake(mLanes);
  for (uint32_t i = 0; i + 1 < mLanes; ++i) {
    Worker& w = mpWorkers[i];
    // The worker touches nothing of the pool once its entry has returned.
    while (GetExitCode(w.thread) == kStillActive) YieldThread();
    CloseThread(w.thread);
  }
  delete[] mpWorkers;
}

// The signal word is raised before `mSleepers` is read, and a worker counts
// itself before it reads the word: either the worker sees the new job, or
// this call sees the worker (and the wait sees the changed word, or the
// wake-up).
void WorkerPool::Wake(uint32_t count) {
  const uint32_t sleepers = mSleepers.load();
  if (sleepers != 0) WakeWaiters(mSignal, count < sleepers ? count : sleepers);
}

void WorkerPool::Run(Job job, void* user, uint32_t wanted) {
  Start(job, user, wanted);
  Finish();
}

void WorkerPool::Start(Job job, void* user, uint32_t wanted) {
  if (wanted == 0 || wanted > mLanes) wanted = mLanes;
  mJob = job;
  mpUser = user;
  mShared = wanted > 1;
  if (!mShared) return;
  mOpen.store(true);  // publishes the job
  Signal(wanted - 1);
}

void WorkerPool::Signal(uint32_t wanted) {
  mSignal.fetch_add(1);
  if (wanted != 0) Wake(wanted);
}

// A worker counts itself inside before it reads whether the job is open,
// and Finish closes the job before it reads the count: either the worker
// sees the job closed, or Finish sees the worker and waits for it.
void WorkerPool::Finish() {
  mJob(0, mpUser);
  if (!mShared) return;
  mShared = false;
  mOpen.store(false);
  SpinBudget budget;
  while (mInside.load(std::memory_order_acquire) != 0)
    if (!budget.Spin()) YieldThread();
}

uint32_t WorkerPool::WorkerMain(void* arg) {
  Worker& w = *static_cast<Worker*>(arg);
  WorkerPool& pool = *w.pool;
  // Below the drawing thread, which sets up the draws every lane waits
  // for: on a busy machine the lanes take the processor time it leaves.
  const int tid = int(syscall(SYS_gettid));
  errno = 0;
  const int priority = getpriority(PRIO_PROCESS, tid);
  if (errno == 0) setpriority(PRIO_PROCESS, tid, priority + kLaneNiceness);
  uint32_t seen = 0;
  for (;;) {
    uint32_t now = pool.mSignal.load(std::memory_order_acquire);
    SpinBudget budget;
    for (; now == seen; now = pool.mSignal.load(std::memory_order_acquire)) {
      if (budget.Spin()) continue;
      budget = SpinBudget();
      // Sleeps unless a signal came meanwhile (see Wake).
      pool.mSleepers.fetch_add(1);
      if (pool.mSignal.load() == seen) WaitWhile(pool.mSignal, seen);
      pool.mSleepers.fetch_sub(1);
    }
    // Read before entering: a signal raised while inside brings it back.
    seen = now;
    if (pool.mStop.load()) return 0;
    pool.mInside.fetch_add(1);
    if (pool.mOpen.load()) pool.mJob(w.lane, pool.mpUser);
    pool.mInside.fetch_sub(1, std::memory_order_release);
  }
}

}  // namespace Platform
