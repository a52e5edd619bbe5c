// The files the host's options ask it to write when the game ends: the sound
// capture (--sound-capture=), the window capture (--window-capture=) and the
// screenshot of one frame's front buffer (--screenshot-at=).
//
// Rules:
// - Each is tried at start, before anything runs: a file that cannot be made
//   there (no such folder, a folder, a name too long) ends the program with
//   exit code 2, so a long run never ends in a capture that was never
//   possible. The trial leaves nothing behind.
// - Each is saved when the program ends, whatever ended it: the main loop,
//   a start-up failure after the sound device was made, or exit() from the
//   game. A capture that cannot be saved then is one line and exit code 6.
// - Main thread only.
#pragma once

#include <cstdint>

struct HostOptions;

// False, with the failure reported, when a capture file cannot be written.
bool CheckCaptureFiles(const HostOptions& options);

// The screenshot's frame against the run's frame limit (0: none): false,
// with the failure reported, when the run ends before it.
bool CheckScreenshotFrame(const HostOptions& options, uint32_t frameLimit);
// After each frame presented (counted from 1, from any thread that presents):
// on the screenshot's frame, writes the front buffer through the gamma ramp
// (the picture a window shows) as a Targa, its rows stored bottom to top as
// the format's default. A shot that cannot be written is one line and exit
// code 2, and the run ends through its usual shutdown.
void SaveHostScreenshot(uint32_t frame);
// After the main loop: each screenshot whose frame never came (the run ended
// before it, by a closed window, a signal or the game) is one line and exit
// code 2.
void ReportScreenshotsNotTaken(uint32_t framesRun);

// Saves the sound capture, if one is being written; reports a failure.
void FinishSoundCapture();
