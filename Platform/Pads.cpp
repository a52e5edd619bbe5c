// The controller stand-in: four port records and the pad-script player.
#include "Platform/Pads.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "Platform/System.h"

namespace Platform {

namespace {

// Keeps four controller ports in one shared, locked state and plays timed script steps into them.
// Backends and tests feed ports through the setters, while the game reads records and changes and
// sets motor speeds. LoadPadScript turns text into steps without touching the ports; StepPadScript
// advances the clock and passes due steps to Apply. Insertions and removals, scripted or direct,
// go through Connect, which resets the port and records the change. A port must be connected
// before its record or motors are set, since insertion clears both.
struct Port {
  bool connected = false;
  PadState state;
  uint16_t motors[2] = {};  // left, right
  // Part of the port, so an actual insertion or removal clears it along with the record and
  // motors.
  bool refuseMotors = false;
};

enum class StepKind : uint8_t { kInsert, kRemove, kClear, kPress, kRelease, kAnalogue, kStick };

// One parsed line. What index and value mean depends on kind, and ParseStep has checked their
// ranges, so Apply uses them without checking again.
struct Step {
  double time;
  uint8_t port;
  StepKind kind;
  uint8_t index;  // digital bit number, analogue index or stick word
  bool digital;
  // Used by analogue and stick steps only; a press or release implies its own value.
  int32_t value;
};

struct Pads {
  std::mutex lock;  // everything below
  Port ports[kPadPorts];
  // Bit p stands for port p. Bits pile up until ReadPadChanges clears them, so a pad removed and
  // put back between two reads shows in both masks.
  uint32_t inserted = 0;
  uint32_t removed = 0;
  std::vector<Step> script;
  // Index of the first step not yet applied; the script is done when it reaches the script's size.
  size_t next = 0;
  double clock = 0.0;
};

Pads& State() {
  // A local static is built on first use, and the language makes that initialisation safe when
  // several threads arrive together.
  static Pads pads;
  return pads;
}

bool ValidPort(int port) { return port >= 0 && port < kPadPorts; }

struct ButtonName {
  const char* name;
  bool digital;
  uint8_t index;  // bit number or analogue index
};

// For digital entries the index is the bit number in PadState::buttons and must agree with the
// constants in Pads.h: START is 4, and 1 << 4 is 0x0010, kPadStart.
constexpr ButtonName kButtons[] = {
    {"UP", true, 0},
    {"DOWN", true, 1},
    {"LEFT", true, 2},
    {"RIGHT", true, 3},
    {"START", true, 4},
    {"BACK", true, 5},
    {"LTHUMB", true, 6},
    {"RTHUMB", true, 7},
    {"A", false, kPadA},
    {"B", false, kPadB},
    {"X", false, kPadX},
    {"Y", false, kPadY},
    {"BLACK", false, kPadBlack},
    {"WHITE", false, kPadWhite},
    {"LTRIGGER", false, kPadLeftTrigger},
    {"RTRIGGER", false, kPadRightTrigger},
};

// Position is the index into PadState::sticks, so the order must follow kPadLeftX to kPadRightY.
constexpr const char* kStickNames[kPadStickWords] = {"LX", "LY", "RX", "RY"};

struct Word {
  const char* text;
  size_t length;
};

// Only the word is folded to upper case, so every name passed here must already be in capitals or
// it can never match.
bool SameWord(const Word& word, const char* name) {
  const size_t n = std::strlen(name);
  if (word.length != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = word.text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != name[i]) return false;
  }
  return true;
}

// The whole word must be used up, so 12x fails, as does a number too large for T.
template <typename T>
bool ParseNumber(const Word& word, T* value) {
  const char* end = word.text + word.length;
  const char* start = word.text;
  // from_chars accepts no leading plus. It is skipped for times only, so an integer written +5 is
  // refused.
  if constexpr (std::is_floating_point_v<T>) {
    if (start < end && *start == '+') ++start;
  }
  const std::from_chars_result result = std::from_chars(start, end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

// The step of one line's words; null message on success.
const char* ParseStep(const Word* words, int count, Step* step) {
  if (count < 3) return "expected <seconds> <port> <command>";
  double time = 0.0;
  // from_chars also reads inf and nan. A nan would pass the test for negative times, hence the
  // explicit finite check.
  if (!ParseNumber(words[0], &time) || !std::isfinite(time) || time < 0.0) return "bad time";
  int port = 0;
  // Parsed as int and range-checked before the narrowing to uint8_t, so 256 is refused instead of
  // wrapping to port 0.
  if (!ParseNumber(words[1], &port) || !ValidPort(port)) return "bad port (0 to 3)";
  *step = Step{time, static_cast<uint8_t>(port), StepKind::kClear, 0, false, 0};
  const Word& command = words[2];
  // Demands an exact word count. Each command checks it before reading words[3] or words[4], which
  // are not filled on shorter lines.
  auto needArguments = [&](int n) { return count == 3 + n; };
  auto button = [&](const Word& word) -> const ButtonName* {
    for (const ButtonName& b : kButtons)
      if (SameWord(word, b.name)) return &b;
    return nullptr;
  };
  if (SameWord(command, "INSERT") || SameWord(command, "REMOVE") || SameWord(command, "CLEAR")) {
    if (!needArguments(0)) return "this command takes no argument";
    step->kind = SameWord(command, "INSERT")   ? StepKind::kInsert
                 : SameWord(command, "REMOVE") ? StepKind::kRemove
                                               : StepKind::kClear;
    return nullptr;
  }
  if (SameWord(command, "PRESS") || SameWord(command, "RELEASE")) {
    if (!needArguments(1)) return "press and release take one button";
    const ButtonName* b = button(words[3]);
    if (b == nullptr) return "unknown button";
    step->kind = SameWord(command, "PRESS") ? StepKind::kPress : StepKind::kRelease;
    step->digital = b->digital;
    step->index = b->index;
    return nullptr;
  }
  if (SameWord(command, "ANALOGUE")) {
    if (!needArguments(2)) return "analogue takes a button and a value";
    const ButtonName* b = button(words[3]);
    // Digital buttons are turned away because their index is a bit number, not a place in the
    // analogue array.
    if (b == nullptr || b->digital) return "not an analogue button";
    int value = 0;
    if (!ParseNumber(words[4], &value) || value < 0 || value > 255) return "bad analogue value (0 to 255)";
    step->kind = StepKind::kAnalogue;
    step->index = b->index;
    step->value = value;
    return nullptr;
  }
  if (SameWord(command, "STICK")) {
    if (!needArguments(2)) return "stick takes a word and a value";
    int word = -1;
    for (int i = 0; i < kPadStickWords; ++i)
      if (SameWord(words[3], kStickNames[i])) word = i;
    if (word < 0) return "unknown stick word";
    int value = 0;
    if (!ParseNumber(words[4], &value) || value < -32768 || value > 32767) return "bad stick value";
    step->kind = StepKind::kStick;
    step->index = static_cast<uint8_t>(word);
    step->value = value;
    return nullptr;
  }
  return "unknown command";
}

// With the lock held.
void Connect(Pads& pads, int port, bool connected) {
  Port& p = pads.ports[port];
  // Repeating the current state keeps the record and motors and raises no change bit, so a backend
  // may report a pad as present again and again.
  if (p.connected == connected) return;
  // The whole port is replaced, so a pad starts at rest and nothing from the previous one carries
  // over.
  p = Port{};
  p.connected = connected;
  const uint32_t bit = 1u << port;
  if (connected) {
    pads.inserted |= bit;
  } else {
    pads.removed |= bit;
  }
}

// With the lock held.
void Apply(Pads& pads, const Step& step) {
  Port& port = pads.ports[step.port];
  // The step works on a copy, which is written back at the end only if a pad is present. Insert
  // and remove return early, since writing the copy back would undo the reset made by Connect.
  PadState state = port.state;
  switch (step.kind) {
    case StepKind::kInsert: Connect(pads, step.port, true); return;
    case StepKind::kRemove: Connect(pads, step.port, false); return;
    case StepKind::kClear: state = PadState{}; break;
    case StepKind::kPress:
    case StepKind::kRelease: {
      const bool down = step.kind == StepKind::kPress;
      if (step.digital) {
        const uint16_t bit = static_cast<uint16_t>(1u << step.index);
        // Other buttons keep their bits: releasing START with buttons at 0x0011 leaves 0x0001, UP
        // still down.
        state.buttons = static_cast<uint16_t>(down ? state.buttons | bit : state.buttons & ~bit);
      } else {
        state.analogue[step.index] = down ? 255 : 0;
      }
      break;
    }
    case StepKind::kAnalogue: state.analogue[step.index] = static_cast<uint8_t>(step.value); break;
    case StepKind::kStick: state.sticks[step.index] = static_cast<int16_t>(step.value); break;
  }
  // A step on an empty port changes nothing (the record of an empty port
  // stays at rest).
  if (port.connected) port.state = state;
}

}  // namespace

// Exactly one field of the result is set: START gives bit 0x0010 and index -1, ltrigger gives bit
// 0 and index 6. It reads only the constant name table, so it takes no lock.
bool FindPadButton(const char* name, size_t length, PadButton* button) {
  if (name == nullptr || button == nullptr) return false;
  const Word word{name, length};
  for (const ButtonName& b : kButtons) {
    if (!SameWord(word, b.name)) continue;
    *button = b.digital ? PadButton{static_cast<uint16_t>(1u << b.index), -1} : PadButton{0, b.index};
    return true;
  }
  return false;
}

bool SetPadConnected(int port, bool connected) {
  if (!ValidPort(port)) return false;
  Pads& pads = State();
  std::lock_guard<std::mutex> lock(pads.lock);
  Connect(pads, port, connected);
  return true;
}

// Replaces the whole record, so two feeders of one port overwrite each other, as do a script and a
// backend. On an empty port GetPadState does not show the record, and the next insertion clears
// it.
bool SetPadState(int port, const PadState& state) {
  if (!ValidPort(port)) return false;
  Pads& pads = State();
  std::lock_guard<std::mutex> lock(pads.lock);
  pads.ports[port].state = state;
  return true;
}

void ResetPads() {
  Pads& pads = State();
  std::vector<Step> script;  // freed outside the lock
  // Taken after the local vector is declared. Locals are destroyed in reverse order, so the lock
  // is released before the old steps are freed.
  std::lock_guard<std::mutex> lock(pads.lock);
  for (Port& p : pads.ports) p = Port{};
  pads.inserted = pads.removed = 0;
  pads.script.swap(script);
  pads.next = 0;
  pads.clock = 0.0;
}

bool IsPadConnected(int port) {
  if (!ValidPort(port)) return false;
  Pads& pads = State();
  std::lock_guard<std::mutex> lock(pads.lock);
  return pads.ports[port].connected;
}

uint32_t GetConnectedPads() {
  Pads& pads = State();
  std::lock_guard<std::mutex> lock(pads.lock);
  uint32_t mask = 0;
  for (int p = 0; p < kPadPorts; ++p)
    if (pads.ports[p].connected) mask |= 1u << p;
  return mask;
}

bool GetPadState(int port, PadState* state) {
  if (state == nullptr) return false;
  *state = PadState{};
  if (!ValidPort(port)) return false;
  Pads& pads = State();
  std::lock_guard<std::mutex> lock(pads.lock);
  if (!pads.ports[port].connected) return false;
  *state = pads.ports[port].state;
  return true;
}

// Both masks are cleared even when a pointer is null, so changes not asked for are lost. With two
// readers, each change reaches only one of them.
void ReadPadChanges(uint32_t* inserted, uint32_t* removed) {
  Pads& pads = State();
  std::lock_guard<std::mutex> lock(pads.lock);
  if (inserted != nullptr) *inserted = pads.inserted;
  if (removed != nullptr) *removed = pads.removed;
  pads.inserted = pads.removed = 0;
}

bool SetPadMotors(int port, uint16_t left, uint16_t right) {
  if (!ValidPort(port)) return false;
  Pads& pads = State();
  std::lock_guard<std::mutex> lock(pads.lock);
  Port& p = pads.ports[port];
  if (!p.connected || p.refuseMotors) return false;
  p.motors[0] = left;
  p.motors[1] = right;
  return true;
}

bool SetPadMotorsRefused(int port, bool refused) {
  if (!ValidPort(port)) return false;
  Pads& pads = State();
  std::lock_guard<std::mutex> lock(pads.lock);
  pads.ports[port].refuseMotors = refused;
  return true;
}

// Both speeds are copied under one lock, so they come from the same SetPadMotors call.
bool GetPadMotors(int port, uint16_t* left, uint16_t* right) {
  uint16_t speeds[2] = {0, 0};
  bool present = false;
  if (ValidPort(port)) {
    Pads& pads = State();
    std::lock_guard<std::mutex> lock(pads.lock);
    const Port& p = pads.ports[port];
    present = p.connected;
    if (present) std::memcpy(speeds, p.motors, sizeof speeds);
  }
  if (left != nullptr) *left = speeds[0];
  if (right != nullptr) *right = speeds[1];
  return present;
}

bool LoadPadScript(const char* text, size_t bytes) {
  Pads& pads = State();
  {
    // The old script goes first, so a refused text leaves none loaded and IsPadScriptDone returns
    // true.
    std::vector<Step> old;  // freed outside the lock
    std::lock_guard<std::mutex> lock(pads.lock);
    pads.script.swap(old);
    pads.next = 0;
    pads.clock = 0.0;
  }
  if (text == nullptr) return bytes == 0;

  // Steps are gathered in a local vector without the lock, so other threads can use the ports
  // during parsing and never see half a script.
  std::vector<Step> steps;
  constexpr int kMaxWords = 8;
  size_t start = 0;
  int line = 0;
  double lastTime = 0.0;
  while (start < bytes) {
    size_t end = start;
    while (end < bytes && text[end] != '\n') ++end;
    ++line;
    Word words[kMaxWords];
    int count = 0;
    bool tooMany = false;
    for (size_t i = start; i < end;) {
      while (i < end && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
      if (i == end) break;
      const size_t first = i;
      while (i < end && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') ++i;
      // The flag is raised only when a ninth word turns up; it is not an error yet, because the
      // line may be a comment.
      if (count == kMaxWords) {
        tooMany = true;
        break;
      }
      words[count++] = Word{text + first, i - first};
    }
    start = end + 1;
    if (count == 0 || words[0].text[0] == '#') continue;

    Step step{};
    const char* problem = tooMany ? "too many words" : ParseStep(words, count, &step);
    // Equal times are allowed and keep their file order. The ascending order lets StepPadScript
    // stop at the first step that is not due.
    if (problem == nullptr && step.time < lastTime) problem = "time goes back";
    if (problem == nullptr && steps.size() >= kMaxPadScriptSteps) problem = "too many steps";
    if (problem != nullptr) {
      char message[160];
      std::snprintf(message, sizeof message, "Pads: pad script line %d: %s; script refused\n", line, problem);
      DebugOutput(message);
      return false;
    }
    lastTime = step.time;
    steps.push_back(step);
  }
  std::lock_guard<std::mutex> lock(pads.lock);
  // The swap also moves any script loaded meanwhile into steps, which was declared before the lock
  // and so is freed after its release.
  pads.script.swap(steps);
  pads.next = 0;
  pads.clock = 0.0;
  return true;
}

void StepPadScript(float seconds) {
  Pads& pads = State();
  std::lock_guard<std::mutex> lock(pads.lock);
  // A call with 0 seconds leaves the clock alone but still applies due steps, which is how steps
  // at time 0 can run right after loading.
  if (std::isfinite(seconds) && seconds > 0.0f) pads.clock += seconds;
  // One long frame may apply many steps under a single lock. A press at 1.0 and its release at 1.1
  // both run if the clock jumps from 0.9 to 1.2, and a reader then sees only the released state.
  while (pads.next < pads.script.size() && pads.script[pads.next].time <= pads.clock) {
    Apply(pads, pads.script[pads.next]);
    ++pads.next;
  }
}

bool IsPadScriptDone() {
  Pads& pads = State();
  std::lock_guard<std::mutex> lock(pads.lock);
  return pads.next >= pads.script.size();
}

}  // namespace Platform
