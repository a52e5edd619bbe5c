// System services stand-in: threads, semaphores, mutexes, the performance
// counter, debug output and memory status. Game code reaches the operating
// system only through this layer (and the other Platform headers).
//
// Rules:
// - Thread suspension is cooperative: a thread suspended by another one stops
//   at its next checkpoint (`ThreadCheckpoint`, called between steps of a
//   thread loop); a thread that suspends itself stops at once. A resume that
//   reaches a thread that is not suspended is remembered, so the thread's next
//   self-suspend returns at once and no wake-up is lost.
// - The performance counter runs at 733,333,333 counts per second, scaled from
//   the monotonic clock, or is a virtual counter that tests set and advance.
// - Debug output goes to standard error (unless echo is off), to the log file
//   when one is open, and to a capture sink that tests install.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Set by the C library while the process has one thread.
extern "C" char __libc_single_threaded;

namespace Platform {

// ---- Threads -------------------------------------------------------------

struct Thread;  // opaque handle

using ThreadEntry = uint32_t (*)(void* arg);

// The exit code a running thread reports.
constexpr uint32_t kStillActive = 259;

// Creates a thread that calls entry(arg); suspended threads wait for a
// ResumeThread before they start. Returns null on failure (see LastError).
// Stacks smaller than the platform minimum are raised to it.
Thread* CreateThread(size_t stackBytes, ThreadEntry entry, void* arg, bool suspended);

// Previous suspend count. A null thread means the calling thread; suspending
// the calling thread blocks until it is resumed (or returns at once when a
// resume is pending).
int SuspendThread(Thread* thread);
// Previous suspend count; 0 when the thread was not suspended (the wake-up is
// then kept for its next self-suspend).
int ResumeThread(Thread* thread);
// Blocks while the calling thread has been suspended by another thread.
void ThreadCheckpoint();
// Ends the calling thread with the exit code. Never returns.
[[noreturn]] void ExitThread(uint32_t code);
// kStillActive while the thread runs, then its exit code.
uint32_t GetExitCode(Thread* thread);
// Releases the handle; a thread still running goes on and cleans up after
// itself when it ends.
void CloseThread(Thread* thread);
// The handle of the calling thread, or null for a thread not made here.
Thread* CurrentThread();
// Priority relative to normal (-2 .. 2); best effort.
void SetThreadPriority(Thread* thread, int priority);

void Sleep(uint32_t milliseconds);
void YieldThread();

// Platform error code of the last failed call on this thread.
int LastError();

// ---- Semaphores and mutexes ------------------------------------------------

struct Semaphore;
Semaphore* CreateSemaphore(int initialCount, int maximumCount);
void DestroySemaphore(Semaphore* semaphore);
// Waits until the count is above zero and takes one. timeoutMs < 0 waits
// forever. Returns false on timeout.
bool WaitSemaphore(Semaphore* semaphore, int timeoutMs = -1);
// Adds count (clamped to the maximum). Returns false when the count would
// pass the maximum.
bool ReleaseSemaphore(Semaphore* semaphore, int count = 1);

// Recursive mutex. Taking a free one costs one compare-and-swap (a plain
// store while the process has a single thread) and is inlined into the
// caller, as is the last release; waiting for it goes out of line. A waiter
// sleeps until the holder's last unlock wakes it.
struct Mutex {
  std::atomic<uintptr_t> state{0};  // holder's token, 0 when free; bit 0: a thread waits
  uint32_t depth = 0;               // touched only by the holder
};
Mutex* CreateMutex();
void DestroyMutex(Mutex* mutex);
inline void LockMutex(Mutex* mutex);
inline void UnlockMutex(Mutex* mutex);

// ---- Performance counter ---------------------------------------------------

constexpr uint64_t kCounterFrequency = 733333333;
uint64_t QueryPerformanceCounter();
uint64_t QueryPerformanceFrequency();
// Switches the counter to a virtual one that only moves when told (tests).
void UseVirtualCounter(bool on, uint64_t start = 0);
bool IsVirtualCounter();
void SetVirtualCounter(uint64_t value);
void AdvanceVirtualCounter(uint64_t counts);
// Sleeps until the counter reaches `target` or `mostMs` milliseconds pass,
// whichever comes first. On the virtual counter it returns at once: only
// its owner moves it, never the wait.
void WaitForCounter(uint64_t target, uint32_t mostMs);

// Ctrl-C (SIGINT) and SIGTERM: the first is only noted, for the program to
// read between frames and shut down in its usual way; a second of either
// ends the process at once with exit code 128 plus its number.
void CatchStopSignals();
// 0, or the number of the first stop signal caught.
int StopSignalCaught();
// The real monotonic clock in counter counts, virtual counter or not (for
// pacing a virtual clock to real time).
uint64_t QueryRealPerformanceCounter();

// ---- Debug output ----------------------------------------------------------

void DebugOutput(const char* text);
void SetDebugEcho(bool toStandardError);
// Opens (truncates) the log file that every later debug output is appended
// to; an empty or null path closes it. Returns false when it cannot be opened.
// A host path the program chooses itself (never one from a script or the
// command line), written through the files layer's handles (OpenHostLogFile),
// so its faults and error numbers apply.
bool OpenLogFile(const char* path);
using DebugSink = void (*)(const char* text, void* user);
// One sink at a time; null removes it.
void SetDebugSink(DebugSink sink, void* user);

// ---- Environment -----------------------------------------------------------

// The text of an environment variable, or null when it is not set. Read at
// start-up on the main thread only.
const char* GetEnvironment(const char* name);

// ---- Memory ----------------------------------------------------------------

// Bytes, as the console reports them. Virtual memory stands for the host's
// memory and swap together; the page file for the swap.
struct MemoryStatus {
  uint64_t totalPhysical = 0;
  uint64_t availablePhysical = 0;
  uint64_t totalVirtual = 0;
  uint64_t availableVirtual = 0;
  uint64_t totalPageFile = 0;
  uint64_t availablePageFile = 0;
  uint32_t memoryLoad = 0;  // percent of physical memory in use
};
MemoryStatus GetMemoryStatus();

// The one large block the own heap lives in; never returned in the game.
void* AllocateProcessBlock(size_t bytes);
void FreeProcessBlock(void* block);
// Fault on demand (tests): while on, AllocateProcessBlock returns null.
void SetProcessBlockFault(bool fail);
// The first `bytes` of the next process block are brought in at once when it
// is made, rather than a page at a time as they are first touched: for
// memory the program is known to use straight away. 0 (the default) leaves
// every page to its first touch; where the system cannot, nothing changes.
void SetProcessBlockPrefault(size_t bytes);
// Brings in at once the whole pages inside a block its caller is about to
// write from end to end, where each first touch would otherwise fault on
// its own; blocks of a few pages are left alone (the call costs more), and
// where the system cannot, nothing changes.
void PrefaultPages(void* block, size_t bytes);

// ---- Mutex fast paths ------------------------------------------------------

// Its address tells the threads apart; 8-byte aligned, so bit 0 is free.
extern thread_local constinit uint64_t tMutexToken;
constexpr uintptr_t kMutexWaiting = 1;
// Waits until another thread lets go of the mutex.
void LockMutexWait(Mutex* mutex, uintptr_t self);
void WakeMutexWaiter(Mutex* mutex);

inline void LockMutex(Mutex* mutex) {
  const uintptr_t self = reinterpret_cast<uintptr_t>(&tMutexToken);
  const uintptr_t state = mutex->state.load(std::memory_order_relaxed);
  if (state == 0) {
    // With one thread nobody else can hold or contend for the mutex; the
    // first thread the process makes turns this off before it starts.
    if (__libc_single_threaded) {
      mutex->state.store(self, std::memory_order_relaxed);
      mutex->depth = 1;
      return;
    }
    uintptr_t expected = 0;
    if (mutex->state.compare_exchange_strong(expected, self, std::memory_order_acquire, std::memory_order_relaxed)) {
      mutex->depth = 1;
      return;
    }
  } else if ((state & ~kMutexWaiting) == self) {
    ++mutex->depth;
    return;
  }
  LockMutexWait(mutex, self);
}

inline void UnlockMutex(Mutex* mutex) {
  if (--mutex->depth != 0) return;
  if (__libc_single_threaded) {
    mutex->state.store(0, std::memory_order_release);
    return;
  }
  if (mutex->state.exchange(0, std::memory_order_release) & kMutexWaiting) WakeMutexWaiter(mutex);
}

}  // namespace Platform
