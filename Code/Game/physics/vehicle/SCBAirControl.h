// The stunt bike in the air and at landing: the rider's air control, the
// vehicle's auto-alignment, the halfpipe assistance that keeps a bike
// launched off a steep ramp in the ramp's vertical plane (with one short
// hang at the top of each flight), the landing state and the stabiliser
// that damps pitch after a jump.
//
// Rules:
// - DetectHalfpipe and ApplyAirControl run in the airborne branch of the
//   step, UpdateLandingState in the contact branch and
//   UpdateLandingStabiliser after either; the step multiplies the air
//   gravity by mGravityScale.
// - The halfpipe hang time is the setting mHangTime.
#pragma once

#include <cstdint>

#include "Kiln/cPlane.h"
#include "physics/vehicle/SCBJumpNitroGrind.h"
#include "physics/vehicle/SCBParams.h"

class SCBAirControl : public SCBJumpNitroGrind {
 public:
  // Halfpipe states.
  enum HalfpipeState : int32_t {
    kHalfpipeNone = 0,
    kHalfpipeRising = 1,
    kHalfpipeFalling = 2,
    kHalfpipeLanded = 3,
    kHalfpipeLeaving = 4,
  };
  static constexpr float kProbeRadius = 2.5f;

  // The halfpipe plane while rising or falling on a ramp.
  bool GetStateRecord(cPlane& plane) const;
  void DetectHalfpipe(float dt);
  void FollowHalfpipe(float dt);
  void ApplyAirControl();
  void UpdateLandingState();
  void UpdateLandingStabiliser(float dt);

  // Set by the vehicle.
  int32_t mAutoAlign = 0;
  float mAirSteerBoost = 0.0f;  // 0 or 1
  // Halfpipe.
  int32_t mHalfpipeState = kHalfpipeNone;
  cPlane mHalfpipePlane{cVector3{0.0f, 0.0f, 0.0f}, 0.0f};  // n · p + d = 0, the plane the bike is held to
  int32_t mHalfpipeExitAllowed = 0;
  int32_t mHalfpipeTracking = 0;
  float mHalfpipeExitTimer = 0.0f;
  float mGravityScale = 1.0f;  // of the air gravity: 1, or 0 while hanging
  float mHangTimer = 0.0f;
  float mProbeRadius = kProbeRadius;
  cVector3 mProbePoint{0.0f, 0.0f, 0.0f};
  float mHalfpipeDist = 0.0f;
  float mHalfpipeYaw = 0.0f;  // radians; followed, never applied
  float mLandingStab = 0.0f;

  // Values from the record.
  float mInAirSteerVelScale;
  float mInAirSteerDamping;
  float mInAirSteerTwistScale;
  float mInAirSteerTwistTorque;
  float mInAirSteerTwistDamping;
  float mInAirLeanDamping;
  float mInAirLeanScale;
  float mInAirResistanceScale;
  float mInAirSteerCorrection;
  float mHalfPipeSteerTorqueScale;
  float mHalfPipeLeanTorqueScale;  // no step reads it
  float mHalfPipeAngDamping;
  float mHalfPipeMomDamping;  // no step reads it
  float mHalfPipePlaneForceScale;
  float mLandingStabInAirRate;
  float mLandingStabMax;
  float mLandingStabDecayRate;

 protected:
  // The halfpipe, the landing stabiliser and the air scale factors at rest.
  void ResetAirControl();
  // The block's air control, halfpipe and landing values.
  void ApplyAirParams(const SCBParams& p);
};
