// ParticleEffect: a script-steered emitter that, while active, adds one
// particle of its named system a frame at its position; ParticleEffectList:
// the one list that links every live effect, newest first.
//
// Rules:
// - The effects belong to their script objects; the list only links them.
//   An effect links itself at construction and unlinks at destruction, so
//   the list never holds a deleted effect. Effects made while no list exists
//   stay unlinked (and silent).
// - The in-game state creates the list on entering and destroys it on
//   leaving; destroying it unlinks the effects still on it.
// - Spawn binds the system once; a name the manager does not hold leaves the
//   effect silent for its life. Non-finite positions, velocities and frames
//   are refused (the last good value stays).
// - Main thread only; UpdateAll allocates nothing.
#pragma once

#include <cstdint>

#include "Kiln/cFieldLayout.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "particles/ParticleManager.h"

class ParticleEffect {
 public:
  ParticleEffect();
  ~ParticleEffect();
  ParticleEffect(const ParticleEffect&) = delete;
  ParticleEffect& operator=(const ParticleEffect&) = delete;

  // Finds the system and binds its channels; 0 when the effect already has
  // a system or the name is not held, else 1 (the overrides are cleared).
  int32_t Spawn(const char* systemName);
  void SetActive(int32_t active) { mActive = active; }
  // World position of the emission (world units).
  void SetPosition(const cVector3& position);
  // The velocity given to each particle (world units per second).
  void SetOrientation(const cVector3& velocity);
  // The frame that turns the initialised position: rows up × look, up, look
  // (look and up normalised; the right row is not).
  void SetOrientationLookUp(const cVector3& look, const cVector3& up);
  // Frees every live particle of the system.
  void KillParticles();
  // One particle, when active and the system has room.
  void Update();

  int32_t IsActive() const { return mActive; }
  const cMatrix33& GetFrame() const { return mFrame; }
  ParticleEffect* GetNext() const { return mpNext; }

 private:
  friend class ParticleEffectList;

  ParticleHandle mSystem;
  int32_t mActive = 0;
  cFieldLayout::Handle mPositionChannel;
  cFieldLayout::Handle mVelocityChannel;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cVector3 mVelocity{0.0f, 0.0f, 0.0f};
  cMatrix33 mFrame = kMatrix33Identity;
  int32_t mPositionOverride = 0;
  int32_t mVelocityOverride = 0;
  int32_t mLookUpFrame = 0;
  int32_t mSpawned = 0;
  ParticleEffect* mpNext = nullptr;
  bool mbLinked = false;
};

class ParticleEffectList {
 public:
  // Makes the empty list (nothing when it exists).
  static void Create();
  // Unlinks what is left and frees the list.
  static void Destroy();
  // The list, or null.
  static ParticleEffectList* Get();
  // ParticleEffect::Update of every effect, newest first. Seconds unused:
  // each frame adds one particle.
  static void UpdateAll(float seconds);

  ParticleEffect* GetFirst() const { return mpFirst; }
  int32_t Count() const;

 private:
  friend class ParticleEffect;
  void Link(ParticleEffect* effect);
  void Unlink(ParticleEffect* effect);

  ParticleEffect* mpFirst = nullptr;
};
