// The words the front-end states and their pages share about the door
// transition and the state being left. Pages stand below the states, so the
// words live here, one set for the program.
//
// Rules: main thread only. The states write them; a page reads the previous
// state index once, at construction, and starts the door opening at its
// first render.
#pragma once

#include <cstdint>

struct FrontEndDoorWords {
  static constexpr int32_t kIdle = -1;
  static constexpr int32_t kJustOpened = 0;
  static constexpr int32_t kClosing = 1;
  static constexpr int32_t kOpening = 2;

  uint32_t mDoorsEnabled = 0;
  int32_t mDoorState = kIdle;
  // 0: closing doors build no state (a game starts behind them).
  uint32_t mApplyQueuedRequest = 1;
  // The table index of the state being left, taken by the next page.
  int32_t mPreviousStateIndex = -1;
};

FrontEndDoorWords& GetFrontEndDoors();
// mPreviousStateIndex, which goes back to -1.
int32_t TakePreviousStateIndex();

// The interface cue a page plays by name (the doors' opening): the game
// sound system's cue of that name, or the player a test installs.
using FrontEndCuePlayer = void (*)(const char* name);
void SetFrontEndCuePlayer(FrontEndCuePlayer player);
void PlayFrontEndCue(const char* name);
