/*
 * Checks the deltas, tick counts and pausing of Stopwatch against a virtual counter that moves
 * only when a test moves it. The fixture turns that counter on before a test, then turns it off
 * and clears the refresh rate hook afterwards, since both settings outlive a single watch. A test
 * advances the counter and calls Update, which returns the seconds since the previous Update. The
 * first Update after construction, Restart or Reset has no earlier reading and returns one refresh
 * period instead.
 */
#include "Kiln/Stopwatch.h"

#include <gtest/gtest.h>

#include "Platform/System.h"

namespace {

constexpr uint64_t kFrequency = Platform::kCounterFrequency;

// Every test runs on the virtual counter.
class StopwatchTest : public ::testing::Test {
 protected:
  void SetUp() override { Platform::UseVirtualCounter(true, 1000); }
  void TearDown() override {
    Platform::UseVirtualCounter(false);
    Stopwatch::SetRefreshRateHook(nullptr);
  }
};

uint32_t FiftyHertz() { return 50; }
uint32_t NoAnswer() { return 0; }

TEST_F(StopwatchTest, FirstTickIsOneRefreshPeriod) {
  struct Case {
    Stopwatch::RefreshRateHook hook;
    float delta;
  };
  // Without a hook, or with one that answers 0, the rate falls back to 60, so the period is never
  // 1 divided by 0.
  for (Case c : {Case{nullptr, 1.0f / 60}, Case{FiftyHertz, 1.0f / 50}, Case{NoAnswer, 1.0f / 60}}) {
    Stopwatch::SetRefreshRateHook(c.hook);
    Stopwatch watch;
    EXPECT_FLOAT_EQ(watch.Update(), c.delta);
    EXPECT_FLOAT_EQ(watch.Update(), 0.0f);  // no counter change
    Platform::AdvanceVirtualCounter(kFrequency / 10);
    EXPECT_NEAR(watch.Update(), 0.1f, 1e-6f);
    watch.Restart();
    Platform::AdvanceVirtualCounter(kFrequency);
    EXPECT_FLOAT_EQ(watch.Update(), c.delta);
    // Restart keeps the tick count: two updates before it and one more after the tenth of a second
    // make three, and the last makes four.
    EXPECT_EQ(watch.GetTickCount(), 4u);
  }
}

TEST_F(StopwatchTest, CounterWrapStillGivesASmallPositiveDelta) {
  Platform::SetVirtualCounter(0xFFFFFFFFull - 1000);
  Stopwatch watch;
  watch.Update();
  Platform::AdvanceVirtualCounter(kFrequency / 100);  // passes 2^32
  EXPECT_NEAR(watch.Update(), 0.01f, 1e-6f);
  EXPECT_NEAR(watch.GetDelta(), 0.01f, 1e-6f);
}

TEST_F(StopwatchTest, SixtyTicksOfASixtiethMakeASecond) {
  Stopwatch watch;
  watch.Update();  // first tick: 1/60, and the first second mark
  EXPECT_EQ(watch.GetTicksLastSecond(), 1u);
  // A 60th of a second in counts, carried so no count is lost.
  uint64_t carried = 0;
  for (int i = 1; i <= 60; ++i) {
    // Multiplying before dividing makes the 60 steps add up to exactly kFrequency; a rounded step
    // repeated 60 times could fall short of the second mark.
    const uint64_t target = kFrequency * i / 60;
    Platform::AdvanceVirtualCounter(target - carried);
    carried = target;
    watch.Update();
    if (i < 60) {
      ASSERT_EQ(watch.GetTicksLastSecond(), 1u) << "tick " << i;
    }
  }
  EXPECT_EQ(watch.GetTicksLastSecond(), 60u);
  EXPECT_EQ(watch.GetTickCount(), 61u);
}

TEST_F(StopwatchTest, PausedTimeIsNotCounted) {
  Stopwatch watch;
  watch.Update();
  Platform::AdvanceVirtualCounter(kFrequency / 4);
  watch.Pause();
  EXPECT_TRUE(watch.IsPaused());
  EXPECT_FLOAT_EQ(watch.Update(), 0.0f);  // frozen at the last value
  Platform::AdvanceVirtualCounter(kFrequency);
  watch.Sample();
  const uint32_t frozen = watch.GetSample();
  EXPECT_FLOAT_EQ(watch.Update(), 0.0f);
  watch.Resume();
  EXPECT_FALSE(watch.IsPaused());
  Platform::AdvanceVirtualCounter(kFrequency / 2);
  // The quarter second before the pause and the paused second are both left out.
  EXPECT_NEAR(watch.Update(), 0.5f, 1e-6f);
  watch.Sample();
  // The frozen sample still holds the reading of the first Update, so the distance spans 1/4 + 1 +
  // 1/2 seconds of counts.
  EXPECT_EQ(watch.GetSample() - frozen, static_cast<uint32_t>(kFrequency + kFrequency / 2 + kFrequency / 4));

  EXPECT_EQ(watch.Reset(), 1);
  EXPECT_EQ(watch.GetTickCount(), 0u);
  EXPECT_FLOAT_EQ(watch.GetDelta(), 0.0f);
  EXPECT_FLOAT_EQ(watch.Update(), 1.0f / 60);
}

}  // namespace
