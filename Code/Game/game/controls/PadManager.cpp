// The pad manager over the platform's controller ports, and the GUI reader
// and movie hooks it installs.
#include "game/controls/PadManager.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/DrawThreadGuard.h"
#include "Kiln/Stopwatch.h"
#include "gui/base/Base.h"
#include "render/device/Device.h"
#include "render/movie/Movie.h"

namespace {

// Polls the controller ports and answers from the records of the last poll. UpdatePorts fills a
// Port record from the platform, Poll derives the active mask and the idle time from it and lets
// RumbleStep send motor speeds, and GetValue and Query then only read those records, so a new
// press shows only after a poll. The motor functions write mMotorTarget; RumbleStep carries it to
// the pad and notes what was taken in mMotorApplied. The GUI reader and the movie hooks reach the
// manager through this pointer and answer empty while it is null.
PadManager* gpPadManager = nullptr;

// The order in which Query tests a code's buttons (code bit numbers).
constexpr int kQueryOrder[16] = {12, 6, 2, 5, 3, 4, 10, 11, 7, 13, 14, 15, 0, 1, 9, 8};
constexpr int kWhiteBit = 12;
constexpr int kBlackBit = 6;

// Direction bits 16..23: the stick word and the sign it must have.
struct StickSource {
  int word;
  int sign;
};

constexpr StickSource kStickSources[8] = {
    {Platform::kPadLeftX, 1},  {Platform::kPadLeftX, -1},  {Platform::kPadLeftY, 1},  {Platform::kPadLeftY, -1},
    {Platform::kPadRightX, 1}, {Platform::kPadRightX, -1}, {Platform::kPadRightY, 1}, {Platform::kPadRightY, -1},
};

// This is 1 / 32767.5, so with the half step that NormaliseStick adds, raw 32767 gives 1.0 and raw
// -32768 gives -1.0.
constexpr float kStickToUnit = 3.0518044e-05f;
// This is 1 / (1 - 0.24), where 0.24 is kRadialDeadZone; the two must change together or full
// deflection no longer reaches 1.
constexpr float kRadialRescale = 1.3157895f;
constexpr float kRawToUnit = 1.0f / 32768.0f;
constexpr float kMotorScale = 65535.0f;

bool ValidPort(int32_t port) { return port >= 0 && port < PadManager::kPorts; }

// Raw 16384 becomes about 0.5, then (0.5 - 0.24) * 1.3158, about 0.342. Raw 7000 is about 0.214,
// inside the dead zone, and gives 0.
float NormaliseStick(int16_t raw) {
  const float v = (static_cast<float>(raw) + 0.5f) * kStickToUnit;
  float m = (std::fabs(v) - PadManager::kRadialDeadZone) * kRadialRescale;
  if (m <= 0.0f) return 0.0f;
  return v < 0.0f ? -m : m;
}

// The GUI's reader while the pad manager exists: the settable dead zone
// applies to its stick values.
class cPadManagerReader : public cPadReader {
 public:
  float GetValue(const PadBinding& binding) override {
    return gpPadManager != nullptr ? gpPadManager->GetValue({binding.mPort, binding.mCode}) : 0.0f;
  }
  // The modal boxes' frames poll through here: the manager's poll, then the
  // base's button states over its values.
  void Poll() override {
    if (gpPadManager != nullptr) gpPadManager->Poll(nullptr);
    cPadReader::Poll();
  }
  uint32_t GetPortState(uint32_t port) override {
    return gpPadManager != nullptr && port < static_cast<uint32_t>(PadManager::kPorts)
               ? static_cast<uint32_t>(gpPadManager->GetPortState(static_cast<int32_t>(port)))
               : kPortEmpty;
  }
};

cPadManagerReader gReader;

void MoviePoll() {
  if (gpPadManager != nullptr) gpPadManager->Poll(nullptr);
}

// Only a new press answers 1; a button still held from an earlier poll answers 0.
int32_t MoviePressed(const PadQuery& query) {
  if (gpPadManager == nullptr || query.mPort >= static_cast<uint32_t>(PadManager::kPorts)) return 0;
  return gpPadManager->IsPressed(static_cast<int32_t>(query.mPort), query.mButtonCode & 0xFFFFu) ? 1 : 0;
}

}  // namespace

