// Stopwatch over the platform's performance counter.
#include "Kiln/Stopwatch.h"

#include "Platform/System.h"

namespace {
// Installed once at start-up by the renderer, before frames are timed.
Stopwatch::RefreshRateHook gRefreshRateHook = nullptr;
}  // namespace

void Stopwatch::SetRefreshRateHook(RefreshRateHook hook) { gRefreshRateHook = hook; }

uint32_t Stopwatch::GetRefreshRate() {
  const uint32_t rate = gRefreshRateHook ? gRefreshRateHook() : 0;
  return rate ? rate : kDefaultRefreshRate;
}

Stopwatch::Stopwatch() : mFrequency(static_cast<uint32_t>(Platform::QueryPerformanceFrequency())) { Reset(); }

uint32_t Stopwatch::Now() const {
  return mbPaused ? mLast : static_cast<uint32_t>(Platform::QueryPerformanceCounter());
}

int32_t Stopwatch::Reset() {
  // A paused stopwatch stays paused through a reset, and Now then returns the old mLast.
  const uint32_t now = Now();
  mLast = mSample = now;
  mDelta = 0.0f;
  mTickCount = mTicksLastSecond = mLastMark = 0;
  mCountdown = 0.0f;
  mbStarted = 0;
  return 1;
}

void Stopwatch::Restart() { mbStarted = 0; }

void Stopwatch::Pause() { mbPaused = 1; }

void Stopwatch::Resume() {
  if (!mbPaused) return;
  mbPaused = 0;
  // The pause flag must be cleared first, or Now would return the old mLast and the paused time
  // would count.
  mLast = Now();
}

void Stopwatch::Sample() { mSample = Now(); }

float Stopwatch::Update() {
  const uint32_t now = Now();
  if (!mbStarted) {
    mDelta = 1.0f / static_cast<float>(GetRefreshRate());
    mSample = now;
    mbStarted = 1;
  } else {
    // From 0xFFFFFFF0 to 0x00000010 the unsigned difference is 32 counts.
    mDelta = static_cast<float>(static_cast<uint32_t>(now - mLast)) / static_cast<float>(mFrequency);
  }
  ++mTickCount;
  mLast = now;
  mCountdown -= mDelta;
  // The countdown starts at 0, so the first tick after Reset already sets a mark, with a count of
  // 1.
  if (mCountdown <= 0.0f) {
    mCountdown += 1.0f;
    // A tick longer than the time left plus one second lands here: 0.5 − 2.5 + 1 = −1 becomes 0,
    // so missed seconds are dropped.
    if (mCountdown < 0.0f) mCountdown = 0.0f;
    mTicksLastSecond = mTickCount - mLastMark;
    mLastMark = mTickCount;
  }
  return mDelta;
}
