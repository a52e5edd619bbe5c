// The installed pad reader and the reader over the platform's ports.
#include "gui/base/PadReader.h"

#include "Platform/Pads.h"

namespace {

// Answers pad queries through one installed reader, with fixed answers when there is none. The
// platform reader turns a port's buttons and sticks into one value per binding. The base reader's
// Poll thresholds those values into a bit mask per port, and GetButtonState compares the newest
// mask with the one before. Poll therefore belongs once in a frame, ahead of the state queries: a
// second poll would turn a fresh press into a hold.
cPadReader* sReader = nullptr;

constexpr uint32_t kButtonCodes = 0x80000000u;
constexpr uint32_t kStickCodes = 0x40000000u;
constexpr float kAnalogueScale = 0.005f;
constexpr float kStickScale = 1.0f / 32768.0f;

// The position is the button's bit in a control code. PadButtonsValue tests the analogue index
// first, so a digital button needs -1 there.
constexpr PadButtonSource kButtonSources[16] = {
    {Platform::kPadBack, -1},       {Platform::kPadStart, -1},      {0, Platform::kPadY},
    {0, Platform::kPadX},           {0, Platform::kPadA},           {0, Platform::kPadB},
    {0, Platform::kPadBlack},       {Platform::kPadDPadUp, -1},     {Platform::kPadLeftThumb, -1},
    {Platform::kPadRightThumb, -1}, {0, Platform::kPadLeftTrigger}, {0, Platform::kPadRightTrigger},
    {0, Platform::kPadWhite},       {Platform::kPadDPadDown, -1},   {Platform::kPadDPadLeft, -1},
    {Platform::kPadDPadRight, -1},
};

// Direction bits 0..7: the stick word and the sign it must have.
struct StickSource {
  int word;
  int sign;
};

constexpr StickSource kStickSources[8] = {
    {Platform::kPadLeftX, 1},  {Platform::kPadLeftX, -1},  {Platform::kPadLeftY, 1},  {Platform::kPadLeftY, -1},
    {Platform::kPadRightX, 1}, {Platform::kPadRightX, -1}, {Platform::kPadRightY, 1}, {Platform::kPadRightY, -1},
};

}  // namespace

const PadButtonSource& GetPadButtonSource(uint32_t bit) { return kButtonSources[bit & 15u]; }

float PadButtonsValue(const Platform::PadState& state, uint32_t code) {
  float best = 0.0f;
  for (uint32_t bit = 0; bit < 16; ++bit) {
    if ((code & (1u << bit)) == 0) continue;
    const PadButtonSource& source = kButtonSources[bit];
    float value = 0.0f;
    if (source.analogue >= 0) {
      value = static_cast<float>(state.analogue[source.analogue]) * kAnalogueScale;
      // The scale reaches 1 at a byte of about 200; a full 255 would give 1.275.
      if (value > 1.0f) value = 1.0f;
    } else if ((state.buttons & source.digital) != 0) {
      value = 1.0f;
    }
    if (value > best) best = value;
  }
  return best;
}

void SetPadReader(cPadReader* reader) { sReader = reader; }

cPadReader* GetPadReader() { return sReader; }

float ReadPadValue(const PadBinding& binding) { return sReader != nullptr ? sReader->GetValue(binding) : 0.0f; }

uint32_t ReadPortState(uint32_t port) { return sReader != nullptr ? sReader->GetPortState(port) : kPortEmpty; }

void PollPads() {
  if (sReader != nullptr) sReader->Poll();
}

uint32_t ReadButtonState(const PadBinding& binding) {
  return sReader != nullptr ? sReader->GetButtonState(binding) : kButtonUp;
}

void cPadReader::Poll() {
  for (uint32_t port = 0; port < 4; ++port) {
    uint32_t down = 0;
    for (uint32_t bit = 0; bit < 24; ++bit) {
      // Bits 16 to 23 already sit where a stick code keeps its directions, so one index serves
      // both layouts: bit 17 makes 0x40020000, left stick to the left.
      const uint32_t code = bit < 16 ? (kButtonCodes | (1u << bit)) : (kStickCodes | (1u << bit));
      if (GetValue(PadBinding{port, code}) > kButtonDownValue) down |= 1u << bit;
    }
    // The old mask must be saved before it is overwritten, or no press or release would ever show.
    mWasDown[port] = mDown[port];
    mDown[port] = down;
  }
}

uint32_t cPadReader::GetButtonState(const PadBinding& binding) {
  if (binding.mPort >= 4) return kButtonUp;
  uint32_t mask = 0;
  // Only the bits whose kind flag is set take part; a code with neither flag leaves the mask 0 and
  // reads as up.
  if ((binding.mCode & kButtonCodes) != 0) mask |= binding.mCode & 0xFFFFu;
  if ((binding.mCode & kStickCodes) != 0) mask |= binding.mCode & 0x00FF0000u;
  const uint32_t now = mDown[binding.mPort] & mask;
  const uint32_t before = mWasDown[binding.mPort] & mask;
  // Any of the binding's inputs going down is a press, even while another
  // of them is held.
  if ((now & ~before) != 0) return kButtonPressed;
  // Letting go of one of two held inputs still counts as held: before 0x30, now 0x10 gives
  // kButtonHeld.
  if (now != 0) return kButtonHeld;
  return before != 0 ? kButtonReleased : kButtonUp;
}

float cPlatformPadReader::GetValue(const PadBinding& binding) {
  if (binding.mPort >= static_cast<uint32_t>(Platform::kPadPorts)) return 0.0f;
  Platform::PadState state;
  if (!Platform::GetPadState(static_cast<int>(binding.mPort), &state)) return 0.0f;
  float best = 0.0f;
  if ((binding.mCode & kButtonCodes) != 0) best = PadButtonsValue(state, binding.mCode);
  if ((binding.mCode & kStickCodes) != 0) {
    for (int bit = 0; bit < 8; ++bit) {
      if ((binding.mCode & (1u << (16 + bit))) == 0) continue;
      const StickSource& source = kStickSources[bit];
      // The sign flips the axis so that only deflection in the wanted direction is positive. A raw
      // -32768 becomes 32768 and scales to exactly 1.
      const int raw = state.sticks[source.word] * source.sign;
      const float value = raw > 0 ? static_cast<float>(raw) * kStickScale : 0.0f;
      if (value > best) best = value;
    }
  }
  return best;
}

uint32_t cPlatformPadReader::GetPortState(uint32_t port) {
  return port < static_cast<uint32_t>(Platform::kPadPorts) && Platform::IsPadConnected(static_cast<int>(port))
             ? kPortPresent
             : kPortEmpty;
}
