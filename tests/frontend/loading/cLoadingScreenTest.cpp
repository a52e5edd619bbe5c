// The loading-screen thread on a real thread, with a fake of its device
// calls: a start and stop draws at most one frame and leaves the caller
// with the lock, a stop waits for the frame in progress, the same thread
// and lock serve many start and stop cycles, and the page is drawn only
// while the screen runs. Nothing here waits for time but the pacing case
// at the end: each other wait is for something the other thread does. These
// cases are the ones run under ThreadSanitizer (see
// tests/frontend/loading/README.md).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Platform/System.h"
#include "frontend/loading/Loading.h"

namespace {

// Records the frames; optionally holds a frame inside its view until
// released.
class FakeServices : public LoadingScreenServices {
 public:
  void Run(LoadingScreenCall call) override {
    if (call == LoadingScreenCall::kPresent) mPresents.fetch_add(1);
    if (call == LoadingScreenCall::kResetPadIdle) mIdleResets.fetch_add(1);
    // The device calls of start and stop come from the main thread while it
    // holds the lock; those of a frame from the loading thread.
  }
  float TickStopwatch() override {
    mTicks.fetch_add(1);
    return 1.0f / 60.0f;
  }
  uint32_t GetTickCount() override { return mTicks.load(); }
  void SetTickCount(uint32_t count) override { mTicks.store(count); }
  void DrawView(cLoadingScreen* screen, const RenderCamera&) override {
    mInView.store(1);
    while (mHold.load() != 0) Platform::YieldThread();
    mViewsDone.fetch_add(1);
    mInView.store(0);
  }
  std::atomic<int> mPresents{0};
  std::atomic<int> mIdleResets{0};
  std::atomic<int> mViewsDone{0};
  std::atomic<int> mInView{0};
  std::atomic<int> mHold{0};
  std::atomic<uint32_t> mTicks{0};
};

// A page that counts its updates (on the loading thread).
class CountingPage : public cDisplayObject {
 public:
  CountingPage() : cDisplayObject("IDLOADER") {}
  UpdateResult Update(float dt) override {
    mUpdates.fetch_add(1);
    mSeenVisible += mVisible;
    return kUpdateNone;
  }
  std::atomic<int> mUpdates{0};
  uint32_t mSeenVisible = 0;
};

void WaitFor(const std::atomic<int>& value, int atLeast) {
  while (value.load() < atLeast) Platform::YieldThread();
}

TEST(LoadingScreenTest, AStartAndAStopDrawAtMostOneFrameAndLeaveTheLockWithTheCaller) {
  FakeServices services;
  CountingPage page;
  {
    cLoadingScreen screen(&services);
    screen.SetPage(&page);
    // "Immediately" made exact whatever the scheduling: a frame begun before
    // the stop is held in its view until the stop has begun (else a main
    // thread preempted between the two lets the thread draw several).
    services.mHold.store(1);
    std::atomic<int> started{0};
    std::thread releaser([&] {
      while (started.load() == 0 || screen.IsRunning()) Platform::YieldThread();
      services.mHold.store(0);
    });
    const bool running = screen.Start();
    started.store(1);
    EXPECT_TRUE(running);
    EXPECT_TRUE(screen.IsRunning());
    EXPECT_TRUE(screen.Stop());
    releaser.join();
    EXPECT_FALSE(screen.IsRunning());
    EXPECT_LE(screen.GetFrameCount(), 1u);
    const uint32_t frames = screen.GetFrameCount();
    // The lock is the caller's: the thread draws nothing more, however long
    // it is given.
    for (int i = 0; i < 1000; ++i) Platform::YieldThread();
    EXPECT_EQ(screen.GetFrameCount(), frames);
    EXPECT_EQ(page.mUpdates.load(), int(frames));
    // A second stop finds it stopped and returns at once.
    EXPECT_TRUE(screen.Stop());
    EXPECT_EQ(services.mIdleResets.load(), 1);
  }
}

TEST(LoadingScreenTest, AStopWaitsForTheFrameInProgress) {
  FakeServices services;
  CountingPage page;
  cLoadingScreen screen(&services);
  screen.SetPage(&page);
  services.mHold.store(1);
  ASSERT_TRUE(screen.Start());
  WaitFor(services.mInView, 1);
  // Released only once the stop has begun: the stop must wait for it.
  std::thread releaser([&] {
    while (screen.IsRunning()) Platform::YieldThread();
    services.mHold.store(0);
  });
  ASSERT_TRUE(screen.Stop());
  releaser.join();
  EXPECT_EQ(services.mInView.load(), 0);
  EXPECT_EQ(services.mViewsDone.load(), int(screen.GetFrameCount()));
  EXPECT_GE(screen.GetFrameCount(), 1u);
}

TEST(LoadingScreenTest, ManyStartsAndStopsReuseTheSameThreadAndLock) {
  FakeServices services;
  CountingPage page;
  cLoadingScreen screen(&services);
  screen.SetPage(&page);
  Platform::Thread* thread = screen.GetHandle();
  ASSERT_NE(thread, nullptr);
  for (int cycle = 0; cycle < 200; ++cycle) {
    ASSERT_TRUE(screen.Start()) << cycle;
    // Every other cycle runs until the thread has drawn a frame.
    if (cycle % 2 == 0) {
      const int before = services.mViewsDone.load();
      WaitFor(services.mViewsDone, before + 1);
    }
    ASSERT_TRUE(screen.Stop()) << cycle;
    EXPECT_EQ(screen.GetHandle(), thread);
  }
  EXPECT_GE(screen.GetFrameCount(), 100u);
  EXPECT_EQ(page.mUpdates.load(), int(screen.GetFrameCount()));
  EXPECT_EQ(services.mIdleResets.load(), 200);
}

// The thread draws as many frames as the load lasts in real time: the game's
// frame count (the rain reads its oddness) is put back as it was at the start.
TEST(LoadingScreenTest, TheThreadsFramesLeaveTheGamesFrameCountAsItWas) {
  FakeServices services;
  CountingPage page;
  cLoadingScreen screen(&services);
  screen.SetPage(&page);
  services.mTicks.store(41);
  ASSERT_TRUE(screen.Start());
  WaitFor(services.mViewsDone, 2);
  EXPECT_GE(services.mTicks.load(), 43u);
  ASSERT_TRUE(screen.Stop());
  EXPECT_EQ(services.mTicks.load(), 41u);
}

TEST(LoadingScreenTest, DestroyingARunningScreenStopsItsThread) {
  FakeServices services;
  CountingPage page;
  auto* screen = new cLoadingScreen(&services);
  screen->SetPage(&page);
  ASSERT_TRUE(screen->Start());
  WaitFor(services.mViewsDone, 1);
  delete screen;
  const int frames = services.mViewsDone.load();
  for (int i = 0; i < 1000; ++i) Platform::YieldThread();
  EXPECT_EQ(services.mViewsDone.load(), frames);
}

TEST(LoadingScreenTest, TheMainThreadWritesAPageUnderTheLockWhileTheThreadDraws) {
  FakeServices services;
  CountingPage page;
  cLoadingScreen screen(&services);
  screen.SetPage(&page);
  ASSERT_TRUE(screen.Start());
  // Each write waits for a frame boundary; the thread reads the word in its
  // frames (TSan sees no race).
  for (int i = 0; i < 50; ++i) {
    screen.RunLocked([&] { page.mVisible = uint32_t(i & 1); });
  }
  ASSERT_TRUE(screen.Stop());
  // Stopped: the work runs at once.
  bool ran = false;
  screen.RunLocked([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// Frames that cost nothing still come one display refresh apart, not as fast
// as the thread can loop: they took about half a core from the load beside
// them.
TEST(LoadingScreenPacing, QuickFramesComeOneRefreshApart) {
  FakeServices services;
  CountingPage page;
  cLoadingScreen screen(&services);
  screen.SetPage(&page);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(screen.Start());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(screen.Stop());
  const auto spent = std::chrono::steady_clock::now() - start;
  const auto most = spent / cLoadingScreen::kRefreshPeriod + 1;
  EXPECT_GE(screen.GetFrameCount(), 1u);
  EXPECT_LE(int64_t(screen.GetFrameCount()), int64_t(most));
}

}  // namespace
