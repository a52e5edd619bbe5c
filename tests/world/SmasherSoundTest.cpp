// The demo level's smasher heard through the game's sound: with the world's
// sound hooks installed over the game sound system, as the start-up does,
// smashing the demo content's "box01" plays its cue, and the mixer's
// capture file holds it.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "Platform/Sound.h"
#include "Platform/System.h"
#include "SmasherWorld.h"
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "audio/ReverbZoneManager.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundLookupTable.h"
#include "audio/SoundManager.h"
#include "audio/cSoundResourceManager.h"
#include "world/Smasher.h"
#include "world/SmasherDefs.h"
#include "world/SmasherSounds.h"

namespace {

using smasher_world::SmasherWorldTest;

class SmasherSoundTest : public SmasherWorldTest {
 protected:
  void SetUp() override {
    SmasherWorldTest::SetUp();
    mCapture = std::filesystem::temp_directory_path() /
               ("zorvex_smash_capture_" + std::to_string(std::random_device{}()) + ".wav");
  }
  void TearDown() override {
    StopSound();
    SetSmasherCueLookup(nullptr);
    std::filesystem::remove(mCapture);
    SmasherWorldTest::TearDown();
  }
  void StopSound() {
    if (!mbSound) return;
    mbSound = false;
    GameSoundSystem::Destroy();
    SoundCueDatabase::Destroy();
    SoundManager::Shutdown();
    cSoundResourceManager::Shutdown();  // releases the device: the capture is saved
    ReverbZoneManager::Shutdown();
    cSoundResourceManager::SetStreamThreadEnabled(true);
    Platform::UseVirtualCounter(false);
  }
  // Copies a file of the demo content into the test's content folder.
  void CopyDemo(const std::filesystem::path& content, const std::string& relative) {
    std::ifstream in(content / relative, std::ios::binary);
    ASSERT_TRUE(in) << relative;
    Put(relative, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  // One game frame of sound.
  static void SoundFrame() {
    Platform::AdvanceVirtualCounter(Platform::kCounterFrequency / 60);
    GetGameSoundSystem()->Update(1.0f / 60.0f);
    GameSoundSystem::SoundManagerUpdate();
  }

  std::filesystem::path mCapture;
  bool mbSound = false;
};

// The RMS of the front-left samples of the capture's frames [first, last).
double CaptureRms(const std::string& wav, size_t first, size_t last) {
  constexpr size_t kHeader = 68, kFrameBytes = Platform::kSpeakerCount * 2;
  double sum = 0.0;
  size_t n = 0;
  for (size_t frame = first; frame < last && kHeader + (frame + 1) * kFrameBytes <= wav.size(); ++frame, ++n) {
    const size_t at = kHeader + frame * kFrameBytes;
    const int16_t v = int16_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8);
    sum += double(v) * double(v);
  }
  return n > 0 ? std::sqrt(sum / double(n)) : 0.0;
}

TEST_F(SmasherSoundTest, SmashingTheDemoBoxPlaysItsCueIntoTheCapture) {
  const char* source = std::getenv("ZORVEX_SOURCE_DIR");
  if (source == nullptr) GTEST_SKIP() << "ZORVEX_SOURCE_DIR is not set";
  const std::filesystem::path content = std::filesystem::path(source) / "Content";
  for (const char* file :
       {"Sound/dsstdfx.bin", "Sound/GENERIC/GENERIC.xwb", "Sound/SMASHERS/GENSMASH.xwb", "Settings/Sound.xml",
        "Settings/Smashers.xml", "Smashers/Demo/box01_intact.rom", "Smashers/Demo/box01_intact.ink"})
    CopyDemo(content, file);
  mHooks.mSession.mLevel = "Demo";

  // The sound start-up as the game runs it, with the mixer's capture on.
  Platform::UseVirtualCounter(true, 1000);
  cSoundResourceManager::SetStreamThreadEnabled(false);
  Platform::SetSoundCaptureFile(mCapture.c_str());
  mbSound = true;
  GameSoundSystem* sound = GetGameSoundSystem();
  Platform::SetSoundCaptureFile(nullptr);
  InstallSmasherSoundHooks();
  // What "scripts/soundlook.lua" names of the smasher bank.
  SoundLookupTable* table = sound->GetLookupTable();
  table->Create(3);
  table->AddElement("smash_low", 22, 0);
  table->AddElement("smash_mid", 22, 1);
  table->AddElement("smash_high", 22, 2);
  table->InitData();
  SoundCueDatabase::Create()->Load(table);
  SetSmasherCueLookup(&FindSoundCue);
  ASSERT_GE(FindSoundCue("Smash_Crate"), 0);

  SmasherDefs defs;
  ASSERT_TRUE(defs.Load("Settings\\Smashers.xml"));
  SmasherDef def = kDefaultSmasherDef;
  defs.Find("box01", def);
  ASSERT_EQ(def.mSound, FindSoundCue("Smash_Crate"));
  // Near the listener, which stands at the origin outside the game.
  Smasher* box = Smasher::Create("box01", {2, 0, 0}, kMatrix33Identity, def);
  ASSERT_NE(box, nullptr);

  constexpr int kQuietFrames = 30, kLoudFrames = 15;
  for (int i = 0; i < kQuietFrames; ++i) SoundFrame();
  box->Smash(nullptr, nullptr, {0, 0, 0}, box->mPosition);
  for (int i = 0; i < kLoudFrames; ++i) SoundFrame();
  delete box;
  StopSound();

  std::ifstream in(mCapture, std::ios::binary);
  const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr size_t kFramesPerGameFrame = Platform::kMixRate / 60;
  const size_t smashAt = kQuietFrames * kFramesPerGameFrame;
  ASSERT_GE(wav.size(), 68 + (smashAt + 4 * kFramesPerGameFrame) * Platform::kSpeakerCount * 2);
  EXPECT_EQ(CaptureRms(wav, 0, smashAt), 0.0) << "silent before the smash";
  EXPECT_GT(CaptureRms(wav, smashAt, smashAt + 10 * kFramesPerGameFrame), 100.0) << "the cue after it";
}

}  // namespace
