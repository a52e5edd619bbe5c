// A level's sounds: the row chosen by the level's name, the banks loaded and
// released by their ids, the speech folder, the timers armed in their order,
// the duck level, the devil's subscription, the interface loops and the
// music's playlist.
#include <cstring>
#include <string>

#include "Kiln/cRandom.h"
#include "support/GameSoundFixture.h"

namespace {

// Drives the sound system through LoadLevelSounds, usually Update and then UnloadLevelSounds, and
// reads the state back through its getters. The session is faked by hooks whose lambdas capture
// nothing, so what they return or count lives in the two variables here. A test sets gLevelName
// before the load that is to read it, and reads gSubscriptions after a load or unload. Loads take
// a set of flags: 29 (16 + 8 + 4 + 1) has bit 3, which subscribes to the session event, while
// kLevelSetUp lacks it.
const char* gLevelName = nullptr;
int gSubscriptions = 0;

class LevelSoundsTest : public GameSoundTest {
 protected:
  void SetUp() override {
    GameSoundTest::SetUp();
    // These outlive a test, so without the reset a name or count left by one test would reach the
    // next.
    gLevelName = nullptr;
    gSubscriptions = 0;
    SoundSessionHooks hooks;
    hooks.levelName = [] { return gLevelName; };
    hooks.subscribeSessionEvent = [](int32_t event, SoundSessionHandler, void*) {
      // Event 2 counts as 1 and any other as 100, so a subscription to the wrong event shows up as
      // 100 or 101 where a test expects 1.
      gSubscriptions += event == 2 ? 1 : 100;
      return true;
    };
    hooks.unsubscribeSessionEvent = [](int32_t event, SoundSessionHandler, void*) {
      gSubscriptions -= event == 2 ? 1 : 100;
    };
    SetSoundSessionHooks(&hooks);
  }
};

TEST_F(LevelSoundsTest, TheLevelRowIsFoundByNameInAnyCaseWithNewYorkForAnyOther) {
  // Tokyo's bank is the one file added here, which is why the loop looks for a loaded bank only
  // when the id is 17.
  Put("SOUND/LEVELS/TOKYO/TOKYO.xwb", wavebank::MakeBank({wavebank::EntrySpec{}}));
  // Folder names need not match level names: "tHEaLPS" finds the row whose folder is Alps, and
  // California's is cut to Californ. The last three names match no row and get New York's ids 6,
  // 33 and 34.
  const struct {
    const char* name;
    int32_t bank, ped0, ped1;
    const char* folder;
  } kCases[] = {
      {"Tokyo", 17, 37, 38, "d:\\Sound\\Levels\\Tokyo\\"},
      {"tHEaLPS", 18, 27, 28, "d:\\Sound\\Levels\\Alps\\"},
      {"newyork", 6, 33, 34, "d:\\Sound\\Levels\\NewYork\\"},
      {"California", 21, 41, 42, "d:\\Sound\\Levels\\Californ\\"},
      {"Atlantis", 6, 33, 34, "d:\\Sound\\Levels\\NewYork\\"},
      {"", 6, 33, 34, "d:\\Sound\\Levels\\NewYork\\"},
      {nullptr, 6, 33, 34, "d:\\Sound\\Levels\\NewYork\\"},
  };
  for (const auto& c : kCases) {
    gLevelName = c.name;
    mpSound->LoadLevelSounds(GameSoundSystem::kLevelSetUp);
    EXPECT_EQ(mpSound->GetLevelBankId(), c.bank) << (c.name ? c.name : "null");
    EXPECT_EQ(mpSound->GetPedBankId(0), c.ped0);
    EXPECT_EQ(mpSound->GetPedBankId(1), c.ped1);
    EXPECT_STREQ(mpSound->GetLevelSpeechFolder(), c.folder);
    if (c.bank == 17) {
      EXPECT_NE(Resources()->FindSampleBank(17), nullptr);
    }
    mpSound->UnloadLevelSounds(0);
    EXPECT_EQ(Resources()->FindSampleBank(c.bank), nullptr);
  }
  // The ids stay after the shut-down.
  EXPECT_EQ(mpSound->GetLevelBankId(), 6);
}

TEST_F(LevelSoundsTest, TheRateTimersAreArmedInTheirDrawOrder) {
  // A copy of the generator taken before the load lets the test repeat the same draws afterwards.
  const cRandom before = mpSound->Random();
  mpSound->LoadLevelSounds(29);
  EXPECT_EQ(mpSound->QuietTime(), 5.0f);
  cRandom random = before;
  // Order matters even between equal spreads, since each timer takes the next draw. A draw of 0.5
  // would give timer 0 the value 3 + 2.0 * 0.5 = 4.0, but timer 15 the value 3.2.
  const struct {
    int32_t timer;
    float spread;
  } kDraws[] = {{0, 2.0f}, {1, 2.0f},  {2, 2.0f},  {3, 2.0f}, {4, 2.0f},  {5, 2.0f},  {6, 2.0f},  {15, 0.4f}, {7, 0.4f},
                {8, 0.4f}, {14, 0.4f}, {13, 0.4f}, {9, 0.5f}, {11, 0.4f}, {12, 0.4f}, {16, 0.4f}, {10, 0.5f}};
  for (const auto& d : kDraws)
    EXPECT_EQ(mpSound->RateTimer(d.timer), 3.0f + d.spread * random.GetFloat(1.0f)) << d.timer;
  // Equal seeds show that the load made these 17 draws and no others.
  EXPECT_EQ(mpSound->Random().GetSeed(), random.GetSeed());
}

TEST_F(LevelSoundsTest, TheMusicStartsUnderADuckLevelThatRisesFromNothing) {
  // Brings the level to 1 first, so that the 0 found after the load can only come from the load.
  mpSound->Update(1.0f);
  ASSERT_EQ(mpSound->GetDuckLevel(), 1.0f);
  mpSound->LoadLevelSounds(29);
  EXPECT_EQ(MusicPlayer::Existing()->GetMode(), 1u);
  EXPECT_EQ(mpSound->GetDuckLevel(), 0.0f);
  mpSound->Update(0.02f);
  EXPECT_FLOAT_EQ(mpSound->GetDuckLevel(), 0.25f);
  // The level stops at 1 however long the step.
  mpSound->Update(0.3f);
  EXPECT_FLOAT_EQ(mpSound->GetDuckLevel(), 1.0f);
  mpSound->UnloadLevelSounds(0);
  EXPECT_EQ(MusicPlayer::Existing()->GetMode(), 0u);
  EXPECT_EQ(mpSound->GetUseMinWeatherVolume(), 0);
}

TEST_F(LevelSoundsTest, AnUnloadAndALoadLeaveOneSubscription) {
  mpSound->LoadLevelSounds(29);
  EXPECT_EQ(gSubscriptions, 1);
  EXPECT_TRUE(mpSound->IsSubscribedToSession());
  mpSound->UnloadLevelSounds(0);
  EXPECT_EQ(gSubscriptions, 0);
  EXPECT_FALSE(mpSound->IsSubscribedToSession());
  mpSound->UnloadLevelSounds(0);  // nothing to unsubscribe
  mpSound->LoadLevelSounds(29);
  // Had the second unload called the hook again, the count would have gone 1, 0, -1 and be 0 here.
  EXPECT_EQ(gSubscriptions, 1);
  mpSound->LoadLevelSounds(GameSoundSystem::kLevelSetUp);  // without bit 3: none added
  // The subscription made by the earlier load is neither doubled nor dropped.
  EXPECT_EQ(gSubscriptions, 1);
  mpSound->UnloadLevelSounds(0);
  EXPECT_EQ(gSubscriptions, 0);
}

TEST_F(LevelSoundsTest, TheHeartbeatFadesAtItsCuesRateWhileTheOtherLoopsStopAtOnce) {
  LoadCues(Cue("Heart", "NumberOfSounds=\"1\" SoundName1=\"loop\" FadeOutTimeMod=\"0.5\"") +
           Cue("Numbers", "NumberOfSounds=\"1\" SoundName1=\"loop\""));
  mpSound->SetupSoundUISlowmoHeartCue("Heart");
  mpSound->SetupSoundUIBloodNumbersCue("Numbers");
  mpSound->SetSlowmoHeartLoop(true);
  mpSound->SetBloodNumbersLoop(1, 0);
  // Both loops must be at full level before the load, or the levels checked after it would prove
  // nothing.
  mpSound->Update(1.0f);
  mpSound->Update(1.0f);
  ASSERT_EQ(mpSound->GetLoopLevel(GameSoundSystem::kLoopSlowmoHeart), 1.0f);
  ASSERT_EQ(mpSound->GetLoopLevel(GameSoundSystem::kLoopBloodNumbers), 1.0f);
  mpSound->LoadLevelSounds(GameSoundSystem::kLevelSetUp);
  // Switch and level are separate: the load turns the switch off, and later updates bring the
  // level down.
  EXPECT_EQ(mpSound->GetLoopSwitch(GameSoundSystem::kLoopSlowmoHeart), 0);
  EXPECT_EQ(mpSound->GetLoopLevel(GameSoundSystem::kLoopSlowmoHeart), 1.0f);
  EXPECT_EQ(mpSound->GetLoopLevel(GameSoundSystem::kLoopBloodNumbers), 0.0f);
  cSoundVoice* heart = mpSound->GetLoopVoice(GameSoundSystem::kLoopSlowmoHeart);
  EXPECT_EQ(heart->GetState(), uint32_t(kSoundStatePlaying));
  // The cue's FadeOutTimeMod of 0.5 takes 0.5 off the level per second: 1.0, then 0.5, then 0
  // after two seconds.
  mpSound->Update(1.0f);
  EXPECT_FLOAT_EQ(mpSound->GetLoopLevel(GameSoundSystem::kLoopSlowmoHeart), 0.5f);
  EXPECT_GT(heart->OwnParams().mVolume, 0.0f);
  mpSound->Update(1.0f);
  EXPECT_EQ(mpSound->GetLoopLevel(GameSoundSystem::kLoopSlowmoHeart), 0.0f);
  // The shut-down silences and stops every loop.
  mpSound->SetSlowmoHeartLoop(true);
  mpSound->Update(1.0f);
  // No update runs between this and the checks, so here the heartbeat gets no fade, unlike at a
  // load.
  mpSound->UnloadLevelSounds(0);
  EXPECT_EQ(mpSound->GetLoopLevel(GameSoundSystem::kLoopSlowmoHeart), 0.0f);
  EXPECT_NE(heart->GetState(), uint32_t(kSoundStatePlaying));
  EXPECT_EQ(heart->OwnParams().mVolume, 0.0f);
}

TEST_F(LevelSoundsTest, TheShutDownClearsTheSpeechAndListenerFollowersAndReverbZones) {
  mpSound->LoadLevelSounds(29);
  GameSoundSystem::SpeechState& speech = mpSound->Speech();
  // Set to nonzero values so that the zeros read later through the same reference are the unload's
  // work.
  speech.mbStopSpeechRequested = 1;
  speech.mCurrentPriority = 1;
  speech.mPendingPriority = 1;
  const cMatrix33 axes(cVector3{1, 0, 0}, cVector3{0, 1, 0}, cVector3{0, 0, 1});
  ReverbZoneManager::Instance()->AddZone(axes, cVector3{0, 0, 0}, cVector3{1, 1, 1}, 2, 1.0f);
  mpSound->UnloadLevelSounds(1);
  EXPECT_EQ(speech.mbStopSpeechRequested, 0);
  EXPECT_EQ(speech.mCurrentPriority, 0);
  EXPECT_EQ(speech.mPendingPriority, 0);
  EXPECT_EQ(ReverbZoneManager::Instance()->ZoneCount(), 0u);
}

}  // namespace
