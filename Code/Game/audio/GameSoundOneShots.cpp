// GameSoundSystem: the one-shot sounds of smashed scenery (see
// GameSoundSystem.h).
#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"

#include "audio/SoundCueDatabase.h"

namespace {

constexpr float kTimerRestart = 0.4f;  // seconds, times a random fraction
constexpr int32_t kSmasherBreakTimer = 13;
constexpr int32_t kSmasherCollisionTimers[2] = {11, 12};

// The sequence other callers of one-shots share, apart from the system's own.
cRandom gSharedRandom;

float Clamp01(float value) { return !(value >= 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value); }

}  // namespace

int32_t GameSoundSystem::PickVariant(const SoundCue& cue, int32_t* lastVariant) {
  const int32_t n = cue.mNumberOfSounds;
  if (n <= 1) return 0;
  int32_t variant = mRandom.GetInt(n);
  if (lastVariant == nullptr) return variant;
  if (variant == *lastVariant) variant = variant + 1 < n ? variant + 1 : 0;
  *lastVariant = variant;
  return variant;
}

void GameSoundSystem::PlayOneShot3DSound(const SoundCue& cue, int32_t variant, const cVector3& position, float volume,
                                         float pitch) {
  if (!cue.HasSamples() || variant < 0 || variant >= cue.mNumberOfSounds) return;
  cSoundObjectCollection& collection = cue.mType == 0 ? mListenerOneShots : mWorldOneShots;
  // A collection with no free voice drops the sound.
  collection.Play3D(cue.mpBankIds[variant], cue.mpSampleIndices[variant], &position, volume, pitch, cue.mMinAudDist,
                    cue.mMaxAudDist);
}

void GameSoundSystem::PlaySmasherBreak(int32_t cue, const cVector3& position) {
  if (mSpeech.GetState().mPendingPriority != 0) return;
  float& timer = mRateTimers[kSmasherBreakTimer];
  if (!(timer < 0.0f)) return;
  timer = mRandom.GetFloat(1.0f) * kTimerRestart;
  // Recorded even when the cue proves to be missing, as the replay plays it
  // through the same checks.
  if (SoundEventRecord* record = mEvents.Record(kSoundEventSmasherBreak, position)) record->mCue = cue;
  const SoundCue* found = CueAt(cue);
  if (found == nullptr) return;
  const int32_t variant = PickVariant(*found, &mSmasherBreakVariant);
  const float pitch = found->mSlowMo != 0 ? mMixer.mSamplePitchFactor : 1.0f;
  // Which bank a break sounds from is otherwise only heard, not seen.
  if (found->HasSamples() && variant >= 0 && variant < found->mNumberOfSounds)
    DebugTrace("Smasher break: sample %d of bank %d\n", static_cast<int>(found->mpSampleIndices[variant]),
               static_cast<int>(found->mpBankIds[variant]));
  PlayOneShot3DSound(*found, variant, position, mMixer.mDuckLevel * found->mVolume, pitch);
}

void GameSoundSystem::PlaySmasherCollision(int32_t cue, const cVector3& position, float scale) {
  if (mSpeech.GetState().mPendingPriority != 0) return;
  float& first = mRateTimers[kSmasherCollisionTimers[0]];
  float& second = mRateTimers[kSmasherCollisionTimers[1]];
  if (first < 0.0f) {
    first = mRandom.GetFloat(1.0f) * kTimerRestart;
  } else if (second < 0.0f) {
    second = gSharedRandom.GetFloat(kTimerRestart);
  } else {
    return;
  }
  const SoundCue* found = CueAt(cue);
  if (found == nullptr) return;
  const int32_t variant = PickVariant(*found, &mSmasherCollisionVariant);
  const float pitch = found->mSlowMo != 0 ? mMixer.mSamplePitchFactor : 1.0f;
  PlayOneShot3DSound(*found, variant, position, Clamp01(mMixer.mDuckLevel * found->mVolume * scale), pitch);
}
