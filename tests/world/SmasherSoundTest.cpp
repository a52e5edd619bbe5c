// The demo level's smasher heard through the game's sound: with the game
// sound system started as the start-up does, smashing the demo content's
// "box01" plays its cue, and the mixer's capture file holds it.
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
  // The demo content's sound files, the smasher's model and the level name.
  void PutDemo(const std::filesystem::path& content) {
    for (const char* file :
         {"Sound/dsstdfx.bin", "Sound/GENERIC/GENERIC.xwb", "Sound/SMASHERS/GENSMASH.xwb", "Settings/Sound.xml",
          "Settings/Smashers.xml", "Smashers/Demo/box01_intact.rom", "Smashers/Demo/box01_intact.ink"})
      CopyDemo(content, file);
    mHooks.mSession.mLevel = "Demo";
  }
  // The sound start-up as the game runs it, with the mixer's capture on:
  // the system, the lookup table of the smasher
  // bank's samples (as "scripts/soundlook.lua" names them) and the cues.
  GameSoundSystem* StartSound() {
    Platform::UseVirtualCounter(true, 1000);
    cSoundResourceManager::SetStreamThreadEnabled(false);
    Platform::SetSoundCaptureFile(mCapture.c_str());
    mbSound = true;
    GameSoundSystem* sound = GetGameSoundSystem();
    Platform::SetSoundCaptureFile(nullptr);
    SoundLookupTable* table = sound->GetLookupTable();
    table->Create(6);
    table->AddElement("smash_low", 22, 0);
    table->AddElement("smash_mid", 22, 1);
    table->AddElement("smash_high", 22, 2);
    table->AddElement("oil", 23, 0);
    table->AddElement("plastic", 24, 0);
    table->AddElement("cardboard", 25, 0);
    table->InitData();
    SoundCueDatabase::Create()->Load(table);
    SetSmasherCueLookup(&FindSoundCue);
    return sound;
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
  PutDemo(std::filesystem::path(source) / "Content");
  StartSound();
  ASSERT_GE(FindSoundCue("Smash_Box"), 0);

  SmasherDefs defs;
  ASSERT_TRUE(defs.Load("Settings\\Smashers.xml"));
  SmasherDef def = kDefaultSmasherDef;
  defs.Find("box01", def);
  ASSERT_EQ(def.mSound, FindSoundCue("Smash_Box"));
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

// A smasher holds the smasher bank its cue's sounds come from (23, 24 or 25)
// while it exists; the always-loaded bank 22 is not counted.
TEST_F(SmasherSoundTest, ASmasherHoldsTheSmasherBankOfItsCueWhileItExists) {
  const char* source = std::getenv("ZORVEX_SOURCE_DIR");
  if (source == nullptr) GTEST_SKIP() << "ZORVEX_SOURCE_DIR is not set";
  PutDemo(std::filesystem::path(source) / "Content");
  Put("Settings/Sound.xml",
      "<Root FileVersion=\"1.0\">\n<SoundCues>\n"
      "<Cue CueName=\"Oil\" NumberOfSounds=\"2\" SoundName1=\"oil\" SoundName2=\"smash_low\" />\n"
      "<Cue CueName=\"Plastic\" NumberOfSounds=\"1\" SoundName1=\"plastic\" />\n"
      "<Cue CueName=\"Cardboard\" NumberOfSounds=\"1\" SoundName1=\"cardboard\" />\n"
      "<Cue CueName=\"Generic\" NumberOfSounds=\"1\" SoundName1=\"smash_mid\" />\n"
      "</SoundCues>\n</Root>\n");
  GameSoundSystem* sound = StartSound();
  struct Case {
    const char* cue;
    int32_t counter;  // -1: none
  } kCases[] = {{"Oil", 0}, {"Plastic", 1}, {"Cardboard", 2}, {"Generic", -1}};
  for (const Case& c : kCases) {
    SmasherDef def = kDefaultSmasherDef;
    def.mSound = FindSoundCue(c.cue);
    ASSERT_GE(def.mSound, 0) << c.cue;
    Smasher* box = Smasher::Create("box01", {2, 0, 0}, kMatrix33Identity, def);
    ASSERT_NE(box, nullptr) << c.cue;
    for (int32_t counter = 0; counter < GameSoundSystem::kSmashBanks; ++counter)
      EXPECT_EQ(sound->GetSmashBankUsers(counter), counter == c.counter ? 1 : 0) << c.cue << " " << counter;
    delete box;
    for (int32_t counter = 0; counter < GameSoundSystem::kSmashBanks; ++counter)
      EXPECT_EQ(sound->GetSmashBankUsers(counter), 0) << c.cue;
  }
}

}  // namespace
