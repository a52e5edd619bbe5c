// SoundMixer: the mixing state's steps (see SoundMixer.h).
#include "audio/SoundMixer.h"

namespace {

// Moves value toward target by at most step, never past it. A step that is
// not above 0 (a negative or NaN frame time) moves nothing.
void MoveToward(float& value, float target, float step) {
  if (!(step > 0.0f)) return;
  if (value < target) {
    value = value + step < target ? value + step : target;
  } else if (value > target) {
    value = value - step > target ? value - step : target;
  }
}

// NaN falls to the bottom.
float Clamp(float value, float low, float high) { return !(value >= low) ? low : (value > high ? high : value); }

}  // namespace

void SoundMixer::Approach(float dt) {
  const float step = mFadeRate * dt;
  MoveToward(mSamplePitchFactor, mSampleSlowMoSlope * mSampleSlowMo + mSampleSlowMoOffset, step);
  MoveToward(mStreamPitchFactor, mStreamSlowMoSlope * mStreamSlowMo + mStreamSlowMoOffset, step);
  MoveToward(mMasterVolume, mMasterVolumeTarget, step);
  MoveToward(mSmoothedStreamSlowMo, mStreamSlowMo, step);
  mOneShotSlowMoVolume = Clamp(2.0f * mSmoothedStreamSlowMo - 1.0f, 0.0f, 1.0f);
}

void SoundMixer::ClampDuckLevel() { mDuckLevel = Clamp(mDuckLevel, kMinDuckLevel, kMaxDuckLevel); }

void SoundMixer::PushStreamVolume() {
  if (mStreamVolumeDepth >= 0 && mStreamVolumeDepth < kStreamVolumeStackEntries) {
    mStreamVolumeStack[mStreamVolumeDepth] = mStreamVolume;
  }
  ++mStreamVolumeDepth;
  mStreamVolume = 0.0f;
}

void SoundMixer::PopStreamVolume() {
  mStreamVolumeDepth = mStreamVolumeDepth > 0 ? mStreamVolumeDepth - 1 : 0;
  if (mStreamVolumeDepth < kStreamVolumeStackEntries) mStreamVolume = mStreamVolumeStack[mStreamVolumeDepth];
}

void SoundMixer::ResetVolumes() {
  mMasterVolume = 1.0f;
  mMasterVolumeTarget = 1.0f;
  mDuckLevel = 1.0f;
  mEffectsVolume = 1.0f;
}
