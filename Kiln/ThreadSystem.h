// ThreadSystem: the one service that makes and takes locks and suspends and
// resumes cThreads; plus two small thread helpers.
//
// Rules:
// - A lock is a semaphore of one unit: not re-entrant (a thread that takes it
//   twice blocks itself), and any thread may release a lock another took.
// - Suspend counts never pass 2: a third suspend is undone at once.
// - Handles are pointers here; null is the invalid handle.
#pragma once

#include <cstdint>

namespace Platform {
struct Semaphore;
struct Thread;
}  // namespace Platform

class cThread;

struct LockHolder {
  Platform::Semaphore* mpHandle = nullptr;
};

class ThreadSystem {
 public:
  static constexpr int32_t kMaxSuspendCount = 2;

  // The one instance (made on the first call; safe from any thread).
  static ThreadSystem* Create();
  static ThreadSystem* Get() { return Create(); }

  void* InvalidHandle() const { return nullptr; }
  // Yields once, whatever the time asked for.
  void Sleep(uint32_t milliseconds);
  void Yield();

  // Null (with a message) when the platform has no semaphore to give.
  LockHolder* CreateLock();
  void DestroyLock(LockHolder* lock);
  // Waits without time limit.
  void Lock(LockHolder* lock);
  void Unlock(LockHolder* lock);

  // Null suspends the calling thread. Returns the previous suspend count, -1
  // for a thread that has none.
  int32_t SuspendThread(cThread* thread);
  // Returns the previous suspend count; a running thread keeps the wake-up
  // for its next self-suspend.
  int32_t ResumeThread(cThread* thread);
  int32_t WakeThread(cThread* thread);
  void RegisterThread(Platform::Thread* handle);

 private:
  ThreadSystem() = default;
};

// Sets the calling thread's priority (relative to normal, -2 .. 2).
void SetCurrentThreadPriority(int32_t priority);
// Closes the thread handle unless it is invalid, and marks it invalid.
void CloseHandleIfValid(Platform::Thread** holder);
