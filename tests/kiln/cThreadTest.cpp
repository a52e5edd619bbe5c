#include "Kiln/cThread.h"

#include <atomic>

#include <gtest/gtest.h>

#include "Kiln/ThreadSystem.h"
#include "Platform/System.h"

namespace {

// Counts its steps; optionally waits for a go-ahead inside each step, so a
// test knows exactly where the thread is.
class CountingThread : public cThread {
 public:
  CountingThread(int32_t mode, bool gated) : cThread(mode, 0x4000, 0), mbGated(gated) {
    mpTick = Platform::CreateSemaphore(0, 1000);
    mpGo = Platform::CreateSemaphore(0, 1);
  }
  ~CountingThread() override {
    mbGated = false;
    Platform::ReleaseSemaphore(mpGo);
    Stop();  // before the semaphores go
    Platform::DestroySemaphore(mpTick);
    Platform::DestroySemaphore(mpGo);
  }
  void Step() override {
    mSteps++;
    Platform::ReleaseSemaphore(mpTick);
    if (mbGated) Platform::WaitSemaphore(mpGo);
    cThread::Step();
  }
  bool WaitTick(int timeoutMs = -1) { return Platform::WaitSemaphore(mpTick, timeoutMs); }
  void Go() { Platform::ReleaseSemaphore(mpGo); }

  std::atomic<int> mSteps{0};
  std::atomic<bool> mbGated;

 private:
  Platform::Semaphore* mpTick;
  Platform::Semaphore* mpGo;
};

// A step that never looks at the stop flag (nor calls the base Step).
class DeafThread : public cThread {
 public:
  DeafThread() : cThread(kModeCreateSuspended, 0, 0) {}
  ~DeafThread() override { Stop(); }
  void Step() override { mSteps++; }
  std::atomic<int> mSteps{0};
};

TEST(cThread, ModeZeroRunsItsStepLoopOnlyOnceResumed) {
  CountingThread thread(cThread::kModeCreateSuspended, false);
  ASSERT_NE(thread.GetHandle(), nullptr);
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_FALSE(thread.WaitTick(20));  // created suspended
  EXPECT_FALSE(thread.Suspend());     // not running
  EXPECT_TRUE(thread.Resume());
  EXPECT_FALSE(thread.Resume());  // already running
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(thread.WaitTick());
  EXPECT_GE(thread.mSteps.load(), 100);
}

TEST(cThread, ModeOneCreatesOnResumeAndSuspendsBetweenSteps) {
  CountingThread thread(cThread::kModeCreateOnResume, true);
  EXPECT_EQ(thread.GetHandle(), nullptr);
  ASSERT_TRUE(thread.Resume());
  Platform::Thread* handle = thread.GetHandle();
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(thread.WaitTick());  // inside step 1, waiting for go

  EXPECT_TRUE(thread.Suspend());
  thread.Go();  // step 1 ends; the thread stops before step 2
  EXPECT_FALSE(thread.WaitTick(50));
  EXPECT_EQ(thread.mSteps.load(), 1);

  EXPECT_TRUE(thread.Resume());
  EXPECT_EQ(thread.GetHandle(), handle);  // the same platform thread
  ASSERT_TRUE(thread.WaitTick());
  EXPECT_EQ(thread.mSteps.load(), 2);
}

// The test hangs (and times out) if a destructor waits for a step that never
// checks the stop flag.
TEST(cThread, DestructionStopsEvenAStepThatIgnoresTheFlag) {
  auto* never = new DeafThread;  // never resumed
  delete never;
  auto* busy = new DeafThread;
  busy->Resume();
  while (busy->mSteps.load() < 10) Platform::YieldThread();
  delete busy;
}

TEST(ThreadSystem, SuspendCountNeverPassesTwo) {
  ThreadSystem* system = ThreadSystem::Create();
  EXPECT_EQ(ThreadSystem::Get(), system);
  CountingThread thread(cThread::kModeCreateSuspended, false);  // count 1
  EXPECT_EQ(system->SuspendThread(&thread), 1);                 // now 2
  EXPECT_EQ(system->SuspendThread(&thread), 3);                 // 3, undone at once
  EXPECT_EQ(system->ResumeThread(&thread), 2);
  EXPECT_FALSE(thread.WaitTick(20));
  EXPECT_EQ(system->WakeThread(&thread), 1);
  ASSERT_TRUE(thread.WaitTick());

  cThread none(cThread::kModeCreateOnResume, 0, 0);
  EXPECT_EQ(system->SuspendThread(&none), -1);
  EXPECT_EQ(system->ResumeThread(&none), -1);
  EXPECT_EQ(system->InvalidHandle(), nullptr);
}

struct HandOff {
  LockHolder* ping;
  LockHolder* pong;
  int value = 0;
};

uint32_t Ponger(void* arg) {
  auto* h = static_cast<HandOff*>(arg);
  ThreadSystem* system = ThreadSystem::Get();
  for (int i = 0; i < 200; ++i) {
    system->Lock(h->ping);
    h->value++;
    system->Unlock(h->pong);  // a lock the main thread took
  }
  return 0;
}

TEST(ThreadSystem, LocksHandOffBetweenThreads) {
  ThreadSystem* system = ThreadSystem::Get();
  HandOff h{system->CreateLock(), system->CreateLock()};
  ASSERT_NE(h.ping, nullptr);
  ASSERT_NE(h.pong, nullptr);
  system->Lock(h.ping);
  system->Lock(h.pong);
  Platform::Thread* worker = Platform::CreateThread(0, Ponger, &h, false);
  ASSERT_NE(worker, nullptr);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(h.value, i);
    system->Unlock(h.ping);  // a lock the worker takes
    system->Lock(h.pong);
  }
  EXPECT_EQ(h.value, 200);
  while (Platform::GetExitCode(worker) == Platform::kStillActive) system->Yield();
  CloseHandleIfValid(&worker);
  EXPECT_EQ(worker, nullptr);
  CloseHandleIfValid(&worker);
  CloseHandleIfValid(nullptr);

  system->Unlock(h.ping);
  system->DestroyLock(h.ping);
  system->Unlock(h.pong);
  system->DestroyLock(h.pong);
  system->DestroyLock(nullptr);
  system->Lock(nullptr);
  system->Unlock(nullptr);
}

}  // namespace
