// The stunt bike's shared riding values: what the rider holds and what the
// step measures each substep, read by every stunt concern stacked above.
//
// Rules:
// - The stunt concerns stand one above another over this class (jump,
//   nitro and grind; air control; ground stunts) and cSCBModel on top;
//   each sees only the values of those below it, so a value two concerns
//   share lives here.
// - The step writes the measured values; the vehicle writes mRiderLean's
//   target.
#pragma once

#include <cstdint>

#include "physics/vehicle/SCBParams.h"
#include "physics/vehicle/cTwoWheelModel.h"

class SCBRideState : public cTwoWheelModel {
 public:
  // Crash reasons the bike raises.
  enum CrashReason : int32_t {
    kCrashImpact = 1,
    kCrashSlide = 2,
    kCrashRollOver = 3,
    kCrashUpsideDown = 4,
    kCrashTipped = 5,
  };
  // Directions of the last impact.
  enum CrashKind : int32_t { kCrashKindBack = 0, kCrashKindForward = 1, kCrashKindDown = 2 };

  // Gameplay feature flags.
  static constexpr int32_t kFeaturePreload = 4;
  static constexpr int32_t kFeatureNitro = 8;
  static constexpr int32_t kFeaturePowerDown = 9;

  // Fore-and-aft rider lean, −1 (back) to 1 (forward), and its target.
  float mRiderLean = 0.0f;
  float mRiderLeanTarget = 0.0f;
  // Length of the ground-local velocity: the model's speed (the body's
  // mSpeed is that of the world velocity).
  float mGroundSpeed = 0.0f;
  float mAirTime = 0.0f;                    // since the wheels last touched
  cVector3 mLocalAccel{0.0f, 0.0f, 0.0f};   // body axes
  cVector3 mLocalAngVel{0.0f, 0.0f, 0.0f};  // body axes: x the pitch rate, y yaw, z roll
  // The engine's maximums without nitro.
  float mNormalMaxRevs;
  float mNormalMaxTorque;

 protected:
  // The rider's and the measured values at rest.
  void ResetRide();
  // The engine's normal maximums.
  void ApplyRideParams(const SCBParams& p);
  // Sets the engine's curve range and scale.
  void SetEngineLimits(float maxRevs, float maxTorque) { mEngine.mTorqueCurve.SetRange(maxRevs, maxTorque); }
};
