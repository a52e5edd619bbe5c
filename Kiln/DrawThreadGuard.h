// While a second thread draws (the loading screen beside a level load), the
// main thread's work on state that thread reads too (the pads' motors, the
// render state cache) runs under the drawing thread's lock, so that it falls
// between two of that thread's frames. The front end installs the hooks for
// its loading screen; without them, and whenever no such thread draws, the
// work runs as it stands.
//
// Rules:
// - Enter says whether it took the lock; a Scope leaves only then. The hooks
//   take nothing on the drawing thread itself, nor again on a thread that
//   holds the lock already, so scopes nest and may sit on paths both threads
//   run.
// - Hooks are installed once, at start-up or when the drawing thread is
//   made, before that thread runs.
#pragma once

namespace DrawThreadGuard {

using EnterHook = bool (*)();
using LeaveHook = void (*)();

// Null hooks take the guard out.
void Install(EnterHook enter, LeaveHook leave);

class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  bool mbTaken;
};

}  // namespace DrawThreadGuard
