// The windowed host's pads (see SdlPads.h).
#include "Platform/Sdl/SdlPads.h"

#include "Platform/Sdl/SdlLibrary.h"
#include "Platform/Sdl/SdlLocal.h"

namespace Platform {

using SdlLocal::Report;

// The keyboard table's key codes are SDL's scancodes.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_0 == 39 && SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_F1 == 58 &&
              SDL_SCANCODE_F11 == 68 && SDL_SCANCODE_UP == 82 && SDL_SCANCODE_KP_0 == 98 && SDL_SCANCODE_LCTRL == 224 &&
              SDL_SCANCODE_RALT == 230);

namespace {

// Digital buttons that land in an analogue byte are recorded as fully pressed, because SDL reports
// them only as down or up.
constexpr uint8_t kFullAnalogue = 255;

// Where one SDL button lands in the pad record. In every row of TargetOf at most one half is in
// use, and the other holds its neutral value, so SetButton can apply both without asking which
// kind it has.
struct ButtonTarget {
  uint16_t digital;  // bit, or 0
  int analogue;      // index, or -1
};

// The record's button for a controller button; nothing for the others.
ButtonTarget TargetOf(int button) {
  // Anything without a row falls to the default, whose neutral target makes SetButton change
  // nothing. That lets ReadController walk all of SDL's button numbers and lets events pass theirs
  // in unfiltered.
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return {0, kPadA};
    case SDL_CONTROLLER_BUTTON_B: return {0, kPadB};
    case SDL_CONTROLLER_BUTTON_X: return {0, kPadX};
    case SDL_CONTROLLER_BUTTON_Y: return {0, kPadY};
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return {0, kPadWhite};
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return {0, kPadBlack};
    case SDL_CONTROLLER_BUTTON_BACK: return {kPadBack, -1};
    case SDL_CONTROLLER_BUTTON_START: return {kPadStart, -1};
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return {kPadLeftThumb, -1};
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return {kPadRightThumb, -1};
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return {kPadDPadUp, -1};
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return {kPadDPadDown, -1};
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return {kPadDPadLeft, -1};
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return {kPadDPadRight, -1};
    default: return {0, -1};
  }
}

// Changes one button and leaves the rest of the record alone, so a stream of button events keeps
// the record current without reading the controller again.
void SetButton(PadState* pad, int button, bool down) {
  const ButtonTarget target = TargetOf(button);
  // The test is >= 0 because index 0 is a usable index; only -1 means there is no analogue byte.
  if (target.analogue >= 0) pad->analogue[target.analogue] = down ? kFullAnalogue : 0;
  if (down) {
    pad->buttons = static_cast<uint16_t>(pad->buttons | target.digital);
  } else {
    // With a digital mask of 0 the complement keeps every bit, so releasing an analogue button
    // leaves the digital ones as they were.
    pad->buttons = static_cast<uint16_t>(pad->buttons & ~target.digital);
  }
}

// SDL's y axes point down, the record's up; -32768 has no opposite and
// becomes 32767.
int16_t Upwards(int16_t value) { return value == -32768 ? int16_t(32767) : int16_t(-value); }

// A trigger's 0..32767 as an analogue byte, rounded.
uint8_t TriggerByte(int16_t value) { return value <= 0 ? 0 : uint8_t((int32_t(value) * 255 + 16383) / 32767); }

// Stick values pass through at full range, with only the y axes flipped. Triggers shrink to a
// byte: 16384 gives (16384 * 255 + 16383) / 32767 = 128, and 32767 gives 255. Unknown axes are
// ignored.
void SetAxis(PadState* pad, int axis, int16_t value) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: pad->sticks[kPadLeftX] = value; break;
    case SDL_CONTROLLER_AXIS_LEFTY: pad->sticks[kPadLeftY] = Upwards(value); break;
    case SDL_CONTROLLER_AXIS_RIGHTX: pad->sticks[kPadRightX] = value; break;
    case SDL_CONTROLLER_AXIS_RIGHTY: pad->sticks[kPadRightY] = Upwards(value); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: pad->analogue[kPadLeftTrigger] = TriggerByte(value); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: pad->analogue[kPadRightTrigger] = TriggerByte(value); break;
    default: break;
  }
}

// The record of a controller as it is now (one that arrives with a button
// held or a stick pushed).
PadState ReadController(SDL_GameController* controller) {
  PadState pad;
  // Both loops go through the same setters as the events, so a controller read on arrival and one
  // followed by events produce the same record.
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
    SetButton(&pad, b, SdlLocal::Sdl().GameControllerGetButton(controller, SDL_GameControllerButton(b)) != 0);
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
    SetAxis(&pad, a, SdlLocal::Sdl().GameControllerGetAxis(controller, SDL_GameControllerAxis(a)));
  return pad;
}

