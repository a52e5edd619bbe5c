// GameSoundSystem: construction, the frame step, mixing, fades, the speech
// services and the sound around movies (see GameSoundSystem.h).
#include "audio/GameSoundSystem.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundHooks.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundLookupTable.h"
#include "audio/SoundManager.h"
#include "audio/cSoundResourceManager.h"
#include "audio/cSoundVoice.h"
#include "core/files/Files.h"
#include "core/shell/Shell.h"

namespace {

constexpr float kMovieUpdateSeconds = 0.1f;

GameSoundSystem* gpSystem = nullptr;

// Moves value toward target by at most step, never past it. A step that is
// not above 0 (a negative or NaN frame time) moves nothing.
void Approach(float& value, float target, float step) {
  if (!(step > 0.0f)) return;
  if (value < target) {
    value = value + step < target ? value + step : target;
  } else if (value > target) {
    value = value - step > target ? value - step : target;
  }
}

// NaN falls to the bottom.
float Clamp(float value, float low, float high) { return !(value >= low) ? low : (value > high ? high : value); }

void CountDown(float& timer, float dt) {
  if (timer > GameSoundSystem::kTimerFloor) timer -= dt;
}

}  // namespace

// ---- Life ---------------------------------------------------------------------------------

GameSoundSystem* GameSoundSystem::Get() {
  if (gpSystem == nullptr) gpSystem = new GameSoundSystem();
  return gpSystem;
}

GameSoundSystem* GameSoundSystem::Existing() { return gpSystem; }

void GameSoundSystem::Destroy() {
  MusicPlayer::Destroy();
  delete gpSystem;
  gpSystem = nullptr;
}

GameSoundSystem::GameSoundSystem() {
  SoundSettingsLevels& levels = GetSoundSettingsLevels();
  levels.mEffects = mEffectsVolume;
  levels.mMusic = mMusicVolume;
  levels.mSpeech = mSpeechVolume;

  SoundManager* manager = SoundManager::Instance();
  SoundSystemStartup();
  manager->Init(250, 4, 20, 2);

  cSoundResourceManager* resources = cSoundResourceManager::Create();
  const bool genericLoaded = resources->LoadSampleBank(kGenericBank, "SOUND\\GENERIC\\GENERIC") > 0;
  const bool smashLoaded = resources->LoadSampleBank(kGenSmashBank, "SOUND\\SMASHERS\\GENSMASH") > 0;

  mWorldOneShots.Reserve(kWorldOneShotVoices);
  mListenerOneShots.Reserve(kListenerOneShotVoices);
  mListenerOneShots.SetUserWord(1);
  mWorldOneShots.SetTag(kWorldOneShotTag);
  mListenerOneShots.SetTag(kListenerOneShotTag);
  manager->AddObject(&mWorldOneShots);
  manager->AddObject(&mListenerOneShots);
  mWorldOneShots.OwnParams().SetVolume(levels.mEffects);
  mListenerOneShots.OwnParams().SetVolume(levels.mEffects);
  if (genericLoaded && smashLoaded) {
    DebugPrintf("GameSoundSystem: banks %d and %d loaded, one-shot voices %d (world) and %d (listener)\n", kGenericBank,
                kGenSmashBank, mWorldOneShots.GetVoiceCount(), mListenerOneShots.GetVoiceCount());
  } else {
    // The failure was named above; what plays without the bank stays silent.
    DebugPrintf("GameSoundSystem: bank %d %s, bank %d %s; one-shot voices %d (world) and %d (listener)\n", kGenericBank,
                genericLoaded ? "loaded" : "NOT loaded", kGenSmashBank, smashLoaded ? "loaded" : "NOT loaded",
                mWorldOneShots.GetVoiceCount(), mListenerOneShots.GetVoiceCount());
  }

  for (cSoundListener*& listener : mpListeners) listener = new (std::nothrow) cSoundListener(kListenerIndex);
  if (mpListeners[0] != nullptr) {
    manager->AddListener(mpListeners[0]);
    mNumListeners = 1;
  } else {
    DebugPrintf("GameSoundSystem: no memory for the listeners; every sound is heard from nowhere\n");
  }

  mpLookupTable = new (std::nothrow) SoundLookupTable();
  if (mpLookupTable == nullptr) DebugPrintf("GameSoundSystem: no memory for the sound lookup table\n");

  // The streams are made with the system; on a test station they stay out
  // of the tree.
  if (!IsTestStation()) AddSpeechStreams();
  LoadStreamIndex();
  mpFirstEvent = nullptr;
  mpCurrentEvent = nullptr;
}

