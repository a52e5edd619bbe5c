// The stunt-bike handling model of every motorbike: the two-wheel model with
// the stunt mechanics on top (turbo start, powerslide, crawl turn, wall
// ride, wheelie and stoppie balance, power-down, preload jump, nitro, grind,
// halfpipe assistance, air control, landing stabilisation) and its own
// crash test with impact values.
//
// Rules:
// - The motorbike runs one substep as PrePhysicsStep, ClearContacts,
//   contact generation, ResolveContacts, Step, ApplyCollisionImpulses,
//   Integrate; Step takes the place of the two-wheel drive step of
//   ApplyGravity. Once a frame the vehicle writes the controls and calls
//   Simulate (the control update). Frozen bikes are skipped by Step and
//   Integrate; ResolveContacts still runs the sleep rule, so input or a
//   cleared EnableDeactivation wakes them.
// - Step gathers force and torque and turns them into impulses at its end;
//   Integrate moves the body and runs the crash test (reasons 1 impact,
//   2 sideways slide, 3 roll-over, 4 upside down on the body, 5 tipped over
//   on the wheels or a wheelie or stoppie past its limit).
// - Event flags (mJumpFired, mNitroFinished, mTurboLaunched) hold for the
//   one step that raised them.
// - Gameplay flags 4 (preload), 8 (nitro) and 9 (power-down) are read
//   through IsFeatureEnabled; the halfpipe hang time is the setting
//   mHangTime.
// - Grindable level triangles carry 0x20 in their second surface byte;
//   grindable wheel contacts have surface material 32.
// - Angles in degrees unless named radians, speeds in world units per
//   second (curves in mph), times in seconds.
// - Main thread, inside the world substep; nothing here allocates except
//   ApplyParams (the curves' samples).
#pragma once

#include <cstdint>

#include "physics/vehicle/SCBCrashTest.h"
#include "physics/vehicle/SCBParams.h"

// The stunt concerns stand below the model: SCBRideState (shared values),
// SCBJumpNitroGrind, SCBAirControl, SCBGroundStunts, SCBGroundForces and
// SCBCrashTest; the model adds the step, the control update, the rider
// sway, the sleep rule, the queries and the parameters.
class cSCBModel : public SCBCrashTest {
 public:
  static constexpr int32_t kSafeGroundSteps = 3;

  cSCBModel();
  ~cSCBModel() override;

  // Fills the record with the two-wheel defaults, then the block's.
  static void SetDefaults(SCBParams& params);
  // Resets the model (ResetState), stores the bike type, reads the shared
  // file of the type and (readOwnFile non-zero) the bike's own file, and
  // copies the record into the model's and the caller's. The vehicle then
  // applies it with ApplyParams. False when a file could not be read.
  bool LoadBikeParams(SCBParams& out, const char* name, int32_t bikeType, int32_t readOwnFile);
  // The run-time values back to rest (also run by ResetToPose).
  void ResetState();
  // The two-wheel part, then every stunt value, the wall-ride curve, the
  // wheels' body-contact angles and the whole record into mParams.
  void ApplyParams(const SCBParams& params);

  // The substep hooks.
  void PrePhysicsStep(float dt);
  virtual void Step(float dt);
  void ResolveContacts(float dt) override;
  void ApplyCollisionImpulses(float dt) override;
  void Integrate(float dt) override;
  void UpdateDeactivation(float dt) override;
  void ResetToPose(const cVector3& position, const cMatrix33& rotation) override;
  void OnJigContact(int32_t mode, void* data) override;
  bool IsStateSound() const override;

  // Handling-model operations.
  void Simulate(float dt) override;
  void SuspendSafeGround() override;

  // Operations the motorbike calls.
  bool IsOnSafeGround() const;

  // The record last applied.
  SCBParams mParams;

  // Sleep filters.
  cVector3 mFilteredVelocity;
  cVector3 mFilteredAngVel;

  // The rider sway spring; mSway is read by the rider animation.
  float mSwayVelDelta;
  float mPrevForwardVel;
  float mSway;  // −1..1
  float mSwayVel;
  float mSwayAccel;
  float mWheel2BodyCollAngle;
  float mWheel2BodyCollAngle2;
  uint8_t mStepped;
  int32_t mSafeGroundDelay;
  int32_t mBikeType;
  char mCameraSettingsName[kCameraSettingsNameBytes];

 private:
  bool HasControlInput() const;
};