// Two pads played as one.
PadState Merge(const PadState& a, const PadState& b) {
  PadState pad;
  pad.buttons = static_cast<uint16_t>(a.buttons | b.buttons);
  for (int i = 0; i < kPadAnalogueButtons; ++i)
    pad.analogue[i] = a.analogue[i] > b.analogue[i] ? a.analogue[i] : b.analogue[i];
  for (int i = 0; i < kPadStickWords; ++i) {
    // Added in 32 bits, since two 16-bit sticks can exceed the range: 30000 + 10000 makes 40000,
    // which is held to 32767. Opposite pushes cancel out.
    const int32_t sum = int32_t(a.sticks[i]) + b.sticks[i];
    pad.sticks[i] = int16_t(sum < -32768 ? -32768 : sum > 32767 ? 32767 : sum);
  }
  return pad;
}

}  // namespace

// Resets all state before anything is published. The port records are overwritten without closing
// a controller they hold, so a running instance goes through Stop first.
void SdlPads::Start(const PadKeyTable* keys, bool controllers) {
  for (Port& p : mPorts) p = Port{};
  mbControllers = controllers;
  mbReportedFull = false;
  mbKeyboard = keys != nullptr;
  mKeys = keys != nullptr ? *keys : PadKeyTable{};
  for (bool& h : mHeld) h = false;
  mKeyboard = PadState{};
  if (mbKeyboard) {
    Report("Pads: the keyboard plays the pad in port 0 (%u keys bound)\n", mKeys.count);
    // Port 0 becomes present with no key held, even if no controller is attached. A controller
    // found below then joins the keyboard there, since Attach looks only for ports without a
    // controller.
    Publish(0);
  }
  AttachWaiting();
}

void SdlPads::Stop() {
  for (int port = 0; port < kPadPorts; ++port) {
    Port& p = mPorts[port];
    // Asked before the record is cleared, because Present goes by the controller pointer. Ports
    // that were not filled here are left untouched.
    const bool present = Present(port);
    if (p.controller != nullptr) SdlLocal::Sdl().GameControllerClose(p.controller);
    p = Port{};
    if (present) SetPadConnected(port, false);
  }
  // Cleared only after the loop: until then it makes port 0 count as present, so a port held by
  // the keyboard alone is disconnected too.
  mbKeyboard = false;
  mbControllers = false;
}

// Maps SDL's instance id, which stays with a controller while it is connected, to its port, or -1
// when no port holds it. The pointer test matters because an empty port's id is -1, which SDL also
// uses for an invalid device.
int SdlPads::PortOf(SDL_JoystickID id) const {
  for (int port = 0; port < kPadPorts; ++port)
    if (mPorts[port].controller != nullptr && mPorts[port].id == id) return port;
  return -1;
}

// Every change to a record or to a port's presence ends here, apart from Stop's disconnects. The
// merged pad is computed afresh and never stored in the port, so releasing a key cannot leave its
// mark on the controller's own record.
void SdlPads::Publish(int port) {
  if (!Present(port)) {
    SetPadConnected(port, false);
    return;
  }
  SetPadConnected(port, true);
  const Port& p = mPorts[port];
  SetPadState(port, port == 0 && mbKeyboard ? Merge(p.pad, mKeyboard) : p.pad);
}

// Takes a device index, which is only a position in SDL's current list and can shift as devices
// come and go; the instance id is what the port remembers.
void SdlPads::Attach(int deviceIndex) {
  if (!mbControllers || deviceIndex < 0 || deviceIndex >= SdlLocal::Sdl().NumJoysticks() ||
      !SdlLocal::Sdl().IsGameController(deviceIndex))
    return;
  // SDL also queues an added event for controllers present at start-up, which Start has already
  // taken through AttachWaiting. Without this test such a controller would occupy two ports.
  if (PortOf(SdlLocal::Sdl().JoystickGetDeviceInstanceID(deviceIndex)) >= 0) return;
  int port = 0;
  while (port < kPadPorts && mPorts[port].controller != nullptr) ++port;
  if (port == kPadPorts) {
    // Said once until a controller leaves, since AttachWaiting may come here for several waiting
    // devices in a row.
    if (!mbReportedFull) Report("Pads: every port holds a controller; a further one waits for a free port\n");
    mbReportedFull = true;
    return;
  }
  SDL_GameController* controller = SdlLocal::Sdl().GameControllerOpen(deviceIndex);
  if (controller == nullptr) {
    Report("Pads: a game controller could not be opened (%s)\n", SdlLocal::Sdl().GetError());
    return;
  }
  Port& p = mPorts[port];
  p = Port{};
  p.controller = controller;
  // Later button, axis and removal events carry this instance id rather than the device index, so
  // PortOf depends on it.
  p.id = SdlLocal::Sdl().JoystickInstanceID(SdlLocal::Sdl().GameControllerGetJoystick(controller));
  p.rumble = SdlLocal::Sdl().GameControllerHasRumble(controller) == SDL_TRUE;
  // SDL's events tell only of changes, so a button already held would stay unseen until it moved.
  p.pad = ReadController(controller);
  const char* name = SdlLocal::Sdl().GameControllerName(controller);
  Report("Pads: '%s' in port %d%s\n", name != nullptr ? name : "game controller", port,
         p.rumble ? ", with rumble" : "");
  Publish(port);
}

