// The keyboard table (see PadKeys.h).
#include "Platform/PadKeys.h"

#include <cstdio>
#include <cstring>

#include "Platform/Files.h"
#include "Platform/System.h"

namespace Platform {

namespace {

// Turns a text of key and control pairs into a binding table, and turns the keys held at one
// moment into a pad record. LoadPadKeyTable reads the file into a stack buffer and hands it to
// ParsePadKeyTable, which resolves the first word of a line through FindPadKey and the second
// through FindControl. PadStateFromKeys then combines the bindings whose keys are down. Nothing is
// kept between calls: the caller owns the table, and a refused text leaves it with a count of 0.
struct KeyName {
  const char* name;
  uint16_t code;
};

// The full-screen key of the window, never a pad control.
constexpr uint16_t kKeyF11 = 68;

// Keys whose codes do not follow from a run of names (letters, digits,
// F keys and keypad digits are made in FindPadKey).
constexpr KeyName kKeyNames[] = {
    {"Return", 40},    {"Escape", 41},     {"Backspace", 42},   {"Tab", 43},          {"Space", 44},
    {"Minus", 45},     {"Equals", 46},     {"LeftBracket", 47}, {"RightBracket", 48}, {"Backslash", 49},
    {"Semicolon", 51}, {"Apostrophe", 52}, {"Grave", 53},       {"Comma", 54},        {"Period", 55},
    {"Slash", 56},     {"CapsLock", 57},   {"Insert", 73},      {"Home", 74},         {"PageUp", 75},
    {"Delete", 76},    {"End", 77},        {"PageDown", 78},    {"Right", 79},        {"Left", 80},
    {"Down", 81},      {"Up", 82},         {"KPDivide", 84},    {"KPMultiply", 85},   {"KPMinus", 86},
    {"KPPlus", 87},    {"KPEnter", 88},    {"KPPeriod", 99},    {"LeftCtrl", 224},    {"LeftShift", 225},
    {"LeftAlt", 226},  {"RightCtrl", 228}, {"RightShift", 229}, {"RightAlt", 230},
};

// The order must match the stick indices in Pads.h, because the position found here is stored as
// the binding's stick word and later indexes PadState::sticks.
constexpr const char* kStickNames[kPadStickWords] = {"LX", "LY", "RX", "RY"};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Both sides are folded to upper case because the key table spells its names in mixed case, such
// as PageUp. The length is compared first, so text needs no terminator.
bool SameName(const char* text, size_t length, const char* name) {
  const size_t n = std::strlen(name);
  if (length != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Upper(text[i]) != Upper(name[i])) return false;
  return true;
}

// A number of 1 or 2 digits, no sign.
bool SmallNumber(const char* text, size_t length, int* value) {
  // Two digits at most keep the result within 0 to 99. Leading zeros pass, so F01 names the same
  // key as F1.
  if (length < 1 || length > 2) return false;
  int v = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

// The binding of a control name; false when there is none.
bool FindControl(const char* text, size_t length, PadKeyBinding* binding) {
  PadButton button;
  // Button names are tried first; none of them ends in a sign, so they cannot hide a stick
  // control. A match sets either the bit or the index and leaves the stick at -1.
  if (FindPadButton(text, length, &button)) {
    binding->digital = button.digital;
    binding->analogue = static_cast<int8_t>(button.analogue);
    return true;
  }
  // A stick control is a two-letter word plus its sign: RY- gives stick 3 and direction -1.
  if (length != 3 || (text[2] != '+' && text[2] != '-')) return false;
  for (int word = 0; word < kPadStickWords; ++word)
    if (SameName(text, 2, kStickNames[word])) {
      binding->stick = static_cast<int8_t>(word);
      binding->direction = text[2] == '+' ? 1 : -1;
      return true;
    }
  return false;
}

struct Word {
  const char* text;
  size_t length;
};

void Refuse(const char* source, int line, const char* problem) {
  char message[kMaxPathBytes + 120];
  if (line > 0) {
    std::snprintf(message, sizeof message, "Pads: keyboard table %s line %d: %s; the table is refused\n", source, line,
                  problem);
  } else {
    std::snprintf(message, sizeof message, "Pads: keyboard table %s: %s; the table is refused\n", source, problem);
  }
  DebugOutput(message);
}

}  // namespace

bool FindPadKey(const char* name, size_t length, uint16_t* key) {
  if (name == nullptr || key == nullptr || length == 0) return false;
  int n = 0;
  // One-character names are settled here, so a lone F is the letter key (code 9) and the
  // function-key test below has at least one character after the F.
  if (length == 1) {
    const char c = Upper(name[0]);
    if (c >= 'A' && c <= 'Z') {
      *key = static_cast<uint16_t>(4 + (c - 'A'));
      return true;
    }
    if (c >= '1' && c <= '9') {
      *key = static_cast<uint16_t>(30 + (c - '1'));
      return true;
    }
    if (c == '0') {
      *key = 39;
      return true;
    }
    return false;
  }
  // F12 gives 58 + 11 = 69. A number outside 1 to 12 falls through to the name table, which has no
  // such entry.
  if (Upper(name[0]) == 'F' && SmallNumber(name + 1, length - 1, &n) && n >= 1 && n <= 12) {
    *key = static_cast<uint16_t>(58 + (n - 1));
    return true;
  }
  // On the keypad 0 follows 9 in code order, so KP1 is 89, KP9 is 97 and KP0 is 98.
  if (length == 3 && SameName(name, 2, "KP") && SmallNumber(name + 2, 1, &n)) {
    *key = static_cast<uint16_t>(n == 0 ? 98 : 89 + (n - 1));
    return true;
  }
  for (const KeyName& k : kKeyNames)
    if (SameName(name, length, k.name)) {
      *key = k.code;
      return true;
    }
  return false;
}

bool ParsePadKeyTable(const char* text, size_t bytes, const char* source, PadKeyTable* table) {
  if (table == nullptr) return false;
  // The count stays 0 until the last line has passed, so a table refused halfway exposes none of
  // the bindings already written.
  table->count = 0;
  if (source == nullptr) source = "(text)";
  if (text == nullptr) return bytes == 0;
  if (bytes > kMaxPadKeyFileBytes) {
    Refuse(source, 0, "the text is too long");
    return false;
  }
  constexpr int kMaxWords = 3;
  size_t start = 0;
  int line = 0;
  uint32_t count = 0;
  while (start < bytes) {
    size_t end = start;
    while (end < bytes && text[end] != '\n') ++end;
    ++line;
    Word words[kMaxWords];
    int wordCount = 0;
    // Words beyond the third are counted but not stored, and the scan stops at the fourth.
    // Carriage returns count as blanks, so CRLF files parse the same.
    for (size_t i = start; i < end && wordCount <= kMaxWords;) {
      while (i < end && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
      if (i == end) break;
      const size_t first = i;
      while (i < end && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') ++i;
      if (wordCount < kMaxWords) words[wordCount] = Word{text + first, i - first};
      ++wordCount;
    }
    start = end + 1;
    // This comes before the word count check, so a comment may hold any number of words and may be
    // indented.
    if (wordCount == 0 || words[0].text[0] == '#') continue;

    const char* problem = nullptr;
    // A fresh binding for each line keeps the defaults of -1 and 0 in the fields its control does
    // not set.
    PadKeyBinding binding;
    if (wordCount != 2) {
      problem = "expected <key> <control>";
    } else if (!FindPadKey(words[0].text, words[0].length, &binding.key)) {
      problem = "unknown key";
    } else if (binding.key == kKeyF11) {
      problem = "F11 is the window's full-screen key";
    } else if (!FindControl(words[1].text, words[1].length, &binding)) {
      problem = "unknown control";
    } else if (count >= kMaxPadKeyBindings) {
      problem = "too many bindings";
    }
    if (problem != nullptr) {
      table->count = 0;
      Refuse(source, line, problem);
      return false;
    }
    table->bindings[count++] = binding;
  }
  table->count = count;
  return true;
}

bool LoadPadKeyTable(const char* path, PadKeyTable* table) {
  if (table == nullptr || path == nullptr) return false;
  table->count = 0;
  char message[kMaxPathBytes + 120];
  const FileHandle file = OpenFile(path, kAccessRead, kOpenExisting);
  if (!file) {
    std::snprintf(message, sizeof message, "Pads: no keyboard table %s (error %u)\n", path, LastFileError());
    DebugOutput(message);
    return false;
  }
  char text[kMaxPadKeyFileBytes];
  uint64_t size = 0;
  uint32_t read = 0;
  // The size is checked before the read because it bounds the stack buffer and keeps the cast to
  // 32 bits exact.
  const bool fits = FileSize(file, &size) && size <= kMaxPadKeyFileBytes;
  const bool ok = fits && ReadFile(file, text, uint32_t(size), &read) && read == size;
  // Closed before the result is examined, so success and failure both release the handle.
  CloseFile(file);
  if (!ok) {
    std::snprintf(message, sizeof message, "Pads: keyboard table %s %s; the table is refused\n", path,
                  fits ? "could not be read" : "is too large");
    DebugOutput(message);
    return false;
  }
  // The buffer has no terminator; the parser relies on the byte count. An empty file gives an
  // empty table and true.
  return ParsePadKeyTable(text, read, path, table);
}

PadState PadStateFromKeys(const PadKeyTable& table, const bool* held) {
  PadState state;
  if (held == nullptr) return state;
  bool plus[kPadStickWords] = {}, minus[kPadStickWords] = {};
  const uint32_t count = table.count < kMaxPadKeyBindings ? table.count : kMaxPadKeyBindings;
  for (uint32_t i = 0; i < count; ++i) {
    const PadKeyBinding& b = table.bindings[i];
    // The code is checked against the size of held before it is used as an index.
    if (b.key >= kPadKeyCodes || !held[b.key]) continue;
    state.buttons = static_cast<uint16_t>(state.buttons | b.digital);
    if (b.analogue >= 0 && b.analogue < kPadAnalogueButtons) state.analogue[b.analogue] = 255;
    if (b.stick >= 0 && b.stick < kPadStickWords) (b.direction > 0 ? plus : minus)[b.stick] = true;
  }
  // Directions are gathered first and resolved here, so the order of bindings does not matter.
  // With LX+ and LX- both held the word is 0; two keys held for LX+ still give 32767.
  for (int word = 0; word < kPadStickWords; ++word)
    state.sticks[word] = plus[word] == minus[word] ? 0 : plus[word] ? int16_t(32767) : int16_t(-32768);
  return state;
}

}  // namespace Platform
