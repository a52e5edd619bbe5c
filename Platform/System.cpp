// POSIX implementation of the system services stand-in.
#include "Platform/System.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/single_threaded.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "Platform/Files.h"

namespace Platform {

// ---- Threads -------------------------------------------------------------

struct Thread {
  // CreateThread hands its address to pthread_create. A new thread may already run, or even
  // finish, before CreateThread returns; the handle's share in refs keeps the struct alive
  // meanwhile.
  pthread_t id{};
  ThreadEntry entry = nullptr;
  void* arg = nullptr;
  std::mutex lock;
  std::condition_variable wake;
  // Guarded by lock, as is wakePending. Suspends nest: after two calls from other threads it is 2,
  // and only the second resume lets the thread go on.
  int suspendCount = 0;
  bool wakePending = false;
  std::atomic<uint32_t> exitCode{kStillActive};
  // Two owners: the handle and the running thread; the last one frees.
  std::atomic<int> refs{2};
};

namespace {

thread_local Thread* tCurrent = nullptr;
// Written only on failure and not cleared by a later success, so it means something only right
// after a call that reported one.
thread_local int tLastError = 0;

// fetch_sub returns the value before the subtraction, so exactly one of the two owners sees 1 and
// deletes. The caller must not touch t afterwards.
void Release(Thread* t) {
  if (t->refs.fetch_sub(1) == 1) delete t;
}

void WaitWhileSuspended(Thread* t) {
  std::unique_lock<std::mutex> guard(t->lock);
  t->wake.wait(guard, [t] { return t->suspendCount <= 0; });
}

// Release comes last because it may free t: the exit code has to be stored while the struct surely
// exists, and tCurrent must not be left pointing at freed memory.
void Finish(Thread* t, uint32_t code) {
  t->exitCode.store(code);
  tCurrent = nullptr;
  Release(t);
}

struct ExitUnwind {
  Thread* thread;
  ~ExitUnwind() {
    // Runs also when ExitThread unwinds the stack through pthread_exit.
    if (thread) Finish(thread, exitCodeOnUnwind);
  }
  uint32_t exitCodeOnUnwind = 0;
};

// Points into ThreadMain's stack frame, so that ExitThread can leave its code there from any call
// depth. Null on threads that CreateThread did not make.
thread_local ExitUnwind* tUnwind = nullptr;

void* ThreadMain(void* p) {
  Thread* t = static_cast<Thread*>(p);
  tCurrent = t;
  ExitUnwind unwind{t};
  tUnwind = &unwind;
  // A thread created suspended waits here, before its entry runs, until ResumeThread brings the
  // count down to 0.
  WaitWhileSuspended(t);
  uint32_t code = t->entry(t->arg);
  // Disarms the destructor on the normal way out. Otherwise Finish would run twice and drop the
  // handle's reference as well as the thread's own.
  unwind.thread = nullptr;
  tUnwind = nullptr;
  Finish(t, code);
  return nullptr;
}

}  // namespace

Thread* CreateThread(size_t stackBytes, ThreadEntry entry, void* arg, bool suspended) {
  if (!entry) {
    tLastError = EINVAL;
    return nullptr;
  }
  Thread* t = new Thread;
  t->entry = entry;
  t->arg = arg;
  t->suspendCount = suspended ? 1 : 0;

  // The console's small stacks are too tight for sanitizer builds and host
  // library calls; never go below 256 KiB.
  const size_t minimum = 256 * 1024;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stackBytes < minimum ? minimum : stackBytes);
  // Nobody joins these threads: the C library reclaims the stack when one ends, while the Thread
  // struct lives on under its own reference count.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  int err = pthread_create(&t->id, &attr, ThreadMain, t);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    tLastError = err;
    // No thread started, so nothing else holds a reference and the struct is deleted directly,
    // without going through Release.
    delete t;
    return nullptr;
  }
  return t;
}

