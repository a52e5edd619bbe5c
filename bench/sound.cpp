// The mixer and the sound manager's frame.
//
// Mix: one second of 24, 60 and 160 looping voices (16-bit PCM at 22050 Hz,
// or ADPCM), resampled to 48 kHz into six speakers, beside a bare loop that
// sums the same source samples of every voice once with one gain (the least
// any mixer must do). Update: SoundManager::Update of 250 voices (160 of
// them holding buffers, 3D, 2D and stereo; 90 set up but stopped), with no
// parameter changed ("clean") and with every voice's volume, pitch and pan
// changed each frame ("dirty"); the clock does not move, so no mixing is
// counted there. Beside the mix, the fair baseline: a plain resample-and-pan
// loop over the same voices into six speakers.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Kiln/DebugOutput.h"
#include "Platform/Files.h"
#include "Platform/Sound.h"
#include "Platform/System.h"
#include "audio/ReverbZoneManager.h"
#include "audio/SoundManager.h"
#include "audio/cSoundResourceManager.h"
#include "audio/cSoundVoice.h"
#include "core/files/Files.h"
#include "tests/support/WaveBankFile.h"

namespace {

using namespace Platform;

constexpr uint32_t kSourceRate = 22050;
constexpr uint32_t kSourceFrames = kSourceRate;  // one second, looped

struct Source {
  std::string bytes;             // what the buffers play
  std::vector<int16_t> decoded;  // the same samples as 16-bit values
};

const Source& MakeSource(bool adpcm) {
  static Source sources[2];
  Source& s = sources[adpcm ? 1 : 0];
  if (!s.bytes.empty()) return s;
  wavebank::EntrySpec spec;
  spec.kind = adpcm ? 1 : 0;
  spec.rate = kSourceRate;
  spec.frames = kSourceFrames;
  spec.frequency = 441.0;
  s.bytes = wavebank::EntryData(spec);
  s.decoded.resize(kSourceFrames);
  for (uint32_t n = 0; n < kSourceFrames; ++n) s.decoded[n] = int16_t(wavebank::SineAt(spec, 0, n) * 32767.0);
  return s;
}

void Mix(benchmark::State& state, bool adpcm) {
  const uint32_t voices = uint32_t(state.range(0));
  const Source& source = MakeSource(adpcm);
  UseVirtualCounter(true, 0);
  SoundDevice* device = nullptr;
  if (CreateSoundDevice(&device) < 0) return state.SkipWithError("no device");
  const WaveFormat format = adpcm ? MakeAdpcmFormat(1, kSourceRate) : MakePcmFormat(1, kSourceRate, 16);
  std::mt19937 random(7);
  for (uint32_t i = 0; i < voices; ++i) {
    SoundBuffer* buffer = nullptr;
    device->CreateBuffer(i % 3 == 0 ? kBufferCtrl3D : 0, &format, nullptr, &buffer);
    buffer->SetBufferData(source.bytes.data(), uint32_t(source.bytes.size()));
    buffer->SetVolume(-600 - int32_t(random() % 600));
    buffer->SetPitch(-1400 + int32_t(random() % 800));
    if (buffer->Is3D()) buffer->SetPosition(float(random() % 40) - 20.0f, 0.0f, 5.0f, kApplyImmediate);
    buffer->Play(kPlayLooping);
  }
  const uint64_t second = kCounterFrequency;
  for (auto _ : state) {
    AdvanceVirtualCounter(second);
    device->DoWork();
    device->DiscardOutput();
  }
  state.counters["voice_frames/s"] =
      benchmark::Counter(double(voices) * kMixRate * double(state.iterations()), benchmark::Counter::kIsRate);
  device->Release();
  UseVirtualCounter(false);
}

// The same samples of every voice summed once into one channel.
void BareSum(benchmark::State& state) {
  const uint32_t voices = uint32_t(state.range(0));
  const Source& source = MakeSource(false);
  std::vector<float> acc(kMixRate);
  for (auto _ : state) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (uint32_t v = 0; v < voices; ++v) {
      const float gain = 0.5f / 32768.0f;
      for (uint32_t i = 0; i < kMixRate; ++i) acc[i] += float(source.decoded[i % kSourceFrames]) * gain;
    }
    benchmark::DoNotOptimize(acc.data());
  }
  state.counters["voice_frames/s"] =
      benchmark::Counter(double(voices) * kMixRate * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The fair baseline: the same voices (pitches, volumes and positions drawn
// as Mix draws them) resampled and panned into six speakers by a plain loop,
// written straightforwardly: a lerp between a frame and its successor, six
// gains, the loop point wrapped in the loop.
void ResampleAndPan(benchmark::State& state) {
  const uint32_t voices = uint32_t(state.range(0));
  const Source& source = MakeSource(false);
  struct Voice {
    uint64_t position = 0, step = 0;
    float gains[kSpeakerCount] = {};
  };
  std::vector<Voice> set(voices);
  std::mt19937 random(7);
  for (Voice& v : set) {
    const float gain = std::pow(10.0f, -float(600 + random() % 600) / 2000.0f) / 32768.0f;
    const int32_t pitch = -1400 + int32_t(random() % 800);
    v.step = uint64_t(std::ldexp(std::exp2(double(pitch) / 4096.0), 32) + 0.5);
    for (uint32_t sp = 0; sp < kSpeakerCount; ++sp) v.gains[sp] = sp < 2 ? gain * float(1 + sp) * 0.5f : 0.0f;
  }
  const uint64_t loop = uint64_t(kSourceFrames) << 32;
  std::vector<float> acc(size_t(kMixRate) * kSpeakerCount);
  for (auto _ : state) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (Voice& v : set) {
      for (uint32_t i = 0; i < kMixRate; ++i) {
        const uint32_t frame = uint32_t(v.position >> 32);
        const uint32_t next = frame + 1 < kSourceFrames ? frame + 1 : 0;
        const float t = float(uint32_t(v.position)) * (1.0f / 4294967296.0f);
        const float s0 = float(source.decoded[frame]), s1 = float(source.decoded[next]);
        const float s = s0 + (s1 - s0) * t;
        for (uint32_t sp = 0; sp < kSpeakerCount; ++sp) acc[size_t(i) * kSpeakerCount + sp] += s * v.gains[sp];
        v.position += v.step;
        if (v.position >= loop) v.position -= loop;
      }
    }
    benchmark::DoNotOptimize(acc.data());
  }
  state.counters["voice_frames/s"] =
      benchmark::Counter(double(voices) * kMixRate * double(state.iterations()), benchmark::Counter::kIsRate);
}

void MixPcm(benchmark::State& state) { Mix(state, false); }
void MixAdpcm(benchmark::State& state) { Mix(state, true); }
BENCHMARK(MixPcm)->Arg(24)->Arg(60)->Arg(160)->Unit(benchmark::kMillisecond);
BENCHMARK(MixAdpcm)->Arg(24)->Arg(60)->Arg(160)->Unit(benchmark::kMillisecond);
BENCHMARK(ResampleAndPan)->Arg(24)->Arg(60)->Arg(160)->Unit(benchmark::kMillisecond);
BENCHMARK(BareSum)->Arg(24)->Arg(60)->Arg(160)->Unit(benchmark::kMillisecond);

// ---- The manager's frame ------------------------------------------------------------

int QuietHook(const char*, const char*) { return 0; }

struct Engine {
  Engine() {
    SetDebugOutputHook(&QuietHook);
    mFolder = std::filesystem::temp_directory_path() / ("zorvex_bench_sound_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(mFolder / "Sound");
    std::ofstream(mFolder / "Sound/dsstdfx.bin") << "effects";
    wavebank::EntrySpec mono, stereo;
    mono.frames = stereo.frames = 24000;
    stereo.channels = 2;
    std::ofstream(mFolder / "Sound/BENCH.xwb", std::ios::binary) << wavebank::MakeBank({mono, stereo});
    SetContentRoot(mFolder.c_str());
    mManager.RegisterFileSystem(&mHost, "HOST");
    UseVirtualCounter(true, 0);
    cSoundResourceManager::SetStreamThreadEnabled(false);
    SoundManager::Instance();
    SoundSystemStartup();
    SoundManager::Instance()->Init(250, 4, 20, 2);
    cSoundResourceManager::Create()->LoadSampleBank(1, "Sound\\BENCH");
    for (int i = 0; i < 250; ++i) {
      const uint32_t flags = i < 50 ? kSoundPlay3D : i < 100 ? kSoundPlayStereo : kSoundPlay2D;
      mVoices.push_back(
          std::make_unique<cSoundVoice>(1, flags == kSoundPlayStereo ? 1 : 0, flags | kSoundPlayLooping, 0));
      cSoundVoice* voice = mVoices.back().get();
      voice->OwnParams().SetVolume(0.5f);
      voice->OwnParams().SetPosition(cVector3{float(i), 0.0f, 10.0f});
      SoundManager::Instance()->AddObject(voice);
      if (i < 160) voice->Play();
    }
    mListener.SetFront(0, 0, 1);
    mListener.SetTop(0, 1, 0);
    SoundManager::Instance()->AddListener(&mListener);
    SoundManager::Instance()->Step(1.0f / 60.0f);
    SoundManager::Instance()->Update();
  }
  ~Engine() {
    SoundManager::Instance()->RemoveListener(&mListener);
    for (auto& voice : mVoices) SoundManager::Instance()->RemoveObject(voice.get());
    mVoices.clear();
    SoundManager::Shutdown();
    cSoundResourceManager::Shutdown();
    ReverbZoneManager::Shutdown();
    UseVirtualCounter(false);
    SetContentRoot(nullptr);
    std::filesystem::remove_all(mFolder);
    SetDebugOutputHook(nullptr);
  }

  std::filesystem::path mFolder;
  cHostFileSystem mHost{{"D:", nullptr}};
  cFileSystemManager mManager;
  std::vector<std::unique_ptr<cSoundVoice>> mVoices;
  cSoundListener mListener{6};
};

void ManagerUpdate(benchmark::State& state) {
  const bool dirty = state.range(0) != 0;
  Engine engine;
  float phase = 0.0f;
  for (auto _ : state) {
    if (dirty) {
      phase = phase > 0.5f ? 0.0f : phase + 0.01f;
      for (auto& voice : engine.mVoices) {
        voice->OwnParams().SetVolume(0.25f + phase);
        voice->OwnParams().SetPitch(0.75f + phase);
        voice->OwnParams().SetPan(phase - 0.25f);
      }
    }
    SoundManager::Instance()->Update();
  }
}
BENCHMARK(ManagerUpdate)->ArgName("dirty")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
