// The stunt bike's crash test, run by Integrate: tipped over on the wheels,
// upside down on the body, sideways slide, roll-over, and the impact test
// on the change of velocity between the last two substeps, with the impact
// values the rider collision reads.
//
// Rules:
// - The step records mLastVelocity, mPrevVelocity and mAccel each substep
//   (ResolveContacts); the test only reads them.
// - The impact limits are changes of velocity per substep; without a
//   substep (dt 0) there is no impact test.
#pragma once

#include <cstdint>

#include "physics/vehicle/SCBGroundForces.h"
#include "physics/vehicle/SCBParams.h"

class SCBCrashTest : public SCBGroundForces {
 public:
  // The crash test of Integrate.
  void CheckCrash(float dt);
  bool CanCrashFromRiderCollision() override;
  float TakeImpactValue() override;

  float mUpsideDownTimer = 0.0f;
  int32_t mImpactEnabled = 1;
  float mImpactSum = 0.0f;
  int32_t mCrashKind = kCrashKindBack;
  // The velocities of the last two substeps and the change between them
  // over dt.
  cVector3 mLastVelocity{0.0f, 0.0f, 0.0f};
  cVector3 mPrevVelocity{0.0f, 0.0f, 0.0f};
  cVector3 mAccel{0.0f, 0.0f, 0.0f};

  // Values from the record.
  float mCrashMaxDownDeltav;
  float mCrashMaxSideDeltavWithBody;
  float mCrashMaxSideDeltav;
  float mCrashMaxBackDeltav;
  float mCrashMaxFwdDeltav;
  int32_t mCrashFromRiderCollision;
  int32_t mAllowRagdoll;

 protected:
  // The crash test's timers, impact values and velocities at rest.
  void ResetCrashTest();
  // The block's crash limits and flags.
  void ApplyCrashParams(const SCBParams& p);

 private:
  // The impact part of the crash test; k = 1 / dt.
  void TestImpact(float k);
};