int SuspendThread(Thread* thread) {
  Thread* t = thread ? thread : tCurrent;
  if (!t) return -1;
  std::unique_lock<std::mutex> guard(t->lock);
  int previous = t->suspendCount;
  if (t == tCurrent) {
    // A resume that came early is used up here: the flag is cleared, the count stays as it was and
    // the caller does not block.
    if (t->wakePending) {
      t->wakePending = false;
      return previous;
    }
    ++t->suspendCount;
    // Waiting gives up the lock, which ResumeThread needs to lower the count. The condition is
    // tested again on each wake-up, so a spurious one does not let the thread go on.
    t->wake.wait(guard, [t] { return t->suspendCount <= 0; });
    return previous;
  }
  // Only the count changes here; the target keeps running until it calls ThreadCheckpoint, so its
  // work may still be going on when this returns.
  ++t->suspendCount;
  return previous;
}

int ResumeThread(Thread* thread) {
  if (!thread) return -1;
  std::lock_guard<std::mutex> guard(thread->lock);
  int previous = thread->suspendCount;
  if (previous > 0) {
    if (--thread->suspendCount == 0) thread->wake.notify_all();
  } else {
    // A flag, not a count: three resumes of a running thread let only one later self-suspend pass.
    thread->wakePending = true;
  }
  return previous;
}

void ThreadCheckpoint() {
  if (tCurrent) WaitWhileSuspended(tCurrent);
}

void ExitThread(uint32_t code) {
  // The code must be in place before pthread_exit, whose unwinding runs ~ExitUnwind in
  // ThreadMain's frame, and that passes it to Finish.
  if (tUnwind) tUnwind->exitCodeOnUnwind = code;
  pthread_exit(nullptr);
}

uint32_t GetExitCode(Thread* thread) { return thread ? thread->exitCode.load() : 0; }

void CloseThread(Thread* thread) {
  if (thread) Release(thread);
}

Thread* CurrentThread() { return tCurrent; }

void SetThreadPriority(Thread* thread, int priority) {
  // Normal user processes cannot raise priorities; keep the default.
  (void)thread;
  (void)priority;
}

void Sleep(uint32_t milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  // 1500 ms becomes 1 s and 500,000,000 ns; nanosleep refuses a nanosecond part of a full second
  // or more.
  timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal ends nanosleep early with the remaining time written back to ts, so the loop sleeps
  // only the rest rather than starting over.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void YieldThread() { sched_yield(); }

int LastError() { return tLastError; }

// ---- Semaphores and mutexes ------------------------------------------------

struct Semaphore {
  std::mutex lock;
  std::condition_variable available;
  int count = 0;
  int maximum = 1;
};

Semaphore* CreateSemaphore(int initialCount, int maximumCount) {
  if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount) {
    tLastError = EINVAL;
    return nullptr;
  }
  Semaphore* s = new Semaphore;
  s->count = initialCount;
  s->maximum = maximumCount;
  return s;
}

void DestroySemaphore(Semaphore* semaphore) { delete semaphore; }

bool WaitSemaphore(Semaphore* s, int timeoutMs) {
  if (!s) return false;
  std::unique_lock<std::mutex> guard(s->lock);
  auto ready = [s] { return s->count > 0; };
  if (timeoutMs < 0) {
    s->available.wait(guard, ready);
  } else if (!s->available.wait_for(guard, std::chrono::milliseconds(timeoutMs), ready)) {
    return false;
  }
  --s->count;
  return true;
}

bool ReleaseSemaphore(Semaphore* s, int count) {
  if (!s || count < 1) return false;
  std::lock_guard<std::mutex> guard(s->lock);
  // All or nothing: with count 3 and maximum 4, releasing 2 gives 3 > 2 and adds none. Subtracting
  // from the maximum, rather than adding to the count, cannot overflow for a huge request.
  if (s->count > s->maximum - count) {
    tLastError = EOVERFLOW;
    return false;
  }
  s->count += count;
  // Several units may have been added, so all waiters wake; each tests the count again under the
  // lock, and those that find 0 go back to waiting.
  s->available.notify_all();
  return true;
}

thread_local constinit uint64_t tMutexToken = 0;

Mutex* CreateMutex() { return new Mutex; }
void DestroyMutex(Mutex* mutex) { delete mutex; }

