// The boot states 0 to 8: an optional language choice, the legal screen,
// the splash movies, the safety screen and press start. Every change among
// them happens at once: they run no door step (press start only once its
// accept has turned the doors on).
#pragma once

#include <cstdint>

class cFrontEndState;

// Seconds the legal, safety and sound-logo screens stay up.
constexpr float kBootScreenSeconds = 5.0f;
// The splash movies of state 4, in the order they play.
constexpr const char* kSplashMovies[] = {"Movies\\qv3", "Movies\\qv1", "Movies\\qv2"};

// Page makers for states 0 to 8 and the updates of states 0 to 8.
void InstallBootStates();
// The update of a boot state by its index (tests drive them directly).
void RunBootStateStep(cFrontEndState* state, float dt);