// No motor target is ever -1, so the first RumbleStep for an open port sees a difference and sends
// even a zero speed. Pads opened here keep mInserted at 0, so GetPortState calls them present, not
// inserted.
PadManager::PadManager() {
  for (auto& port : mMotorApplied) {
    for (float& applied : port) applied = -1.0f;
  }
  // Changes from before now are the state read here.
  Platform::ReadPadChanges(nullptr, nullptr);
  const uint32_t connected = Platform::GetConnectedPads();
  for (int32_t p = 0; p < kPorts; ++p) {
    if ((connected & (1u << p)) != 0) OpenPort(p);
  }
}

// Only the published manager takes the hooks out, so destroying another instance leaves the
// running one connected. A reader installed by someone else in the meantime also stays.
PadManager::~PadManager() {
  if (gpPadManager == this) {
    gpPadManager = nullptr;
    if (GetPadReader() == &gReader) SetPadReader(nullptr);
    SetMoviePadHooks(nullptr, nullptr);
  }
}

void PadManager::Init() {}

void PadManager::OpenPort(int32_t port) {
  Port& record = mPorts[port];
  record.mbOpen = 1;
  // A pad that just arrived has taken no motor speed yet.
  mMotorApplied[port][0] = mMotorApplied[port][1] = -1.0f;
  record.mFeedback = Feedback();
}

void PadManager::StopAllMotors() {
  for (int32_t p = 0; p < kPorts; ++p) {
    SetMotor(p, 0, 0.0f);
    SetMotor(p, 1, 0.0f);
  }
}

void PadManager::SetRumbleMaster(uint32_t flag) {
  const DrawThreadGuard::Scope guard;
  if (flag != 0) {
    mRumbleMaster = 1;
  } else {
    // SetMotor takes the guard again while this scope holds it, so the guard must let one thread
    // enter twice. Switching the master on later restores no strength: the targets stay 0 until
    // the next SetMotor.
    StopAllMotors();
    mRumbleMaster = 0;
  }
}

void PadManager::EnablePortRumble(uint32_t flag, const Request& port) {
  const DrawThreadGuard::Scope guard;
  if (port.mPort >= static_cast<uint32_t>(kPorts)) return;
  const uint32_t p = port.mPort;
  if (flag != 0) {
    mPortRumbleEnabled[p] = 1;
  } else {
    mPortRumbleEnabled[p] = 0;
    // The port switch is read in SetMotor and not in RumbleStep, so a strength set earlier would
    // keep being sent if it stayed here.
    mMotorTarget[p][0] = mMotorTarget[p][1] = 0.0f;
  }
}

