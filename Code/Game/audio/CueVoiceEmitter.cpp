// CueVoiceEmitter: a cue's voice with its oscillators (see CueVoiceEmitter.h).
#include "audio/CueVoiceEmitter.h"

#include <cmath>

#include "Kiln/cRandom.h"
#include "audio/SoundCueDatabase.h"

namespace {

// The cue voices' own sequence (the oscillators' phases).
cRandom gCueVoiceRandom;

// Looks the cue up afresh on each call and gives null for a negative index, such as the initial
// -1, or while there is no database, so callers test the result.
const SoundCue* CueOf(int32_t index) {
  const SoundCueDatabase* database = SoundCueDatabase::Get();
  return database != nullptr && index >= 0 ? database->GetCue(index) : nullptr;
}

}  // namespace

CueVoiceEmitter::CueVoiceEmitter() = default;

void CueVoiceEmitter::SetupSample() {
  const SoundCue* cue = CueOf(mCue);
  if (cue == nullptr || !cue->HasSamples() || cue->mNumberOfSounds < 1) return;
  cSoundVoice::Setup(cue->mpBankIds[0], cue->mpSampleIndices[0], mPlayFlags, mTag);
}

void CueVoiceEmitter::Setup(int32_t cue, uint32_t tag) {
  mCue = cue;
  mTag = tag;
  mPlayFlags = kLooping;
  const SoundCue* c = CueOf(cue);
  if (c != nullptr && c->mIs3D != 0) {
    mPlayFlags |= k3D;
  } else if (c != nullptr && c->mIsStereo != 0) {
    mPlayFlags |= kStereo;
  }
  SetupSample();
  // Separate random phases keep voices of the same cue from swinging in step. A seed of 536870912
  // is half the divisor and gives half a turn, about 3.14.
  for (float& phase : mPhase) phase = float(gCueVoiceRandom.NextSeed()) / 1073741824.0f * kTwoPi;
}

bool CueVoiceEmitter::Update(float dt) {
  // The start is handled before the stop, so a voice asked for both in one frame ends up stopped.
  if (mbStartRequest != 0) {
    SetupSample();
    Play();
    mbStartRequest = 0;
  }
  if (mbStopRequest != 0) {
    Stop();
    mbStopRequest = 0;
  }
  const SoundCue* cue = CueOf(mCue);
  float sums[3] = {0.0f, 0.0f, 0.0f};  // volume, pitch, pan
  if (cue != nullptr) {
    for (int32_t k = 0; k < 3; ++k) {
      // A dt that is infinite or no number would stay in the phase for good, so it is skipped.
      if (std::isfinite(dt)) mPhase[k] += cue->mLFORateMod[k] * dt;
      if (mPhase[k] >= kTwoPi) mPhase[k] -= kTwoPi;
      const float s = std::sin(mPhase[k]) * cue->mLFOAmplitudeMod[k];
      const int32_t type = cue->mLFOType[k];
      // Oscillators of the same type add up; any type other than 0 or 1 swings the pan.
      sums[type == 0 ? 0 : (type == 1 ? 1 : 2)] += s;
    }
  }
  float volume = (1.0f + sums[0]) * mVolumeMultiplier;
  // The negated test also turns a volume that is no number into silence.
  volume = !(volume >= 0.0f) ? 0.0f : (volume > 1.0f ? 1.0f : volume);
  OwnParams().SetVolume(volume);
  OwnParams().SetPitch((1.0f + sums[1]) * mPitchMultiplier);
  OwnParams().SetPan(sums[2]);
  if ((mPlayFlags & k3D) != 0) OwnParams().SetPosition(mSourcePosition);
  return cSoundVoice::Update(dt);
}
