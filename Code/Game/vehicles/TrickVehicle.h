// TrickVehicle: the vehicle that performs tricks (every kind but Voviv). It
// keeps the owning player, and once per world substep its ground-trick
// tracker turns what the kind's predicates report into the player's trick,
// combo and event calls: wheelies, stoppies, bicycles, wall rides and grinds
// held over time, flips and spins counted in the air and settled on
// landing, ground half turns, power-downs and powerslides, and the crash
// that ends a trick pose touching something. It also runs a short vibration
// pulse for collisions and drives the player's pad vibration.
//
// Rules:
// - The kinds supply the predicates (appended slots, all false here).
// - A ground trick runs from the substep its predicate holds and the player
//   accepts it until its predicate has been false for longer than its grace
//   time, its feature flag goes off, or the model crashes (the player then
//   closes the trick). A refused trick is offered again while the predicate
//   holds.
// - What the tracker reads of the model: the wheel-contact count is
//   GetGroundContactCount; the body's two contact counts are mContactCount
//   (its contact list) and mWorldContactCount; "touched this step" is
//   mbSupported, set by the substep's contact filter.
// - Pad vibration is kept within 0..1.
// - Main thread only, inside the world substep and the frame.
#pragma once

#include <cstdint>

#include "vehicles/Vehicle.h"

class TrickVehicle : public Vehicle {
 public:
  static constexpr uint32_t kNoVehicleId = 0xFFFFFFFFu;
  // Grace times of the ground tricks, seconds.
  static constexpr float kGroundTrickGrace = 0.2f;
  static constexpr float kGrindGrace = 0.4f;
  // A spin left over at landing counts from this angle (radians).
  static constexpr float kLandingSpinAngle = 2.6175927f;
  // Player event 15 fires when a wheelie has lasted this long (seconds).
  static constexpr float kWheelieEventTime = 0.5f;
  // The model's crash reason for a failed trick.
  static constexpr int32_t kCrashTrickFailure = 1;
  // Turbo and a fresh smash add this to the pad vibration.
  static constexpr float kVibrationBoost = 0.5f;
  // Animation states in which the rider's clip carries a vehicle value.
  static constexpr int32_t kFirstClipState = 10;
  static constexpr int32_t kLastClipState = 13;

  TrickVehicle(uint32_t kind, cPhysicalObject* model);
  ~TrickVehicle() override;

  // ---- Operations of the bases this class fills ----
  // Pad vibration (each frame, first thing in a kind's update).
  void Update() override;
  // The ground tricks, then the vibration pulse.
  void PostPhysicsAlways(float dt) override;
  // Clears the vibration pulse.
  void ResetRideState(int32_t value) override;
  VehiclePlayer* GetPlayer() override { return mpPlayer; }
  // While the rider's animation drives the vehicle, the point or direction
  // is first moved by the vehicle skeleton's root bone (model frame).
  cVector3& GetAttachPointWorld(cVector3& out, int32_t index) override;
  cVector3& LocalToWorldPoint(cVector3& out, const cVector3& point) override;
  cVector3& LocalToWorldDirection(cVector3& out, const cVector3& direction) override;

  // ---- Appended virtual operations, in slot order ----
  virtual bool IsWheelie();  // on the rear wheels only
  virtual bool IsStoppie();  // on the front wheels only
  virtual bool IsOnFrontWheelsOnly();
  virtual bool IsOnRearWheelsOnly();
  virtual bool IsPowerStance();   // still, with throttle and brake
  virtual bool IsBicycle();       // balancing on the wheels of one side
  virtual bool IsGroundEventA();  // player event 30 when it becomes true
  virtual bool IsGroundEventB();  // ground half turns are counted while true
  virtual bool IsGroundEventC();  // player event 29 while true
  virtual bool IsGroundEventD();  // player event 13 while true
  virtual bool IsGroundEventE();  // player event 31 while true
  virtual bool IsSuperNitro();
  virtual bool IsWallRiding();
  virtual bool IsNoHander();
  virtual void ClearSuperNitro();
  // The aftertouch flag is the kinds' super nitro.
  bool IsAftertouchActive() override { return IsSuperNitro(); }
  // The player has a rider whose animation has a vehicle clip, and the
  // kind's trick-pose flag is set.
  virtual bool IsInTrickPose();
  virtual bool HasAirTricks();
  // The pad vibration the kind wants this frame, 0..1.
  virtual float GetVibrationStrength();

  // ---- Non-virtual ----
  void SetPlayer(VehiclePlayer* player) { mpPlayer = player; }
  // Clears every trick flag, timer, angle and distance and the reverse
  // intent, the alternate camera and the no-hander; resetPlayerCounters
  // also resets the player's counters, and a vehicle id other than
  // kNoVehicleId gives every viewport showing that vehicle its normal
  // follow camera back.
  void ResetTrickState(int32_t resetPlayerCounters, uint32_t vehicleId);
  // The tracker, once per substep (seconds).
  void UpdateGroundTricks(float dt);
  // The tracker's stages, in the order it runs them (the model and the
  // player are set): take-off and landing with the rotations nearly done,
  // the flip or spin in the air, the turn on the ground, the held tricks
  // with the wheelie's and stoppie's time and distance, and the stunt
  // events (power-down, turbo, powerslide, the ground events).
  void UpdateTakeOffAndLanding(int32_t wheelContacts);
  void UpdateAirRotation();
  void UpdateGroundTurn();
  void UpdateHeldTricks(float dt);
  void UpdateStuntEvents();
  // One ground trick (name for messages, trick id, feature flag, its
  // predicate this substep, dt, its active flag, grace timer and time).
  void UpdateGroundTrick(const char* name, int32_t trickId, int32_t feature, bool predicate, float dt, uint32_t& active,
                         float& graceTimer, float graceTime);
  // The collision pulse's clock (seconds).
  void UpdateVibrationPulse(float dt);
  bool IsRiderAnimatingVehicle();
  // The current clip's vehicle value in animation states 10 to 13, else 0.
  float GetRiderAnimVehicleValue();

  uint32_t mbWheelieActive;
  uint32_t mbStoppieActive;
  uint32_t mbBicycleActive;
  uint32_t mbPowerDownActive;
  uint32_t mbWallRideActive;
  uint32_t mbTurboActive;
  uint32_t mbGrindActive;
  uint32_t mbNoHander;  // set by the ATV's ride update
  uint32_t mbPowerslideActive;
  uint32_t mbGroundEventALatch;
  int32_t mReverseIntent;  // the motorbike's
  float mVibrationPulseStrength;
  float mVibrationPulseTime;  // seconds since the pulse started
  uint32_t mbVibrationPulseActive;
  VehiclePlayer* mpPlayer;
  float mWheelieGrace;
  float mStoppieGrace;
  float mBicycleGrace;
  float mWallRideGrace;
  float mGrindGrace;
  // Radians turned since the last counted half turn.
  float mFlipAngle;
  float mSpinAngle;
  float mGroundSpinAngle;
  cMatrix33 mPrevOrientation;
  float mWheelieTime;  // seconds
  float mWheelieDistance;
  float mStoppieDistance;

 private:
  // Moves a local point or direction by the root bone while the rider's
  // animation drives the vehicle; false otherwise.
  bool MoveByRootBone(cVector3& local, bool isPoint);
};