void PadManager::UpdatePorts() {
  uint32_t inserted = 0;
  uint32_t removed = 0;
  Platform::ReadPadChanges(&inserted, &removed);
  for (int32_t p = 0; p < kPorts; ++p) {
    Port& port = mPorts[p];
    const uint32_t bit = 1u << p;
    // Removal is handled before insertion, so a port with both bits set ends up open, with fresh
    // feedback and its motor speeds unknown.
    port.mRemoved = (removed & bit) != 0 ? 1 : 0;
    if (port.mRemoved != 0) {
      port.mbOpen = 0;
      port.mFeedback.mRightSpeed = port.mFeedback.mLeftSpeed = 0;
    }
    port.mInserted = (inserted & bit) != 0 ? 1 : 0;
    if (port.mInserted != 0) OpenPort(p);
    if (port.mbOpen == 0) continue;

    Platform::GetPadState(p, &port.mGamepad);
    for (int w = 0; w < Platform::kPadStickWords; ++w) port.mStick[w] = NormaliseStick(port.mGamepad.sticks[w]);
    const uint16_t buttons = port.mGamepad.buttons;
    // Keeps the bits that changed and are now set: 0x0011 before and 0x0030 now give 0x0021 &
    // 0x0030 = 0x0020. This must run before mPrevButtons is overwritten.
    port.mPressedButtons = static_cast<uint16_t>((port.mPrevButtons ^ buttons) & buttons);
    port.mPrevButtons = buttons;
    for (int a = 0; a < Platform::kPadAnalogueButtons; ++a) {
      if (port.mGamepad.analogue[a] > 0) {
        // Pressed is worked out from the old down flag, so it has to come before that flag is set.
        port.mAnalogPressed[a] = port.mAnalogDown[a] == 0 ? 1 : 0;
        port.mAnalogDown[a] = 1;
      } else {
        port.mAnalogPressed[a] = 0;
        port.mAnalogDown[a] = 0;
      }
    }
  }
}

void PadManager::RumbleStep() {
  for (int32_t p = 0; p < kPorts; ++p) {
    Port& port = mPorts[p];
    // The platform's pads take a request at once: what was pending at the
    // last poll is done now.
    if (port.mFeedback.mStatus == kRequestPending) port.mFeedback.mStatus = 0;
    for (int32_t m = 0; m < kMotors; ++m) {
      if (mMotorTarget[p][m] == mMotorApplied[p][m] || port.mbOpen == 0) continue;
      // The fraction is cut off: a target of 0.5 gives 32767.5 and so 32767. SetMotor caps the
      // target at 1.0, which keeps the product within 16 bits.
      const uint16_t speed = static_cast<uint16_t>(mMotorTarget[p][m] * kMotorScale);
      if (m == 0) {
        port.mFeedback.mRightSpeed = speed;
      } else {
        port.mFeedback.mLeftSpeed = speed;
      }
      // The call carries both speeds, so mFeedback supplies the other motor's last value. After a
      // refusal mMotorApplied is unchanged, and the remaining difference makes a later step try
      // again.
      if (Platform::SetPadMotors(p, port.mFeedback.mLeftSpeed, port.mFeedback.mRightSpeed)) {
        port.mFeedback.mStatus = kRequestPending;
        mMotorApplied[p][m] = mMotorTarget[p][m];
        break;  // the other motor waits for the next poll
      }
    }
  }
}

void PadManager::Poll(int32_t* result) {
  UpdatePorts();

  mActiveMask = 0;
  for (int32_t p = 0; p < kPorts; ++p) {
    const Port& port = mPorts[p];
    if (port.mbOpen == 0) continue;
    bool active = port.mGamepad.buttons != 0;
    for (uint8_t byte : port.mGamepad.analogue) active = active || byte != 0;
    for (int16_t raw : port.mGamepad.sticks) active = active || std::abs(static_cast<int32_t>(raw)) >= kActiveStickRaw;
    if (active) mActiveMask |= 1u << p;
  }

  RumbleStep();

  if (mActiveMask == 0) {
    const Stopwatch* frame = Renderer::GetFrameStopwatch();
    const float seconds = frame != nullptr ? frame->GetDelta() : 0.0f;
    // The fraction of a millisecond is dropped at each poll: a frame of 0.0167 s adds 16.
    if (std::isfinite(seconds) && seconds > 0.0f) mIdleMs += static_cast<uint32_t>(seconds * 1000.0f);
  } else {
    mIdleMs = 0;
  }
  if (result != nullptr) *result = 1;
}

