// The rigid body of a driven vehicle: cPhysicsBody with an engine, a
// gearbox, the driver's control requests and their smoothed values, the
// crash state, and the operations that the vehicle code calls on any
// handling model without knowing its kind. The four- and two-wheel handling
// models and the Voviv body derive from it.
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

#include "physics/body/cPhysicsBody.h"
#include "physics/vehicle/Gearbox.h"
#include "physics/vehicle/VehicleEngine.h"

class cWheel;

// Moves value towards target by a speed × dt step without passing it (dt in
// seconds). Moving away from zero (towards a target on the value's side of
// zero, farther out) uses rate; moving back towards zero uses returnRate;
// from the other side of zero than the target it moves at rate + returnRate.
// Every input smoothing and slide amount of the handling models uses it.
void ApproachInput(float& value, float target, float rate, float returnRate, float dt);

class cPhysicalObject : public cPhysicsBody {
 public:
  static constexpr int32_t kStateSize = 168;

  cPhysicalObject();
  ~cPhysicalObject() override;
  cPhysicalObject(const cPhysicalObject&) = delete;
  cPhysicalObject& operator=(const cPhysicalObject&) = delete;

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

  // sign(x) × |x| ^ mSteerExpFactor, the sign +1 above 0 and −1 otherwise:
  // the shape the ride code gives the stick before it becomes mSteerInput.
  float ShapeSteerInput(float x) const;

  cVector3 mGroundVelocity;  // of the surface under the wheels
  cVector3 mGroundAngVelocity;
  VehicleEngine mEngine;
  Gearbox mGearbox;  // its owner is this object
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
  // Kept here by the vehicle kinds' own crash checks, which store a vector
  // of theirs each time they run; nothing here reads it.
  cVector3 mCrashCheckVector;
  uint32_t mbCrashCheckEnabled;  // the vehicle kinds' crash checks run while set
  float mImpactScale;            // stored for the vehicle code; the models do not use it
};
