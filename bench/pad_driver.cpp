// One frame's pad work: the pad manager's poll of four pads plus a pad
// driver's update over the default 132 bindings, beside a bare loop that
// reads the same four state records and evaluates the same 132 bindings
// straight from the records (no edges, no dead zones, no query layer).
#include <cstdint>

#include <benchmark/benchmark.h>

#include "Platform/Pads.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"

namespace {

// Four pads with some of everything down, moved a little each frame.
void FeedPads(int frame) {
  for (int port = 0; port < Platform::kPadPorts; ++port) {
    Platform::PadState state;
    state.buttons = static_cast<uint16_t>((frame + port) & 0xFF);
    for (int a = 0; a < Platform::kPadAnalogueButtons; ++a) {
      state.analogue[a] = static_cast<uint8_t>((frame * 7 + a * 31 + port) & 0xFF);
    }
    for (int w = 0; w < Platform::kPadStickWords; ++w) {
      state.sticks[w] = static_cast<int16_t>((frame * 977 + w * 8191 + port * 100) & 0xFFFF);
    }
    Platform::SetPadState(port, state);
  }
}

void SetUpPads() {
  Platform::ResetPads();
  for (int port = 0; port < Platform::kPadPorts; ++port) Platform::SetPadConnected(port, true);
}

void PollAndDrive(benchmark::State& state) {
  SetUpPads();
  StartPadManager(PadManager::kStartupDeadZone);
  ControlBindingBlock bindings;
  ProfileRecord::SetDefaultBindings(bindings, 0);
  PadDriver driver(nullptr);
  driver.SetControlBindings(bindings);
  driver.SetPort(1);
  int frame = 0;
  for (auto _ : state) {
    FeedPads(frame++);
    GetPadManager()->Poll(nullptr);
    driver.Reset(1.0f / 60.0f);
    benchmark::DoNotOptimize(driver.GetControlWords());
  }
  StopPadManager();
  Platform::ResetPads();
}
BENCHMARK(PollAndDrive);

// The baseline: the same records read, each binding's button or stick
// value taken from its port's record.
float BareValue(const Platform::PadState& pad, uint32_t code) {
  static constexpr int kAnalogueOfBit[16] = {-1, -1, 3, 2, 0, 1, 4, -1, -1, -1, 6, 7, 5, -1, -1, -1};
  float best = 0.0f;
  for (int bit = 0; bit < 16; ++bit) {
    if ((code & (1u << bit)) == 0) continue;
    const int a = kAnalogueOfBit[bit];
    const float v = a >= 0 ? pad.analogue[a] * 0.005f : ((pad.buttons >> (bit & 7)) & 1u ? 1.0f : 0.0f);
    if (v > best) best = v;
  }
  for (int d = 0; d < 8; ++d) {
    if ((code & (1u << (16 + d))) == 0) continue;
    const int raw = pad.sticks[d / 2] * ((d & 1) != 0 ? -1 : 1);
    const float v = raw > 0 ? raw / 32768.0f : 0.0f;
    if (v > best) best = v;
  }
  return best;
}

void BareLoop(benchmark::State& state) {
  SetUpPads();
  ControlBindingBlock bindings;
  ProfileRecord::SetDefaultBindings(bindings, 1);
  float values[ControlBindingBlock::kEntryCount];
  Platform::PadState pads[Platform::kPadPorts];
  int frame = 0;
  for (auto _ : state) {
    FeedPads(frame++);
    for (int port = 0; port < Platform::kPadPorts; ++port) Platform::GetPadState(port, &pads[port]);
    for (int i = 0; i < ControlBindingBlock::kEntryCount; ++i) {
      const ControlBinding& binding = bindings.mEntries[i];
      values[i] = binding.mPort < 4 ? BareValue(pads[binding.mPort], binding.mCode) : 0.0f;
    }
    benchmark::DoNotOptimize(values);
  }
  Platform::ResetPads();
}
BENCHMARK(BareLoop);

}  // namespace
