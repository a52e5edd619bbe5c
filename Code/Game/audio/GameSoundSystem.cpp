// GameSoundSystem: construction, the frame step, mixing, fades and the sound
// around movies (see GameSoundSystem.h).
#include "audio/GameSoundSystem.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundHooks.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundLookupTable.h"
#include "audio/SoundManager.h"
#include "audio/WorldSoundEmitter.h"
#include "audio/cSoundResourceManager.h"
#include "audio/cSoundVoice.h"
#include "core/shell/Shell.h"

namespace {

constexpr float kMovieUpdateSeconds = 0.1f;

GameSoundSystem* gpSystem = nullptr;

// Tests before subtracting, so a timer may end slightly below the floor: -0.95 less 0.1 gives
// -1.05 and then stays. Running on past zero matters, because the rate limits let a sound through
// only when their timer is below 0.
void CountDown(float& timer, float dt) {
  if (timer > GameSoundSystem::kTimerFloor) timer -= dt;
}

}  // namespace

// ---- Life ---------------------------------------------------------------------------------

GameSoundSystem* GameSoundSystem::Get() {
  // The pointer is set only after the constructor returns, so nothing the constructor runs may
  // call Get; that would begin a second construction.
  if (gpSystem == nullptr) gpSystem = new GameSoundSystem();
  return gpSystem;
}

GameSoundSystem* GameSoundSystem::Existing() { return gpSystem; }

void GameSoundSystem::Destroy() {
  MusicPlayer::Destroy();
  // The pointer is cleared after the delete, so Existing still returns the object while its
  // destructor runs. A later Get builds a new system.
  delete gpSystem;
  gpSystem = nullptr;
}

GameSoundSystem::GameSoundSystem() {
  // The settings block takes the mixer's starting volumes first, as the one-shot collections below
  // read their effects volume from it.
  SoundSettingsLevels& levels = GetSoundSettingsLevels();
  levels.mEffects = mMixer.mEffectsVolume;
  levels.mMusic = mMixer.mMusicVolume;
  levels.mSpeech = mMixer.mSpeechVolume;

  SoundManager* manager = SoundManager::Instance();
  SoundSystemStartup();
  manager->Init(250, 4, 20, 2);

  cSoundResourceManager* resources = cSoundResourceManager::Create();
  // A result of 0 or less counts as not loaded. Construction goes on regardless, and the outcome
  // only selects the message printed below.
  const bool genericLoaded = resources->LoadSampleBank(kGenericBank, "SOUND\\GENERIC\\GENERIC") > 0;
  const bool smashLoaded = resources->LoadSampleBank(kGenSmashBank, "SOUND\\SMASHERS\\GENSMASH") > 0;

  mWorldOneShots.Reserve(kWorldOneShotVoices);
  mListenerOneShots.Reserve(kListenerOneShotVoices);
  mListenerOneShots.SetUserWord(1);
  mWorldOneShots.SetTag(kWorldOneShotTag);
  mListenerOneShots.SetTag(kListenerOneShotTag);
  // The manager is given the addresses of members of this object, so the destructor has to remove
  // both before the members are destroyed.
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

  mListeners.Create();

  mpLookupTable = new (std::nothrow) SoundLookupTable();
  if (mpLookupTable == nullptr) DebugPrintf("GameSoundSystem: no memory for the sound lookup table\n");

  // The streams are made with the system; on a test station they stay out
  // of the tree.
  if (!IsTestStation()) mSpeech.AddStreams();
  // Loaded on a test station too: FindStreamIndex and MakeSpeechStreamName have no station check.
  mSpeech.LoadStreamIndex(kStreamIndexName);
  mEvents.Clear();
}

GameSoundSystem::~GameSoundSystem() {
  SoundManager* manager = SoundManager::Instance();
  // Unsubscribes with the function and user pointer that identify the subscription, then deletes
  // the listener. In the opposite order an event could reach the thunk with a freed pointer.
  if (mpSessionListener != nullptr) {
    const SoundSessionHooks& hooks = GetSoundSessionHooks();
    if (hooks.unsubscribeSessionEvent != nullptr)
      hooks.unsubscribeSessionEvent(kMissionSucceeded, &GameSoundSystem::SessionEventThunk, mpSessionListener);
    delete mpSessionListener;
    mpSessionListener = nullptr;
  }
  mSoundSets.RemoveAll();
  DeleteWorldEmitter();
  manager->RemoveObject(&mWorldOneShots);
  manager->RemoveObject(&mListenerOneShots);
  // Out of the tree whether or not they were in it (a test station leaves them out).
  mSpeech.RemoveStreams();
  if (mpLookupTable != nullptr) mpLookupTable->Clear();
  delete mpLookupTable;
  mpLookupTable = nullptr;
}

