// InterfaceLoops: the four looping interface sounds of the game sound system
// (the slow-motion heartbeat, blood-bag gurgles A and B and the blood
// numbers). Each is one voice playing its cue's first sound looped, silent
// until its switch is on; every frame its level follows its switch at its
// cue's fade rate and its volume follows the level.
//
// Rules: main thread only. The loops own their voices: made on the first
// set-up, in the sound manager's tree until the loops go. A loop without a
// cue fades at kLoopFadeRate and gets no volume or pitch.
#pragma once

#include <cstdint>

class cSoundVoice;
struct SoundCue;

class InterfaceLoops {
 public:
  enum Loop : int32_t {
    kSlowmoHeart = 0,
    kBloodBagGurgleA = 1,
    kBloodBagGurgleB = 2,
    kBloodNumbers = 3,
    kCount = 4,
  };
  static constexpr float kLoopFadeRate = 3.0f;  // per second, a loop without a cue
  static constexpr uint32_t kTag = 240;

  InterfaceLoops() = default;
  ~InterfaceLoops();
  InterfaceLoops(const InterfaceLoops&) = delete;
  InterfaceLoops& operator=(const InterfaceLoops&) = delete;

  static bool IsLoop(int32_t loop) { return loop >= 0 && loop < kCount; }

  // The loop's voice made when absent, then set up again on the cue's first
  // sound and started silent at pitch 1. A cue without samples (or none)
  // leaves the voice as it was.
  void Setup(int32_t loop, const SoundCue* cue);
  // The level set-up's restart: switch off, the level cleared when asked,
  // and the voice set up again silent on the cue, as Setup does.
  void Restart(int32_t loop, const SoundCue* cue, bool clearLevel);
  // The level shut-down: each loop silent and stopped, heartbeat first.
  void StopAll();
  // The frame step; cues[i] is loop i's cue or null, the rest are the
  // mixer's effects level, duck level and slow-motion sample pitch.
  void Update(float dt, const SoundCue* const cues[kCount], float effects, float duck, float samplePitch);

  void SetSwitch(int32_t loop, bool on) {
    if (IsLoop(loop)) mbLoopOn[loop] = on ? 1 : 0;
  }
  // The loop's voice started again (on: it plays, silent until its level
  // rises) or stopped; nothing without a voice.
  void SetVoicePlaying(int32_t loop, bool on);
  int32_t GetSwitch(int32_t loop) const { return IsLoop(loop) ? mbLoopOn[loop] : 0; }
  float GetLevel(int32_t loop) const { return IsLoop(loop) ? mLoopLevel[loop] : 0.0f; }
  cSoundVoice* GetVoice(int32_t loop) const { return IsLoop(loop) ? mLoopVoices[loop] : nullptr; }

 private:
  // Sets the voice up on the cue's first sound and starts it silent.
  static void StartSilent(cSoundVoice* voice, const SoundCue& cue);

  cSoundVoice* mLoopVoices[kCount] = {};
  int32_t mbLoopOn[kCount] = {};
  float mLoopLevel[kCount] = {};
};
