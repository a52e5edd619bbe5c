// The lifetime and emission-rate behaviours (see ParticleLifeBehaviours.h).
#include "particles/ParticleLifeBehaviours.h"

#include <cfloat>

#include "Kiln/cRandom.h"
#include "particles/cParticleSystem.h"

namespace {

using namespace ParticleChannel;

// Ends particles when their age reaches their life, or when they were emitted faster than a rate
// allows. Each Read binds named channels to handles and adds the behaviour to the system only once
// binding has succeeded. The rate behaviours decide in Start, leave the verdict in the record's
// kill channel and act on it in UpdateParticle, which also advances the clock that Test compares
// with the period.
template <typename T>
T& At(char* record, cFieldLayout::Handle handle) {
  return cFieldLayout::Field<T>(record, handle);
}

}  // namespace

cRandom& EmissionRateRandom() {
  thread_local cRandom generator;
  return generator;
}

// ---- Lifetime ---------------------------------------------------------------------------------

bool cBehaviourLifetime::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char life[kNameBytes], age[kNameBytes];
  ReadChannelName(serialiser, "LifeName", kLife, life);
  ReadChannelName(serialiser, "AgeName", kAge, age);
  if (!system->BindChannel(mLife, life, kChannelF32) || !system->BindChannel(mAge, age, kChannelF32)) return false;
  system->AddBehaviour(this);
  return true;
}

void cBehaviourLifetime::Start(char* record) { At<float>(record, mAge) = 0.0f; }

bool cBehaviourLifetime::UpdateParticle(float seconds, char* record) {
  float& age = At<float>(record, mAge);
  age += seconds;
  return age < At<float>(record, mLife);
}

// Two passes: the first ages the records and notes whether one died, the second writes the marks.
// When 0 is returned, dead has not been written, so the caller must not read it.
int32_t cBehaviourLifetime::UpdateRecords(float seconds, char* const* records, int32_t count, uint8_t* dead) {
  const cFieldLayout::Handle ageHandle = mAge, lifeHandle = mLife;
  bool anyDied = false;
  for (int32_t k = 0; k < count; ++k) {
    float& age = At<float>(records[k], ageHandle);
    age += seconds;
    // Written as !(age < life) so that a NaN counts as dead, as it does in UpdateParticle.
    anyDied |= !(age < At<float>(records[k], lifeHandle));
  }
  if (!anyDied) return 0;
  // The marks from the ages just stored: the same test.
  int32_t died = 0;
  for (int32_t k = 0; k < count; ++k) {
    dead[k] = !(At<float>(records[k], ageHandle) < At<float>(records[k], lifeHandle));
    died += dead[k];
  }
  return died;
}

// ---- Emission rates ---------------------------------------------------------------------------

bool cBehaviourEmissionRate::ReadKillChannel(cParticleSystem* system, cSerialiser* serialiser) {
  char kill[kNameBytes];
  ReadChannelName(serialiser, "KillParticleName", kKillParticle, kill);
  return system->BindChannel(mKillParticle, kill, kChannelU32);
}

bool cBehaviourEmissionRate::Read(cParticleSystem* system, cSerialiser* serialiser) {
  mRate = 100.0f;
  serialiser->Serialise("EmissionRate", &mRate, -FLT_MAX, FLT_MAX);
  mAccumulated = 0.0f;
  mPending = 0;
  if (!ReadKillChannel(system, serialiser)) return false;
  system->AddBehaviour(this);
  return true;
}

bool cBehaviourEmissionRate::Test(char* record) {
  // Set for refused particles too, or the clock would never leave the 0 set by Read. At rate 4
  // (period 0.25), with one emission and then a 0.125 second update per frame, the tests see 0,
  // 0.125, 0.25 and 0.375; only the last passes, because equality is refused.
  mPending = 1;
  // A rate of 0 or less passes nothing (1 / rate would let negatives through).
  if (!(mRate > 0.0f) || 1.0f / mRate >= mAccumulated) {
    At<uint32_t>(record, mKillParticle) = 1;
    return false;
  }
  mAccumulated = 0.0f;
  At<uint32_t>(record, mKillParticle) = 0;
  return true;
}

void cBehaviourEmissionRate::Start(char* record) { Test(record); }

bool cBehaviourEmissionRate::UpdateParticle(float seconds, char* record) {
  // The first particle visited takes the flag, so a frame's seconds are added once, however many
  // particles follow.
  if (mPending != 0) {
    mPending = 0;
    mAccumulated += seconds;
  }
  return At<uint32_t>(record, mKillParticle) == 0;
}

void cBehaviourEmissionRateRand::DrawRate() {
  mRate = mMinimum + EmissionRateRandom().GetFloat(1.0f) * (mMaximum - mMinimum);
}

bool cBehaviourEmissionRateRand::Read(cParticleSystem* system, cSerialiser* serialiser) {
  mMinimum = 90.0f;
  mMaximum = 100.0f;
  serialiser->Serialise("EmissionRateMin", &mMinimum, -FLT_MAX, FLT_MAX);
  serialiser->Serialise("EmissionRateMax", &mMaximum, -FLT_MAX, FLT_MAX);
  mAccumulated = 0.0f;
  mPending = 0;
  if (!ReadKillChannel(system, serialiser)) return false;
  DrawRate();
  system->AddBehaviour(this);
  return true;
}

// The rate is redrawn only after a pass, so the attempts within one period are all tested against
// the same rate.
void cBehaviourEmissionRateRand::Start(char* record) {
  if (Test(record)) DrawRate();
}
