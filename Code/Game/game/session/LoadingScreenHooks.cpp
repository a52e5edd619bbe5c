// The quiet default of the loading screen's hooks.
#include "game/setup/Setup.h"

#include "Kiln/DebugOutput.h"

namespace {

// Keeps the current loading-screen hooks behind a pointer that is never null, so callers need no
// check. With none installed the quiet object answers: it draws nothing, reports that it is not
// running and traces one line for the whole run.
void SayMissing() {
  static bool sSaid = false;
  if (sSaid) return;
  sSaid = true;
  DebugTrace("Game session: the loading screen thread: not installed, no loading page is drawn\n");
}

LoadingScreenHooks sQuiet;
LoadingScreenHooks* sHooks = &sQuiet;

}  // namespace

LoadingScreenHooks::~LoadingScreenHooks() = default;
void LoadingScreenHooks::ShowLevelLoadingPage(const char*, int32_t) { SayMissing(); }
void LoadingScreenHooks::ShowLoaderPage(const char*) { SayMissing(); }
void LoadingScreenHooks::Stop() {}
bool LoadingScreenHooks::IsRunning() { return false; }

// The object is borrowed, not copied: it must stay alive until another, or null, replaces it.
void SetLoadingScreenHooks(LoadingScreenHooks* hooks) { sHooks = hooks != nullptr ? hooks : &sQuiet; }
LoadingScreenHooks* GetLoadingScreenHooks() { return sHooks; }
