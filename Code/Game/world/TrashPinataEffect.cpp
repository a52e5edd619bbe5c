// TrashPinataEffect: sweets at the pinata's contacts and its burst.
#include "world/TrashPinataEffect.h"

#include "Kiln/cRandom.h"
#include "particles/ParticleChannels.h"
#include "particles/cParticleSystem.h"
#include "world/TrashContactEmission.h"
#include "world/TrashObject.h"

namespace {

cRandom sRandom;

// The divisor is 2 to the power 30. Burst maps a result in 0..1 to -1..1, so 0.25 becomes -0.5.
float Fraction() { return static_cast<float>(sRandom.NextSeed()) / 1073741824.0f; }

}  // namespace

TrashPinataEffect::~TrashPinataEffect() = default;

// Can be called again: a first system still bound ends the sweets loop at once. The smoothed
// contact value is reset even when there is no particle manager.
void TrashPinataEffect::Bind() {
  mSmoothedContacts = 0.0f;
  ParticleManager* manager = ParticleManager::GetInstance();
  if (manager == nullptr) return;
  for (int i = 0; i < kSweetsSystems; ++i) {
    if (mSweets[i].Get() != nullptr) break;
    mSweets[i] = manager->FindSystem(kSweetsNames[i]);
    cParticleSystem* system = mSweets[i].Get();
    // Later systems stay unbound after a missing one, which fits EmitOne, as it stops at the first
    // empty handle.
    if (system == nullptr) break;
    mSweetsPosition[i] = system->FindParameter(ParticleChannel::kPosition);
    mSweetsVelocity[i] = system->FindParameter(ParticleChannel::kVelocity);
    mSweetsColour[i] = system->FindParameterF32(ParticleChannel::kColour);
  }
  // Looked up apart from the sweets, so the doll can burst even when a sweets system is missing.
  if (mDoll.Get() == nullptr) {
    mDoll = manager->FindSystem(kDollName);
    if (cParticleSystem* system = mDoll.Get()) mDollPosition = system->FindParameter(ParticleChannel::kPosition);
  }
}

// One call adds up to three particles, one per system, all with the same position and velocity.
// The size is ignored.
void TrashPinataEffect::EmitOne(const cVector3& position, const cVector3& velocity, float) {
  for (int i = 0; i < kSweetsSystems; ++i) {
    cParticleSystem* system = mSweets[i].Get();
    if (system == nullptr) return;
    char* record = system->AllocParticle();
    if (record == nullptr) return;
    // A negative offset means the system has no such channel; writing through it would land
    // outside the field. The record must be filled before EmitParticle takes it.
    if (mSweetsPosition[i].mOffset >= 0) cFieldLayout::Field<cVector3>(record, mSweetsPosition[i]) = position;
    if (mSweetsVelocity[i].mOffset >= 0) cFieldLayout::Field<cVector3>(record, mSweetsVelocity[i]) = velocity;
    system->EmitParticle(record);
  }
}

// Passes the contact to the routine the spark effect also uses, with this effect and its
// generator; the time step and material are not used.
void TrashPinataEffect::EmitAtContact(float, const BodyContact& contact, uint32_t, const cVector3& tangential,
                                      float tangentialSpeed, const cVector3& normal, float normalSpeed) {
  EmitTrashContact(*this, sRandom, contact, tangential, tangentialSpeed, normal, normalSpeed);
}

void TrashPinataEffect::Burst() {
  if (mpOwner == nullptr) return;
  const cVector3 centre = mpOwner->GetPosition();
  if (cParticleSystem* doll = mDoll.Get()) {
    // The pool bounds the loop: every allocation takes one free slot.
    for (char* record = doll->AllocParticle(); record != nullptr; record = doll->AllocParticle()) {
      if (mDollPosition.mOffset >= 0) {
        // Adds the centre to the position already in the record instead of replacing it, so any
        // spread held there is kept round the pinata.
        cVector3& p = cFieldLayout::Field<cVector3>(record, mDollPosition);
        p = p + centre;
      }
      doll->EmitParticle(record);
    }
  }
  // Each round goes through EmitOne, so 30 rounds give up to 90 particles. They start 1 unit above
  // the centre, with velocity components between -2 and 2 for fractions in 0..1.
  for (int i = 0; i < kBurstSweets; ++i) {
    const float q1 = Fraction() * 2.0f - 1.0f;
    const float q2 = Fraction() * 2.0f - 1.0f;
    const float q3 = Fraction() * 2.0f - 1.0f;
    EmitOne(centre + cVector3(0.0f, 1.0f, 0.0f), cVector3(q1, q2, q3) * 2.0f, 0.0f);
  }
}

// Empties the whole systems instead of picking out this pinata's particles. Handles that never
// found a system are skipped.
void TrashPinataEffect::KillAll() {
  for (const ParticleHandle& handle : mSweets) {
    if (cParticleSystem* system = handle.Get()) system->KillAllParticles();
  }
  if (cParticleSystem* doll = mDoll.Get()) doll->KillAllParticles();
}
