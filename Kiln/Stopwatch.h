// Stopwatch: the frame timer on the performance counter.
//
// Update is one tick: it measures the seconds since the previous tick, counts
// ticks, and once a second records how many ticks that second held. The first
// tick after construction, Reset or Restart has no previous one and takes one
// display refresh period instead.
//
// Rules:
// - Counter values are the low 32 bits; a difference is read as unsigned, so
//   a wrap between two ticks still gives a small positive time.
// - While paused the counter reads as frozen at the last value, and Resume
//   does not count the paused time.
// - The display's refresh rate comes from a hook that the renderer installs;
//   without one (or when it answers 0) the rate is 60 Hz.
#pragma once

#include <cstdint>

class Stopwatch {
 public:
  using RefreshRateHook = uint32_t (*)();
  static constexpr uint32_t kDefaultRefreshRate = 60;
  static void SetRefreshRateHook(RefreshRateHook hook);
  // Hertz: the hook's answer, or the default.
  static uint32_t GetRefreshRate();

  Stopwatch();

  // Starts over from now; returns 1.
  int32_t Reset();
  // The next Update takes the first-tick path.
  void Restart();
  void Pause();
  void Resume();
  // Stores the counter now (frozen while paused).
  void Sample();
  // One tick; returns the seconds since the previous one.
  float Update();

  float GetDelta() const { return mDelta; }
  // The in-game state starts a level with a frame of no length.
  void SetDelta(float seconds) { mDelta = seconds; }
  // A modal box that ran its own frames hides them from the next reader.
  void ClearDelta() { mDelta = 0.0f; }
  uint32_t GetTickCount() const { return mTickCount; }
  // The loading screen's thread draws as many frames as the load takes in
  // real time: it puts the count back when it stops, so the game's frame
  // numbers never follow the machine's pace.
  void SetTickCount(uint32_t count) { mTickCount = count; }
  uint32_t GetTicksLastSecond() const { return mTicksLastSecond; }
  uint32_t GetSample() const { return mSample; }
  bool IsPaused() const { return mbPaused != 0; }

 private:
  uint32_t Now() const;

  uint32_t mbStarted = 0;
  uint32_t mbPaused = 0;
  float mDelta = 0.0f;      // seconds of the last tick
  float mCountdown = 0.0f;  // seconds until the next second mark
  uint32_t mFrequency = 0;  // counts per second
  uint32_t mLast = 0;
  uint32_t mTickCount = 0;
  uint32_t mTicksLastSecond = 0;
  uint32_t mLastMark = 0;  // tick count at the last second mark
  uint32_t mSample = 0;
};
