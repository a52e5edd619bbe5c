// The game session's loading-screen hooks, installed at start-up: the level
// loading page and the vehicle change's loader page, each shown on the
// loading thread, and the stop.
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "frontend/loading/Loading.h"
#include "frontend/loading/cLevelLoadingPage.h"
#include "frontend/loading/cLoaderPage.h"
#include "game/setup/Setup.h"

namespace {

// Both Show calls leave a running screen alone, so a page already being drawn is never replaced.
// They use LoadingScreen::Get, which creates the screen on first need, while Stop and IsRunning
// use Existing and so never create one.
class FrontEndLoadingHooks : public LoadingScreenHooks {
 public:
  void ShowLevelLoadingPage(const char* background, int32_t level) override {
    cLoadingScreen* screen = LoadingScreen::Get();
    if (screen != nullptr && screen->IsRunning()) return;
    cLevelLoadingPage* page = new (std::nothrow) cLevelLoadingPage(cLevelLoadingPage::kPageID, background, level);
    if (page == nullptr) {
      DebugPrintf("Loading screen: no memory for the level loading page; the level loads without it\n");
      return;
    }
    // ShowPage takes the page over even when it fails, so it must not be deleted or used here
    // afterwards.
    LoadingScreen::ShowPage(page);
  }
  void ShowLoaderPage(const char* stringName) override {
    cLoadingScreen* screen = LoadingScreen::Get();
    if (screen != nullptr && screen->IsRunning()) return;
    const StringTable* table = GetStringTable();
    const int32_t id = stringName != nullptr ? table->FindIndexByName(stringName) : -1;
    // A name missing from the table is shown as it stands; a null name reaches cLoaderPage as
    // null, which it treats as an empty text.
    const char* text = id >= 0 ? table->GetString(id) : stringName;
    cLoaderPage* page = new (std::nothrow) cLoaderPage(text);
    if (page == nullptr) {
      DebugPrintf("Loading screen: no memory for the loader page; the vehicle changes without it\n");
      return;
    }
    LoadingScreen::ShowPage(page);
  }
  void Stop() override {
    cLoadingScreen* screen = LoadingScreen::Existing();
    if (screen == nullptr) return;
    // Stop returns with the render lock held by this thread, so the page pointer changes only when
    // no frame can be using it.
    screen->Stop();
    // The display deletes the page once it is off.
    screen->SetPage(nullptr);
  }
  bool IsRunning() override {
    const cLoadingScreen* screen = LoadingScreen::Existing();
    return screen != nullptr && screen->IsRunning();
  }
};

FrontEndLoadingHooks sHooks;

}  // namespace

void InstallLoadingScreen() { SetLoadingScreenHooks(&sHooks); }

void ShutdownLoadingScreen() {
  // Hooks set by someone else since are left in place. Ours go before the screen does, as a later
  // Show call through them would create it again.
  if (GetLoadingScreenHooks() == &sHooks) SetLoadingScreenHooks(nullptr);
  LoadingScreen::Destroy();
}
