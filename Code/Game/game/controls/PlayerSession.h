// The players' side of the session and of the floors below: the session's
// player operations (making, stepping and destroying players), the world's
// player hooks over the session's slots, the sound system's vehicle
// position of a player, the modal boxes' controller-port hooks, and the
// in-game frame's pad questions.
//
// Rules: installed once at start-up (InstallPlayerServices), before any
// level makes players; every answer tests the slot and its player. Main
// thread only.
#pragma once

#include <cstdint>

class Player;

void InstallPlayerServices();

// At a level's start (on) and unload (off): with the vibration option on,
// every port's rumble switch is set so and the motors are stopped at once.
void SetLevelRumble(bool on);

// The in-game frame's pad questions, over the game setup's ports.
// The port of the first viewport's player whose start went down at the
// last poll; -1 for none.
int32_t FindStartPressedPort(int32_t viewportCount);
// Back went down on the port of game setup entry 0.
bool IsTaskListButtonPressed();
// Actions 25 and 26 of the player's driver (0..1); false without a driver.
bool GetSlowMotionControls(Player* player, float* slower, float* faster);
