// The behaviours that change how a particle looks: width and height growth,
// colour blending over the particle's life, fading in and out (with or
// without a delay) and stepping the animation frame.
//
// Rules:
// - Every key is optional; Read fails only when a channel cannot be bound.
// - None of them kills a particle.
// - Life, fade times of 0 or less never give NaN: a particle without a life
//   shows its final colour and last frame, a fade without a time is instant.
// - Colour bytes are truncated toward zero keeping their low 8 bits, as a
//   byte store does; the life fraction of the colour fade is not clamped.
#pragma once

#include <cstdint>

#include "Kiln/cFieldLayout.h"
#include "particles/ParticleComponents.h"

class cBehaviourWidenFromCentre : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourWidenFromCentre)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  bool UpdateParticle(float seconds, char* record) override;

 private:
  cFieldLayout::Handle mWidth, mWidthRate;
};

class cBehaviourHeightenFromCentre : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourHeightenFromCentre)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  bool UpdateParticle(float seconds, char* record) override;

 private:
  cFieldLayout::Handle mHeight, mHeightRate;
};

// Grows the height upwards from the particle's base: the centre rises by
// half of what the height gains.
class cBehaviourHeightenFromBase : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourHeightenFromBase)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  bool UpdateParticle(float seconds, char* record) override;

 private:
  cFieldLayout::Handle mHeight, mPosition, mHeightRate;
};

class cBehaviourExpandFromCentre : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourExpandFromCentre)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  bool UpdateParticle(float seconds, char* record) override;

 private:
  cFieldLayout::Handle mWidth, mHeight, mExpandRate;
};

class cBehaviourColourFade : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourColourFade)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Start(char* record) override;
  bool UpdateParticle(float seconds, char* record) override;
  int32_t UpdateRecords(float seconds, char* const* records, int32_t count, uint8_t* dead) override;
  bool UpdatesInBatches() const override { return true; }

 private:
  cFieldLayout::Handle mStartColour, mFinalColour, mColour, mLife, mAge;
};

class cBehaviourFadeInOut : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourFadeInOut)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  bool UpdateParticle(float seconds, char* record) override;
  int32_t UpdateRecords(float seconds, char* const* records, int32_t count, uint8_t* dead) override;
  bool UpdatesInBatches() const override { return true; }

  // min(age / fade-in, (life - age) / fade-out) clamped to [0, 1].
  static float FadeAt(float life, float age, float fadeIn, float fadeOut);

 private:
  cFieldLayout::Handle mLife, mAge, mFade, mFadeInTime, mFadeOutTime;
};

class cBehaviourDelayedFadeInOut : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourDelayedFadeInOut)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  bool UpdateParticle(float seconds, char* record) override;

 private:
  cFieldLayout::Handle mLife, mAge, mFade, mDelay, mFadeInTime, mFadeOutTime;
};

class cBehaviourPlayAnimation : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourPlayAnimation)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  bool UpdateParticle(float seconds, char* record) override;

 private:
  cParticleSystem* mpSystem = nullptr;
  cFieldLayout::Handle mAge, mLife, mIndex;
};
