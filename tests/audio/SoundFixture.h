// The sound engine as the start-up makes it, over a temporary content folder
// and the virtual counter: the sound manager, the resource manager with its
// device (call log on) and pools, the reverb zone manager, 20 stream slots
// and 4 one-shot voices. The stream thread is off unless a test asks for it
// (passes then run by hand). Frames advance the counter by their time step,
// so each frame's commit mixes exactly that much.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Sound.h"
#include "Platform/System.h"
#include "audio/ReverbZoneManager.h"
#include "audio/SoundManager.h"
#include "audio/cSoundResourceManager.h"
#include "audio/cSoundSamplebank.h"
#include "audio/cSoundVoice.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "support/WaveBankFile.h"

class SoundEngineTest : public ContentFolderTest {
 protected:
  static constexpr uint32_t kLogCapacity = 1u << 16;

  void SetUp() override {
    ContentFolderTest::SetUp();
    Put("Sound/dsstdfx.bin", "effects image");
    Platform::UseVirtualCounter(true, 1000);
    cSoundResourceManager::SetStreamThreadEnabled(mbStreamThread);
    SoundManager::Instance();
    SoundSystemStartup();
    SoundManager::Instance()->Init(250, 4, 20, 2);
    Device()->EnableCallLog(kLogCapacity);
  }
  void TearDown() override {
    SoundManager::Shutdown();
    cSoundResourceManager::Shutdown();
    ReverbZoneManager::Shutdown();
    cSoundResourceManager::SetStreamThreadEnabled(true);
    Platform::LimitSoundCreations(Platform::SoundFault::BufferCreation, -1);
    Platform::LimitSoundCreations(Platform::SoundFault::DeviceCreation, -1);
    Platform::UseVirtualCounter(false);
    ContentFolderTest::TearDown();
  }

  static SoundManager* Manager() { return SoundManager::Instance(); }
  static cSoundResourceManager* Resources() { return cSoundResourceManager::Create(); }
  static Platform::SoundDevice* Device() { return Resources()->GetDevice(); }

  // Writes "Sound/<name>.xwb" and loads it as bank id.
  int32_t LoadBank(int32_t id, const std::string& name, const std::string& bytes) {
    Put("Sound/" + name + ".xwb", bytes);
    return Resources()->LoadSampleBank(id, ("Sound\\" + name).c_str());
  }

  // One game frame of dt seconds: the clock moves, then step and update.
  static void Frame(float dt = 1.0f / 60.0f) {
    Platform::AdvanceVirtualCounter(uint64_t(std::llround(double(dt) * Platform::kCounterFrequency)));
    Manager()->Step(dt);
    Manager()->Update();
  }

  // Every frame mixed since the last read, one channel of one speaker.
  static std::vector<double> ReadSpeaker(uint32_t speaker, std::vector<std::vector<double>>* all = nullptr) {
    std::vector<int32_t> frames(size_t(Device()->OutputAvailable()) * Platform::kSpeakerCount);
    const uint32_t n = Device()->ReadOutput(frames.data(), Device()->OutputAvailable());
    std::vector<double> out(n);
    for (uint32_t i = 0; i < n; ++i)
      out[i] = double(frames[size_t(i) * Platform::kSpeakerCount + speaker]) / Platform::kOutputFullScale;
    if (all != nullptr) {
      all->assign(Platform::kSpeakerCount, std::vector<double>(n));
      for (uint32_t s = 0; s < Platform::kSpeakerCount; ++s)
        for (uint32_t i = 0; i < n; ++i)
          (*all)[s][i] = double(frames[size_t(i) * Platform::kSpeakerCount + s]) / Platform::kOutputFullScale;
    }
    return out;
  }

  bool mbStreamThread = false;
  DebugCapture mDebug;
};

// The amplitude of the best fit of a sine of frequency hz (at 48 kHz) to the
// samples, and the RMS of what the fit leaves over.
struct SineFit {
  double amplitude = 0.0;
  double residual = 0.0;
};
inline SineFit FitSine(const std::vector<double>& x, double hz, size_t first = 0, size_t count = 0) {
  if (count == 0) count = x.size() - first;
  double s = 0.0, c = 0.0;
  for (size_t i = first; i < first + count; ++i) {
    const double phase = 2.0 * 3.14159265358979323846 * hz * double(i) / 48000.0;
    s += x[i] * std::sin(phase);
    c += x[i] * std::cos(phase);
  }
  s *= 2.0 / double(count);
  c *= 2.0 / double(count);
  double residual = 0.0;
  for (size_t i = first; i < first + count; ++i) {
    const double phase = 2.0 * 3.14159265358979323846 * hz * double(i) / 48000.0;
    const double r = x[i] - (s * std::sin(phase) + c * std::cos(phase));
    residual += r * r;
  }
  return {std::sqrt(s * s + c * c), std::sqrt(residual / double(count))};
}
