// GameSoundSystem: a level's sounds, set up when the game is entered and torn
// down when the level unloads (see GameSoundSystem.h). A level brings a
// sample bank, two pedestrian banks and a folder of pedestrian lines, chosen
// by the hash of its name; the set-up also resets the speech and interface
// loops, arms the one-shots' rate timers and subscribes the devil's line to
// the session's mission-succeeded event.
#include <cstring>
#include <initializer_list>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "audio/MusicPlayer.h"
#include "audio/ReverbZoneManager.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundManager.h"
#include "audio/cSoundResourceManager.h"
#include "audio/cSoundVoice.h"

namespace {

constexpr float kLevelUpdateSeconds = 0.1f;

struct LevelRow {
  const char* mpName;
  const char* mpSpeechFolder;
  int32_t mBank;
  const char* mpBankPath;
  int32_t mPedBanks[2];
  const char* mpPedBankPaths[2];
};

// Searched in this order; a level of none of the names uses New York's row.
const LevelRow kLevels[] = {
    {"Tokyo",
     "Levels\\Tokyo\\",
     17,
     "SOUND\\LEVELS\\TOKYO\\TOKYO",
     {37, 38},
     {"SOUND\\LEVELS\\TOKYO\\PEDS\\PEDSTOKG", "SOUND\\LEVELS\\TOKYO\\PEDS\\PEDSTOK1"}},
    {"TheAlps",
     "Levels\\Alps\\",
     18,
     "SOUND\\LEVELS\\ALPS\\ALPS",
     {27, 28},
     {"SOUND\\LEVELS\\ALPS\\PEDS\\PEDSALPG", "SOUND\\LEVELS\\ALPS\\PEDS\\PEDSALP1"}},
    {"Amsterdam",
     "Levels\\Amster\\",
     16,
     "SOUND\\LEVELS\\AMSTER\\AMSTERDA",
     {29, 30},
     {"SOUND\\LEVELS\\AMSTER\\PEDS\\PEDSAMSG", "SOUND\\LEVELS\\AMSTER\\PEDS\\PEDSAMS1"}},
    {"Cancun",
     "Levels\\CanCun\\",
     7,
     "SOUND\\LEVELS\\CANCUN\\CANCUN",
     {31, 32},
     {"SOUND\\LEVELS\\CANCUN\\PEDS\\PEDSCANG", "SOUND\\LEVELS\\CANCUN\\PEDS\\PEDSCAN1"}},
    {"NewYork",
     "Levels\\NewYork\\",
     6,
     "SOUND\\LEVELS\\NEWYORK\\NEWY",
     {33, 34},
     {"SOUND\\LEVELS\\NEWYORK\\PEDS\\PEDSNYG", "SOUND\\LEVELS\\NEWYORK\\PEDS\\PEDSNY1"}},
    {"Rio",
     "Levels\\Rio\\",
     19,
     "SOUND\\LEVELS\\RIO\\RIO",
     {35, 36},
     {"SOUND\\LEVELS\\RIO\\PEDS\\PEDSRIOG", "SOUND\\LEVELS\\RIO\\PEDS\\PEDSRIO1"}},
    {"Training",
     "Levels\\Train\\",
     20,
     "SOUND\\LEVELS\\TRAIN\\TRAIN",
     {39, 40},
     {"SOUND\\LEVELS\\TRAIN\\PEDS\\PEDSTRNG", "SOUND\\LEVELS\\TRAIN\\PEDS\\PEDSTRN1"}},
    {"California",
     "Levels\\Californ\\",
     21,
     "SOUND\\LEVELS\\CALIFORN\\CALIFORN",
     {41, 42},
     {"SOUND\\LEVELS\\CALIFORN\\PEDS\\PEDSCALG", "SOUND\\LEVELS\\CALIFORN\\PEDS\\PEDSCAL1"}},
};
constexpr int32_t kNewYorkRow = 4;

const LevelRow& LevelOfHash(uint32_t hash) {
  for (const LevelRow& row : kLevels)
    if (HashCueName(row.mpName) == hash) return row;
  return kLevels[kNewYorkRow];
}

// The rate timers in the order their random numbers are drawn, with the
// spread of each: 3.0 + spread × r.
struct TimerDraw {
  int32_t mTimer;
  float mSpread;
};
const TimerDraw kTimerDraws[GameSoundSystem::kRateTimers] = {
    {0, 2.0f}, {1, 2.0f},  {2, 2.0f},  {3, 2.0f}, {4, 2.0f},  {5, 2.0f},  {6, 2.0f},  {15, 0.4f}, {7, 0.4f},
    {8, 0.4f}, {14, 0.4f}, {13, 0.4f}, {9, 0.5f}, {11, 0.4f}, {12, 0.4f}, {16, 0.4f}, {10, 0.5f},
};
constexpr float kTimerBase = 3.0f;

}  // namespace

void GameSoundSystem::ArmRateTimers() {
  for (const TimerDraw& draw : kTimerDraws)
    mRateTimers[draw.mTimer] = kTimerBase + draw.mSpread * mRandom.GetFloat(1.0f);
}

