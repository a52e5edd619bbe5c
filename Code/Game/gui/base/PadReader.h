// How the GUI reads the pads: a value 0..1 per binding {port, control code}
// and a state per port, through a reader that a higher subsystem installs
// (the game's pad manager, or at start-up one over the platform's ports).
// Without a reader every value is 0 and every port empty.
//
// Control codes: bit 31 set, the low 16 bits are a button mask (0x0001 back,
// 0x0002 start, 0x0004 Y, 0x0008 X, 0x0010 A, 0x0020 B, 0x0040 black,
// 0x0080 pad up, 0x0100 left stick click, 0x0200 right stick click,
// 0x0400 left trigger, 0x0800 right trigger, 0x1000 white, 0x2000 pad down,
// 0x4000 pad left, 0x8000 pad right); bit 30 set, bits 16 to 23 are stick
// directions (0x01 left stick right, 0x02 left, 0x04 up, 0x08 down, 0x10 to
// 0x80 the same for the right stick). The value of a code is the largest of
// its parts.
//
// Button states (GetButtonState) compare two polls: a binding counts as down
// while its value is above 0.5. A subclass must give GetValue and
// GetPortState; the base's Poll and GetButtonState work from GetValue, and a
// reader with a poll of its own (the game's pad manager) overrides both.
//
// Rules: the reader is not owned; whoever installs it removes it (null)
// before it goes. Main thread only.
#pragma once

#include <cstdint>

namespace Platform {
struct PadState;
}

struct PadBinding {
  uint32_t mPort = 0;
  uint32_t mCode = 0;
};

// Button states: up, pressed in this poll, released in this poll, held.
inline constexpr uint32_t kButtonUp = 0;
inline constexpr uint32_t kButtonPressed = 1;
inline constexpr uint32_t kButtonReleased = 2;
inline constexpr uint32_t kButtonHeld = 3;
// A value above this counts as down.
inline constexpr float kButtonDownValue = 0.5f;

// Port states.
inline constexpr uint32_t kPortEmpty = 1;
inline constexpr uint32_t kPortInserted = 2;
inline constexpr uint32_t kPortPresent = 3;

class cPadReader {
 public:
  virtual ~cPadReader() = default;
  // 0..1; 0 for a port without a pad.
  virtual float GetValue(const PadBinding& binding) = 0;
  virtual uint32_t GetPortState(uint32_t port) = 0;
  // Takes the state of every port once a frame: the button states compare
  // this poll with the one before.
  virtual void Poll();
  // kButtonUp .. kButtonHeld for the binding: pressed when one of its inputs
  // went down in this poll, held while one is down, released when the last
  // went up in this poll.
  virtual uint32_t GetButtonState(const PadBinding& binding);

 private:
  // Per port, bit b of the input b of the code layout (0..15 the buttons,
  // 16..23 the stick directions) down in the last two polls.
  uint32_t mDown[4] = {};
  uint32_t mWasDown[4] = {};
};

// Null removes the reader.
// Bits 0..15 of a button code: a digital button of the platform's pad
// record, or (digital 0) the index of an analogue button.
struct PadButtonSource {
  uint16_t digital;
  int analogue;
};
const PadButtonSource& GetPadButtonSource(uint32_t bit);  // bit 0..15
// The strongest of the buttons that bits 0..15 of code name in a pad's
// record: 1 for a pressed digital button, an analogue button's 0..255 times
// 0.005, held at 1.
float PadButtonsValue(const Platform::PadState& state, uint32_t code);

void SetPadReader(cPadReader* reader);
cPadReader* GetPadReader();
// The installed reader's answers, or 0 and kPortEmpty without one.
float ReadPadValue(const PadBinding& binding);
uint32_t ReadPortState(uint32_t port);
// The installed reader's poll and button state (nothing, kButtonUp without
// one).
void PollPads();
uint32_t ReadButtonState(const PadBinding& binding);

// A reader over the platform's controller ports: buttons give an analogue
// byte × 0.005 capped at 1, or 1 for a digital button that is down; stick
// directions give the deflection / 32768 in their direction; a connected
// port is present (3), any other empty (1).
class cPlatformPadReader : public cPadReader {
 public:
  float GetValue(const PadBinding& binding) override;
  uint32_t GetPortState(uint32_t port) override;
};
