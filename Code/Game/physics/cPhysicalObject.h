// The rigid body of a driven vehicle: cPhysicsBody with the operations that
// the vehicle code calls on any handling model without knowing its kind.
// The four- and two-wheel handling models and the Voviv body derive from it.
//
// Rules:
// - The base answers every handling-model operation with its neutral
//   behaviour (no wheels, no controls, crashes allowed, no impact); the
//   models override what they have.
// - The replay record is 168 bytes: the body's 60, the engine words, the
//   gearbox words, the six control values, the crashed flag and reason. It
//   holds no pointer: the engine curve's samples stay the model's, so a
//   record is restored only into the model that wrote it.
// - Main thread only; nothing here allocates.
#pragma once

#include <cstdint>

#include "physics/cEngine.h"
#include "physics/cPhysicsBody.h"

class cWheel;

// The gearbox words a handling model keeps and the replay carries: the
// current gear (1 when made), the requested gear, the clutch engagement,
// the change timer, the time since the last change and the changing flag.
struct GearboxState {
  int32_t mGear = 1;
  int32_t mRequestedGear = 0;
  float mEngagement = 0.0f;
  float mChangeTimer = 0.0f;
  float mTimeSinceChange = 0.0f;
  uint32_t mbChanging = 0;
};

class cPhysicalObject : public cPhysicsBody {
 public:
  static constexpr int32_t kStateSize = 168;

  cPhysicalObject();
  ~cPhysicalObject() override;

  int32_t GetStateSize() const override;
  void SaveState(uint8_t* record) const override;
  void RestoreState(const uint8_t* record) override;

  // The handling-model operations, in slot order.
  // Velocity in the model's ground frame (x right, y up, z forward), world
  // units per second.
  virtual const cVector3& GetLocalVelocity() const = 0;
  // Stores the reason and sets the crashed flag.
  virtual void TriggerCrash(int32_t reason);
  virtual void ClearControls();
  // The per-frame update of the model's controls; dt in seconds.
  virtual void Simulate(float dt);
  virtual bool CanCrashFromRiderCollision();
  virtual bool CanCrashFromLean();
  // The impact gathered since the last call (and clears it).
  virtual float TakeImpactValue();
  virtual void SetAirResistance(float value);
  virtual cWheel* GetWheel(int32_t index);
  virtual const cWheel* GetWheel(int32_t index) const;
  virtual int32_t GetNumWheels() const;
  // Places the body, then every wheel (an update of 0 s).
  virtual void SetPose(const cVector3& position, const cQuat& orientation);
  // Holds the model's safe-ground state off for a few substeps.
  virtual void SuspendSafeGround();
  virtual float GetImpactScale() const;
  virtual void SetImpactScale(float value);

  cVector3 mGroundVelocity;     // of the surface under the wheels
  cVector3 mGroundAngVelocity;
  cEngine mEngine;
  GearboxState mGearboxState;
  // Raw controls from the driver and the smoothed ones the model uses.
  float mThrottleInput;  // 0..1
  float mSteerInput;     // −1..1
  float mBrakeInput;     // 0..1
  float mThrottle;
  float mBrake;
  float mSteer;
  float mSteerExpFactor;  // exponent of the steering shape
  uint32_t mbCrashed;
  int32_t mCrashReason;
  float mImpactScale;
  uint32_t mbCrashCheckEnabled;
};
