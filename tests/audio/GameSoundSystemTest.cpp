// The game sound system's life and frame: what construction makes, the order
// of Update's steps, the slow-motion pitch targets and the one-shot volume,
// the duck level, the stream-volume stack, the weather state, the blocking
// fade, the movie frames and the sound around a movie, and its destruction.
#include <cstdio>

#include "support/GameSoundFixture.h"

namespace {

using GameSoundSystemTest = GameSoundTest;

TEST_F(GameSoundSystemTest, ConstructionLoadsTheTwoBanksAndMakesCollectionsAndListeners) {
  EXPECT_NE(Resources()->FindSampleBank(0), nullptr);
  EXPECT_NE(Resources()->FindSampleBank(22), nullptr);
  EXPECT_EQ(Resources()->BankCount(), 2u);
  EXPECT_EQ(mpSound->GetWorldOneShots().GetVoiceCount(), 15);
  EXPECT_EQ(mpSound->GetListenerOneShots().GetVoiceCount(), 9);
  EXPECT_EQ(mpSound->GetWorldOneShots().GetTag(), 240u);
  EXPECT_EQ(mpSound->GetListenerOneShots().GetTag(), 16u);
  EXPECT_EQ(mpSound->GetListenerOneShots().GetUserWord(), 1u);
  EXPECT_EQ(mpSound->GetListenerOneShots().OwnParams().mVolume, 1.0f);  // the effects level
  // The engine's own collection, the system's two and its two speech streams
  // under the root.
  EXPECT_EQ(SoundManager::Instance()->GetRoot().ControlChildCount(), 5u);
  EXPECT_EQ(mpSound->GetListenerCount(), 1);
  EXPECT_EQ(SoundManager::Instance()->ListenerCount(), 1u);
  for (int32_t i = 0; i < GameSoundSystem::kListenerCount; ++i) ASSERT_NE(mpSound->GetListener(i), nullptr);
  const SoundSettingsLevels& levels = GetSoundSettingsLevels();
  EXPECT_EQ(levels.mEffects, 1.0f);
  EXPECT_EQ(levels.mMusic, 0.6f);
  EXPECT_EQ(levels.mSpeech, 1.0f);
  EXPECT_EQ(GetGameSoundSystem(), mpSound);
  EXPECT_TRUE(mDebug.Contains("banks 0 and 22 loaded, one-shot voices 15 (world) and 9 (listener)"));
}

// One Update shows its order: each step reads what the steps before it wrote
// in the same frame.
TEST_F(GameSoundSystemTest, UpdateRunsItsStepsInOrder) {
  mpSound->QuietTime() = 0.5f;
  mpSound->RateTimer(16) = -1.0f;  // at the floor: left alone
  mpSound->RecordNoticeTimer() = 0.2f;
  mpSound->SetSlowMo(0.0f, 1.0f);
  mpSound->SetEffectsVolume(0.5f);
  mpSound->SetBloodNumbersLoop(1, 0);
  mDebug.Clear();

  EXPECT_TRUE(mpSound->Update(0.1f));

  // 1. Timers.
  EXPECT_FLOAT_EQ(mpSound->QuietTime(), 0.4f);
  EXPECT_FLOAT_EQ(mpSound->RateTimer(16), -1.0f);
  EXPECT_FLOAT_EQ(mpSound->RateTimer(0), -0.1f);
  EXPECT_FLOAT_EQ(mpSound->RecordNoticeTimer(), 0.1f);
  // 2, then 3 from the value 2 moved this frame (not the old 1.0).
  EXPECT_FLOAT_EQ(mpSound->GetSmoothedStreamSlowMo(), 0.8f);
  EXPECT_FLOAT_EQ(mpSound->GetStreamPitchFactor(), 0.8f);
  EXPECT_FLOAT_EQ(mpSound->GetOneShotSlowMoVolume(), 0.6f);
  // 5 before 9: the new effects volume mixes in the same frame; 6 and 7
  // before 9: the duck level raised by the speech step, then held at 0.25.
  EXPECT_FLOAT_EQ(GetSoundSettingsLevels().mEffects, 0.5f);
  EXPECT_FLOAT_EQ(mpSound->GetDuckLevel(), 0.25f);
  EXPECT_FLOAT_EQ(mpSound->GetWorldOneShots().OwnParams().mVolume, 0.5f * 0.25f);
  EXPECT_FLOAT_EQ(mpSound->GetListenerOneShots().OwnParams().mVolume, 0.5f * 1.0f * 0.25f);
  // 11: the switched-on loop without a cue rises at 3 per second.
  EXPECT_FLOAT_EQ(mpSound->GetLoopLevel(GameSoundSystem::kLoopBloodNumbers), 0.3f);
  // 8: the music player, made by the step, has the music level under the
  // duck and the master volume.
  ASSERT_NE(MusicPlayer::Existing(), nullptr);
  EXPECT_FLOAT_EQ(MusicPlayer::Existing()->GetMusicVolume(), 0.6f * 0.25f);
  // 12 before 13: the front-end listener, facing +x, its rotation rebuilt by
  // the manager's step in the same frame.
  EXPECT_EQ(mpSound->GetListener(0)->GetFront().x, 1.0f);
  EXPECT_FALSE(mpSound->GetListener(0)->IsDirty());
  EXPECT_FLOAT_EQ(mpSound->GetListener(0)->GetForward().x, 1.0f);
  // 13: the sound manager stepped last, with this frame's time.
  EXPECT_FLOAT_EQ(SoundManager::GetFrameTime(), 0.1f);
}

TEST_F(GameSoundSystemTest, PitchFactorsApproachTheirSlowMotionTargetsAtTheFadeRate) {
  mpSound->SetSlowMo(1.0f, 0.5f);  // sample target 0.6 × 0.5 + 0.4 = 0.7
  mpSound->Update(0.05f);
  EXPECT_NEAR(mpSound->GetSamplePitchFactor(), 0.9f, 1e-6f);
  mpSound->Update(0.05f);
  EXPECT_NEAR(mpSound->GetSamplePitchFactor(), 0.8f, 1e-6f);
  mpSound->Update(0.05f);  // 0.15 s: there
  EXPECT_NEAR(mpSound->GetSamplePitchFactor(), 0.7f, 1e-6f);
  mpSound->Update(0.5f);  // and never past it
  EXPECT_FLOAT_EQ(mpSound->GetSamplePitchFactor(), 0.7f);
  EXPECT_FLOAT_EQ(mpSound->GetStreamPitchFactor(), 1.0f);
  // A time scale of 0 gives 0.4; the script moves the line.
  mpSound->SetSlowMo(0.0f, 0.0f);
  mpSound->Update(1.0f);
  EXPECT_FLOAT_EQ(mpSound->GetSamplePitchFactor(), 0.4f);
  EXPECT_FLOAT_EQ(mpSound->GetStreamPitchFactor(), 0.4f);
  mpSound->SetSlowMoSampleInfo(0.1f, 0.9f);
  mpSound->SetSlowMoStreamInfo(0.2f, 0.3f);
  mpSound->SetSlowMo(1.0f, 1.0f);
  mpSound->Update(1.0f);
  EXPECT_FLOAT_EQ(mpSound->GetSamplePitchFactor(), 1.0f);
  EXPECT_FLOAT_EQ(mpSound->GetStreamPitchFactor(), 0.5f);
  // A negative or NaN frame time moves nothing.
  mpSound->SetSlowMo(0.0f, 0.0f);
  mpSound->Update(-1.0f);
  mpSound->Update(std::nanf(""));
  EXPECT_FLOAT_EQ(mpSound->GetSamplePitchFactor(), 1.0f);
}

TEST_F(GameSoundSystemTest, OneShotsFadeOutBelowHalfSpeed) {
  const struct { float smoothed, volume; } kCases[] = {{0.25f, 0.0f}, {0.5f, 0.0f}, {0.75f, 0.5f}, {1.0f, 1.0f}};
  for (const auto& c : kCases) {
    mpSound->SetSlowMo(c.smoothed, 1.0f);
    mpSound->Update(1.0f);  // the fade rate reaches any target in a second
    EXPECT_FLOAT_EQ(mpSound->GetSmoothedStreamSlowMo(), c.smoothed);
    EXPECT_FLOAT_EQ(mpSound->GetOneShotSlowMoVolume(), c.volume) << c.smoothed;
  }
}

TEST_F(GameSoundSystemTest, TheDuckLevelStartsAtAQuarterAndClimbsWhileNoLineIsWaiting) {
  EXPECT_EQ(mpSound->GetDuckLevel(), 0.0f);
  mpSound->Update(0.02f);
  EXPECT_FLOAT_EQ(mpSound->GetDuckLevel(), 0.25f);
  mpSound->Update(0.1f);
  EXPECT_FLOAT_EQ(mpSound->GetDuckLevel(), 0.5f);
  mpSound->Update(1.0f);
  EXPECT_FLOAT_EQ(mpSound->GetDuckLevel(), 1.0f);
  // A stop request fades the speech over 0.4 s and then clears.
  mpSound->RequestStopSpeech();
  mpSound->Update(0.2f);
  EXPECT_EQ(mpSound->Speech().mbStopSpeechRequested, 1);
  EXPECT_FLOAT_EQ(mpSound->Speech().mSpeechFade, 0.5f);
  mpSound->Update(0.3f);
  EXPECT_EQ(mpSound->Speech().mbStopSpeechRequested, 0);
  EXPECT_FLOAT_EQ(mpSound->Speech().mSpeechFade, 1.0f);
  mpSound->ResetVolumes();
  EXPECT_EQ(mpSound->GetDuckLevel(), 1.0f);
}

TEST_F(GameSoundSystemTest, PendingSpeechIsForgottenAndNothingSpeechRunsOnATestStation) {
  GameSoundSystem::SpeechState& speech = mpSound->Speech();
  speech.mPendingPriority = 1;
  std::snprintf(speech.mPendingName, sizeof speech.mPendingName, "line");
  ConsoleKind = kConsoleTestStation;
  mpSound->CancelPendingSpeech();
  mpSound->RequestStopSpeech();
  mpSound->PushMuteStreams();
  EXPECT_EQ(speech.mPendingPriority, 1);
  EXPECT_EQ(speech.mbStopSpeechRequested, 0);
  ConsoleKind = kConsoleRetail;
  mpSound->CancelPendingSpeech();
  EXPECT_EQ(speech.mPendingPriority, 0);
  EXPECT_EQ(speech.mbPendingFollowsSlowMo, 0);
  EXPECT_STREQ(speech.mPendingName, "");
}

TEST_F(GameSoundSystemTest, StreamVolumesNestAndAPopWithoutAPushRestoresTheFirst) {
  mpSound->PushMuteStreams();
  EXPECT_EQ(mpSound->GetStreamVolume(), 0.0f);
  EXPECT_EQ(mpSound->Speech().mbStopSpeechRequested, 1);
  mpSound->PushMuteStreams();
  EXPECT_EQ(mpSound->GetStreamVolumeDepth(), 2);
  mpSound->PopStreamVolume();
  EXPECT_EQ(mpSound->GetStreamVolume(), 0.0f);  // the first push's mute
  mpSound->PopStreamVolume();
  EXPECT_EQ(mpSound->GetStreamVolume(), 1.0f);
  mpSound->PopStreamVolume();
  EXPECT_EQ(mpSound->GetStreamVolumeDepth(), 0);
  EXPECT_EQ(mpSound->GetStreamVolume(), 1.0f);
  // The stream volume also reaches the listener's collection.
  mpSound->PushMuteStreams();
  mpSound->Update(0.1f);
  EXPECT_EQ(mpSound->GetListenerOneShots().OwnParams().mVolume, 0.0f);
  EXPECT_GT(mpSound->GetWorldOneShots().OwnParams().mVolume, 0.0f);
}

// A push past the four saved volumes used to write over the member after
// the stack (the stream pitch factor) and its pop read past it.
TEST_F(GameSoundSystemTest, AFifthNestedPushMutesWithoutWritingPastTheStack) {
  for (int i = 0; i < 5; ++i) mpSound->PushMuteStreams();
  EXPECT_EQ(mpSound->GetStreamVolumeDepth(), 5);
  EXPECT_EQ(mpSound->GetStreamVolume(), 0.0f);
  EXPECT_EQ(mpSound->GetStreamPitchFactor(), 1.0f);
  mpSound->PopStreamVolume();  // the fifth pop keeps it muted
  EXPECT_EQ(mpSound->GetStreamVolume(), 0.0f);
  for (int i = 0; i < 4; ++i) mpSound->PopStreamVolume();
  EXPECT_EQ(mpSound->GetStreamVolumeDepth(), 0);
  EXPECT_EQ(mpSound->GetStreamVolume(), 1.0f);
}

struct Weather {
  float rain, snow;
};
Weather gWeather;
int gWeatherCalls = 0;
bool WeatherAt(const cVector3&, float* rain, float* snow) {
  ++gWeatherCalls;
  *rain = gWeather.rain;
  *snow = gWeather.snow;
  return true;
}

TEST_F(GameSoundSystemTest, TheWeatherStateFollowsTheLargerAmountAndRainWinsATie) {
  mpSound->Update(0.1f);
  EXPECT_EQ(mpSound->GetWeatherState(), 0);  // no weather to ask
  SetSoundWeatherHook(&WeatherAt);
  const struct {
    Weather weather;
    int32_t state;
  } kCases[] = {{{0.0f, 0.0f}, 0}, {{0.5f, 0.0f}, 1}, {{0.0f, 0.3f}, 2},
                {{0.4f, 0.4f}, 1}, {{0.2f, 0.6f}, 2}, {{-1.0f, 0.0f}, 0}};
  for (const auto& c : kCases) {
    gWeather = c.weather;
    gWeatherCalls = 0;
    mpSound->Update(0.1f);
    EXPECT_EQ(mpSound->GetWeatherState(), c.state) << c.weather.rain << " " << c.weather.snow;
    EXPECT_EQ(gWeatherCalls, 1);  // one registered listener
  }
}

int gSleeps = 0;
uint32_t gSleptMilliseconds = 0;
int gTicks = 0;
int gFrames = 0;
std::vector<float> gMasterAtTick;
void CountSleep(uint32_t milliseconds) {
  ++gSleeps;
  gSleptMilliseconds += milliseconds;
}
float CountTick() {
  ++gTicks;
  if (GameSoundSystem* sound = GameSoundSystem::Existing()) gMasterAtTick.push_back(sound->GetMasterVolume());
  return 0.25f;
}
void CountFrame() { ++gFrames; }

class GameSoundHookTest : public GameSoundTest {
 protected:
  void SetUp() override {
    GameSoundTest::SetUp();
    gSleeps = gTicks = gFrames = 0;
    gSleptMilliseconds = 0;
    gMasterAtTick.clear();
    SetSoundSleepHook(&CountSleep);
    SetSoundFrameHooks(&CountFrame, &CountTick);
  }
};

TEST_F(GameSoundHookTest, FadeOutAndWaitSilencesMusicAndEffectsInFortySteps) {
  mpSound->FadeOutAndWait(60);
  EXPECT_EQ(gSleeps, 60);
  EXPECT_EQ(gSleptMilliseconds, 60u * 16u);
  EXPECT_EQ(gTicks, 60);
  EXPECT_EQ(gFrames, 0);
  ASSERT_EQ(gMasterAtTick.size(), 60u);
  EXPECT_GT(gMasterAtTick[39], 0.02f);  // before the 40th step
  EXPECT_LT(gMasterAtTick[40], 1e-5f);  // after it
  EXPECT_EQ(mpSound->GetMasterVolume(), 0.0f);
  EXPECT_EQ(mpSound->GetEffectsVolume(), 0.0f);
  EXPECT_EQ(mpSound->GetFadeRate(), 2.0f);
  // Every timer fell by a second a step.
  EXPECT_FLOAT_EQ(mpSound->QuietTime(), -1.0f);
  // Silent already: nothing happens.
  gSleeps = 0;
  mpSound->FadeOutAndWait(60);
  EXPECT_EQ(gSleeps, 0);
  mpSound->ResetVolumes();
  EXPECT_EQ(mpSound->GetMasterVolume(), 1.0f);
  EXPECT_EQ(mpSound->GetMasterVolumeTarget(), 1.0f);
  EXPECT_EQ(mpSound->GetEffectsVolume(), 1.0f);
}

TEST_F(GameSoundHookTest, MovieFramesEndTheFrameAndUpdateWithTheStopwatchTime) {
  mpSound->QuietTime() = 1.0f;
  mpSound->UpdateDuringMovie(3);
  EXPECT_EQ(gFrames, 3);
  EXPECT_EQ(gTicks, 3);
  EXPECT_FLOAT_EQ(mpSound->QuietTime(), 0.25f);
  mpSound->UpdateDuringMovie(0);
  EXPECT_EQ(gFrames, 3);
}

// The movie's sound, in its order: a movie frame, then every sound stopped
// and committed, then a 0.1 s update; afterwards two movie frames and no
// sound resumed.
std::vector<uint32_t> gLogAtFrame;
void MarkFrame() { gLogAtFrame.push_back(cSoundResourceManager::Create()->GetDevice()->CallLogSize()); }

TEST_F(GameSoundHookTest, TheSoundAroundAMovieStopsEverythingAfterAMovieFrame) {
  LoadCues(Cue("Tick", "NumberOfSounds=\"1\" SoundName1=\"tone_a\""));
  mpSound->SetupSoundUIAcceptCue("Tick");
  mpSound->PlayUIAccept();
  GameSoundSystem::SoundManagerUpdate();
  const std::vector<cSoundVoice*> playing = Sounding(cSoundObjectManager::kPool2D);
  ASSERT_EQ(playing.size(), 1u);
  cSoundVoice* voice = playing[0];
  const uint32_t buffer = voice->GetBuffer()->Id();
  mpSound->QuietTime() = 1.0f;
  gLogAtFrame.clear();
  SetSoundFrameHooks(&MarkFrame, &CountTick);

  PauseSoundForMovie();
  ASSERT_EQ(gLogAtFrame.size(), 1u);
  uint32_t stopAt = 0;
  for (uint32_t i = 0; i < Device()->CallLogSize(); ++i) {
    const Platform::SoundCallRecord& r = Device()->CallLogEntry(i);
    if (r.object == buffer && (r.call == Platform::SoundCall::Stop || r.call == Platform::SoundCall::StopEx))
      stopAt = i;
  }
  EXPECT_GT(stopAt, gLogAtFrame[0]);
  EXPECT_NE(voice->GetState(), uint32_t(kSoundStatePlaying));
  EXPECT_FLOAT_EQ(mpSound->QuietTime(), 1.0f - 0.25f - 0.1f);

  const uint32_t playsBefore = Device()->CountCalls(Platform::SoundCall::Play);
  ResumeSoundAfterMovie();
  EXPECT_EQ(gLogAtFrame.size(), 3u);
  EXPECT_EQ(Device()->CountCalls(Platform::SoundCall::Play), playsBefore);
  EXPECT_FLOAT_EQ(mpSound->QuietTime(), 1.0f - 0.25f - 0.1f - 0.5f);
}

// The loading thread's frames: in a window they commit the mix; headless
// (streams on frames) they leave every sound call to the main thread.
TEST_F(GameSoundSystemTest, TheLoadingThreadsFramesCommitOnlyWithoutStreamsOnFrames) {
  const uint32_t before = Device()->CountCalls(Platform::SoundCall::CommitDeferredSettings);
  EXPECT_TRUE(GameSoundSystem::LoadingFrameSoundUpdate());
  EXPECT_EQ(Device()->CountCalls(Platform::SoundCall::CommitDeferredSettings), before + 1);
  cSoundResourceManager::SetStreamsOnFrames(true);
  const uint32_t calls = Device()->CallLogSize();
  EXPECT_TRUE(GameSoundSystem::LoadingFrameSoundUpdate());
  cSoundResourceManager::SetStreamsOnFrames(false);
  EXPECT_EQ(Device()->CallLogSize(), calls);
}

TEST_F(GameSoundSystemTest, PeakValuesResetToTheFloor) {
  mpSound->ResetDebugSoundPeakValues();
  for (int32_t meter = 0; meter < 6; ++meter) EXPECT_EQ(Resources()->GetHighestPeakLevel(meter), -64.0f);
}

TEST_F(GameSoundSystemTest, StreamsAreFreeUnlessPlayingAndIndexEntriesCompareUnsigned) {
  cSoundObjectBase stream;
  const struct {
    uint32_t state;
    bool free;
  } kCases[] = {{kSoundStateNone, true},       {kSoundStateReady, true},   {kSoundStatePlaying, false},
                {kSoundStateDataEnded, false}, {kSoundStateStopped, true}, {kSoundStateStopRequested, true}};
  for (const auto& c : kCases) {
    stream.SetState(c.state);
    EXPECT_EQ(IsStreamFree(&stream), c.free) << c.state;
  }
  EXPECT_TRUE(IsStreamFree(nullptr));
  const StreamIndexEntry low{5, 1}, high{1, 0x80000000u}, same{9, 1};
  EXPECT_EQ(CompareStreamIndexEntries(&low, &high), -1);
  EXPECT_EQ(CompareStreamIndexEntries(&high, &low), 1);
  EXPECT_EQ(CompareStreamIndexEntries(&low, &same), 0);
}

TEST_F(GameSoundSystemTest, TheSettingsLevelsCanBeLentByTheProfileBlock) {
  SoundSettingsLevels block;
  SetSoundSettingsLevels(&block);
  mpSound->SetMusicVolume(0.3f);
  mpSound->SetSpeechVolume(0.2f);
  mpSound->Update(0.1f);
  EXPECT_EQ(block.mEffects, 1.0f);
  EXPECT_EQ(block.mMusic, 0.3f);
  EXPECT_EQ(block.mSpeech, 0.2f);
  EXPECT_EQ(mpSound->GetProfileEffectsVolume(), 1.0f);
  EXPECT_EQ(mpSound->GetMusicVolume(), 0.3f);
}

TEST_F(GameSoundSystemTest, DestructionTakesItsObjectsOutOfTheEngine) {
  LoadCues(Cue("Loop", "NumberOfSounds=\"1\" SoundName1=\"loop\""));
  mpSound->SetupSoundUIBloodNumbersCue("Loop");
  const uint32_t before = SoundManager::Instance()->GetRoot().ControlChildCount();
  GameSoundSystem::Destroy();
  EXPECT_EQ(GameSoundSystem::Existing(), nullptr);
  // The two collections, the two speech streams and the loop's voice.
  EXPECT_EQ(SoundManager::Instance()->GetRoot().ControlChildCount(), before - 5);
  EXPECT_EQ(SoundManager::Instance()->ListenerCount(), 0u);
  EXPECT_TRUE(Sounding(cSoundObjectManager::kPool2D).empty());
}

}  // namespace
