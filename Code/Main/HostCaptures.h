// The files the host's options ask it to write when the game ends: the sound
// capture (--sound-capture=) and the window capture (--window-capture=).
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

struct HostOptions;

// False, with the failure reported, when a capture file cannot be written.
bool CheckCaptureFiles(const HostOptions& options);

// Saves the sound capture, if one is being written; reports a failure.
void FinishSoundCapture();