bool GameSoundSystem::IsTestStation() const { return ConsoleKind == kConsoleTestStation; }

// The world emitter's trigger and zone music ducks join with the emitter.
void GameSoundSystem::SetMusicPlayerVolume(float volume) { MusicPlayer::Get()->SetMusicVolume(volume); }

void GameSoundSystem::NewEventList() { mEvents.NewList(); }

// ---- The world emitter ---------------------------------------------------------------------

WorldSoundEmitter* GameSoundSystem::CreateWorldEmitter() {
  // Repeated calls return the emitter already made, so callers such as AddMapEntityEmitter need
  // not check first.
  if (mpWorldEmitter != nullptr) return mpWorldEmitter;
  mpWorldEmitter = new (std::nothrow) WorldSoundEmitter(this);
  if (mpWorldEmitter == nullptr) {
    DebugPrintf("GameSoundSystem: no memory for the world emitter; the level's ambience is silent\n");
    return nullptr;
  }
  // Silent on entering the tree. The next Update gives it its real volume from the effects, stream
  // and duck levels.
  mpWorldEmitter->OwnParams().SetVolume(0.0f);
  SoundManager::Instance()->AddObject(mpWorldEmitter);
  return mpWorldEmitter;
}

void GameSoundSystem::DeleteWorldEmitter() {
  if (mpWorldEmitter == nullptr) return;
  // Entries go first, then the emitter leaves the tree, and only then is it freed, so the manager
  // never holds a dead object. Clearing the pointer lets CreateWorldEmitter make another and turns
  // the forwarders below into no-ops.
  mpWorldEmitter->RemoveAllEntries();
  SoundManager::Instance()->RemoveObject(mpWorldEmitter);
  delete mpWorldEmitter;
  mpWorldEmitter = nullptr;
}

int32_t GameSoundSystem::AddMapEntityEmitter(uint32_t cueHash, float volumeScale, float pitch, int32_t startAtOnce,
                                             int32_t boxZone, const cVector3& position, const cVector3& inner,
                                             const cVector3& outer, const cMatrix33& orientation) {
  // Adding an entry makes the emitter on demand, while removing, starting, stopping, playing and
  // placing do nothing without one. Without memory for the emitter the id is -1.
  WorldSoundEmitter* emitter = CreateWorldEmitter();
  return emitter != nullptr
             ? emitter->AddEntry(cueHash, volumeScale, pitch, startAtOnce, boxZone, position, inner, outer, orientation)
             : -1;
}

void GameSoundSystem::RemoveMapEntitySound(int32_t id) {
  if (mpWorldEmitter != nullptr) mpWorldEmitter->RemoveEntry(id);
}
void GameSoundSystem::StartMapEntitySound(int32_t id) {
  if (mpWorldEmitter != nullptr) mpWorldEmitter->StartEntry(id);
}
void GameSoundSystem::StopMapEntitySound(int32_t id) {
  if (mpWorldEmitter != nullptr) mpWorldEmitter->StopEntry(id);
}
void GameSoundSystem::PlayMapEntitySound(int32_t id) {
  if (mpWorldEmitter != nullptr) mpWorldEmitter->TriggerEntry(id);
}
void GameSoundSystem::PlaceMapEntitySound(int32_t id, float x, float y, float z) {
  if (mpWorldEmitter != nullptr) mpWorldEmitter->SetEntryPosition(id, x, y, z);
}

void GameSoundSystem::ClearVehicleSounds() {
  // Nitro events are kept in the vehicle sets rather than in mEvents, so both need clearing. Slots
  // without a set are skipped.
  mEvents.Clear();
  for (int32_t slot = 0; slot < kSoundSetSlots; ++slot)
    if (VehicleSoundSet* set = mSoundSets.GetVehicleSet(slot)) set->ClearNitroEvents();
}

// ---- Frame --------------------------------------------------------------------------------

