// --frame-timing: how long the in-game frames took on the wall clock, split
// by stage (simulation, animation, sound, drawing, presenting), printed when
// the run ends as the mean, median, 99th percentile and worst of each.
//
// Rules:
// - Measured around the in-game state's calls (the host installs its own
//   services, which time each call and then make it as the program's do);
//   a frame runs from its first call to the end of its present. Menu and
//   loading frames are not counted.
// - The wall clock is only read and printed here: nothing measured reaches
//   the game, its state hash or any capture.
// - Main thread; frames past kMaxTimedFrames are left out of the figures.
#pragma once

#include <cstdint>

constexpr uint32_t kMaxTimedFrames = 1u << 18;

// Before the game starts: installs the timing services.
void StartFrameTiming();
// After the game has ended: the figures, through the debug output.
void ReportFrameTiming();
