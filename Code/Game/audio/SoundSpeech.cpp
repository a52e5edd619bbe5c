// SoundSpeech: speech lines, their queue and priorities, the speech step and
// the rider, devil and pedestrian lines (see SoundSpeech.h).
#include "audio/SoundSpeech.h"

#include <cstdio>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundHooks.h"
#include "audio/SoundCueDatabase.h"
#include "audio/SoundManager.h"
#include "audio/SoundMixer.h"

namespace {

// Decides which spoken line is heard and when, over a main stream and a separate one for
// pedestrians. A request becomes a name, the name's hash gives a stream index, and the line is
// opened from the speech bank. Lines without priority play at once or are dropped; priority lines
// wait in a single pending slot until Update has faded the speech and opens them. Update therefore
// has to run every frame, and it also moves the mixer's duck level. The shared state holds the
// current priority, the pending line and the fade.
constexpr float kHitPedChance = 0.2f;
constexpr float kHitCarChance = 0.4f;
constexpr uint32_t kPedLineFlags = kSoundPlay3D;

}  // namespace

// ---- Streams ------------------------------------------------------------------------------

void SoundSpeech::AddStreams() {
  // The streams are members, registered but not owned by the manager, so RemoveStreams must run
  // before this object goes away.
  SoundManager* manager = SoundManager::Instance();
  manager->AddObject(&mSpeechStream);
  manager->AddObject(&mPedSpeechStream);
}

void SoundSpeech::RemoveStreams() {
  SoundManager* manager = SoundManager::Instance();
  manager->RemoveObject(&mSpeechStream);
  manager->RemoveObject(&mPedSpeechStream);
}

void SoundSpeech::SetPitch(float pitch) {
  if (mState.mbCurrentFollowsSlowMo != 0) {
    mSpeechStream.SetPitchNow(pitch);
  } else {
    // A line that does not follow slow motion is put back to 1, or it would keep the pitch left by
    // an earlier line.
    mSpeechStream.OwnParams().SetPitch(1.0f);
  }
}

void SoundSpeech::SetVolume(float volume) { mSpeechStream.OwnParams().SetVolume(volume); }

void SoundSpeech::StopStreams() {
  mSpeechStream.Stop();
  mPedSpeechStream.Stop();
}

float SoundSpeech::LineVolume(float streamVolume) const {
  float volume = GetSoundSettingsLevels().mSpeech;
  if (mState.mbSpeechIgnoresStreamVolume != 1) volume *= streamVolume;
  return volume;
}

void SoundSpeech::ClearPending() {
  // Priority and name are cleared together because they are tested separately: Play looks at the
  // priority, Update at the name.
  mState.mPendingPriority = 0;
  mState.mbPendingFollowsSlowMo = 0;
  mState.mPendingName[0] = '\0';
  mState.mPendingExtra = 0;
}

int32_t SoundSpeech::FindStreamIndex(const char* name) const { return mStreamIndex.Find(HashCueName(name)); }

bool SoundSpeech::OpenLine(cSoundObjectStreamMulti& stream, const char* name, uint32_t playFlags) {
  return stream.Open(kSpeechBank, playFlags, FindStreamIndex(name));
}

// ---- Playing and queueing ------------------------------------------------------------------

void SoundSpeech::Play(const char* name, int32_t priority, int32_t followsSlowMo, int32_t extra, float streamVolume) {
  // While a line is pending any further request is dropped, whatever its priority. An empty name
  // is ignored too, which covers a name MakeName could not build.
  if (name == nullptr || name[0] == '\0' || mState.mPendingPriority != 0) return;
  // A longer name would be cut into the name of another line.
  if (std::strlen(name) >= sizeof mState.mPendingName) {
    DebugPrintf("PlaySpeechStream: a line name of %u characters is refused (at most %u)\n", unsigned(std::strlen(name)),
                unsigned(sizeof mState.mPendingName - 1));
    return;
  }
  auto makePending = [&]() {
    mState.mPendingPriority = priority;
    mState.mbPendingFollowsSlowMo = followsSlowMo;
    mState.mPendingExtra = extra;
    std::memcpy(mState.mPendingName, name, std::strlen(name) + 1);
  };
  if (IsStreamFree(&mSpeechStream)) {
    if (priority == 0) {
      // A line that fails to open leaves the current priority and slow-motion flag as they were.
      if (!OpenLine(mSpeechStream, name, 0)) return;
      mState.mbCurrentFollowsSlowMo = followsSlowMo;
      mState.mCurrentPriority = 0;
      mSpeechStream.OwnParams().SetVolume(LineVolume(streamVolume));
      mSpeechStream.Play();
    } else {
      // Even on a free stream a priority line is not opened here: it goes into the pending slot
      // and Update starts it after its fade.
      mSpeechStream.Stop();
      makePending();
    }
    return;
  }
  // Busy: only a priority line replaces a line without one; anything else is
  // dropped.
  if (mState.mCurrentPriority == 0 && priority != 0) makePending();
}