// Reached from LockMutex when the mutex is held by another thread or its compare-and-swap lost. A
// thread that already holds it must not come here, as it would wait for itself.
void LockMutexWait(Mutex* mutex, uintptr_t self) {
  // A thread that has slept takes the mutex with the waiting flag set, so
  // that its unlock wakes whoever still sleeps.
  uintptr_t taken = self;
  for (;;) {
    uintptr_t expected = 0;
    if (mutex->state.compare_exchange_weak(expected, taken, std::memory_order_acquire, std::memory_order_relaxed))
      break;
    // The weak exchange may fail although the mutex was free; expected is then still 0, and there
    // is nobody to wait for.
    if (expected == 0) continue;
    // The flag has to be in the state before sleeping, since UnlockMutex wakes a waiter only when
    // it finds it. If the state changed meanwhile, the loop looks at it afresh.
    if (!(expected & kMutexWaiting) &&
        !mutex->state.compare_exchange_weak(expected, expected | kMutexWaiting, std::memory_order_relaxed))
      continue;
    // Sleeps only while the state still has this exact value, so an unlock that slips in just
    // before is not missed.
    mutex->state.wait(expected | kMutexWaiting, std::memory_order_relaxed);
    // Say A holds the mutex while B and C sleep. A's unlock stores 0, losing the flag, and wakes
    // only B; B takes it with the flag set, so its own unlock wakes C.
    taken = self | kMutexWaiting;
  }
  mutex->depth = 1;
}

void WakeMutexWaiter(Mutex* mutex) { mutex->state.notify_one(); }

// ---- Performance counter ---------------------------------------------------

namespace {
std::atomic<bool> gVirtualCounter{false};
std::atomic<uint64_t> gVirtualValue{0};
}  // namespace

uint64_t QueryPerformanceCounter() {
  if (gVirtualCounter.load()) return gVirtualValue.load();
  return QueryRealPerformanceCounter();
}

uint64_t QueryRealPerformanceCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // 128 bits are needed: nanoseconds times 733,333,333 would pass 64 bits after about 25 seconds
  // of clock time.
  unsigned __int128 ns = static_cast<unsigned __int128>(ts.tv_sec) * 1000000000u + ts.tv_nsec;
  return static_cast<uint64_t>(ns * kCounterFrequency / 1000000000u);
}

uint64_t QueryPerformanceFrequency() { return kCounterFrequency; }

void UseVirtualCounter(bool on, uint64_t start) {
  // The value goes in before the switch, so a reader that sees the virtual counter on does not get
  // a value from before this call.
  gVirtualValue.store(start);
  gVirtualCounter.store(on);
}

bool IsVirtualCounter() { return gVirtualCounter.load(); }

void SetVirtualCounter(uint64_t value) { gVirtualValue.store(value); }
void AdvanceVirtualCounter(uint64_t counts) { gVirtualValue.fetch_add(counts); }

// ---- Stop signals ------------------------------------------------------------

namespace {
volatile sig_atomic_t gStopSignal = 0;

void OnStopSignal(int number) {
  // The program did not get round to its shutdown, or hangs in it: the
  // second signal is the user insisting.
  if (gStopSignal != 0) _exit(128 + number);
  gStopSignal = number;
}
}  // namespace

