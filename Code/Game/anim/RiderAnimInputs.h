// What a rider animation manager reads of the game above it: its player, the
// player's vehicle and rider, the game session's six player slots and the
// trick table. The rider implements it for its player; until then (and for a
// manager made without one) the neutral answers below stand: no vehicle,
// nothing pressed, on the ground, upright.
//
// Rules:
// - The manager never owns its inputs; they outlive it.
// - Values are the vehicle's own, in its units; directions need not be of
//   unit length (a zero vector is allowed and handled by the managers).
// - Main thread only; every query is cheap and allocates nothing.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

// The animation values of a trick record.
struct TrickAnimRecord {
  float mSpeed = 1.0f;  // intro and outro rate
  int32_t mLoopEnd = 0;
  int32_t mLoopStart = 0;
  float mLoopSpeed = 1.0f;
  int32_t mIsGroundTrick = 0;
};

// One of the game session's player slots, as the head look sees it.
struct RiderSlotView {
  uint32_t mbOccupied = 0;
  uint32_t mbSelf = 0;  // the slot of the manager's own player
  uint32_t mbHasVehicle = 0;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};  // of the vehicle body, world units
  cVector3 mVelocity{0.0f, 0.0f, 0.0f};  // world units per second
};

// Generic families: which values of the handling model a seated vehicle's
// manager reads.
enum GenericRiderFamily : int32_t {
  kFamilyKart = 0,  // go-kart and beach buggy
  kFamilyTrike = 1,
  kFamilyMiniMoto = 2,
  kFamilyCar = 3,  // truck, mower, ice-cream van, mini car, golf kart
};

class RiderAnimInputs {
 public:
  static constexpr int32_t kSessionSlots = 6;
  static constexpr int32_t kControllerPad = 1;

  virtual ~RiderAnimInputs() = default;

  // ---- The player ----
  // 1 for a pad-driven player.
  virtual int32_t GetControllerType() const { return 0; }
  // The player's airborne flag.
  virtual bool IsPlayerAirborne() const { return false; }

  // ---- The player's vehicle ----
  virtual bool HasVehicle() const { return false; }
  // The steering input times (1 - 2 × the reverse factor), -1 to 1.
  virtual float GetSteeringValue() const { return 0.0f; }
  virtual float GetLeanInput() const { return 0.0f; }
  // The two lean terms of the motorbike, summed.
  virtual float GetLeanTerms() const { return 0.0f; }
  // The lean and steering values a generic family reads (GenericRiderFamily).
  virtual float GetFamilyLeanValue(int32_t) const { return 0.0f; }
  virtual float GetFamilySteeringValue(int32_t) const { return 0.0f; }
  virtual float GetPreload() const { return 0.0f; }
  virtual float GetThrottle() const { return 0.0f; }
  // The handling model's local velocity, metres per second (z forward).
  virtual cVector3 GetLocalVelocity() const { return {0.0f, 0.0f, 0.0f}; }
  virtual cVector3 GetForwardDirection() const { return {0.0f, 0.0f, 1.0f}; }
  virtual cVector3 GetWheelieDirection() const { return {0.0f, 1.0f, 0.0f}; }
  // The body's tilt direction (its up axis) of the seated vehicles.
  virtual cVector3 GetTiltDirection() const { return {0.0f, 1.0f, 0.0f}; }
  virtual cVector3 GetBodyPosition() const { return {0.0f, 0.0f, 0.0f}; }
  virtual cMatrix33 GetBodyRotation() const { return kMatrix33Identity; }
  // World units per second.
  virtual cVector3 GetBodyVelocity() const { return {0.0f, 0.0f, 0.0f}; }
  // The motorbike's body height value and landing impact.
  virtual float GetBodyHeight() const { return 0.0f; }
  virtual float GetLandingImpact() const { return 0.0f; }
  virtual bool IsWheelie() const { return false; }
  virtual bool IsStoppie() const { return false; }
  virtual bool IsFrontWheelsOnly() const { return false; }
  virtual bool IsRearWheelsOnly() const { return false; }
  virtual bool IsPowerDownStance() const { return false; }
  virtual bool IsReversing() const { return false; }
  virtual bool IsTurboActive() const { return false; }
  // The motorbike's own airborne and standing queries.
  virtual bool IsAirborne() const { return false; }
  virtual bool IsStandingStill() const { return false; }
  // -2.0 for every vehicle but the motorbike.
  virtual float GetGroundTrickBalance() const { return -2.0f; }
  // The state word of the motorbike's stunt-bike handling model (0, 1 or 2).
  virtual int32_t GetStuntBikeState() const { return 0; }

  // ---- The game session ----
  // False for a slot outside 0 to kSessionSlots - 1 (out is left alone).
  virtual bool GetSessionSlot(int32_t, RiderSlotView*) const { return false; }

  // ---- Tricks and the rider ----
  // False when the trick table has no such trick.
  virtual bool GetTrickAnim(int32_t, TrickAnimRecord*) const { return false; }
  // Hands the rider's pending combo to its player.
  virtual void EndPendingCombo() {}
};
