// The game's way to the pause menu: made when a level has loaded, opened by
// START.
#include "game/setup/Setup.h"
#include "hud/screens/Screens.h"

namespace {

class ScreenPauseMenuHooks : public PauseMenuHooks {
 public:
  void Create() override { cHudPauseMenu::Create(); }
  void Open(int32_t port) override {
    if (cHudPauseMenu* menu = cHudPauseMenu::Get()) menu->Open(port);
  }
  bool IsOpen() override {
    const cHudPauseMenu* menu = cHudPauseMenu::Get();
    return menu != nullptr && menu->mVisible != 0;
  }
};

ScreenPauseMenuHooks sHooks;

}  // namespace

void InstallPauseMenuHooks() { SetPauseMenuHooks(&sHooks); }
void RemovePauseMenuHooks() { SetPauseMenuHooks(nullptr); }