GameSoundSystem::~GameSoundSystem() {
  SoundManager* manager = SoundManager::Instance();
  if (mpSessionListener != nullptr) {
    const SoundGameHooks& hooks = GetSoundGameHooks();
    if (hooks.unsubscribeSessionEvent != nullptr)
      hooks.unsubscribeSessionEvent(kMissionSucceeded, &GameSoundSystem::SessionEventThunk, mpSessionListener);
    delete mpSessionListener;
    mpSessionListener = nullptr;
  }
  for (int32_t slot = 0; slot < kSoundSetSlots; ++slot) {
    if (mVehicleSets[slot] != nullptr) RemoveVehicleSounds(mVehicleSets[slot]->GetVehicle());
    if (mRiderSets[slot] != nullptr) RemoveRiderSounds(mRiderSets[slot]->GetRider());
  }
  manager->RemoveObject(&mWorldOneShots);
  manager->RemoveObject(&mListenerOneShots);
  // Out of the tree whether or not they were in it (a test station leaves them out).
  manager->RemoveObject(&mSpeechStream);
  manager->RemoveObject(&mPedSpeechStream);
  for (int32_t i = 0; i < mNumListeners; ++i) manager->RemoveListener(mpListeners[i]);
  for (cSoundListener*& listener : mpListeners) {
    delete listener;
    listener = nullptr;
  }
  if (mpLookupTable != nullptr) mpLookupTable->Clear();
  delete mpLookupTable;
  mpLookupTable = nullptr;
  for (cSoundVoice*& voice : mLoopVoices) {
    if (voice == nullptr) continue;
    voice->Stop();
    manager->RemoveObject(voice);
    delete voice;
    voice = nullptr;
  }
  delete[] mpStreamIndex;
  mpStreamIndex = nullptr;
}

bool GameSoundSystem::IsTestStation() const { return ConsoleKind == kConsoleTestStation; }

void GameSoundSystem::Pending(PendingStep step, const char* what) {
  if ((mPendingSaid & step) != 0) return;
  mPendingSaid |= step;
  DebugPrintf("GameSoundSystem: %s: not built yet, skipped\n", what);
}

void GameSoundSystem::AddSpeechStreams() {
  SoundManager* manager = SoundManager::Instance();
  manager->AddObject(&mSpeechStream);
  manager->AddObject(&mPedSpeechStream);
}

void GameSoundSystem::LoadStreamIndex() {
  delete[] mpStreamIndex;
  mpStreamIndex = nullptr;
  mNumStreamIndex = 0;
  cFileSystemManager* files = cFileSystemManager::Instance();
  uint32_t size = 0;
  char* image =
      files != nullptr ? LoadWholeFile(files->Open(kStreamIndexName, kOpenRead, 0), &size, false, 0, 16) : nullptr;
  if (image == nullptr) {
    DebugPrintf("GameSoundSystem: %s could not be read; no speech line can be found\n", kStreamIndexName);
    return;
  }
  const char* reason = nullptr;
  if (!ParseStreamIndex(reinterpret_cast<const uint8_t*>(image), size, &mpStreamIndex, &mNumStreamIndex, &reason))
    DebugPrintf("GameSoundSystem: %s refused: %s; no speech line can be found\n", kStreamIndexName, reason);
  delete[] image;
}

void GameSoundSystem::SetSpeechStreamPitch(float pitch) {
  if (mSpeech.mbCurrentFollowsSlowMo != 0) {
    mSpeechStream.SetPitchNow(pitch);
  } else {
    mSpeechStream.OwnParams().SetPitch(1.0f);
  }
}