void CatchStopSignals() {
  struct sigaction action = {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignalCaught() { return gStopSignal; }

void WaitForCounter(uint64_t target, uint32_t mostMs) {
  if (gVirtualCounter.load()) return;
  const uint64_t now = QueryPerformanceCounter();
  // Also keeps the unsigned subtraction below from wrapping round to a huge wait when the target
  // has passed.
  if (now >= target) return;
  uint64_t ns = uint64_t((unsigned __int128)(target - now) * 1000000000u / kCounterFrequency);
  // A target 733,333,333 counts away is 1,000,000,000 ns; with mostMs at 100 it is cut to
  // 100,000,000.
  if (ns > uint64_t(mostMs) * 1000000u) ns = uint64_t(mostMs) * 1000000u;
  timespec ts{time_t(ns / 1000000000u), long(ns % 1000000000u)};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// ---- Debug output ----------------------------------------------------------

namespace {
std::mutex gDebugLock;
bool gDebugEcho = true;
FileHandle gLogFile;
DebugSink gSink = nullptr;
void* gSinkUser = nullptr;
}  // namespace

void DebugOutput(const char* text) {
  if (!text) return;
  std::lock_guard<std::mutex> guard(gDebugLock);
  if (gDebugEcho) fputs(text, stderr);
  // A failed log write loses that text only; the output itself goes on.
  if (gLogFile) WriteFile(gLogFile, text, static_cast<uint32_t>(strlen(text)), nullptr);
  // Called with gDebugLock held, so a sink must not call DebugOutput or the functions that change
  // these settings: the lock is not recursive. In return, no text reaches a sink once SetDebugSink
  // has replaced it.
  if (gSink) gSink(text, gSinkUser);
}

const char* GetEnvironment(const char* name) { return name != nullptr ? getenv(name) : nullptr; }

void SetDebugEcho(bool toStandardError) {
  std::lock_guard<std::mutex> guard(gDebugLock);
  gDebugEcho = toStandardError;
}

bool OpenLogFile(const char* path) {
  std::lock_guard<std::mutex> guard(gDebugLock);
  if (gLogFile) {
    CloseFile(gLogFile);
    // Cleared before the new open, so that a null path leaves no closed handle behind for
    // DebugOutput to write to.
    gLogFile = {};
  }
  if (!path || !*path) return true;
  gLogFile = OpenHostLogFile(path);
  return static_cast<bool>(gLogFile);
}

void SetDebugSink(DebugSink sink, void* user) {
  std::lock_guard<std::mutex> guard(gDebugLock);
  gSink = sink;
  gSinkUser = user;
}

// ---- Memory ----------------------------------------------------------------

MemoryStatus GetMemoryStatus() {
  MemoryStatus status;
  struct sysinfo info;
  // sysinfo counts in blocks of mem_unit bytes, hence the widening before each multiplication. If
  // it fails, every field stays 0.
  if (sysinfo(&info) == 0) {
    status.totalPhysical = static_cast<uint64_t>(info.totalram) * info.mem_unit;
    status.availablePhysical = static_cast<uint64_t>(info.freeram) * info.mem_unit;
    status.totalPageFile = static_cast<uint64_t>(info.totalswap) * info.mem_unit;
    status.availablePageFile = static_cast<uint64_t>(info.freeswap) * info.mem_unit;
    status.totalVirtual = status.totalPhysical + status.totalPageFile;
    status.availableVirtual = status.availablePhysical + status.availablePageFile;
    // Guards the division. With 8 GiB in total and 2 GiB free the load is 75; memory the kernel
    // uses for caches counts as in use.
    if (status.totalPhysical)
      status.memoryLoad =
          static_cast<uint32_t>((status.totalPhysical - status.availablePhysical) * 100 / status.totalPhysical);
  }
  return status;
}

namespace {
std::atomic<bool> gProcessBlockFault{false};
std::atomic<size_t> gProcessBlockPrefault{0};
}  // namespace

void* AllocateProcessBlock(size_t bytes) {
  if (gProcessBlockFault.load()) return nullptr;
  void* block = std::malloc(bytes);
  // Taken and reset in one step, so the request serves one block only. It is used up even when
  // malloc fails, but not when the fault switch returned earlier.
  const size_t prefault = gProcessBlockPrefault.exchange(0);
  if (block != nullptr && prefault != 0) PrefaultPages(block, prefault < bytes ? prefault : bytes);
  return block;
}

void PrefaultPages(void* block, size_t bytes) {
  // Whole pages inside the block only; the kernel fills them in one call.
  constexpr uintptr_t kFewestPages = 4;
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  // Start rounds up and end rounds down, to leave out pages shared with neighbours. With 4096-byte
  // pages, 0x5000 bytes at 0x1010 give 0x2000 to 0x6000, four pages and just enough; 0x4000 bytes
  // give three and are skipped.
  const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
#if defined(MADV_POPULATE_WRITE)
  if (block != nullptr && end > first && end - first >= kFewestPages * page) {
    // The result is ignored on purpose: a kernel that does not know this advice refuses it, and
    // the pages are then filled on first touch as usual.
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
  }
#endif
}
void SetProcessBlockFault(bool fail) { gProcessBlockFault.store(fail); }
void SetProcessBlockPrefault(size_t bytes) { gProcessBlockPrefault.store(bytes); }
void FreeProcessBlock(void* block) { std::free(block); }

}  // namespace Platform
