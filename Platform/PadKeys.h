// The keyboard table: which keys of the host's keyboard drive which controls
// of a pad, read from a settings file of the content (for the windowed host,
// whose keyboard plays the pad in port 0), and the record the held keys make.
//
// The file: one binding a line, blank lines and lines starting with '#'
// ignored, two words separated by blanks:
//
//   <key> <control>
//
// Keys are named by their place on the keyboard, as a US layout labels it
// (any letter case): A to Z, 0 to 9, F1 to F12, Return, Escape, Backspace,
// Tab, Space, Minus, Equals, LeftBracket, RightBracket, Backslash,
// Semicolon, Apostrophe, Grave, Comma, Period, Slash, CapsLock, Insert,
// Home, PageUp, Delete, End, PageDown, Right, Left, Down, Up, KP0 to KP9,
// KPDivide, KPMultiply, KPMinus, KPPlus, KPEnter, KPPeriod, LeftCtrl,
// LeftShift, LeftAlt, RightCtrl, RightShift, RightAlt. F11 is the window's
// full-screen key and is refused. Controls are the buttons as pad scripts
// name them (see Pads.h) or a stick word and a direction: LX+ LX- LY+ LY-
// RX+ RX- RY+ RY- (x to the right, y upwards).
//
// Rules:
// - A key may drive several controls and a control may have several keys.
// - A text with a bad line is refused as a whole, with a message naming the
//   line; so is a file larger than kMaxPadKeyFileBytes or a table of more
//   than kMaxPadKeyBindings bindings.
// - Key codes are the numbers USB gives keyboard keys by place (A is 4,
//   Return 40, Up 82, LeftCtrl 224); every code is below kPadKeyCodes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/Pads.h"

namespace Platform {

constexpr uint32_t kMaxPadKeyBindings = 128;
constexpr uint32_t kPadKeyCodes = 256;
constexpr size_t kMaxPadKeyFileBytes = 16384;
// The content file the windowed host reads.
constexpr const char* kPadKeyFile = "D:\\Host\\Keyboard.txt";

struct PadKeyBinding {
  uint16_t key = 0;      // key code
  uint16_t digital = 0;  // a digital button's bit, else 0
  int8_t analogue = -1;  // an analogue button's index, else -1
  int8_t stick = -1;     // a stick word, else -1
  int8_t direction = 0;  // +1 or -1 for a stick word
};

struct PadKeyTable {
  PadKeyBinding bindings[kMaxPadKeyBindings];
  uint32_t count = 0;
};

// The key code of a key name (length bytes, any letter case); false for an
// unknown name.
bool FindPadKey(const char* name, size_t length, uint16_t* key);

// Fills table from the text (bytes long, need not be terminated); false,
// with an empty table and a message naming the line, when refused. `source`
// names the text in the message.
bool ParsePadKeyTable(const char* text, size_t bytes, const char* source, PadKeyTable* table);
// Reads and parses a content file (a console path); false, with an empty
// table and a message, when it is missing, unreadable, too large or bad.
bool LoadPadKeyTable(const char* path, PadKeyTable* table);

// The record the held keys make (held: kPadKeyCodes flags by key code):
// buttons down and analogue buttons at 255 while one of their keys is held,
// a stick word at its extreme (32767 or -32768) while keys of one direction
// only are held, else 0.
PadState PadStateFromKeys(const PadKeyTable& table, const bool* held);

}  // namespace Platform
