// The behaviours that move particles: momentum (world, local-frame and
// bouncing on a floor plane), spin, damping of speed and spin, gravity, and
// the streak behaviour that moves a spark and resets its screen samples.
//
// Rules:
// - Every key is optional, so Read fails only when a channel cannot be bound
//   (named in the wrong kind, or refused by the layout).
// - Motion never kills: UpdateParticle always returns true.
// - Damping caches its factor per frame time, so equal frames cost one power
//   per behaviour, not per particle. A half-life of 0 or less damps at once.
// - The bounce draws its spin factor from the shared RandomPlusMinus.
#pragma once

#include <cstdint>

#include "Kiln/cFieldLayout.h"
#include "Kiln/cVector.h"
#include "particles/ParticleComponents.h"

class cBehaviourMomentum : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourMomentum)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  bool UpdateParticle(float seconds, char* record) override;
  int32_t UpdateRecords(float seconds, char* const* records, int32_t count, uint8_t* dead) override;
  bool UpdatesInBatches() const override { return true; }

 private:
  cFieldLayout::Handle mPosition, mVelocity;
};

class cBehaviourLocalMomentum : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourLocalMomentum)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  bool UpdateParticle(float seconds, char* record) override;

 private:
  cFieldLayout::Handle mPosition, mPositionLocal, mVelocity, mPositionGlobal, mMatrixGlobal;
};

class cBehaviourMomentumBounce : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourMomentumBounce)
 public:
  // What is kept of the velocity along the floor, and returned off it.
  static constexpr float kKeepAlong = 0.95f;
  static constexpr float kBounceBack = 0.6666f;
  // The spin is scaled by 1 + RandomPlusMinus(kSpinChange).
  static constexpr float kSpinChange = 1.5f;

  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  bool UpdateParticle(float seconds, char* record) override;

 private:
  cFieldLayout::Handle mPosition, mVelocity, mFloorPlane, mAngularVelocity;
};

class cBehaviourAngularMomentum : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourAngularMomentum)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  bool UpdateParticle(float seconds, char* record) override;

 private:
  cFieldLayout::Handle mAngle, mAngularVelocity;
};

// The damping of a vector or float channel by a half-life in seconds.
class cBehaviourDampBase : public cParticleBehaviourBase {
 public:
 protected:
  // Reads "HalfLife" and the damped channel's name (key, default, kind).
  bool ReadDamping(cParticleSystem* system, cSerialiser* serialiser, const char* key, const char* defaultName,
                   const ParticleChannelKind& kind);
  // The factor for a frame of seconds, cached.
  float Factor(float seconds);

  float mHalfLife = 1.0f;
  float mCachedFactor = 0.5f;
  float mCachedSeconds = 1.0f;
  cFieldLayout::Handle mChannel;
};

class cBehaviourDampMomentum : public cBehaviourDampBase {
  DECLARE_DYNCREATE(cBehaviourDampMomentum)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  bool UpdateParticle(float seconds, char* record) override;
};

class cBehaviourDampAngularMomentum : public cBehaviourDampBase {
  DECLARE_DYNCREATE(cBehaviourDampAngularMomentum)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  bool UpdateParticle(float seconds, char* record) override;
};

class cBehaviourGravity : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourGravity)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  bool UpdateParticle(float seconds, char* record) override;
  int32_t UpdateRecords(float seconds, char* const* records, int32_t count, uint8_t* dead) override;
  bool UpdatesInBatches() const override { return true; }

 private:
  cVector3 mGravity{0.0f, -9.81f, 0.0f};  // world units per second squared
  cFieldLayout::Handle mVelocity;
};

class cBehaviourStreak : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourStreak)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Start(char* record) override;
  bool UpdateParticle(float seconds, char* record) override;

 private:
  cFieldLayout::Handle mPosition, mVelocity, mScreenPositionInxMax;
};
