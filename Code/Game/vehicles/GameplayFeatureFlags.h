// The sixteen gameplay feature flags: program-wide switches through which a
// level or a game mode takes abilities away from the players (ground tricks,
// air tricks, the no-hander, the manual bail, turbo, parts of the combo
// scoring). 1 = enabled, 0 = disabled.
//
// Rules:
// - Every flag is on at program start and after ResetFeatureFlags (the
//   in-game state calls it on entry); nothing saves them.
// - The flags are read through IsFeatureEnabled of the physics library,
//   whose lookup the first write here installs (until then physics answers
//   "on" for every index, as the flags here are).
// - An index outside 0..15 is refused with a message: nothing is written
//   and it reads as disabled.
// - Main thread only.
#pragma once

#include <cstdint>

#include "physics/vehicle/FeatureFlags.h"

inline constexpr int32_t kFeatureFlagCount = 16;

// The flags the vehicles test by number.
enum GameplayFeature : int32_t {
  kFeatureWheelie = 1,
  kFeatureStoppie = 2,
  kFeatureGrind = 3,
  kFeatureAirTricks = 5,
  kFeatureNoHander = 6,
  kFeatureManualBail = 7,
  kFeatureTurbo = 8,
  kFeatureBicycle = 10,
  kFeatureWallRide = 11,
  kFeatureGroundTrickSequences = 12,
  kFeatureComboBonuses = 13,
  kFeatureBailScoring = 14,
  kFeatureComboBanking = 15,
};

// Sets all sixteen flags to 1.
void ResetFeatureFlags();
// Stores 1 when disabled is 0, else 0, and returns the new value; 0 for an
// index outside 0..15, which changes nothing.
uint8_t SetFeatureDisabled(int32_t index, uint8_t disabled);
