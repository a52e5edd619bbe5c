// The stunt bike's preload jump, nitro and grind, run at the end of every
// step while the bike has not crashed.
//
// Rules:
// - The preload charges while its button is held and hops the bike when it
//   is let go with a wheel down; let go in the air, the charge is lost.
// - A held nitro button runs the engine at its nitro maximums and spends the
//   tank at 2 units per second after one free substep; an empty tank keeps
//   the normal engine. Only RechargeTurbo refills it.
// - The grind is decided afresh every step. Grindable level triangles carry
//   0x20 in their second surface byte; grindable wheel contacts have
//   surface material 32.
// - mJumpFired and mNitroFinished hold for the one step that raised them.
#pragma once

#include <cstdint>

#include "physics/vehicle/SCBRideState.h"

class SCBJumpNitroGrind : public SCBRideState {
 public:
  // Preload states (3, a fading state, is never entered).
  enum PreloadState : int32_t { kPreloadIdle = 0, kPreloadCharging = 1, kPreloadFull = 2, kPreloadRelease = 4 };

  // Grindable surfaces.
  static constexpr uint32_t kGrindSurfaceByte = 0x20;
  static constexpr uint32_t kGrindMaterial = 32;

  // Refills amount × NITROADDMULTIPLIER of the tank.
  void RechargeTurbo(float amount);
  // A hop of amount (0..1) of a full preload.
  void ApplyBoostImpulse(float amount);
  void UpdatePreload(float dt);
  void UpdateTurbo(float dt);
  void UpdateGrind(float dt);

  // Preload jump.
  float mPreloadAmount = 0.0f;
  int32_t mPreloadHeld = 0;
  int32_t mPreloadState = kPreloadIdle;
  float mPreloadHoldTime = 0.0f;
  float mJumpGravityScale = 1.0f;  // computed; nothing applies it
  float mJumpGravityTimer = 0.0f;
  int32_t mJumpFired = 0;
  // Nitro.
  int32_t mNitroRequest = 0;
  int32_t mNitroActive = 0;
  int32_t mNitroFinished = 0;
  // Nitro tank: size, spent (0 full, mNitroDuration empty), refill factor.
  float mNitroDuration;
  float mNitroSpent = 0.0f;
  float mNitroAddMultiplier;
  int32_t mGrinding = 0;

  // Values from the record.
  float mPreload0Mph;
  float mPreload100Mph;
  float mPreloadGravScale0Mph;
  float mPreloadGravScale100Mph;
  float mPreloadVertSpinMag;
  float mPreloadVerticalSpinAccScale;
  float mPreloadVerticalSpinLeanScale;
  float mPreloadHorizSpinMag;
  float mPreloadRate;
  float mPreloadHoldLimit;  // PRELOADHOLDTIME
  float mPreloadFadeRate;
  float mPreloadForce;  // kept; no step reads it
  float mNitroMaxRevs;
  float mNitroMaxTorque;
  float mNitroCoolTime;

 protected:
  // Preload, nitro and grind at rest; the tank counts what was spent, so a reset refills it.
  void ResetJumpNitroGrind();
  // The block's preload, nitro and refill values.
  void ApplyJumpParams(const SCBParams& p);
};
