// The game sound system as the start-up makes it, over a temporary content
// folder with small generic and smasher banks, the virtual counter and no
// stream thread; the device's call log is on from the end of construction.
// Cue files are written as "Settings/Sound.xml" from a few attributes per
// cue, and the lookup table names the samples below.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Sound.h"
#include "Platform/SoundMedia.h"
#include "Platform/System.h"
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "audio/MusicPlayer.h"
#include "audio/ReverbZoneManager.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundLevels.h"
#include "audio/SoundLookupTable.h"
#include "audio/SoundManager.h"
#include "audio/cSoundResourceManager.h"
#include "audio/cSoundVoice.h"
#include "core/shell/Shell.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "support/WaveBankFile.h"

// Samples the tests' lookup table names: {name, bank, sample}.
struct NamedSample {
  const char* mpName;
  int32_t mBank;
  int32_t mSample;
};
inline constexpr NamedSample kNamedSamples[] = {
    {"tone_a", 0, 0}, {"tone_b", 0, 1}, {"stereo", 0, 2}, {"loop", 0, 3}, {"smash", 22, 0},
};

// One "Cue" element from its attributes, e.g. Cue("Name", "NumberOfSounds=\"1\"").
inline std::string Cue(const std::string& name, const std::string& attributes = "") {
  return "<Cue CueName=\"" + name + "\" " + attributes + " />\n";
}
inline std::string CueFile(const std::string& cues, const std::string& version = "1.0") {
  return "<Root FileVersion=\"" + version + "\">\n<SoundCues>\n" + cues + "</SoundCues>\n</Root>\n";
}

// The content the system finds when it is made: the effects image, the
// generic bank's four samples and the smasher bank's one. put(relative
// path, bytes) writes a file of the content folder.
template <class Put>
inline void PutGameSoundContent(Put put) {
  put("Sound/dsstdfx.bin", "effects image");
  wavebank::EntrySpec tone;
  tone.name = "tone_a";
  wavebank::EntrySpec toneB = tone;
  toneB.name = "tone_b";
  toneB.frequency = 960.0;
  wavebank::EntrySpec stereo = tone;
  stereo.name = "stereo";
  stereo.channels = 2;
  wavebank::EntrySpec loop = tone;
  loop.name = "loop";
  loop.loopFrames = 2400;
  put("Sound/GENERIC/GENERIC.xwb", wavebank::MakeBank({tone, toneB, stereo, loop}));
  put("Sound/SMASHERS/GENSMASH.xwb", wavebank::MakeBank({tone}));
}

// Makes the game sound system over the content folder as the start-up does
// (virtual counter, no stream thread), turns the device's call log on and
// fills the lookup table with kNamedSamples and the extra samples.
inline GameSoundSystem* StartGameSoundSystem(std::initializer_list<NamedSample> extra = {}) {
  constexpr uint32_t kLogCapacity = 1u << 16;
  Platform::UseVirtualCounter(true, 1000);
  cSoundResourceManager::SetStreamThreadEnabled(false);
  GameSoundSystem* sound = GetGameSoundSystem();
  cSoundResourceManager::Create()->GetDevice()->EnableCallLog(kLogCapacity);
  SoundLookupTable* table = sound->GetLookupTable();
  table->Create(static_cast<int32_t>(std::size(kNamedSamples) + extra.size()));
  for (const NamedSample& s : kNamedSamples) table->AddElement(s.mpName, s.mBank, s.mSample);
  for (const NamedSample& s : extra) table->AddElement(s.mpName, s.mBank, s.mSample);
  table->InitData();
  return sound;
}

// Destroys the system and the engine and puts every hook, fault and clock
// back.
inline void StopGameSoundSystem() {
  GameSoundSystem::Destroy();
  SoundCueDatabase::Destroy();
  SoundManager::Shutdown();
  cSoundResourceManager::Shutdown();
  ReverbZoneManager::Shutdown();
  cSoundResourceManager::SetStreamThreadEnabled(true);
  SetSoundFrameHooks(nullptr, nullptr);
  SetSoundSleepHook(nullptr);
  SetSoundWeatherHook(nullptr);
  SetSoundSettingsLevels(nullptr);
  SetSoundInGameHooks(nullptr);
  SetSoundSessionHooks(nullptr);
  SetSoundPlayerHooks(nullptr);
  SetSoundReplayHooks(nullptr);
  Platform::SetSoundtracks(nullptr, 0);
  Platform::SetAsyncReadDelay(1);
  Platform::SetMediaCreationHook(nullptr, nullptr);
  for (Platform::MediaFault fault : {Platform::MediaFault::Reader, Platform::MediaFault::Decoder,
                                     Platform::MediaFault::AsyncReader, Platform::MediaFault::PhysicalMemory})
    Platform::LimitMediaCreations(fault, -1);
  ConsoleKind = kConsoleRetail;
  Platform::UseVirtualCounter(false);
}

