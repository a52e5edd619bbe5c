// GameStateMachine: the main loop's current and pending top-level state.
// Every frame of the program is one Tick: when a switch was requested, the
// current state's Exit, then the pending state's Enter, then the new state's
// Update, all in that one Tick. A switch never happens mid-frame.
//
// Rules:
// - The machine owns neither state; the start-up creates and deletes them.
// - The pending state is read again after Exit and after Enter, so a state
//   requested from either of them wins: one requested in Exit is entered
//   instead; one requested in Enter becomes current without its own Enter
//   (and the state that requested it gets no Exit).
// - Main thread only.
#pragma once

class TopLevelState;

namespace GameStateMachine {

// Stores the state (may be null) as the pending state; nothing else happens
// until the next Tick.
void RequestState(TopLevelState* state);
// The current state, else the pending one; the main loop runs while this is
// not null.
TopLevelState* IsRunning();
void Tick();

TopLevelState* GetCurrentState();
TopLevelState* GetPendingState();
// Both pointers back to null (tests; the program never needs it).
void Reset();

}  // namespace GameStateMachine
