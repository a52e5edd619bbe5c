// BloodSpray: the rider's blood spray. While the rider bleeds, its blood
// trail hands it ragdoll contacts, and each gives one particle of the
// "BloodSpray" system at the contact, leaving in a random compass direction
// at half to full initial speed.
//
// Rules: the system is bound once (Setup); when it is not loaded then, the
// spray stays silent for its life. A contact whose velocity is not finite
// sprays nothing. One generator for every blood spray. Main thread only.
#pragma once

#include "Kiln/cFieldLayout.h"
#include "anim/AnimHooks.h"
#include "particles/ParticleManager.h"

class BloodSpray : public BloodSprayEmitter {
 public:
  static constexpr const char* kSystemName = "BloodSpray";

  BloodSpray() = default;
  ~BloodSpray() override;

  void Setup() { Bind(); }
  void KillAll();
  void Bind();
  // One blood particle at the contact.
  void Spray(const RagdollContact& contact) override;

  bool IsBound() const { return mSystem.Get() != nullptr; }

 private:
  ParticleHandle mSystem;
  cFieldLayout::Handle mPositionChannel;
  cFieldLayout::Handle mVelocityChannel;
};
