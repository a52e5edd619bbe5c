// InterfaceLoops: the looping interface sounds (see InterfaceLoops.h).
#include "audio/InterfaceLoops.h"

#include <initializer_list>

#include "audio/SoundCueDatabase.h"
#include "audio/SoundManager.h"
#include "audio/cSoundVoice.h"

namespace {

// NaN falls to the bottom.
float Clamp01(float value) { return !(value >= 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value); }

// The voice's constructor call and StartSilent both take their flags from here, so a cue gives the
// same play flags whether its voice is new or set up again.
uint32_t LoopFlags(const SoundCue& cue) {
  return kSoundPlayLooping | (cue.mIsStereo != 0 ? uint32_t(kSoundPlayStereo) : 0u);
}

}  // namespace

// A voice leaves the manager's tree before it is deleted, so the tree keeps no pointer to freed
// memory.
InterfaceLoops::~InterfaceLoops() {
  SoundManager* manager = SoundManager::Instance();
  for (cSoundVoice*& voice : mLoopVoices) {
    if (voice == nullptr) continue;
    voice->Stop();
    manager->RemoveObject(voice);
    delete voice;
    voice = nullptr;
  }
}

// Volume and pitch are set before Play, so the loop's first moment is already silent. When the
// voice's Setup fails, it is neither reset nor started.
void InterfaceLoops::StartSilent(cSoundVoice* voice, const SoundCue& cue) {
  if (!voice->Setup(cue.mpBankIds[0], cue.mpSampleIndices[0], LoopFlags(cue), kTag)) return;
  voice->OwnParams().SetVolume(0.0f);
  voice->OwnParams().SetPitch(1.0f);
  voice->Play();
}

void InterfaceLoops::Setup(int32_t loop, const SoundCue* cue) {
  if (!IsLoop(loop) || cue == nullptr || !cue->HasSamples()) return;
  // A reference to the slot, so the voice made below is stored in the array.
  cSoundVoice*& voice = mLoopVoices[loop];
  if (voice == nullptr) {
    voice = new cSoundVoice(cue->mpBankIds[0], cue->mpSampleIndices[0], LoopFlags(*cue), kTag);
    if (voice == nullptr) return;
    SoundManager::Instance()->AddObject(voice);
  }
  StartSilent(voice, *cue);
}

void InterfaceLoops::Restart(int32_t loop, const SoundCue* cue, bool clearLevel) {
  if (!IsLoop(loop)) return;
  // A kept level matters because Update turns it back into volume: with the switch now off, a
  // level of 0.6 at rate 3 becomes 0.3 after 0.1 s, so the sound fades rather than cuts.
  if (clearLevel) mLoopLevel[loop] = 0.0f;
  mbLoopOn[loop] = 0;
  cSoundVoice* voice = mLoopVoices[loop];
  if (voice == nullptr || cue == nullptr || !cue->HasSamples()) return;
  StartSilent(voice, *cue);
}

void InterfaceLoops::SetVoicePlaying(int32_t loop, bool on) {
  cSoundVoice* voice = IsLoop(loop) ? mLoopVoices[loop] : nullptr;
  if (voice == nullptr) return;
  if (on) {
    voice->Play();
  } else {
    voice->Stop();
  }
}

void InterfaceLoops::StopAll() {
  for (int32_t loop : {kSlowmoHeart, kBloodBagGurgleA, kBloodBagGurgleB, kBloodNumbers}) {
    cSoundVoice* voice = mLoopVoices[loop];
    // A loop without a voice is skipped whole and keeps its level and switch.
    if (voice == nullptr) continue;
    mLoopLevel[loop] = 0.0f;
    mbLoopOn[loop] = 0;
    voice->OwnParams().SetVolume(0.0f);
    voice->Stop();
  }
}

void InterfaceLoops::Update(float dt, const SoundCue* const cues[kCount], float effects, float duck,
                            float samplePitch) {
  for (int32_t loop = 0; loop < kCount; ++loop) {
    const SoundCue* cue = cues[loop];
    // One rate serves both rise and fall, in level per second.
    const float rate = cue != nullptr ? cue->mFadeOutTimeMod : kLoopFadeRate;
    float& level = mLoopLevel[loop];
    level = Clamp01(mbLoopOn[loop] != 0 ? level + rate * dt : level - rate * dt);
    cSoundVoice* voice = mLoopVoices[loop];
    // The level has already moved by here, so it follows the switch even while there is nothing to
    // play.
    if (voice == nullptr || cue == nullptr) continue;
    voice->OwnParams().SetVolume(effects * cue->mVolume * level * duck);
    if (cue->mSlowMo != 0) voice->OwnParams().SetPitch(samplePitch);
  }
}
