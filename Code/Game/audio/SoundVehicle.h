// What a vehicle and a rider lend their sound sets. Audio sits below the
// physics, animation, vehicle and game libraries, so the sets read plain
// values through these two interfaces, which the vehicle and the rider
// implement.
//
// Rules: main thread only. Every value has a neutral default (no wheels, no
// input, at rest, nothing touched) except the position and whether the
// player is local, so a vehicle or rider answers only what it has.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class VehicleSoundSet;

// One wheel of the handling model as the collision and surface sounds read
// it.
struct SoundWheel {
  float mTravel = 0.0f;  // along the suspension
  float mTravelLower = 0.0f;
  float mTravelUpper = 0.0f;
  float mSpinRate = 0.0f;  // radians per second
  int32_t mbInContact = 0;
  // The two skid indicators: wheel spin and wheel lock, each a flag and an
  // amount.
  int32_t mbSkidA = 0;
  float mSkidAmountA = 0.0f;
  int32_t mbSkidB = 0;
  float mSkidAmountB = 0.0f;
};

// The handling model's driving state of this frame.
struct SoundDrive {
  float mThrottle = 0.0f;  // input, 0..1
  float mBrake = 0.0f;     // input, 0..1
  float mDriveInput = 0.0f;
  float mMinRevs = 0.0f;
  float mMaxRevs = 0.0f;
  cVector3 mVelocity{0.0f, 0.0f, 0.0f};  // world units per second
  cVector3 mForward{0.0f, 0.0f, 1.0f};   // the model's z axis
  float mSpeed = 0.0f;                   // world units per second
  int32_t mWheelsInContact = 0;
  int32_t mbCrashed = 0;
  // The player's balance-meter value; -2.0 while no ground trick is open.
  float mBalanceValue = -2.0f;
};

class SoundVehicle {
 public:
  static constexpr float kNoBalanceMeter = -2.0f;
  static constexpr int32_t kMaxModelWheels = 4;

  virtual ~SoundVehicle() = default;
  // The position of the vehicle's body, world units.
  virtual cVector3 GetSoundPosition() const = 0;
  // Whether the vehicle's player is local (a pad of this console).
  virtual bool IsPlayerLocal() const = 0;

  // ---- The vehicle ----
  virtual int32_t GetSoundWheelCount() const { return 0; }
  virtual bool IsSoundWheelOnGround(int32_t) const { return false; }
  // The floor material under the wheel (0 to 32).
  virtual int32_t GetSoundWheelSurface(int32_t) const { return 0; }
  // The impact collected since the last call; taking it clears it.
  virtual float TakeSoundImpact() { return 0.0f; }
  virtual bool IsSoundTurboActive() const { return false; }
  virtual bool IsSoundAftertouchActive() const { return false; }
  // 1 while the collision sounds listen to the vehicle.
  virtual void SetSoundCollisionFlag(int32_t) {}
  // Applies the vehicle's engine type to the set
  // (GameSoundSystem::ApplyVehicleEngineSetup); nothing for a vehicle
  // without an engine sound.
  virtual void ApplySoundEngineSetup(VehicleSoundSet*) {}

  // ---- The handling model ----
  virtual void GetSoundDrive(SoundDrive&) const {}
  // At most kMaxModelWheels are read.
  virtual int32_t GetSoundModelWheelCount() const { return 0; }
  virtual bool GetSoundModelWheel(int32_t, SoundWheel&) const { return false; }
};

class SoundRider {
 public:
  virtual ~SoundRider() = default;
  // The animation controller's ragdoll and what it reports.
  virtual bool IsSoundRagdollActive() const { return false; }
  virtual float GetSoundRagdollImpact() const { return 0.0f; }
  virtual float GetSoundRagdollSpeed() const { return 0.0f; }
  virtual bool IsSoundRagdollTouchingWorld() const { return false; }
  virtual bool IsSoundRagdollTouchingMaterial(int32_t) const { return false; }
  // The rider's own ragdoll state (it stays set while the rider lies in the
  // ragdoll; the controller's report follows the body).
  virtual bool IsSoundRiderRagdollActive() const { return false; }
  virtual bool IsSoundOffVehicle() const { return false; }
  virtual bool IsSoundPlayerLocal() const { return false; }
  // The rider index of its player, for the spoken lines.
  virtual int32_t GetSoundRiderIndex() const { return 0; }
  virtual cVector3 GetSoundRiderPosition() const { return {0.0f, 0.0f, 0.0f}; }
  virtual cVector3 GetSoundBodyPosition() const { return GetSoundRiderPosition(); }
};
