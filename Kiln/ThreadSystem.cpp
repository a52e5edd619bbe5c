// ThreadSystem over the platform's semaphores and thread calls.
#include "Kiln/ThreadSystem.h"

#include "Kiln/DebugOutput.h"
#include "Kiln/cThread.h"
#include "Platform/System.h"

// Turns platform semaphores into heap-allocated locks and passes suspend and resume calls on to
// the platform thread behind a cThread. A lock begins in CreateLock and ends in DestroyLock, after
// which its pointer must not be used. Lock, Unlock and DestroyLock do nothing for a null lock.
ThreadSystem* ThreadSystem::Create() {
  static ThreadSystem sSystem;
  return &sSystem;
}

void ThreadSystem::Sleep(uint32_t) { Platform::YieldThread(); }
void ThreadSystem::Yield() { Sleep(0); }

LockHolder* ThreadSystem::CreateLock() {
  auto* lock = new LockHolder;
  if (!lock) return nullptr;
  // One unit is free at the start, so the first Lock passes and the next waits until Unlock gives
  // the unit back.
  lock->mpHandle = Platform::CreateSemaphore(1, 1);
  if (!lock->mpHandle) {
    DebugPrintf("ThreadSystem: the platform could not create a lock (error %d)\n", Platform::LastError());
    delete lock;
    return nullptr;
  }
  return lock;
}

void ThreadSystem::DestroyLock(LockHolder* lock) {
  if (!lock) return;
  Platform::DestroySemaphore(lock->mpHandle);
  lock->mpHandle = nullptr;
  delete lock;
}

void ThreadSystem::Lock(LockHolder* lock) {
  if (lock && lock->mpHandle) Platform::WaitSemaphore(lock->mpHandle, -1);
}

void ThreadSystem::Unlock(LockHolder* lock) {
  if (!lock || !lock->mpHandle) return;
  if (!Platform::ReleaseSemaphore(lock->mpHandle, 1)) {
    DebugPrintf("ThreadSystem: Unlock of a lock that nobody holds is ignored\n");
  }
}

int32_t ThreadSystem::SuspendThread(cThread* thread) {
  if (!thread) return Platform::SuspendThread(nullptr);
  Platform::Thread* handle = thread->GetHandle();
  if (!handle) return -1;
  const int32_t previous = Platform::SuspendThread(handle);
  // A previous count of 2 means the count is now 3, so one resume brings it back to 2; the caller
  // then gets that resume's result.
  if (previous == kMaxSuspendCount) return Platform::ResumeThread(handle);
  return previous;
}

int32_t ThreadSystem::ResumeThread(cThread* thread) {
  // Null does not stand for the calling thread here, as it does in SuspendThread; it gives -1.
  Platform::Thread* handle = thread ? thread->GetHandle() : nullptr;
  if (!handle) return -1;
  return Platform::ResumeThread(handle);
}

int32_t ThreadSystem::WakeThread(cThread* thread) { return ResumeThread(thread); }

void ThreadSystem::RegisterThread(Platform::Thread*) {}

void SetCurrentThreadPriority(int32_t priority) { Platform::SetThreadPriority(Platform::CurrentThread(), priority); }

void CloseHandleIfValid(Platform::Thread** holder) {
  if (!holder || !*holder) return;
  Platform::CloseThread(*holder);
  *holder = nullptr;
}
