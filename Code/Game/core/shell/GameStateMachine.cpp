// The main-loop state machine.
#include "core/shell/GameStateMachine.h"

#include "core/shell/TopLevelState.h"

namespace {

TopLevelState* sCurrent = nullptr;
TopLevelState* sPending = nullptr;

}  // namespace

namespace GameStateMachine {

void RequestState(TopLevelState* state) { sPending = state; }

TopLevelState* IsRunning() { return sCurrent != nullptr ? sCurrent : sPending; }

void Tick() {
  if (sPending != sCurrent) {
    if (sCurrent != nullptr) sCurrent->Exit();
    // Exit may have asked for another state.
    if (TopLevelState* entering = sPending) entering->Enter();
    // And so may Enter.
    sCurrent = sPending;
  }
  if (sCurrent != nullptr) sCurrent->Update();
}

TopLevelState* GetCurrentState() { return sCurrent; }
TopLevelState* GetPendingState() { return sPending; }

void Reset() {
  sCurrent = nullptr;
  sPending = nullptr;
}

}  // namespace GameStateMachine
