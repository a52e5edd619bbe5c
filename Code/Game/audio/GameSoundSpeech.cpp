// GameSoundSystem: speech lines, their queue and priorities, the speech step
// of Update and the rider, devil and pedestrian lines (see GameSoundSystem.h).
//
// A line plays on mSpeechStream (pedestrians on mPedSpeechStream), named by a
// text whose hash the stream index turns into an entry of the speech bank.
// One line may wait (pending) while the playing one fades out: a priority
// line. While it waits the one-shot players keep quiet.
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "audio/SoundCueDatabase.h"

namespace {

constexpr float kHitPedChance = 0.2f;
constexpr float kHitCarChance = 0.4f;
constexpr uint32_t kPedLineFlags = kSoundPlay3D;

}  // namespace

float GameSoundSystem::SpeechStreamVolume() const {
  float volume = GetSoundSettingsLevels().mSpeech;
  if (mSpeech.mbSpeechIgnoresStreamVolume != 1) volume *= mMixer.mStreamVolume;
  return volume;
}

void GameSoundSystem::ClearPendingSpeech() {
  mSpeech.mPendingPriority = 0;
  mSpeech.mbPendingFollowsSlowMo = 0;
  mSpeech.mPendingName[0] = '\0';
  mSpeech.mPendingExtra = 0;
}

int32_t GameSoundSystem::FindStreamIndex(const char* name) const { return mStreamIndex.Find(HashCueName(name)); }

bool GameSoundSystem::OpenSpeechLine(cSoundObjectStreamMulti& stream, const char* name, uint32_t playFlags) {
  return stream.Open(kSpeechBank, playFlags, FindStreamIndex(name));
}

// ---- Playing and queueing ------------------------------------------------------------------

void GameSoundSystem::PlaySpeechStream(const char* name, int32_t priority, int32_t followsSlowMo, int32_t extra) {
  if (IsTestStation() || name == nullptr || name[0] == '\0' || mSpeech.mPendingPriority != 0) return;
  // A longer name would be cut into the name of another line.
  if (std::strlen(name) >= sizeof mSpeech.mPendingName) {
    DebugPrintf("PlaySpeechStream: a line name of %u characters is refused (at most %u)\n", unsigned(std::strlen(name)),
                unsigned(sizeof mSpeech.mPendingName - 1));
    return;
  }
  auto makePending = [&]() {
    mSpeech.mPendingPriority = priority;
    mSpeech.mbPendingFollowsSlowMo = followsSlowMo;
    mSpeech.mPendingExtra = extra;
    std::memcpy(mSpeech.mPendingName, name, std::strlen(name) + 1);
  };
  if (IsStreamFree(&mSpeechStream)) {
    if (priority == 0) {
      if (!OpenSpeechLine(mSpeechStream, name, 0)) return;
      mSpeech.mbCurrentFollowsSlowMo = followsSlowMo;
      mSpeech.mCurrentPriority = 0;
      mSpeechStream.OwnParams().SetVolume(SpeechStreamVolume());
      mSpeechStream.Play();
    } else {
      mSpeechStream.Stop();
      makePending();
    }
    return;
  }
  // Busy: only a priority line replaces a line without one; anything else is
  // dropped.
  if (mSpeech.mCurrentPriority == 0 && priority != 0) makePending();
}

void GameSoundSystem::UpdateSpeech(float dt) {
  SpeechState& speech = mSpeech;
  const float step = kSpeechFadeRate * dt;
  float volume = GetSoundSettingsLevels().mSpeech;
  if (speech.mbStopSpeechRequested != 0) {
    speech.mSpeechFade -= step;
    if (speech.mSpeechFade < 0.0f) {
      speech.mbStopSpeechRequested = 0;
      speech.mCurrentPriority = 0;
      speech.mSpeechFade = 1.0f;
      StopSpeechStreams();
    }
    volume *= speech.mSpeechFade;
  } else if (speech.mPendingName[0] != '\0') {
    speech.mSpeechFade -= step;
    mMixer.mDuckLevel += step;
    if (speech.mSpeechFade < 0.0f) {
      speech.mSpeechFade = 1.0f;
      if (!OpenSpeechLine(mSpeechStream, speech.mPendingName, 0)) {
        // The line cannot be opened: it is dropped.
        ClearPendingSpeech();
        speech.mbCurrentFollowsSlowMo = 0;
        speech.mCurrentPriority = 0;
      } else if (mSpeechStream.Play()) {
        speech.mbCurrentFollowsSlowMo = speech.mbPendingFollowsSlowMo;
        speech.mCurrentPriority = speech.mPendingPriority;
        ClearPendingSpeech();
      }
      // A line that does not play stays pending for the next fade.
    }
    volume *= speech.mSpeechFade;
  } else if (!IsStreamFree(&mSpeechStream) && speech.mCurrentPriority != 0) {
    mMixer.mDuckLevel -= step;  // everything else ducks under a priority line
  } else {
    mMixer.mDuckLevel += step;
  }
  if (speech.mbSpeechIgnoresStreamVolume == 0) volume *= mMixer.mStreamVolume;
  SetSpeechStreamVolume(volume);
}

