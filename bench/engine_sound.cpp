// The engine emitters' frame: 8 engines of 8 layers each stepped once (the
// rev rules, the breakpoint map, eight fade curves and the parameter setters
// of eight voices each), beside the least any engine sound must do: the same
// 64 voices given a volume, a pitch and a position straight from a value.
// The throttle moves every frame so the revs and every voice field change.
#include <cmath>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/System.h"
#include "audio/EngineSoundEmitter.h"
#include "audio/GameSoundSystem.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundSets.h"
#include "audio/cSoundResourceManager.h"
#include "audio/cSoundVoice.h"
#include "core/files/Files.h"

namespace {

// Both benchmarks handle 8 * 8 = 64 voices in each iteration and report that as their item count.
constexpr int32_t kEngines = 8;
constexpr int32_t kLayers = 8;
constexpr float kDt = 1.0f / 60.0f;

struct BenchVehicle : SoundVehicle {
  cVector3 GetSoundPosition() const override { return mPosition; }
  bool IsPlayerLocal() const override { return false; }
  int32_t GetSoundWheelCount() const override { return 2; }
  bool IsSoundWheelOnGround(int32_t) const override { return true; }
  // Setup 0 is the one whose layers Engines fills in, so every bench vehicle sounds with the same
  // eight cues.
  void ApplySoundEngineSetup(VehicleSoundSet* set) override { GameSoundSystem::Get()->ApplyVehicleEngineSetup(set, 0); }
  // Hands out a copy of mDrive, so a throttle written between frames is seen the next time the
  // drive is asked for.
  void GetSoundDrive(SoundDrive& drive) const override { drive = mDrive; }
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  SoundDrive mDrive;
};

struct Engines {
  // The counter is made virtual and the stream thread turned off before the sound system is first
  // fetched. After that the cues must be loaded and assigned to layers before the vehicles are
  // added, since adding one is what leads to an engine built on them.
  Engines() {
    Platform::UseVirtualCounter(true, 0);
    cSoundResourceManager::SetStreamThreadEnabled(false);
    sound = GetGameSoundSystem();
    std::string cues = "<Root FileVersion=\"1.0\"><SoundCues>";
    for (int32_t i = 0; i < kLayers; ++i) {
      // Spreads the layers evenly and lets neighbours overlap. Layer 2 has from = 0.25, so it
      // fades in from 0.15 to 0.30 and out from 0.35 to 0.50, while layer 3 is already fading in
      // from 0.275 to 0.425.
      const float from = float(i) / kLayers;
      char cue[512];
      std::snprintf(cue, sizeof cue,
                    "<Cue CueName=\"Layer%d\" NumberOfSounds=\"1\" SoundName1=\"tone\" IsLooping=\"1\" Is3D=\"1\" "
                    "FadeInStartPoint=\"%.3f\" FadeInEndPoint=\"%.3f\" FadeOutStartPoint=\"%.3f\" "
                    "FadeOutEndPoint=\"%.3f\" FadeInStartPitch=\"-3\" FadeOutEndPitch=\"4\" />",
                    int(i), from - 0.1f, from + 0.05f, from + 0.1f, from + 0.25f);
      cues += cue;
    }
    cues += "</SoundCues></Root>";
    SoundCueDatabase::Create();
    std::vector<char> bytes(cues.begin(), cues.end());
    cFixedMemoryStream stream(bytes.data(), uint32_t(bytes.size()), int32_t(bytes.size()), kOpenRead);
    SoundCueDatabase::Get()->LoadFromStream(&stream, sound->GetLookupTable());
    for (int32_t i = 0; i < kLayers; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Layer%d", int(i));
      // The cue is found by name, so this spelling must match the CueName written above. Names
      // count from 0 but layer numbers from 1.
      sound->SetEngineLayerCue(0, name, i + 1);
    }
    // Sized once, before any address is taken: the sound system is given a pointer to each
    // vehicle, and a later growth of the vector would move them.
    vehicles.resize(kEngines);
    for (int32_t e = 0; e < kEngines; ++e) {
      BenchVehicle& v = vehicles[e];
      v.mPosition = {float(10 * e), 0.0f, 0.0f};
      v.mDrive.mWheelsInContact = 2;
      v.mDrive.mSpeed = 10.0f;
      v.mDrive.mVelocity = {0.0f, 0.0f, 10.0f};
      sound->AddVehicleSounds(&v);
      // Looks the set up by the loop's own index, which relies on the system holding no vehicles
      // beforehand and numbering them in the order they are added.
      engines.push_back(sound->GetVehicleSet(e)->GetEngine());
    }
    for (int32_t i = 0; i < kEngines * kLayers; ++i) voices.push_back(new cSoundVoice());
  }

  GameSoundSystem* sound = nullptr;
  std::vector<BenchVehicle> vehicles;
  std::vector<EngineSoundEmitter*> engines;
  std::vector<cSoundVoice*> voices;
};

Engines& Get() {
  // Made on first use, shared by both benchmarks and kept until the process ends, so no destructor
  // runs against the sound system at exit.
  static Engines* engines = new Engines();
  return *engines;
}

void BM_EngineEmitters(benchmark::State& state) {
  Engines& e = Get();
  int32_t frame = 0;
  for (auto _ : state) {
    // Swings between 0 and 1 about every 126 frames (2 pi / 0.05), starting from 0.5, so the revs
    // are driven both up and down.
    const float throttle = 0.5f + 0.5f * std::sin(float(frame++) * 0.05f);
    for (int32_t i = 0; i < kEngines; ++i) {
      e.vehicles[i].mDrive.mThrottle = throttle;
      e.engines[i]->Update(kDt);
    }
    benchmark::DoNotOptimize(e.engines[0]->GetPitchPosition());
  }
  state.SetItemsProcessed(state.iterations() * kEngines * kLayers);
}
BENCHMARK(BM_EngineEmitters);

// The baseline: each voice's fields set from one value, no rules.
void BM_VoiceFieldsDirect(benchmark::State& state) {
  Engines& e = Get();
  int32_t frame = 0;
  for (auto _ : state) {
    const float p = 0.5f + 0.5f * std::sin(float(frame++) * 0.05f);
    for (int32_t i = 0; i < kEngines * kLayers; ++i) {
      cSoundParams& params = e.voices[i]->OwnParams();
      // Each voice of an engine gets its own level: layer 0 is silent and layer 7 reaches 7/8 of
      // p.
      params.SetVolume(p * float(i % kLayers) / kLayers);
      params.SetPitch(0.5f + p);
      // Voices are grouped by engine: voice 19 is layer 3 of engine 2, placed at x = 20.
      params.SetPosition(e.vehicles[i / kLayers].mPosition);
    }
    benchmark::DoNotOptimize(e.voices[0]->OwnParams().mVolume);
  }
  state.SetItemsProcessed(state.iterations() * kEngines * kLayers);
}
BENCHMARK(BM_VoiceFieldsDirect);

}  // namespace
