// The physical body of Voviv, the character driven like a vehicle: it rolls
// under gravity, hops on a button and is pushed along by a charge that builds
// while a button is held and fires when it is let go.
//
// Rules:
// - The Voviv vehicle copies its driver's 34-word control record, a disabled
//   flag and its player number into the body every frame and calls Simulate;
//   it also sets input A, input B, the frame and the up blend.
// - Control words 0 and 1 are the hop buttons and word 8 the charge button,
//   each an amount pressed when above 0.4.
// - The charge machine cycles idle (0) → charging (1) → full (2) → release
//   (4) → idle; a release before the charge is full pushes with the charge
//   reached.
// - Forces in mass × world units per second squared; times in seconds.
#pragma once

#include <cstdint>

#include "physics/vehicle/cPhysicalObject.h"

class cVovivBody : public cPhysicalObject {
 public:
  static constexpr int32_t kControlWords = 34;
  static constexpr float kButtonThreshold = 0.4f;
  static constexpr float kHopForce = 170.0f;
  enum ChargeState : int32_t { kChargeIdle = 0, kCharging = 1, kChargeFull = 2, kChargeRelease = 4 };

  cVovivBody();
  ~cVovivBody() override;

  // The push and rate values the vehicle starts from.
  void SetDefaults();

  void ResetToPose(const cVector3& position, const cMatrix33& rotation) override;
  const cVector3& GetLocalVelocity() const override;
  void Simulate(float dt) override;

  // Push along the frame's second row: force = (max − min) × mph / 100 + min
  // + bonus × amount, times charge, as an impulse of one 1/60 s substep.
  void Push(float charge, float amount);

  // Charge state.
  float mCharge;  // 0..1
  uint32_t mbChargeHeld;
  int32_t mChargeState;
  float mHoldTime;
  float mGripFactor;
  float mGripTimer;
  float mInputMemory;  // −1..1
  // Push parameters.
  float mMinPush;
  float mMaxPush;
  float mGripAtRest;
  float mGripAtSpeed;
  float mPushBonus;
  // Rate parameters.
  float mInputDecayRate;  // seconds for the input memory to fall by 1
  float mSpeedScale;      // world units per second of a full push amount
  float mChargeRate;      // per second
  float mFullHoldLimit;   // seconds
  float mThirdRate;
  // Set from outside.
  uint32_t mbHopLatch[2];
  float mInputA;
  cMatrix33 mFrame;  // row 1 the push direction, row 2 the hop direction
  float mInputB;
  float mUpBlend;
  float mControls[kControlWords];
  uint32_t mbDisabled;
  int32_t mPlayerNumber;  // −1 for none
  // Contacts this step, or asleep at rest (see Simulate).
  uint32_t mbOnGround = 0;

 private:
  void StepCharge(float dt);
  bool HasContacts() const { return mContactCount > 0; }
};
