// TrashPinataEffect: the pinata's sweets. Where the pinata is hit it throws
// sweets into "Pinata_Stuff", "Sweets_01" and "Sweets_02" (in that order,
// stopping at the first system missing or full); when it breaks,
// "Doll_Explode1" fills its pool round the pinata and 30 more sweets burst
// out of it.
//
// Rules: bound once at creation; one generator for every pinata. Main
// thread, inside the physics step.
#pragma once

#include "Kiln/cFieldLayout.h"
#include "particles/ParticleManager.h"
#include "world/TrashEffect.h"

class TrashPinataEffect : public TrashEffect {
 public:
  static constexpr int kSweetsSystems = 3;
  static constexpr int kBurstSweets = 30;
  static constexpr const char* kSweetsNames[kSweetsSystems] = {"Pinata_Stuff", "Sweets_01", "Sweets_02"};
  static constexpr const char* kDollName = "Doll_Explode1";

  explicit TrashPinataEffect(TrashObject* owner) : TrashEffect(owner) {}
  ~TrashPinataEffect() override;

  void Burst() override;
  void KillAll() override;
  void Bind() override;
  void EmitOne(const cVector3& position, const cVector3& velocity, float size) override;
  void EmitAtContact(float dt, const BodyContact& contact, uint32_t material, const cVector3& tangential,
                     float tangentialSpeed, const cVector3& normal, float normalSpeed) override;

 private:
  ParticleHandle mSweets[kSweetsSystems];
  cFieldLayout::Handle mSweetsPosition[kSweetsSystems];
  cFieldLayout::Handle mSweetsVelocity[kSweetsSystems];
  cFieldLayout::Handle mSweetsColour[kSweetsSystems];
  ParticleHandle mDoll;
  cFieldLayout::Handle mDollPosition;
};