void GameSoundSystem::LoadLevelSounds(uint32_t flags) {
  // The music takes the in-game playlist.
  MusicPlayer::Get()->SetMode(1);
  const bool setUp = (flags & kLevelSetUp) != 0;
  const LevelRow* row = nullptr;
  if (setUp) {
    // The interface loops start again silent; the heartbeat keeps its level
    // and fades from where it stands.
    mLoops.Restart(kLoopBloodBagGurgleA, CueAt(LoopSlot(kLoopBloodBagGurgleA)), true);
    mLoops.Restart(kLoopBloodBagGurgleB, CueAt(LoopSlot(kLoopBloodBagGurgleB)), true);
    mLoops.Restart(kLoopBloodNumbers, CueAt(LoopSlot(kLoopBloodNumbers)), true);
    mLoops.Restart(kLoopSlowmoHeart, CueAt(LoopSlot(kLoopSlowmoHeart)), false);
    // The level's row, by the hash of its name, and its speech folder.
    const SoundSessionHooks& hooks = GetSoundSessionHooks();
    const char* name = hooks.levelName != nullptr ? hooks.levelName() : nullptr;
    const uint32_t hash = name != nullptr && name[0] != '\0' ? HashCueName(name) : 0xFFFFFFFFu;
    row = &LevelOfHash(hash);
    mSpeech.SetLevelFolder(kSpeechRoot, row->mpSpeechFolder);
    // Speech, ducking and the quiet time start afresh; the rate timers are armed.
    mMixer.mDuckLevel = 0.0f;
    mSpeech.GetState().mbStopSpeechRequested = 0;
    mSpeech.GetState().mCurrentPriority = 0;
    mQuietTime = kLevelQuietTime;
    ArmRateTimers();
  }
  // Two sound frames around stopping the music, before the banks load.
  if ((flags & kLevelStopMusicFirst) != 0) {
    Update(kLevelUpdateSeconds);
    SoundManagerUpdate();
    MusicPlayer::StopMusic();
    Update(kLevelUpdateSeconds);
    SoundManagerUpdate();
  }
  // The level's bank and its two pedestrian banks. Not counted: the
  // shut-down releases the three ids.
  if (setUp) {
    cSoundResourceManager* resources = cSoundResourceManager::Create();
    resources->LoadSampleBank(row->mBank, row->mpBankPath);
    resources->LoadSampleBank(row->mPedBanks[0], row->mpPedBankPaths[0]);
    resources->LoadSampleBank(row->mPedBanks[1], row->mpPedBankPaths[1]);
    mLevelBankId = row->mBank;
    mPedBankIds[0] = row->mPedBanks[0];
    mPedBankIds[1] = row->mPedBanks[1];
  }
  // The music starts fully ducked.
  if ((flags & kLevelStartMusic) != 0) {
    MusicPlayer::StartMusic();
    mMixer.mDuckLevel = 0.0f;
  }
  // The level's world emitter.
  if (setUp) CreateWorldEmitter();
  // The devil's line listens for a mission's success. A listener still
  // subscribed is replaced: the shut-down runs between two set-ups.
  if ((flags & kLevelSubscribe) != 0) {
    const SoundSessionHooks& hooks = GetSoundSessionHooks();
    if (mpSessionListener != nullptr) {
      if (hooks.unsubscribeSessionEvent != nullptr)
        hooks.unsubscribeSessionEvent(kMissionSucceeded, &GameSoundSystem::SessionEventThunk, mpSessionListener);
      delete mpSessionListener;
    }
    mpSessionListener = new SessionListener{this};
    if (mpSessionListener != nullptr && hooks.subscribeSessionEvent != nullptr)
      hooks.subscribeSessionEvent(kMissionSucceeded, &GameSoundSystem::SessionEventThunk, mpSessionListener);
  }
}

void GameSoundSystem::UnloadLevelSounds(int32_t keepWorldEmitter) {
  // The weather floor goes and the music returns to the front end's playlist.
  mbUseMinWeatherVolume = 0;
  MusicPlayer* music = MusicPlayer::Get();
  music->SetMode(0);
  // Every one-shot and the music stop.
  mListenerOneShots.StopAll();
  mWorldOneShots.StopAll();
  music->Stop();
  // The level's banks go, pedestrian banks first.
  cSoundResourceManager* resources = cSoundResourceManager::Create();
  resources->ReleaseSampleBank(mPedBankIds[1]);
  resources->ReleaseSampleBank(mPedBankIds[0]);
  resources->ReleaseSampleBank(mLevelBankId);
  // The listeners stop following players.
  mListeners.ClearFollowers();
  // The world emitter, unless the caller keeps it.
  if (keepWorldEmitter == 0) DeleteWorldEmitter();
  // The interface loops fall silent and stop, heartbeat first.
  mLoops.StopAll();
  // No speech is asked for or waits.
  SpeechState& speech = mSpeech.GetState();
  speech.mbStopSpeechRequested = 0;
  speech.mCurrentPriority = 0;
  speech.mPendingPriority = 0;
  // The level's reverb zones go.
  ReverbZoneManager::Instance()->Clear();
  // The devil's line stops listening.
  if (mpSessionListener != nullptr) {
    const SoundSessionHooks& hooks = GetSoundSessionHooks();
    if (hooks.unsubscribeSessionEvent != nullptr)
      hooks.unsubscribeSessionEvent(kMissionSucceeded, &GameSoundSystem::SessionEventThunk, mpSessionListener);
    delete mpSessionListener;
    mpSessionListener = nullptr;
  }
}
