// CueVoiceEmitter: a voice bound to one cue that swings its own volume,
// pitch and pan with the cue's three low-frequency oscillators, and starts
// and stops when its owner asks (the world emitter's enveloped cues).
//
// Rules: game thread only. The owner writes the multipliers, the requests
// and the source position directly; Update acts on them.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"
#include "audio/cSoundVoice.h"

class CueVoiceEmitter : public cSoundVoice {
 public:
  static constexpr uint32_t kLooping = 8;
  static constexpr uint32_t k3D = 2;
  static constexpr uint32_t kStereo = 16;
  static constexpr float kTwoPi = 6.2831855f;

  CueVoiceEmitter();

  // Stores cue and tag, picks the play flags from the cue, sets the voice up
  // for the cue's first sound and draws the oscillators' phases.
  void Setup(int32_t cue, uint32_t tag);
  void SetSourcePosition(const cVector3& position) { mSourcePosition = position; }
  bool Update(float dt) override;

  uint32_t GetPlayFlags() const { return mPlayFlags; }
  int32_t GetCue() const { return mCue; }

  float mVolumeMultiplier = 1.0f;
  float mPitchMultiplier = 1.0f;
  int32_t mbStartRequest = 0;
  int32_t mbStopRequest = 0;

 private:
  void SetupSample();

  uint32_t mPlayFlags = kLooping;
  uint32_t mTag = 0;
  int32_t mCue = -1;
  cVector3 mSourcePosition{0.0f, 0.0f, 0.0f};
  float mPhase[3] = {0.0f, 0.0f, 0.0f};
};
