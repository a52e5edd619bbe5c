// cSoundParams: the parameter record every sound object carries twice, its
// own values and the effective ones combined with its parent's. Each setter
// raises the field's dirty bit only when the value changes, so a value that
// is set again costs no device call.
//
// Rules: plain data, copied whole when a parent is absent; the dirty word
// says which fields changed since they were last applied.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

struct cSoundParams {
  // Dirty bits, which are also the inherit bits of the combinable fields.
  enum : uint32_t {
    kVolume = 1,
    kPitch = 2,  // pitch and base frequency
    kPosition = 4,
    kVelocity = 8,
    kPan = 16,
    kAux = 32,
    kDistance = 64,  // min and max distance
    kAll = 0x7F,
  };

  static constexpr float kFarDistance = 9999999.0f;
  // A frame time below this counts as 1/60 s in the velocity update.
  static constexpr float kMinFrameTime = 0.0001f;
  static constexpr float kDefaultFrameTime = 0.016666668f;

  float mVolume = 0.0f;
  float mPitch = 1.0f;
  float mPan = 0.0f;
  float mAux = 1.0f;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cVector3 mPreviousPosition{0.0f, 0.0f, 0.0f};
  cVector3 mVelocity{0.0f, 0.0f, 0.0f};
  uint32_t mDirty = 0;
  float mBaseFrequency = 1.0f;  // Hz of the attached sound
  cVector3 mListenerOffset{0.0f, 0.0f, 0.0f};
  float mListenerDistance = kFarDistance;
  float mMinDistance = 0.1f;
  float mMaxDistance = 1.0f;
  uint32_t mVelocityReset = 0;

  void SetVolume(float volume) { Set(mVolume, volume, kVolume); }
  void SetPitch(float pitch) { Set(mPitch, pitch, kPitch); }
  void SetPan(float pan) { Set(mPan, pan, kPan); }
  void SetAux(float aux) { Set(mAux, aux, kAux); }
  void SetBaseFrequency(float hz) { Set(mBaseFrequency, hz, kPitch); }
  void SetMinDistance(float distance) { Set(mMinDistance, distance, kDistance); }
  void SetMaxDistance(float distance) { Set(mMaxDistance, distance, kDistance); }
  // Also the previous position while the velocity-reset flag is raised.
  void SetPosition(const cVector3& position);
  void SetVelocity(const cVector3& velocity);

  // Derives the velocity from the move since the last update; dt in seconds
  // (below 0.0001, or not finite, counts as 1/60 s).
  void UpdateVelocity(float dt);

 private:
  void Set(float& field, float value, uint32_t bit) {
    if (field != value) mDirty |= bit;
    field = value;
  }
};