void GameSoundSystem::SetSpeechStreamVolume(float volume) { mSpeechStream.OwnParams().SetVolume(volume); }

void GameSoundSystem::StopSpeechStreams() {
  mSpeechStream.Stop();
  mPedSpeechStream.Stop();
}

// The world emitter's trigger and zone music ducks join with the emitter.
void GameSoundSystem::SetMusicPlayerVolume(float volume) { MusicPlayer::Get()->SetMusicVolume(volume); }

void GameSoundSystem::NewEventList() {
  Pending(kPendingEventList, "NewEventList (recorded sound events in the replay memory)");
}

void GameSoundSystem::ClearVehicleSounds() {
  // The vehicle sound sets, which also empty their nitro lists here, join
  // with their own code.
  mpFirstEvent = nullptr;
  mpCurrentEvent = nullptr;
}

// ---- Frame --------------------------------------------------------------------------------

bool GameSoundSystem::Update(float dt) {
  // 1. Timers.
  CountDown(mQuietTime, dt);
  for (float& timer : mRateTimers) CountDown(timer, dt);
  CountDown(mRecordNoticeTimer, dt);

  // 2. Slow-motion factors and the master volume approach their targets.
  const float step = mFadeRate * dt;
  Approach(mSamplePitchFactor, mSampleSlowMoSlope * mSampleSlowMo + mSampleSlowMoOffset, step);
  Approach(mStreamPitchFactor, mStreamSlowMoSlope * mStreamSlowMo + mStreamSlowMoOffset, step);
  Approach(mMasterVolume, mMasterVolumeTarget, step);
  Approach(mSmoothedStreamSlowMo, mStreamSlowMo, step);

  // 3. One-shots fade out as the game slows below half speed.
  mOneShotSlowMoVolume = Clamp(2.0f * mSmoothedStreamSlowMo - 1.0f, 0.0f, 1.0f);

  // 4. Speech pitch.
  SetSpeechStreamPitch(mStreamPitchFactor);

  // 5. The volume groups into the settings block.
  SoundSettingsLevels& levels = GetSoundSettingsLevels();
  levels.mEffects = mEffectsVolume;
  levels.mSpeech = mSpeechVolume;
  levels.mMusic = mMusicVolume;

  // 6, 7. Speech, then the duck level within its bounds.
  UpdateSpeech(dt);
  mDuckLevel = Clamp(mDuckLevel, kMinDuckLevel, kMaxDuckLevel);

  // 8. Music.
  SetMusicPlayerVolume(levels.mMusic * mDuckLevel * mMasterVolume);

  // 9. Effects.
  mWorldOneShots.OwnParams().SetVolume(levels.mEffects * mDuckLevel);
  mListenerOneShots.OwnParams().SetVolume(levels.mEffects * mStreamVolume * mDuckLevel);

  // 10 to 13.
  UpdateWeather();
  UpdateLoops(dt);
  UpdateListeners(dt);
  SoundManager::Instance()->Step(dt);
  return true;
}

void GameSoundSystem::UpdateWeather() {
  float rain = 0.0f, snow = 0.0f;
  for (int32_t i = 0; i < mNumListeners; ++i) {
    float r = 0.0f, s = 0.0f;
    if (!GetWeatherAmounts(mpListeners[i]->GetPosition(), &r, &s)) continue;
    if (r > rain) rain = r;
    if (s > snow) snow = s;
  }
  int32_t state = kWeatherNone;
  if (rain > 0.0f || snow > 0.0f) state = snow > rain ? kWeatherSnow : kWeatherRain;
  // A change switches the world emitter's weather loop, once the emitter exists.
  mWeatherState = state;
}

void GameSoundSystem::UpdateLoops(float dt) {
  const float effects = GetSoundSettingsLevels().mEffects;
  for (int32_t loop = 0; loop < kLoopCount; ++loop) {
    const SoundCue* cue = CueAt(LoopSlot(loop));
    const float rate = cue != nullptr ? cue->mFadeOutTimeMod : kLoopFadeRate;
    float& level = mLoopLevel[loop];
    level = mbLoopOn[loop] != 0 ? level + rate * dt : level - rate * dt;
    level = Clamp(level, 0.0f, 1.0f);
    cSoundVoice* voice = mLoopVoices[loop];
    if (voice == nullptr || cue == nullptr) continue;
    voice->OwnParams().SetVolume(effects * cue->mVolume * level * mDuckLevel);
    if (cue->mSlowMo != 0) voice->OwnParams().SetPitch(mSamplePitchFactor);
  }
}

