// Every front-end state's message handler, as one table: which message,
// from which page, leads to which state.
//
// Rules:
// - A state not yet installed in its machine consumes nothing.
// - "Own page" rows match the message's target name against the state's
//   page id; "any" rows act on every message while their state is current.
// - A code a row does not list is not consumed.
#pragma once

#include <cstdint>

class cDisplayMessage;
class cFrontEndState;

bool HandleFrontEndMessage(cFrontEndState* state, const cDisplayMessage& message);
// True in the bonus games (mode 4) when the game setup's first player rides
// Voviv himself: vehicle select has no such vehicle and would write a bike
// over him, so accepting the level starts the game behind the doors.
bool BonusRideSkipsVehicleSelect();

// The unlock of every unlockable item (the character select's cheat): the
// unlock manager's, or the counter a test installs.
using UnlockAllHook = void (*)();
void SetUnlockAllHook(UnlockAllHook hook);