bool GameSoundSystem::Update(float dt) {
  // Timers count down.
  CountDown(mQuietTime, dt);
  for (float& timer : mRateTimers) CountDown(timer, dt);
  CountDown(mRecordNoticeTimer, dt);

  // Slow-motion factors and the master volume approach their targets; the
  // one-shots fade out as the game slows below half speed.
  mMixer.Approach(dt);

  // Speech pitch.
  mSpeech.SetPitch(mMixer.mStreamPitchFactor);

  // The volume groups into the settings block.
  SoundSettingsLevels& levels = GetSoundSettingsLevels();
  // The mixer is the source: whatever else wrote to these three levels is overwritten here each
  // frame, before the music and effects below read them.
  levels.mEffects = mMixer.mEffectsVolume;
  levels.mSpeech = mMixer.mSpeechVolume;
  levels.mMusic = mMixer.mMusicVolume;

  // Speech, then the duck level within its bounds.
  mSpeech.Update(dt, mMixer);
  // Has to follow the speech update and come before the duck level is used, so that the music and
  // effects never see a value out of bounds.
  mMixer.ClampDuckLevel();

  // Music, under the world emitter's ducks.
  float music = levels.mMusic * mMixer.mDuckLevel * mMixer.mMasterVolume;
  // The two ducks multiply, so a trigger and a zone at 0.5 each leave the music at a quarter.
  if (mpWorldEmitter != nullptr) music *= mpWorldEmitter->GetTriggerMusicDuck() * mpWorldEmitter->GetZoneMusicDuck();
  SetMusicPlayerVolume(music);

  // Effects.
  mWorldOneShots.OwnParams().SetVolume(levels.mEffects * mMixer.mDuckLevel);
  // The stream volume scales the listener's one-shots and the world emitter but not the world
  // one-shots. A stream volume of 0 therefore silences the first two and leaves the third playing.
  mListenerOneShots.OwnParams().SetVolume(levels.mEffects * mMixer.mStreamVolume * mMixer.mDuckLevel);
  if (mpWorldEmitter != nullptr)
    mpWorldEmitter->OwnParams().SetVolume(levels.mEffects * mMixer.mStreamVolume * mMixer.mDuckLevel);

  // Weather, interface loops, listeners, then the engine's own step.
  UpdateWeather();
  UpdateLoops(dt);
  // Runs after UpdateWeather, which therefore samples the weather where the listeners stood after
  // the previous placement.
  UpdateListeners(dt);
  // Comes last so that the engine steps with the volumes and listener positions set above.
  SoundManager::Instance()->Step(dt);
  return true;
}

void GameSoundSystem::UpdateWeather() {
  float rain = 0.0f, snow = 0.0f;
  // Takes the strongest rain and the strongest snow over all listeners, each on its own. With rain
  // 0.3 at one viewport and snow 0.5 at another the state is snow; equal amounts give rain.
  // Listeners for which no amounts are found are skipped, and with no listeners the state is none.
  for (int32_t i = 0; i < mListeners.Count(); ++i) {
    float r = 0.0f, s = 0.0f;
    if (!GetWeatherAmounts(mListeners.Get(i)->GetPosition(), &r, &s)) continue;
    if (r > rain) rain = r;
    if (s > snow) snow = s;
  }
  int32_t state = kWeatherNone;
  if (rain > 0.0f || snow > 0.0f) state = snow > rain ? kWeatherSnow : kWeatherRain;
  // A change switches the world emitter's weather loop.
  if (state != mWeatherState && mpWorldEmitter != nullptr) {
    if (state == kWeatherNone) {
      mpWorldEmitter->SetWeatherOn(false);
    } else if (mCueSlots.mWeather[state == kWeatherRain ? 0 : 1] != CueSlots::kNone) {
      mpWorldEmitter->SetWeatherOn(true);
    }
  }
  mWeatherState = state;
}

void GameSoundSystem::UpdateLoops(float dt) {
  const SoundCue* cues[kLoopCount];
  // Cues are looked up anew each frame, so a slot refilled by a script takes effect on the next
  // Update. An empty slot gives a null cue.
  for (int32_t loop = 0; loop < kLoopCount; ++loop) cues[loop] = CueAt(LoopSlot(loop));
  mLoops.Update(dt, cues, GetSoundSettingsLevels().mEffects, mMixer.mDuckLevel, mMixer.mSamplePitchFactor);
}

