// The behaviours that end particles: the lifetime (age and kill at the end of
// the life) and the emission rates, which let through at most one emission
// per period and kill the others at their first update.
//
// Rules:
// - The emission-rate state (accumulated seconds, pending flag, current
//   rate) belongs to the behaviour, so every emitter feeding one system
//   shares one rate.
// - The accumulator grows only in updates that follow an emission, at the
//   first particle the update visits.
// - A rate of 0 or less (or not a number) lets nothing through.
// - cBehaviourEmissionRateRand draws its rates from a generator of its own
//   (EmissionRateRandom), shared by all its instances (one per thread) and
//   never reseeded.
#pragma once

#include <cstdint>

#include "Kiln/cFieldLayout.h"
#include "particles/ParticleComponents.h"

class cRandom;

// The generator of the random emission rates.
cRandom& EmissionRateRandom();

class cBehaviourLifetime : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourLifetime)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Start(char* record) override;
  bool UpdateParticle(float seconds, char* record) override;
  int32_t UpdateRecords(float seconds, char* const* records, int32_t count, uint8_t* dead) override;
  bool UpdatesInBatches() const override { return true; }

 private:
  cFieldLayout::Handle mLife, mAge;
};

class cBehaviourEmissionRate : public cParticleBehaviourBase {
  DECLARE_DYNCREATE(cBehaviourEmissionRate)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Start(char* record) override;
  bool UpdateParticle(float seconds, char* record) override;

  float GetRate() const { return mRate; }

 protected:
  // Reads "KillParticleName" and binds the channel.
  bool ReadKillChannel(cParticleSystem* system, cSerialiser* serialiser);
  // The emission test; true when the particle passed it.
  bool Test(char* record);

  float mRate = 100.0f;  // particles per second
  float mAccumulated = 0.0f;
  uint32_t mPending = 0;
  cFieldLayout::Handle mKillParticle;
};

class cBehaviourEmissionRateRand : public cBehaviourEmissionRate {
  DECLARE_DYNCREATE(cBehaviourEmissionRateRand)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Start(char* record) override;

 private:
  void DrawRate();

  float mMinimum = 90.0f;
  float mMaximum = 100.0f;
};
