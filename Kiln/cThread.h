// cThread: a platform thread that calls its Step operation in a loop.
//
// Mode 0 creates the platform thread at construction, suspended; the first
// Resume starts it. Mode 1 creates it, running, at the first Resume. Suspend
// from another thread is cooperative: the thread stops before its next step.
//
// Rules:
// - Resume, Suspend and destruction belong to one controlling thread.
// - Destruction sets the stop flag and resumes the thread until it has ended.
//   The loop honours the flag between steps (as does the base Step), so every
//   subclass can be stopped. A subclass whose Step touches its own members
//   calls Stop() first in its destructor, before those members go.
#pragma once

#include <cstdint>

namespace Platform {
struct Thread;
}

class cThread {
 public:
  enum : int32_t {
    kModeCreateSuspended = 0,
    kModeCreateOnResume = 1,
  };
  // The exit code of a thread ended through its stop flag.
  static constexpr uint32_t kStoppedExitCode = 1;

  // priority is not applied: threads run at the platform default unless they
  // call SetCurrentThreadPriority themselves.
  cThread(int32_t mode, uint32_t stackBytes, int32_t priority);
  virtual ~cThread();
  cThread(const cThread&) = delete;
  cThread& operator=(const cThread&) = delete;

  // One unit of the thread's work; the base version ends the thread once the
  // stop flag is set.
  virtual void Step();
  // False when already running or when no thread could be had.
  virtual bool Resume();
  // False when not running.
  virtual bool Suspend();

  Platform::Thread* GetHandle() const { return mpHandle; }
  bool IsRunning() const { return mbRunning; }

 protected:
  // Ends the thread and waits for it; does nothing when there is none.
  void Stop();
  bool IsStopRequested() const;

 private:
  static uint32_t ThreadEntry(void* arg);

  int32_t mMode;
  uint32_t mStackBytes;
  Platform::Thread* mpHandle = nullptr;  // null: no thread
  bool mbRunning = false;
  uint32_t mStopFlag = 0;  // written by the controller, read by the thread
};
