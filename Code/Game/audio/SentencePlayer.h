// SentencePlayer: a varying loop made of one cue's first three sounds. All
// three loop at once on voices of their own; only the lead is heard, and
// every SampleLength seconds another of the three, chosen at random, takes
// over with an overlap of SampleOverLap seconds: a sine/cosine cross-fade
// with CodeCrossFade, else both at full volume.
//
// Rules:
// - Game thread only; the owner adds it to the sound tree, sets its user
//   flag and position, and deletes it after removing it.
// - A cue of fewer than three sounds plays the ones it has: two alternate,
//   one plays steadily, none plays nothing (said once).
// - The voices take their pitch from the rate (1.0); the player's own pitch
//   is not passed on.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"
#include "audio/cSoundObject.h"

class cSoundVoice;
struct SoundCue;

class SentencePlayer : public cSoundObject {
 public:
  static constexpr int32_t kVoices = 3;
  static constexpr uint32_t kLooping = 8;
  static constexpr uint32_t k3D = 2;
  static constexpr float kQuarterTurn = 1.5707964f;

  SentencePlayer();
  ~SentencePlayer() override;

  // Makes the missing voices (children of this player), then Start.
  void Setup(int32_t cue, uint32_t flags, uint32_t tag, bool startFull);
  // Sets the voices up for the cue's sounds 0, 1 and 2, silent and playing;
  // the lead is voice 0, the previous lead voice 1.
  void Start(int32_t cue, bool startFull);
  bool Update(float dt) override;

  cSoundVoice* GetVoice(int32_t i) const { return i >= 0 && i < kVoices ? mpVoices[i] : nullptr; }
  int32_t GetOrder(int32_t i) const { return i >= 0 && i < kVoices ? mOrder[i] : -1; }
  int32_t GetCue() const { return mCue; }

  int32_t mbUser = 1;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};

 private:
  void Rotate();

  cSoundVoice* mpVoices[kVoices] = {};
  uint32_t mPlayFlags = 0;
  uint32_t mTag = 0;
  int32_t mCue = -1;
  int32_t mbStartFull = 0;
  float mRate = 1.0f;
  float mProgress = 0.0f;
  int32_t mOrder[kVoices] = {0, 1, 2};
  int32_t mSoundCount = 0;
  cVector3 mPlacedPosition{0.0f, 0.0f, 0.0f};
};