// Walks the whole device list, passing over controllers that already have a port. One that failed
// to open earlier is tried again here.
void SdlPads::AttachWaiting() {
  if (!mbControllers) return;
  const int devices = SdlLocal::Sdl().NumJoysticks();
  for (int i = 0; i < devices; ++i)
    if (SdlLocal::Sdl().IsGameController(i) && PortOf(SdlLocal::Sdl().JoystickGetDeviceInstanceID(i)) < 0) Attach(i);
}

void SdlPads::Detach(SDL_JoystickID id) {
  const int port = PortOf(id);
  // A controller that was still waiting for a port has nothing to close or publish.
  if (port < 0) return;
  SdlLocal::Sdl().GameControllerClose(mPorts[port].controller);
  // Cleared before Publish, so that Present sees the port as empty. Port 0 stays connected if the
  // keyboard is in use and then shows the keys alone.
  mPorts[port] = Port{};
  Report("Pads: the controller in port %d left\n", port);
  Publish(port);
  // Reset before the search: if two controllers wait and one port came free, the first takes it
  // and the second is reported as waiting again.
  mbReportedFull = false;
  AttachWaiting();
}

void SdlPads::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int code = event.key.keysym.scancode;
      // The scancode indexes mHeld directly, so codes outside the table are dropped first.
      if (!mbKeyboard || code < 0 || code >= int(kPadKeyCodes)) return;
      mHeld[code] = event.type == SDL_KEYDOWN;
      // Rebuilt from all held keys rather than patched, so the result depends on what is down now.
      // Key repeats merely set the same flag again.
      mKeyboard = PadStateFromKeys(mKeys, mHeld);
      Publish(0);
      return;
    }
    // The same field means two things: a device index when a controller is added, an instance id
    // when one is removed.
    case SDL_CONTROLLERDEVICEADDED: Attach(event.cdevice.which); return;
    case SDL_CONTROLLERDEVICEREMOVED: Detach(event.cdevice.which); return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const int port = PortOf(event.cbutton.which);
      if (port < 0) return;
      SetButton(&mPorts[port].pad, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
      Publish(port);
      return;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const int port = PortOf(event.caxis.which);
      if (port < 0) return;
      SetAxis(&mPorts[port].pad, event.caxis.axis, event.caxis.value);
      Publish(port);
      return;
    }
    default: return;
  }
}

// Polls the motor speeds the game left in each port and sends them only when needed. A newly
// attached port starts with sent speeds of zero, so motors already running count as a change.
void SdlPads::Update() {
  const uint32_t now = SdlLocal::Sdl().GetTicks();
  for (int port = 0; port < kPadPorts; ++port) {
    Port& p = mPorts[port];
    if (p.controller == nullptr || !p.rumble) continue;
    uint16_t left = 0, right = 0;
    GetPadMotors(port, &left, &right);
    const bool changed = left != p.sent[0] || right != p.sent[1];
    const bool running = left != 0 || right != 0;
    // Steady speeds are renewed after 500 ms, well inside the 1000 ms each command lasts, so
    // rumble has no gaps. Stopping is a change and is sent once; idle motors then cost nothing.
    // The unsigned difference stays right when the tick counter wraps.
    if (!changed && !(running && now - p.sentAt >= kRumbleHoldMs / 2)) continue;
    // SDL's low-frequency motor is the slow, left one.
    if (SdlLocal::Sdl().GameControllerRumble(p.controller, left, right, kRumbleHoldMs) != 0) {
      Report("Pads: the controller in port %d refused rumble (%s); its motors stay still\n", port,
             SdlLocal::Sdl().GetError());
      // Not tried again while this controller stays in the port, which avoids a failed call and a
      // report on every pass; Attach asks afresh.
      p.rumble = false;
      continue;
    }
    // Once a controller: the game's vibration has reached it.
    if (running && !p.rumbleSaid) {
      Report("Pads: rumble reaches the controller in port %d (left %u, right %u)\n", port, unsigned(left),
             unsigned(right));
      p.rumbleSaid = true;
    }
    // Recorded only after SDL accepted the command, so the comparison above is with what the
    // controller was really given.
    p.sent[0] = left;
    p.sent[1] = right;
    p.sentAt = now;
  }
}

}  // namespace Platform
