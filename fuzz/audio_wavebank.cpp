// Fuzzes the wave-bank reader: any input is refused with a reason or gives a
// bank whose entries lie inside its wave data and whose names are bounded.
// The first few entries of a loaded bank are then mixed, so a region the
// reader let through that the mixer would read past faults here.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Platform/Sound.h"
#include "Platform/System.h"
#include "audio/cSoundSamplebank.h"
#include "fuzz/support/QuietLog.h"

namespace {

constexpr uint32_t kEntriesMixed = 4;
constexpr uint64_t kCountsPerRun = Platform::kCounterFrequency / 750;  // 64 frames of the mix

struct Mixer {
  Mixer() {
    Platform::UseVirtualCounter(true, 0);
    if (Platform::CreateSoundDevice(&mpDevice) < 0) abort();
    if (mpDevice->CreateBuffer(0, nullptr, nullptr, &mpBuffer) < 0) abort();
  }
  Platform::SoundDevice* mpDevice = nullptr;
  Platform::SoundBuffer* mpBuffer = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Mixer mixer;
  QuietLog quiet;
  cSoundSamplebank bank(1);
  const char* reason = nullptr;
  if (!bank.LoadFromMemory(data, size, &reason)) {
    if (reason == nullptr || bank.GetEntryCount() != 0 || bank.GetWaveData() != nullptr) abort();
    return 0;
  }
  if (bank.GetEntryCount() == 0) abort();
  for (uint32_t i = 0; i < bank.GetEntryCount(); ++i) {
    const WaveBankEntry& e = bank.GetEntry(i);
    if (uint64_t(e.mPlayOffset) + e.mPlayLength > bank.GetWaveDataSize()) abort();
    if (uint64_t(e.mLoopStart) + e.mLoopLength > e.mPlayLength) abort();
    if (bank.HasNames() && std::strlen(bank.GetName(i)) > size) abort();
  }
  for (uint32_t i = 0; i < bank.GetEntryCount() && i < kEntriesMixed; ++i) {
    bank.AttachSample(mixer.mpBuffer, int32_t(i));
    mixer.mpBuffer->SetPitch(8191);  // the fastest pass through the data
    mixer.mpBuffer->Play((i & 1) ? Platform::kPlayLooping : Platform::kPlayFromStart);
    Platform::AdvanceVirtualCounter(kCountsPerRun);
    mixer.mpDevice->DoWork();
    mixer.mpBuffer->Stop();
  }
  mixer.mpBuffer->SetBufferData(nullptr, 0);
  mixer.mpDevice->DiscardOutput();
  return 0;
}
