// The host program's own options, taken out of the program's arguments
// before the rest become the game's command line (its launch data).
//
// Host options start with "--" and are one word each: "--help",
// "--content=FOLDER", "--archive=HEADER", "--sound-capture=FILE", "--window",
// "--scale=N" and "--window-capture=FILE". Every other word, "--" words
// included, goes to the game, whose parse ignores what it does not know (and
// the start-up log names it). Main thread, once at start-up.
#pragma once

#include <cstdint>

constexpr int kMaxGameWords = 256;
constexpr int kMaxArchiveHeaderBytes = 255;

struct HostOptions {
  bool mbHelp = false;
  const char* mpContentFolder = nullptr;  // --content=FOLDER
  const char* mpArchiveHeader = nullptr;  // --archive=HEADER
  const char* mpSoundCapture = nullptr;   // --sound-capture=FILE
  bool mbWindow = false;                  // --window, or implied by the two below
  uint32_t mWindowScale = 1;              // --scale=N
  const char* mpWindowCapture = nullptr;  // --window-capture=FILE
  int mGameWordCount = 0;
  const char* mpGameWords[kMaxGameWords] = {};
};

// Fills out from argv[1 ..). False, with the failure reported, when a host
// option lacks its value or the value does not fit.
bool ReadHostOptions(int argc, const char* const* argv, HostOptions* out);

// The --help text: the host's options, the game's options, the environment
// and the exit codes.
const char* GetUsageText();
