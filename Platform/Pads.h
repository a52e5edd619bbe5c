// Controller stand-in: the console's four controller ports, each empty or
// holding a pad, the state record a pad reports (digital buttons, eight
// analogue button bytes, four stick words) and the speeds of its two
// vibration motors, in the console's own numbers.
//
// Nothing reads a real controller here. The ports are fed from outside: a test
// or a host backend (the windowed host's keyboard and game controllers) sets
// insertion and state records directly, or a pad script (a small text of
// timed steps, below) is loaded and stepped with the game's frame time. Game
// code reads records and sets motor speeds; a backend reads those speeds.
//
// Rules:
// - Ports are 0 to 3; calls naming another port are refused (false) and change
//   nothing.
// - An empty port reads as a zero state record with both motors still.
//   Removing a pad clears its record and its motors, so a pad put back
//   starts at rest.
// - Insertions and removals are remembered as bits until `ReadPadChanges`
//   collects them, the way the console reports device changes once.
// - Any thread may call: one lock guards the ports, so a backend's own thread
//   may feed them while the game reads. Each call sees the ports whole; a
//   record read twice may differ in between.
//
// Pad scripts: one step a line, blank lines and lines starting with '#'
// ignored, words separated by blanks:
//
//   <seconds> <port> insert | remove | clear
//   <seconds> <port> press <button> | release <button>
//   <seconds> <port> analogue <button> <0..255>
//   <seconds> <port> stick <LX | LY | RX | RY> <-32768..32767>
//
// Buttons (any letter case): UP DOWN LEFT RIGHT START BACK LTHUMB RTHUMB, which
// are digital, and A B X Y BLACK WHITE LTRIGGER RTRIGGER, which are analogue
// (press sets 255, release 0). Times are seconds from the script's start and
// never go down from one line to the next. `StepPadScript` advances the
// script's clock and applies, in file order, every step whose time has come.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

constexpr int kPadPorts = 4;

// Digital buttons of the state record.
constexpr uint16_t kPadDPadUp = 0x0001;
constexpr uint16_t kPadDPadDown = 0x0002;
constexpr uint16_t kPadDPadLeft = 0x0004;
constexpr uint16_t kPadDPadRight = 0x0008;
constexpr uint16_t kPadStart = 0x0010;
constexpr uint16_t kPadBack = 0x0020;
constexpr uint16_t kPadLeftThumb = 0x0040;
constexpr uint16_t kPadRightThumb = 0x0080;

// Analogue buttons: indices into PadState::analogue.
constexpr int kPadA = 0;
constexpr int kPadB = 1;
constexpr int kPadX = 2;
constexpr int kPadY = 3;
constexpr int kPadBlack = 4;
constexpr int kPadWhite = 5;
constexpr int kPadLeftTrigger = 6;
constexpr int kPadRightTrigger = 7;
constexpr int kPadAnalogueButtons = 8;

// Stick words: indices into PadState::sticks (x to the right, y upwards).
constexpr int kPadLeftX = 0;
constexpr int kPadLeftY = 1;
constexpr int kPadRightX = 2;
constexpr int kPadRightY = 3;
constexpr int kPadStickWords = 4;

// A script holds at most this many steps; a longer one is refused.
constexpr size_t kMaxPadScriptSteps = 65536;

struct PadState {
  uint16_t buttons = 0;
  uint8_t analogue[kPadAnalogueButtons] = {};
  int16_t sticks[kPadStickWords] = {};
};

// A button of the record by its pad-script name (above; any letter case).
struct PadButton {
  uint16_t digital = 0;  // a digital button's bit, else 0
  int analogue = -1;     // an analogue button's index, else -1
};
// False for a name that is no button.
bool FindPadButton(const char* name, size_t length, PadButton* button);

// ---- Ports (set by tests, scripts and backends) ----------------------------

bool SetPadConnected(int port, bool connected);
bool SetPadState(int port, const PadState& state);
// Every port empty, no changes pending, no script (tests start from here).
void ResetPads();

// ---- Reading ---------------------------------------------------------------

bool IsPadConnected(int port);
// Bit p set: a pad is in port p.
uint32_t GetConnectedPads();
// The port's record; false with a zero record for an empty or unknown port.
bool GetPadState(int port, PadState* state);
// The ports whose pad arrived or left since the last call, as bits; both
// masks are cleared by the call. Either pointer may be null.
void ReadPadChanges(uint32_t* inserted, uint32_t* removed);

// ---- Vibration -------------------------------------------------------------

// The speeds of a pad's motors, 0 (still) to 65535: the left motor is the
// slow, heavy one, the right the fast, light one. The game sets them; they
// hold until set again or the pad leaves. Refused for an empty port.
bool SetPadMotors(int port, uint16_t left, uint16_t right);
// Tests: the port's pad refuses every SetPadMotors from now on (a pad that
// never takes a request), until it is cleared again or the pad leaves.
bool SetPadMotorsRefused(int port, bool refused);
// The speeds last set for the port's pad (what a backend plays); false with
// both 0 for an empty or unknown port.
bool GetPadMotors(int port, uint16_t* left, uint16_t* right);

// ---- Pad scripts -----------------------------------------------------------

// Replaces the script by the text (bytes long, need not be terminated) and
// rewinds its clock to 0. A text with a bad line is refused as a whole with a
// message naming the line; the previous script is then dropped.
bool LoadPadScript(const char* text, size_t bytes);
// Advances the clock by seconds (negative and non-finite values count as 0)
// and applies the steps that are due.
void StepPadScript(float seconds);
// True when no script is loaded or every step has been applied.
bool IsPadScriptDone();

}  // namespace Platform
