// What the HUD reads of the running game mode (GameMode::GetCurrent): the
// clock of the timed and turn-based games and the long jump's distance, by
// the game setup's mission type.
//
// Rules:
// - No running mode, or one of another kind than the mission type names,
//   answers false and leaves the outputs alone.
// - Main thread only.
#pragma once

#include <cstdint>

struct GameModeClock {
  float mSeconds = 0.0f;
  // The crash grab also shows the smash counter strip.
  bool mCounterStrip = false;
};

// Mission types 7 and 8: the time left of tag and theft; 9: the stunt
// fight's turn clock; 16 and 17: the contests' time left. Any other type
// (the gym contest runs no mode of its own) answers false.
bool ReadGameModeClock(int32_t missionType, GameModeClock* out);
// The long jump's live distance in metres (a top-score game whose variant
// is not the score one).
bool ReadGameModeJumpDistance(float* metres);