void SoundSpeech::Update(float dt, SoundMixer& mixer) {
  State& speech = mState;
  const float step = kFadeRate * dt;
  float volume = GetSoundSettingsLevels().mSpeech;
  // A stop request comes before a pending line, which stays in its slot and gets its own fade once
  // the stop is done.
  if (speech.mbStopSpeechRequested != 0) {
    speech.mSpeechFade -= step;
    if (speech.mSpeechFade < 0.0f) {
      speech.mbStopSpeechRequested = 0;
      speech.mCurrentPriority = 0;
      speech.mSpeechFade = 1.0f;
      StopStreams();
    }
    volume *= speech.mSpeechFade;
  } else if (speech.mPendingName[0] != '\0') {
    // Fades out what is playing before the switch. With the fade at 0.05 and a step of 0.1 it
    // falls below zero, so the new line is opened in this frame.
    speech.mSpeechFade -= step;
    mixer.mDuckLevel += step;
    if (speech.mSpeechFade < 0.0f) {
      // Back to 1 before the new line starts, so that it plays at full level from its first frame.
      speech.mSpeechFade = 1.0f;
      if (!OpenLine(mSpeechStream, speech.mPendingName, 0)) {
        // The line cannot be opened: it is dropped.
        ClearPending();
        // Without these resets the failed line's predecessor would still count as current and
        // could hold back later priority lines.
        speech.mbCurrentFollowsSlowMo = 0;
        speech.mCurrentPriority = 0;
      } else if (mSpeechStream.Play()) {
        speech.mbCurrentFollowsSlowMo = speech.mbPendingFollowsSlowMo;
        speech.mCurrentPriority = speech.mPendingPriority;
        ClearPending();
      }
      // A line that does not play stays pending for the next fade.
    }
    volume *= speech.mSpeechFade;
  } else if (!IsStreamFree(&mSpeechStream) && speech.mCurrentPriority != 0) {
    mixer.mDuckLevel -= step;  // everything else ducks under a priority line
  } else {
    // With no priority line playing, the level is raised again step by step.
    mixer.mDuckLevel += step;
  }
  if (speech.mbSpeechIgnoresStreamVolume == 0) volume *= mixer.mStreamVolume;
  SetVolume(volume);
}

bool IsStreamFree(const cSoundObjectBase* stream) {
  if (stream == nullptr) return true;
  const uint32_t state = stream->GetState();
  // A stream whose data has ended still counts as busy, so a new line does not cut off its tail.
  return state != kSoundStatePlaying && state != kSoundStateDataEnded;
}

// ---- Names ----------------------------------------------------------------------------------

void SoundSpeech::MakeName(char* buffer, size_t capacity, int32_t kind, int32_t variant, int32_t rider,
                           cRandom& random) {
  // An unknown kind leaves the buffer untouched, so callers pass a zeroed one and Play then
  // ignores the empty name.
  if (kind < 0 || kind >= kSpeechKindCount) return;
  // -1 asks for a random variant; any other value is used as given. Variants count from 1, hence
  // the + 1 on both draws.
  if (variant == -1) {
    const int32_t count = SpeechVariantCount(kind);
    const int32_t mask = SpeechNoRepeatMask(kind);
    // Kinds with a mask share their history through mNoRepeatMasks, so the mask must persist
    // between calls.
    if (mask >= 0) {
      variant = NoRepeatRandom(mNoRepeatMasks[mask], count, random) + 1;
    } else if (count > 0) {
      variant = random.GetInt(count) + 1;
    }
  }
  BuildSpeechStreamName(buffer, capacity, kind, variant, rider, mLevelFolder);
}

