// What the modal boxes need of the floors above the GUI, as hooks those
// floors install: the controller-port watch (its per-frame update, which may
// open the pad-removed popup, the vibration stop and the mask of the ports in
// use), the next pending unlock notice, the replay recorder's reset, the
// first player's pad port, the game language and the host's frame (its clock
// and pad script, and whether it asks the program to quit).
//
// Rules:
// - Main thread only. Installing null restores the defaults. Each absent
//   hook says once that its service is missing and then answers quietly: no
//   ports to watch, no active port, no notice, no replay, no first player
//   (-1), English (0), and a host that never asks to quit.
// - The hooks are copied; the functions they name must stay callable while
//   they are installed.
#pragma once

#include <cstdint>

class cGenString;

struct ModalHooks {
  // ControllerPortManager::Update (seconds); may run a nested modal popup.
  void (*updatePorts)(float dt) = nullptr;
  // ControllerPortManager::StopVibration; a negative port stops all.
  void (*stopVibration)(int32_t port) = nullptr;
  // ControllerPortManager::GetActiveMask: bits 0..3, the ports in use.
  uint32_t (*activePortMask)() = nullptr;
  // UnlockManager::PopNoticeText: the next pending notice into out; false
  // when none is pending.
  bool (*popNoticeText)(cGenString* out) = nullptr;
  // ReplayRecorder::Reset.
  void (*resetReplay)() = nullptr;
  // The pad port (0..3) of the session's first player, -1 without one.
  int32_t (*firstPlayerPadPort)() = nullptr;
  // GameLanguage: 0 English, 2 French, 3 German, 4 Spanish, 5 Italian.
  int32_t (*gameLanguage)() = nullptr;
  // Called once per modal frame, right after the present: the host steps its
  // clock and pad script as its own loop does, and answers true when it
  // wants the program to end (a closed window, a frame limit reached). A
  // modal box then ends as its back button would end it.
  bool (*hostFrame)() = nullptr;
  // Called once as a box closes, right after its last present: the host
  // counts that frame too. Absent, nothing is done (and nothing said).
  void (*hostCloseFrame)() = nullptr;
};

void SetModalHooks(const ModalHooks* hooks);
const ModalHooks& GetModalHooks();

// The hooks' calls with their defaults.
void ModalUpdatePorts(float dt);
void ModalStopVibration(int32_t port);
uint32_t ModalActivePortMask();
bool ModalPopNoticeText(cGenString* out);
void ModalResetReplay();
int32_t ModalFirstPlayerPadPort();
int32_t ModalGameLanguage();
bool ModalHostFrame();
void ModalHostCloseFrame();

inline constexpr int32_t kLanguageGerman = 3;