// The voices that hold a buffer of the pool now, in slot order.
inline std::vector<cSoundVoice*> SoundingVoices(int32_t pool) {
  std::vector<cSoundVoice*> voices;
  const SoundBufferSlot* slots = cSoundResourceManager::Create()->PoolSlots(pool);
  for (int32_t i = 0; i < cSoundObjectManager::PoolSize(pool); ++i)
    if (slots[i].mbInUse && slots[i].mpOwner != nullptr) voices.push_back(slots[i].mpOwner);
  return voices;
}

// The replay recorder's memory for the recorded sound events: blocks handed
// out until the allowance runs out, a clock of 2.5 s and segment 7.
struct ReplayMemory {
  static inline std::vector<std::unique_ptr<unsigned char[]>> sBlocks;
  static inline int sAllowance = 0;
  static inline bool sRecording = false;
  static inline int sReserved = 0;

  static void* Alloc(int32_t bytes) {
    if (sAllowance <= 0) return nullptr;
    --sAllowance;
    sBlocks.push_back(std::make_unique<unsigned char[]>(size_t(bytes)));
    std::fill_n(sBlocks.back().get(), bytes, 0xCD);  // what the segment held before
    return sBlocks.back().get();
  }
  static void Install(int allowance) {
    sAllowance = allowance;
    SoundReplayHooks hooks;
    hooks.recording = [] { return sRecording; };
    hooks.reserve = [](int32_t bytes) { sReserved += bytes; };
    hooks.alloc = &Alloc;
    hooks.segment = [] { return int32_t(7); };
    hooks.clock = [] { return 2.5f; };
    SetSoundReplayHooks(&hooks);
  }
  // Takes the hooks away and frees every block.
  static void Remove() {
    SetSoundReplayHooks(nullptr);
    sBlocks.clear();
    sRecording = false;
    sReserved = 0;
  }
};

class GameSoundTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    PutGameSoundContent([this](const std::string& path, const std::string& bytes) { Put(path, bytes); });
    PutContent();
    mpSound = StartGameSoundSystem();
  }

  void TearDown() override {
    StopGameSoundSystem();
    ContentFolderTest::TearDown();
  }

  // More content for the system to find when it is made.
  virtual void PutContent() {}

  // Writes the cues as "Settings/Sound.xml" and loads the database from it.
  SoundCueDatabase* LoadCues(const std::string& cues) {
    Put(kSoundCueFileName, CueFile(cues));
    SoundCueDatabase* database = SoundCueDatabase::Create();
    database->Load(mpSound != nullptr ? mpSound->GetLookupTable() : nullptr);
    return database;
  }

  static cSoundResourceManager* Resources() { return cSoundResourceManager::Create(); }
  static Platform::SoundDevice* Device() { return Resources()->GetDevice(); }

  // The voices that hold a buffer of the pool now, in slot order.
  static std::vector<cSoundVoice*> Sounding(int32_t pool) { return SoundingVoices(pool); }

  // The values of the calls of one kind in the log since index from, for
  // the buffer of the voice.
  static std::vector<uint32_t> Logged(Platform::SoundCall call, const cSoundVoice* voice, uint32_t from = 0) {
    std::vector<uint32_t> values;
    const uint32_t id = voice->GetBuffer() != nullptr ? voice->GetBuffer()->Id() : 0xFFFFFFFFu;
    for (uint32_t i = from; i < Device()->CallLogSize(); ++i) {
      const Platform::SoundCallRecord& r = Device()->CallLogEntry(i);
      if (r.call == call && r.object == id) values.push_back(r.args[0]);
    }
    return values;
  }

  GameSoundSystem* mpSound = nullptr;
  DebugCapture mDebug;
};