void SoundSpeech::SetLevelFolder(const char* root, const char* folder) {
  // The two parts are joined as they are, so any separator must be in root or folder. A result too
  // long for the buffer is cut but still terminated.
  std::snprintf(mLevelFolder, sizeof mLevelFolder, "%s%s", root, folder);
}

// ---- The lines of riders, the devil and pedestrians --------------------------------------

void SoundSpeech::PlayRiderLine(int32_t kind, int32_t rider, cRandom& random, float streamVolume) {
  char name[kPendingNameBytes] = {};
  MakeName(name, sizeof name, kind, -1, rider, random);
  // Priority 0: the line is heard only if the main stream is free at this moment and is never
  // queued.
  Play(name, 0, 1, 0, streamVolume);
}

void SoundSpeech::PlayRiderHitPedLine(int32_t rider, cRandom& random, float streamVolume) {
  // The draw comes before any check of the stream. A draw of 0.3 is refused here but would pass
  // the hit-car limit of 0.4.
  if (random.GetFloat(1.0f) > kHitPedChance) return;
  DebugPrintf("Speech: rider %d's hit-pedestrian line\n", static_cast<int>(rider));
  PlayRiderLine(kSpeechHitPed, rider, random, streamVolume);
}

void SoundSpeech::PlayRiderHitCarLine(int32_t rider, cRandom& random, float streamVolume) {
  if (random.GetFloat(1.0f) > kHitCarChance) return;
  DebugPrintf("Speech: rider %d's hit-car line\n", static_cast<int>(rider));
  PlayRiderLine(kSpeechHitCar, rider, random, streamVolume);
}

void SoundSpeech::PlayRiderCrashLine(int32_t rider, cRandom& random, float streamVolume) {
  // Removing the draw would shift every later result taken from the same generator.
  random.NextSeed();  // drawn, though the line always plays
  const SoundPlayerHooks& hooks = GetSoundPlayerHooks();
  // Without the hook the severity is 0, which selects the small crash line, as does any value
  // other than 1 or 2.
  const int32_t severity = hooks.firstPlayerInjurySeverity != nullptr ? hooks.firstPlayerInjurySeverity() : 0;
  const int32_t kind = severity == 2 ? kSpeechCrashBig : severity == 1 ? kSpeechCrashMedium : kSpeechCrashSmall;
  PlayRiderLine(kind, rider, random, streamVolume);
}

void SoundSpeech::PlayDevilTaskCompleteLine(cRandom& random, float streamVolume) {
  char name[kPendingNameBytes] = {};
  MakeName(name, sizeof name, kSpeechDevilTaskComplete, -1, 0, random);
  // Priority 1 lets the line replace one without priority; if another priority line is playing or
  // pending, it is dropped.
  Play(name, 1, 1, 0, streamVolume);
}

void SoundSpeech::PlayPedLine(const cVector3& position, int32_t female, float& timer, cRandom& random,
                              float streamVolume) {
  const SoundReplayHooks& hooks = GetSoundReplayHooks();
  if (hooks.playing != nullptr && hooks.playing()) return;
  // Pedestrians give way to the main speech: they stay quiet while it plays or has a line waiting.
  if (mState.mPendingName[0] != '\0' || !IsStreamFree(&mSpeechStream)) return;
  // The timer belongs to the caller and is not counted down here; a line is allowed only once it
  // is below zero.
  if (!(timer < 0.0f)) return;
  // Spent whether or not the line opens.
  timer = random.GetFloat(kPedLineSpread) + kPedLineWait;
  char name[kPendingNameBytes] = {};
  MakeName(name, sizeof name, female != 0 ? kSpeechPedFemale : kSpeechPedMale, -1, 0, random);
  // The main stream is free at this point, so the priority of its last line no longer applies.
  mState.mCurrentPriority = 0;
  if (!OpenLine(mPedSpeechStream, name, kPedLineFlags)) return;
  mPedSpeechStream.OwnParams().SetVolume(LineVolume(streamVolume));
  mPedSpeechStream.Play();
  mPedSpeechStream.OwnParams().SetPosition(position);
}
