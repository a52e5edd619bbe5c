// TrashSparkEffect: sparks at the trash bike's contacts.
#include "world/TrashSparkEffect.h"

#include "Kiln/cRandom.h"
#include "particles/ParticleChannels.h"
#include "particles/cParticleSystem.h"
#include "world/TrashContactEmission.h"

namespace {

cRandom sRandom;

}  // namespace

TrashSparkEffect::~TrashSparkEffect() = default;

// A system still bound keeps its channel handles and only the smoothed contact value is reset. If
// the manager or the system was absent, a later call tries again.
void TrashSparkEffect::Bind() {
  mSmoothedContacts = 0.0f;
  if (mSystem.Get() != nullptr) return;
  ParticleManager* manager = ParticleManager::GetInstance();
  if (manager == nullptr) return;
  mSystem = manager->FindSystem(kSystemName);
  cParticleSystem* system = mSystem.Get();
  if (system == nullptr) return;
  // Channel handles describe this system's record layout, so they are fetched only once it is
  // found and must be renewed with it.
  mWidthChannel = system->FindParameterF32(ParticleChannel::kWidth);
  mPositionChannel = system->FindParameter(ParticleChannel::kPosition);
  mVelocityChannel = system->FindParameter(ParticleChannel::kVelocity);
  mColourChannel = system->FindParameterF32(ParticleChannel::kColour);
  mFinalColourChannel = system->FindParameterF32(ParticleChannel::kFinalColour);
}

// Does nothing when the system is unbound or gives no record. Channels the system lacks are
// skipped one by one, so the spark still appears with the rest.
void TrashSparkEffect::EmitOne(const cVector3& position, const cVector3& velocity, float size) {
  cParticleSystem* system = mSystem.Get();
  if (system == nullptr) return;
  char* record = system->AllocParticle();
  if (record == nullptr) return;
  if (mWidthChannel.mOffset >= 0) cFieldLayout::Field<float>(record, mWidthChannel) = size;
  if (mPositionChannel.mOffset >= 0) cFieldLayout::Field<cVector3>(record, mPositionChannel) = position;
  if (mVelocityChannel.mOffset >= 0) cFieldLayout::Field<cVector3>(record, mVelocityChannel) = velocity;
  // The channel was looked up as a 32-bit float, but the packed colour is stored as raw bits in
  // those four bytes, not converted to a number.
  if (mColourChannel.mOffset >= 0) cFieldLayout::Field<uint32_t>(record, mColourChannel) = kColour;
  if (mFinalColourChannel.mOffset >= 0) cFieldLayout::Field<uint32_t>(record, mFinalColourChannel) = kFinalColour;
  system->EmitParticle(record);
}

// The shared contact routine gets this effect and its generator; the time step and material are
// dropped.
void TrashSparkEffect::EmitAtContact(float, const BodyContact& contact, uint32_t, const cVector3& tangential,
                                     float tangentialSpeed, const cVector3& normal, float normalSpeed) {
  EmitTrashContact(*this, sRandom, contact, tangential, tangentialSpeed, normal, normalSpeed);
}

// Empty on purpose of the interface: code holding a TrashEffect can call Burst without knowing
// which kind it has.
void TrashSparkEffect::Burst() {}

void TrashSparkEffect::KillAll() {
  if (cParticleSystem* system = mSystem.Get()) system->KillAllParticles();
}