// Reads the raw words and not mStick, so the fixed dead zone does not add to the settable one.
// With a dead zone of 0.2, raw 16384 is 0.5 and gives (0.5 - 0.2) / 0.8 = 0.375.
float PadManager::StickValue(const Port& port, uint32_t code, bool fullAtMax) const {
  float best = 0.0f;
  for (int d = 0; d < 8; ++d) {
    if ((code & (1u << (16 + d))) == 0) continue;
    const StickSource& source = kStickSources[d];
    const int32_t raw = port.mGamepad.sticks[source.word];
    if (raw * source.sign <= 0) continue;
    int32_t magnitude = raw < 0 ? -raw : raw;
    if (fullAtMax && magnitude == 32767) magnitude = 32768;
    const float value = static_cast<float>(magnitude) * kRawToUnit;
    if (value > best) best = value;
  }
  if (best < mStickDeadZone) return 0.0f;
  return (best - mStickDeadZone) / mStickLiveRange;
}

float PadManager::ButtonValue(const Port& port, uint32_t code) const { return PadButtonsValue(port.mGamepad, code); }

float PadManager::GetValue(const Request& request) {
  if (request.mPort >= static_cast<uint32_t>(kPorts)) return 0.0f;
  const Port& port = mPorts[request.mPort];
  if (port.mbOpen == 0) return 0.0f;
  float value = 0.0f;
  if ((request.mCode & kStickCode) != 0) value = StickValue(port, request.mCode, false);
  if ((request.mCode & kButtonCode) != 0) {
    const float buttons = ButtonValue(port, request.mCode);
    if (buttons > value) value = buttons;
  }
  return value;
}

// The first button in kQueryOrder that is down settles the answer. With kB held and kA newly
// pressed, a code naming both gives kHeld, since bit 5 comes before bit 4 in that order.
int32_t PadManager::Query(const Request& request) {
  if (request.mPort >= static_cast<uint32_t>(kPorts)) return kUp;
  const Port& port = mPorts[request.mPort];
  if (port.mbOpen == 0) return kUp;
  if ((request.mCode & kButtonCode) != 0) {
    for (int bit : kQueryOrder) {
      if ((request.mCode & (1u << bit)) == 0) continue;
      const PadButtonSource& source = GetPadButtonSource(static_cast<uint32_t>(bit));
      if (source.analogue >= 0) {
        const int a = source.analogue;
        const bool flagged =
            (bit == kWhiteBit || bit == kBlackBit) && (port.mAnalogDown[a] != 0 || port.mAnalogPressed[a] != 0);
        if (port.mGamepad.analogue[a] == 0 && !flagged) continue;
        return port.mAnalogPressed[a] != 0 ? kWentDown : kHeld;
      }
      if ((port.mPrevButtons & source.digital) == 0) continue;
      return (port.mPressedButtons & source.digital) != 0 ? kWentDown : kHeld;
    }
  }
  if ((request.mCode & kStickCode) != 0) {
    for (int d = 0; d < 8; ++d) {
      const uint32_t direction = 1u << (16 + d);
      // The lowest direction bit in the code settles the answer. The exact test against 1.0 works
      // because at full deflection StickValue divides 1 - dead zone by the same stored difference.
      // A stick kept there answers kWentDown at each poll, not kHeld.
      if ((request.mCode & direction) == 0) continue;
      // The largest raw word is 32767: counted as full so that right and up
      // reach 1.0 as left and down do.
      return StickValue(port, direction, true) == 1.0f ? kWentDown : kUp;
    }
  }
  return kUp;
}

// Asks Query for one control at a time, in bit order and not in kQueryOrder. A stick direction is
// found only at full deflection.
void PadManager::FindFirstInput(Request* out) {
  if (out == nullptr) return;
  for (uint32_t p = 0; p < static_cast<uint32_t>(kPorts); ++p) {
    for (int bit = 0; bit < 16; ++bit) {
      const uint32_t code = kButtonCode | (1u << bit);
      if (Query({p, code}) != kUp) {
        *out = {p, code};
        return;
      }
    }
    for (int d = 0; d < 8; ++d) {
      const uint32_t code = kStickCode | (1u << (16 + d));
      if (Query({p, code}) != kUp) {
        *out = {p, code};
        return;
      }
    }
  }
  *out = {0, 0};
}

