// The modal boxes' hooks and their quiet defaults.
#include "gui/boxes/ModalHooks.h"

#include "Kiln/DebugOutput.h"
#include "Kiln/cGenString.h"

namespace {

// Keeps one copied set of hooks and wraps each in a function that calls it or gives a fixed
// answer. Callers thus need no null checks of their own. Apart from the closing frame, an absent
// hook is also reported through its own note.
ModalHooks sHooks;

// Each missing service is named once.
struct MissingNote {
  bool said = false;
  void Say(const char* service) {
    // Installing or removing hooks does not reset this flag, so each service is reported at most
    // once per run.
    if (said) return;
    said = true;
    DebugTrace("Modal boxes: no %s installed; the boxes go on without it\n", service);
  }
};

MissingNote sNoPorts, sNoVibration, sNoMask, sNoNotices, sNoReplay, sNoPlayer, sNoLanguage, sNoHost;

}  // namespace

// The whole set is replaced: a hook left null in the new one goes back to its default instead of
// keeping the earlier function.
void SetModalHooks(const ModalHooks* hooks) { sHooks = hooks != nullptr ? *hooks : ModalHooks(); }

const ModalHooks& GetModalHooks() { return sHooks; }

void ModalUpdatePorts(float dt) {
  if (sHooks.updatePorts != nullptr) return sHooks.updatePorts(dt);
  sNoPorts.Say("controller-port watch");
}

void ModalStopVibration(int32_t port) {
  if (sHooks.stopVibration != nullptr) return sHooks.stopVibration(port);
  sNoVibration.Say("vibration stop");
}

uint32_t ModalActivePortMask() {
  // Keeps only the four port bits, so 0x1F from the hook becomes 0xF.
  if (sHooks.activePortMask != nullptr) return sHooks.activePortMask() & 0xFu;
  sNoMask.Say("active-port mask");
  return 0;
}

bool ModalPopNoticeText(cGenString* out) {
  if (sHooks.popNoticeText != nullptr) return sHooks.popNoticeText(out);
  sNoNotices.Say("unlock-notice queue");
  // The text in out is left untouched here.
  return false;
}

void ModalResetReplay() {
  if (sHooks.resetReplay != nullptr) return sHooks.resetReplay();
  sNoReplay.Say("replay recorder");
}

int32_t ModalFirstPlayerPadPort() {
  if (sHooks.firstPlayerPadPort != nullptr) return sHooks.firstPlayerPadPort();
  sNoPlayer.Say("first player");
  return -1;
}

int32_t ModalGameLanguage() {
  if (sHooks.gameLanguage != nullptr) return sHooks.gameLanguage();
  sNoLanguage.Say("game language");
  return 0;
}

bool ModalHostFrame() {
  if (sHooks.hostFrame != nullptr) return sHooks.hostFrame();
  sNoHost.Say("host frame");
  return false;
}

void ModalHostCloseFrame() {
  if (sHooks.hostCloseFrame != nullptr) sHooks.hostCloseFrame();
}
