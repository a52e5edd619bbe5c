// The pads of the windowed host: SDL's game controllers, with hot-plug, and
// the keyboard feed the controller stand-in's ports, and the motor speeds
// the game sets there play as rumble (see SdlHost.h).
//
// Rules:
// - Host thread only: events arrive and rumble is sent there; the game
//   thread reads and sets the stand-in's ports, which lock.
// - A controller that arrives takes the lowest port no controller holds and
//   frees it when it leaves; one that finds all four taken waits and takes
//   the next port freed. A port is present while a controller holds it, and
//   port 0 also while the keyboard table is in use: the keyboard plays the
//   pad in port 0, together with the controller there (buttons of either,
//   the larger analogue byte, stick words added and held to their range).
// - Each controller's record follows SDL's game-controller layout: A B X Y
//   as the analogue buttons of those names, the left and right shoulder
//   buttons as white and black, the triggers as the analogue triggers (0 to
//   255), sticks with y upwards, the d-pad, start, back and the stick clicks
//   as the digital buttons.
// - No allocation here: the host thread may not use the game's heap.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "Platform/PadKeys.h"
#include "Platform/Pads.h"

namespace Platform {

class SdlPads {
 public:
  // Rumble is sent for this long, and sent again after half of it while the
  // motors run, so that a stalled host never leaves a pad shaking.
  static constexpr uint32_t kRumbleHoldMs = 1000;

  // After SDL's game controllers came up (controllers false when they did
  // not): takes the controllers already there and, with a table, puts the
  // keyboard's pad in port 0. The table is copied.
  void Start(const PadKeyTable* keys, bool controllers);
  // Closes the controllers and empties the ports this filled.
  void Stop();
  void HandleEvent(const SDL_Event& event);
  // Once a pass: sends rumble where the game changed a motor.
  void Update();

 private:
  struct Port {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    PadState pad;  // the controller's own record
    bool rumble = false;
    bool rumbleSaid = false;  // the first rumble is logged
    uint16_t sent[2] = {};    // left, right
    uint32_t sentAt = 0;      // SDL ticks
  };

  void Attach(int deviceIndex);
  void Detach(SDL_JoystickID id);
  // Takes waiting controllers into free ports.
  void AttachWaiting();
  int PortOf(SDL_JoystickID id) const;
  // Brings the stand-in's port up to date.
  void Publish(int port);
  bool Present(int port) const { return mPorts[port].controller != nullptr || (port == 0 && mbKeyboard); }

  Port mPorts[kPadPorts];
  bool mbControllers = false;
  bool mbKeyboard = false;
  bool mbReportedFull = false;
  PadKeyTable mKeys;
  bool mHeld[kPadKeyCodes] = {};
  PadState mKeyboard;  // the record the held keys make
};

}  // namespace Platform