void PadManager::SetStickDeadZone(float deadZone) {
  // A dead zone of 1 would make the live range 0, and StickValue divides by it. NaN needs the
  // isfinite test, as it passes both comparisons.
  if (!std::isfinite(deadZone) || deadZone < 0.0f || deadZone >= 1.0f) {
    DebugPrintf("PadManager: stick dead zone %g refused (0 to below 1); %g kept\n", static_cast<double>(deadZone),
                static_cast<double>(mStickDeadZone));
    return;
  }
  mStickDeadZone = deadZone;
  mStickLiveRange = 1.0f - deadZone;
}

void PadManager::SetMotor(int32_t port, int32_t motor, float strength) {
  if (!ValidPort(port) || motor < 0 || motor >= kMotors) return;
  const DrawThreadGuard::Scope guard;
  if (mRumbleMaster != 0 && mPortRumbleEnabled[port] != 0 && strength > kMotorThreshold) {
    mMotorTarget[port][motor] = strength < 1.0f ? strength : 1.0f;
  } else {
    mMotorTarget[port][motor] = 0.0f;
  }
}

void PadManager::StopPortMotors(int32_t port) {
  const DrawThreadGuard::Scope guard;
  if (!ValidPort(port)) return;
  mMotorTarget[port][0] = mMotorTarget[port][1] = 0.0f;
}

bool PadManager::StopMotorsNow() {
  const DrawThreadGuard::Scope guard;
  for (auto& port : mMotorTarget) port[0] = port[1] = 0.0f;
  // A step sends at most one motor per port, so a pad with both running needs at least two. A pad
  // just opened has -1 applied and holds the loop until it takes the zeros.
  for (int32_t step = 0; step < kStopMotorsRetries; ++step) {
    RumbleStep();
    bool done = true;
    for (int32_t p = 0; p < kPorts; ++p) {
      if (mPorts[p].mbOpen == 0) continue;
      done = done && mMotorApplied[p][0] == 0.0f && mMotorApplied[p][1] == 0.0f;
    }
    if (done) return true;
  }
  DebugPrintf("PadManager: a pad did not take the motor stop after %d tries; its motors may still run\n",
              static_cast<int>(kStopMotorsRetries));
  return false;
}

int32_t PadManager::GetPortState(int32_t port) const {
  if (!ValidPort(port) || mPorts[port].mbOpen == 0) return kNoPad;
  return mPorts[port].mInserted != 0 ? kPadInserted : kPadPresent;
}

bool PadManager::IsPressed(int32_t port, uint32_t buttons) {
  // A negative port becomes a large unsigned number, which Query answers with kUp. The mask keeps
  // stick direction bits out of the code.
  return Query({static_cast<uint32_t>(port), kButtonCode | (buttons & 0xFFFFu)}) == kWentDown;
}

bool PadManager::IsHeld(int32_t port, uint32_t buttons) {
  return Query({static_cast<uint32_t>(port), kButtonCode | (buttons & 0xFFFFu)}) == kHeld;
}

PadManager* GetPadManager() { return gpPadManager; }

bool StartPadManager(float deadZone) {
  if (gpPadManager != nullptr) {
    DebugPrintf("PadManager: already made\n");
    return false;
  }
  PadManager* manager = new (std::nothrow) PadManager();
  if (manager == nullptr) {
    DebugPrintf("PadManager: no memory for the pad manager\n");
    return false;
  }
  // A refused dead zone leaves the default in place. The pointer is set before the reader and the
  // hooks go in, so they find a manager from their first call.
  manager->SetStickDeadZone(deadZone);
  gpPadManager = manager;
  SetPadReader(&gReader);
  SetMoviePadHooks(&MoviePoll, &MoviePressed);
  return true;
}

void StopPadManager() { delete gpPadManager; }