void GameSoundSystem::StopSpeechStream(bool wait) {
  if (IsTestStation()) return;
  mSpeechStream.Stop(wait);
}

void GameSoundSystem::RequestStopSpeech() {
  if (IsTestStation()) return;
  mSpeech.mbStopSpeechRequested = 1;
}

void GameSoundSystem::CancelPendingSpeech() {
  if (IsTestStation()) return;
  ClearPendingSpeech();
}

bool IsStreamFree(const cSoundObjectBase* stream) {
  if (stream == nullptr) return true;
  const uint32_t state = stream->GetState();
  return state != kSoundStatePlaying && state != kSoundStateDataEnded;
}

// ---- Names ----------------------------------------------------------------------------------

void GameSoundSystem::MakeSpeechStreamName(char* buffer, size_t capacity, int32_t kind, int32_t variant,
                                           int32_t rider) {
  if (kind < 0 || kind >= kSpeechKindCount) return;
  if (variant == -1) {
    const int32_t count = SpeechVariantCount(kind);
    const int32_t mask = SpeechNoRepeatMask(kind);
    if (mask >= 0) {
      variant = NoRepeatRandom(mNoRepeatMasks[mask], count, mRandom) + 1;
    } else if (count > 0) {
      variant = mRandom.GetInt(count) + 1;
    }
  }
  BuildSpeechStreamName(buffer, capacity, kind, variant, rider, mLevelSpeechFolder);
}

// ---- The lines of riders, the devil and pedestrians --------------------------------------

void GameSoundSystem::PlayRiderLine(int32_t kind, int32_t rider) {
  char name[kPendingNameBytes] = {};
  MakeSpeechStreamName(name, sizeof name, kind, -1, rider);
  PlaySpeechStream(name, 0, 1, 0);
}

void GameSoundSystem::PlayRiderHitPedLine(int32_t rider) {
  if (mRandom.GetFloat(1.0f) > kHitPedChance) return;
  PlayRiderLine(kSpeechHitPed, rider);
}

void GameSoundSystem::PlayRiderHitCarLine(int32_t rider) {
  if (mRandom.GetFloat(1.0f) > kHitCarChance) return;
  PlayRiderLine(kSpeechHitCar, rider);
}

void GameSoundSystem::PlayRiderCrashLine(int32_t rider) {
  mRandom.NextSeed();  // drawn, though the line always plays
  const SoundGameHooks& hooks = GetSoundGameHooks();
  const int32_t severity = hooks.firstPlayerInjurySeverity != nullptr ? hooks.firstPlayerInjurySeverity() : 0;
  const int32_t kind = severity == 2 ? kSpeechCrashBig : severity == 1 ? kSpeechCrashMedium : kSpeechCrashSmall;
  PlayRiderLine(kind, rider);
}

void GameSoundSystem::OnSessionEvent(int32_t event, int32_t) {
  if (event != kMissionSucceeded) return;
  char name[kPendingNameBytes] = {};
  MakeSpeechStreamName(name, sizeof name, kSpeechDevilTaskComplete, -1, 0);
  PlaySpeechStream(name, 1, 1, 0);
}

void GameSoundSystem::SessionEventThunk(void* user, int32_t event, int32_t value) {
  auto* listener = static_cast<SessionListener*>(user);
  if (listener != nullptr && listener->mpOwner != nullptr) listener->mpOwner->OnSessionEvent(event, value);
}

void GameSoundSystem::PlayPedLine(const cVector3& position, int32_t female) {
  if (IsTestStation()) return;
  const SoundGameHooks& hooks = GetSoundGameHooks();
  if (hooks.replayPlaying != nullptr && hooks.replayPlaying()) return;
  if (mSpeech.mPendingName[0] != '\0' || !IsStreamFree(&mSpeechStream)) return;
  float& timer = mRateTimers[kPedLineTimer];
  if (!(timer < 0.0f)) return;
  // Spent whether or not the line opens.
  timer = mRandom.GetFloat(kPedLineSpread) + kPedLineWait;
  char name[kPendingNameBytes] = {};
  MakeSpeechStreamName(name, sizeof name, female != 0 ? kSpeechPedFemale : kSpeechPedMale, -1, 0);
  mSpeech.mCurrentPriority = 0;
  if (!OpenSpeechLine(mPedSpeechStream, name, kPedLineFlags)) return;
  mPedSpeechStream.OwnParams().SetVolume(SpeechStreamVolume());
  mPedSpeechStream.Play();
  mPedSpeechStream.OwnParams().SetPosition(position);
}