bool GameSoundSystem::SoundManagerUpdate() {
  SoundManager::Instance()->Update();
  return true;
}

bool GameSoundSystem::LoadingFrameSoundUpdate() {
  if (cSoundResourceManager::StreamsOnFrames()) return true;
  return SoundManagerUpdate();
}

void GameSoundSystem::UpdateDuringMovie(int32_t frames) {
  // A count of zero or less does nothing. Each pass commits through the manager after Update, the
  // same order the normal frame uses.
  for (int32_t i = 0; i < frames; ++i) {
    EndSoundFrame();
    Update(TickSoundStopwatch());
    SoundManager::Instance()->Update();
  }
}

void GameSoundSystem::FadeOutAndWait(int32_t frames) {
  // Already silent, so there is nothing to wait for. Otherwise the call blocks for at least frames
  // times 16 ms, about a second for 60 frames.
  if (!(mMixer.mMasterVolume > 0.01f)) return;
  mMixer.mFadeRate = kWaitFadeRate;
  mMixer.mMasterVolumeTarget = 0.0f;
  for (int32_t i = 0; i < frames; ++i) {
    SoundSleep(kWaitStepMilliseconds);
    // The result is dropped on purpose: ticking here keeps the time spent waiting out of the next
    // measured frame.
    TickSoundStopwatch();
    // A dt of 1 makes the fade rate count per step instead of per second. It also runs the timers
    // fast: a quiet time of 5 is at the floor of -1 after six steps.
    Update(1.0f);
    SoundManager::Instance()->Update();
    // Pulls the effects down with the music. Update has already handed out this step's volumes, so
    // the effects trail the master volume by one step.
    mMixer.mEffectsVolume = mMixer.mMasterVolume;
  }
  // Only the rate is put back. The master volume's target and the effects volume stay lowered on
  // return, until something such as ResetVolumes or a setter changes them.
  mMixer.mFadeRate = kFadeRate;
}

void GameSoundSystem::ResetVolumes() { mMixer.ResetVolumes(); }

void GameSoundSystem::PauseAllSounds() {
  SoundManager* manager = SoundManager::Instance();
  manager->StopAll();
  // Commits the stops at once, without waiting for the next frame's manager update.
  manager->Update();
}

void GameSoundSystem::ResetDebugSoundPeakValues() { cSoundResourceManager::Create()->ResetDebugSoundPeakValues(); }

// ---- Volumes and slow motion ---------------------------------------------------------------

float GameSoundSystem::GetProfileEffectsVolume() const { return GetSoundSettingsLevels().mEffects; }

void GameSoundSystem::PushMuteStreams() {
  // Only the stop request depends on the station. The volume is pushed on every host, so that each
  // call can be matched by a PopStreamVolume.
  if (!IsTestStation()) mSpeech.GetState().mbStopSpeechRequested = 1;
  mMixer.PushStreamVolume();
  // Mutes speech immediately instead of leaving it to the next Update.
  mSpeech.SetVolume(0.0f);
}

void GameSoundSystem::PopStreamVolume() { mMixer.PopStreamVolume(); }

void GameSoundSystem::SetSlowMo(float streamAmount, float sampleAmount) {
  mMixer.SetSlowMo(streamAmount, sampleAmount);
}

void GameSoundSystem::SetSlowMoSampleInfo(float offset, float slope) { mMixer.SetSlowMoSampleInfo(offset, slope); }

void GameSoundSystem::SetSlowMoStreamInfo(float offset, float slope) { mMixer.SetSlowMoStreamInfo(offset, slope); }

// ---- Movies -------------------------------------------------------------------------------

void PauseSoundForMovie() {
  GetGameSoundSystem()->UpdateDuringMovie(1);
  MusicPlayer::StopMusic();
  GameSoundSystem::PauseAllSounds();
  // One more step with a fixed time, followed by a manager update, so that the mix is settled
  // after the stop and before the movie takes over.
  GetGameSoundSystem()->Update(kMovieUpdateSeconds);
  GameSoundSystem::SoundManagerUpdate();
}

void ResumeSoundAfterMovie() {
  GameSoundSystem::ResumeAllSounds();
  GetGameSoundSystem()->UpdateDuringMovie(1);
  MusicPlayer::StartMusic();
  // A second frame after the music starts lets Update hand it the current volume.
  GetGameSoundSystem()->UpdateDuringMovie(1);
}