bool GameSoundSystem::SoundManagerUpdate() {
  SoundManager::Instance()->Update();
  return true;
}

void GameSoundSystem::UpdateDuringMovie(int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) {
    EndSoundFrame();
    Update(TickSoundStopwatch());
    SoundManager::Instance()->Update();
  }
}

void GameSoundSystem::FadeOutAndWait(int32_t frames) {
  if (!(mMasterVolume > 0.01f)) return;
  mFadeRate = kWaitFadeRate;
  mMasterVolumeTarget = 0.0f;
  for (int32_t i = 0; i < frames; ++i) {
    SoundSleep(kWaitStepMilliseconds);
    TickSoundStopwatch();
    Update(1.0f);
    SoundManager::Instance()->Update();
    mEffectsVolume = mMasterVolume;
  }
  mFadeRate = kFadeRate;
}

void GameSoundSystem::ResetVolumes() {
  mMasterVolume = 1.0f;
  mMasterVolumeTarget = 1.0f;
  mDuckLevel = 1.0f;
  mEffectsVolume = 1.0f;
}

void GameSoundSystem::PauseAllSounds() {
  SoundManager* manager = SoundManager::Instance();
  manager->StopAll();
  manager->Update();
}

void GameSoundSystem::ResetDebugSoundPeakValues() { cSoundResourceManager::Create()->ResetDebugSoundPeakValues(); }

// ---- Volumes and slow motion ---------------------------------------------------------------

float GameSoundSystem::GetProfileEffectsVolume() const { return GetSoundSettingsLevels().mEffects; }

void GameSoundSystem::PushMuteStreams() {
  if (!IsTestStation()) mSpeech.mbStopSpeechRequested = 1;
  // A push deeper than the stack mutes and counts but saves nothing; its pop
  // keeps the volume muted.
  if (mStreamVolumeDepth >= 0 && mStreamVolumeDepth < kStreamVolumeStackEntries) {
    mStreamVolumeStack[mStreamVolumeDepth] = mStreamVolume;
  }
  ++mStreamVolumeDepth;
  mStreamVolume = 0.0f;
  SetSpeechStreamVolume(0.0f);
}

void GameSoundSystem::PopStreamVolume() {
  mStreamVolumeDepth = mStreamVolumeDepth > 0 ? mStreamVolumeDepth - 1 : 0;
  if (mStreamVolumeDepth < kStreamVolumeStackEntries) mStreamVolume = mStreamVolumeStack[mStreamVolumeDepth];
}

void GameSoundSystem::SetSlowMo(float streamAmount, float sampleAmount) {
  mStreamSlowMo = streamAmount;
  mSampleSlowMo = sampleAmount;
}

void GameSoundSystem::SetSlowMoSampleInfo(float offset, float slope) {
  mSampleSlowMoOffset = offset;
  mSampleSlowMoSlope = slope;
}

void GameSoundSystem::SetSlowMoStreamInfo(float offset, float slope) {
  mStreamSlowMoOffset = offset;
  mStreamSlowMoSlope = slope;
}

// ---- Movies -------------------------------------------------------------------------------

void PauseSoundForMovie() {
  GetGameSoundSystem()->UpdateDuringMovie(1);
  MusicPlayer::StopMusic();
  GameSoundSystem::PauseAllSounds();
  GetGameSoundSystem()->Update(kMovieUpdateSeconds);
  GameSoundSystem::SoundManagerUpdate();
}

void ResumeSoundAfterMovie() {
  GameSoundSystem::ResumeAllSounds();
  GetGameSoundSystem()->UpdateDuringMovie(1);
  MusicPlayer::StartMusic();
  GetGameSoundSystem()->UpdateDuringMovie(1);
}
