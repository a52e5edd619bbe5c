// cThread: the step loop over a platform thread.
#include "Kiln/cThread.h"

#include "Kiln/DebugOutput.h"
#include "Kiln/ThreadSystem.h"
#include "Platform/System.h"

cThread::cThread(int32_t mode, uint32_t stackBytes, int32_t priority) : mMode(mode), mStackBytes(stackBytes) {
  (void)priority;
  if (mMode != kModeCreateSuspended) return;
  // Suspended because a subclass is not yet constructed here: a loop already running could call
  // the base Step instead of the override.
  mpHandle = Platform::CreateThread(mStackBytes, &cThread::ThreadEntry, this, true);
  if (!mpHandle) DebugPrintf("CreateThread() failed with error code %d\n", Platform::LastError());
}

cThread::~cThread() { Stop(); }

uint32_t cThread::ThreadEntry(void* arg) {
  auto* thread = static_cast<cThread*>(arg);
  for (;;) {
    Platform::ThreadCheckpoint();
    if (thread->IsStopRequested()) Platform::ExitThread(kStoppedExitCode);
    thread->Step();
  }
}

void cThread::Step() {
  if (IsStopRequested()) Platform::ExitThread(kStoppedExitCode);
}

// The acquire pairs with the release store in Stop, so what the controller wrote before stopping
// is visible once the flag is seen.
bool cThread::IsStopRequested() const { return __atomic_load_n(&mStopFlag, __ATOMIC_ACQUIRE) != 0; }

bool cThread::Resume() {
  if (mbRunning) return false;
  if (mpHandle) {
    Platform::ResumeThread(mpHandle);
  } else {
    // Mode 0 without a thread: its creation failed and was reported.
    if (mMode != kModeCreateOnResume) return false;
    // The new thread may enter Step before mpHandle and mbRunning are written, so a Step must not
    // rely on either.
    mpHandle = Platform::CreateThread(mStackBytes, &cThread::ThreadEntry, this, false);
    if (!mpHandle) {
      DebugPrintf("CreateThread() failed with error code %d\n", Platform::LastError());
      return false;
    }
  }
  mbRunning = true;
  return true;
}

bool cThread::Suspend() {
  if (!mbRunning) return false;
  mbRunning = false;
  ThreadSystem::Get()->SuspendThread(this);
  return true;
}

void cThread::Stop() {
  if (!mpHandle) return;
  // Resumes on every pass, since a suspended thread cannot reach its flag test. The handle is
  // closed only after the thread has ended, so a Step that never returns holds the caller here.
  do {
    __atomic_store_n(&mStopFlag, 1u, __ATOMIC_RELEASE);
    Platform::ResumeThread(mpHandle);
    Platform::YieldThread();
  } while (Platform::GetExitCode(mpHandle) == Platform::kStillActive);
  Platform::CloseThread(mpHandle);
  // A second Stop then returns at once, as when a subclass destructor has called it before
  // ~cThread does.
  mpHandle = nullptr;
  mbRunning = false;
}
