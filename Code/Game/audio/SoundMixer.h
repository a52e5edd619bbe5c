// SoundMixer: the game sound system's mixing state: the three user volume
// groups (effects, music, speech), the speech duck level, the music's master
// volume and its target, the stream volume that pause menus mute with its
// stack of saved volumes, and the slow-motion amounts, pitch factors and the
// one-shot volume factor they give. The system's parts read these values
// directly and the frame step moves the fading ones toward their targets.
//
// Rules: main thread only. A value approaching a target moves by at most
// mFadeRate per second and never passes it; a frame time that is not above
// 0 moves nothing.
#pragma once

#include <cstdint>

class SoundMixer {
 public:
  static constexpr int32_t kStreamVolumeStackEntries = 4;
  static constexpr float kFadeRate = 2.0f;  // per second
  static constexpr float kMinDuckLevel = 0.25f;
  static constexpr float kMaxDuckLevel = 1.0f;

  // The pitch factors, the master volume and the smoothed stream amount
  // approach their targets; the one-shot volume factor follows: one-shots
  // fade out as the game slows below half speed.
  void Approach(float dt);
  void ClampDuckLevel();
  // Saves and mutes the stream volume; a push deeper than the stack mutes
  // and counts but saves nothing, so its pop keeps the volume muted.
  void PushStreamVolume();
  // Restores the last saved stream volume; without a push, the first entry.
  void PopStreamVolume();
  // Master volume, its target, the duck level and the effects volume to 1.
  void ResetVolumes();
  void SetSlowMo(float streamAmount, float sampleAmount) {
    mStreamSlowMo = streamAmount;
    mSampleSlowMo = sampleAmount;
  }
  void SetSlowMoSampleInfo(float offset, float slope) {
    mSampleSlowMoOffset = offset;
    mSampleSlowMoSlope = slope;
  }
  void SetSlowMoStreamInfo(float offset, float slope) {
    mStreamSlowMoOffset = offset;
    mStreamSlowMoSlope = slope;
  }

  float mEffectsVolume = 1.0f;
  float mMusicVolume = 0.6f;
  float mSpeechVolume = 1.0f;
  float mDuckLevel = 0.0f;
  float mMasterVolume = 1.0f;
  float mMasterVolumeTarget = 1.0f;
  float mGroundCrossfade = 10.0f;
  float mStreamVolume = 1.0f;
  int32_t mStreamVolumeDepth = 0;
  float mStreamVolumeStack[kStreamVolumeStackEntries] = {1.0f, 1.0f, 1.0f, 1.0f};
  float mStreamPitchFactor = 1.0f;
  float mSamplePitchFactor = 1.0f;
  float mStreamSlowMo = 1.0f;
  float mSampleSlowMo = 1.0f;
  float mSampleSlowMoOffset = 0.4f;
  float mSampleSlowMoSlope = 0.6f;
  float mStreamSlowMoOffset = 0.4f;
  float mStreamSlowMoSlope = 0.6f;
  float mSmoothedStreamSlowMo = 1.0f;
  float mFadeRate = kFadeRate;
  float mOneShotSlowMoVolume = 1.0f;
};
