// TrashSparkEffect: the trash bike's sparks where it scrapes, into
// "Spark01", blue-white fading to white. It has no burst.
//
// Rules: bound once at creation; one generator for every trash bike. Main
// thread, inside the physics step.
#pragma once

#include <cstdint>

#include "Kiln/cFieldLayout.h"
#include "particles/ParticleManager.h"
#include "world/TrashEffect.h"

class TrashSparkEffect : public TrashEffect {
 public:
  static constexpr const char* kSystemName = "Spark01";
  // Packed ARGB: a 255, r 100, g 150, b 255; and opaque white.
  static constexpr uint32_t kColour = 0xFF6496FFu;
  static constexpr uint32_t kFinalColour = 0xFFFFFFFFu;

  explicit TrashSparkEffect(TrashObject* owner) : TrashEffect(owner) {}
  ~TrashSparkEffect() override;

  void Burst() override;
  void KillAll() override;
  void Bind() override;
  void EmitOne(const cVector3& position, const cVector3& velocity, float size) override;
  void EmitAtContact(float dt, const BodyContact& contact, uint32_t material, const cVector3& tangential,
                     float tangentialSpeed, const cVector3& normal, float normalSpeed) override;

 private:
  ParticleHandle mSystem;
  cFieldLayout::Handle mPositionChannel;
  cFieldLayout::Handle mVelocityChannel;
  cFieldLayout::Handle mWidthChannel;
  cFieldLayout::Handle mColourChannel;
  cFieldLayout::Handle mFinalColourChannel;
};
