// The game sound system as the start-up makes it, over a temporary content
// folder with small generic and smasher banks, the virtual counter and no
// stream thread; the device's call log is on from the end of construction.
// Cue files are written as "Settings/Sound.xml" from a few attributes per
// cue, and the lookup table names the samples below.
#pragma once

#include <cmath>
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

class GameSoundTest : public ContentFolderTest {
 protected:
  static constexpr uint32_t kLogCapacity = 1u << 16;

  void SetUp() override {
    ContentFolderTest::SetUp();
    Put("Sound/dsstdfx.bin", "effects image");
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
    Put("Sound/GENERIC/GENERIC.xwb", wavebank::MakeBank({tone, toneB, stereo, loop}));
    Put("Sound/SMASHERS/GENSMASH.xwb", wavebank::MakeBank({tone}));
    PutContent();
    Platform::UseVirtualCounter(true, 1000);
    cSoundResourceManager::SetStreamThreadEnabled(false);
    mpSound = GetGameSoundSystem();
    Device()->EnableCallLog(kLogCapacity);
    SoundLookupTable* table = mpSound->GetLookupTable();
    table->Create(static_cast<int32_t>(std::size(kNamedSamples)));
    for (const NamedSample& s : kNamedSamples) table->AddElement(s.mpName, s.mBank, s.mSample);
    table->InitData();
  }

  void TearDown() override {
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
  static std::vector<cSoundVoice*> Sounding(int32_t pool) {
    std::vector<cSoundVoice*> voices;
    const SoundBufferSlot* slots = Resources()->PoolSlots(pool);
    for (int32_t i = 0; i < cSoundObjectManager::PoolSize(pool); ++i)
      if (slots[i].mbInUse && slots[i].mpOwner != nullptr) voices.push_back(slots[i].mpOwner);
    return voices;
  }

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
