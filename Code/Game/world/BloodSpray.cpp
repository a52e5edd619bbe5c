// BloodSpray: one blood particle per ragdoll contact.
#include "world/BloodSpray.h"

#include <cmath>

#include "Kiln/cMatrix33.h"
#include "Kiln/cRandom.h"
#include "anim/Ragdoll.h"
#include "particles/ParticleChannels.h"
#include "particles/cParticleSystem.h"

namespace {

cRandom sRandom;

constexpr float kTwoPi = 6.2831855f;

}  // namespace

BloodSpray::~BloodSpray() = default;

// Does nothing once bound. The channel handles are looked up only when the system was found, and
// Spray relies on that by testing the system first.
void BloodSpray::Bind() {
  if (mSystem.Get() != nullptr) return;
  ParticleManager* manager = ParticleManager::GetInstance();
  if (manager == nullptr) return;
  mSystem = manager->FindSystem(kSystemName);
  if (cParticleSystem* system = mSystem.Get()) {
    mPositionChannel = system->FindParameter(ParticleChannel::kPosition);
    mVelocityChannel = system->FindParameter(ParticleChannel::kVelocity);
  }
}

void BloodSpray::KillAll() {
  if (cParticleSystem* system = mSystem.Get()) system->KillAllParticles();
}

void BloodSpray::Spray(const RagdollContact& contact) {
  cParticleSystem* system = mSystem.Get();
  if (system == nullptr) return;
  const float speedSquared = contact.mVelocity.LengthSquared();
  // A NaN speed would spread into the pool; such a contact sprays nothing.
  if (!std::isfinite(speedSquared)) return;
  char* record = system->AllocParticle();
  if (record == nullptr) return;
  // The squared speed is scaled and clamped to 0.5..1: speed 2 gives 0.4 and becomes 0.5, speed 3
  // gives 0.9, speed 4 gives 1.6 and becomes 1.
  float s = 0.1f * speedSquared;
  s = s < 0.5f ? 0.5f : (s > 1.0f ? 1.0f : s);
  if (mPositionChannel.mOffset >= 0) cFieldLayout::Field<cVector3>(record, mPositionChannel) = contact.mPoint;
  if (mVelocityChannel.mOffset >= 0) {
    cVector3& v = cFieldLayout::Field<cVector3>(record, mVelocityChannel);
    // Scales and turns the velocity already in the record, about the vertical axis. The contact's
    // velocity sets only the factor, not the direction.
    v = (v * s) * cMatrix33::RotationY(sRandom.GetFloat(1.0f) * kTwoPi);
  }
  // Comes last, after the fields are written.
  system->EmitParticle(record);
}
