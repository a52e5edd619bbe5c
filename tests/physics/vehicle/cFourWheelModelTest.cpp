// The plain four-wheel model: the grip blend, the launch state machine, the
// control smoothing with its holding brake, its own drive step, and the
// rail.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/vehicle/cFourWheelModel.h"
#include "tests/physics/FourWheelScene.h"

namespace {

using four_wheel_scene::StageOnFlatGround;

constexpr float kDt = 1.0f / 60.0f;

// Grip 1 takes each blended value's first value, grip 0 its second; three
// values are never blended.
TEST(FourWheelModel, BlendsItsGripParameters) {
  struct Case {
    float grip, cornering, steerRate;
  };
  // The defaults: CORNERINGFORCEMAX 30 0, STEERRATE 3 8, DRIVEFORCESPINSCALE 0.6 0.9.
  for (const Case& c : {Case{1.0f, 30.0f, 3.0f}, Case{0.0f, 0.0f, 8.0f}, Case{0.5f, 15.0f, 5.5f}}) {
    SCOPED_TRACE(c.grip);
    cFourWheelModel m;
    m.mGripBlend = c.grip;
    m.BlendGripParams();
    EXPECT_FLOAT_EQ(m.mCorneringForceMax.mValue, c.cornering);
    EXPECT_FLOAT_EQ(m.mSteerRate.mValue, c.steerRate);
    EXPECT_FLOAT_EQ(m.mDriveForceSpinScale.mValue, 0.6f);
    EXPECT_FLOAT_EQ(m.mCorneringForceBrakeScale.mValue, m.mCorneringForceBrakeScale.mValue0);
  }
}

TEST(FourWheelModel, TheLaunchStateMachine) {
  cFourWheelModel m;
  StageOnFlatGround(m, 0xF);
  // Standing: the rev fraction on full throttle chooses (defaults 0.75 and 0.85).
  struct Case {
    float fraction;
    int32_t state;
  };
  for (const Case& c : {Case{0.5f, 1}, Case{0.8f, 3}, Case{0.9f, 2}}) {
    m.mDriveState = cFourWheelModel::kDriveStanding;
    m.mEngine.mRevs = m.mEngine.mMinRevs + c.fraction * (m.mEngine.GetMaxRevs() - m.mEngine.mMinRevs);
    m.mThrottleInput = 1.0f;
    m.mBrakeInput = 0.0f;
    m.UpdateLaunchState(kDt);
    EXPECT_EQ(m.mDriveState, c.state);
    EXPECT_EQ(m.mThrottle, 1.0f);
  }
  // The boost lasts MAXTURBOTIME (0.5 s) unless the throttle request drops.
  m.mDriveState = cFourWheelModel::kDriveTurbo;
  int substeps = 0;
  while (m.mDriveState == cFourWheelModel::kDriveTurbo && substeps < 100) {
    m.UpdateLaunchState(kDt);
    ++substeps;
  }
  EXPECT_NEAR(substeps, 30, 1);
  // Wheelspin ends once the forward speed reaches DONUTSPEED (60 mph) × throttle.
  m.mDriveState = cFourWheelModel::kDriveWheelspin;
  m.mThrottle = 0.5f;
  m.mGroundLocalVelocity.z = 60.0f * 0.44694445f * 0.5f - 0.1f;
  m.UpdateLaunchState(kDt);
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveWheelspin);
  m.mGroundLocalVelocity.z += 0.2f;
  m.UpdateLaunchState(kDt);
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveDriving);
  // Slower than 2 mph on the brake: standing again, revving.
  m.mGroundSpeed = 0.5f;
  m.mBrakeInput = 1.0f;
  m.UpdateLaunchState(kDt);
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveStanding);
  EXPECT_EQ(m.mEngine.mRevRate, m.mEngineRevRateRevving);
  // Airborne after 0.1 s without contact, driving again on the first one.
  m.mDriveState = cFourWheelModel::kDriveDriving;
  m.mBrakeInput = 0.0f;
  m.mGroundContacts = 0;
  for (int i = 0; i < 6; ++i) m.UpdateLaunchState(kDt);
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveDriving);
  m.UpdateLaunchState(kDt);
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveAirborne);
  m.mGroundContacts = 1;
  m.UpdateLaunchState(kDt);
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveDriving);
  EXPECT_EQ(m.mAirTime, 0.0f);
}

// At a standstill on the ground, in forward drive with no request, the
// brake holds; in reverse it follows its request.
TEST(FourWheelModel, TheHoldingBrake) {
  struct Case {
    int32_t mode;
    float throttle;
    float brake;
  };
  for (const Case& c : {Case{Gearbox::kDriveForward, 0.0f, 1.0f}, Case{Gearbox::kDriveNeutral, 1.0f, 1.0f},
                        Case{Gearbox::kDriveForward, 1.0f, 0.0f}, Case{Gearbox::kDriveReverse, 0.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.throttle);
    cFourWheelModel m;
    StageOnFlatGround(m, 0xF);
    m.mGearbox.mDriveMode = c.mode;
    m.mThrottleInput = c.throttle;
    for (int i = 0; i < 60; ++i) m.Simulate(kDt);
    EXPECT_EQ(m.mBrake, c.brake);
  }
  cFourWheelModel m;
  StageOnFlatGround(m, 0xF);
  for (int i = 0; i < 60; ++i) m.UpdateControlsFullBrake(kDt, 0);
  EXPECT_EQ(m.mBrake, 0.0f);  // no holding brake here
  m.UpdateControlsFullBrake(kDt, 1);
  EXPECT_EQ(m.mBrake, 1.0f);
  EXPECT_EQ(m.mBrakeInput, 1.0f);
}

// The drive step's forces, read from the force record.
TEST(FourWheelModel, TheDriveStep) {
  struct Result {
    FourWheelForces mForces;
    float mWheelspin;
  };
  // Flat side-force and brake curves, and cornering at no grip too.
  FourWheelParams params;
  params.mNSideForceBins = 1;
  params.mSideForceCurve[0] = 1.0f;
  params.mCorneringForceMax = {30.0f, 10.0f};
  auto step = [&params](const cVector3& velocity, float throttle, float brake, float steer) {
    cFourWheelModel m;
    m.SetParams(params);
    StageOnFlatGround(m, 0xF, velocity);
    m.mThrottle = throttle;
    m.mBrake = brake;
    m.mSteer = steer;
    m.mSlide = 0.3f;
    m.ApplyGravity(kDt);
    return Result{m.mForces, m.mWheelspin};
  };
  // A steer of 0.05 or less turns nothing.
  EXPECT_EQ(step({0.0f, 0.0f, 10.0f}, 0.0f, 0.0f, 0.05f).mForces.mCorneringForce, 0.0f);
  EXPECT_EQ(step({0.0f, 0.0f, 10.0f}, 0.0f, 0.0f, 0.05f).mForces.mSteerDrag, 0.0f);
  EXPECT_NE(step({0.0f, 0.0f, 10.0f}, 0.0f, 0.0f, 0.06f).mForces.mCorneringForce, 0.0f);
  // No throttle, no power slide, whatever the slide.
  EXPECT_EQ(step({5.0f, 0.0f, 10.0f}, 0.0f, 0.0f, 0.0f).mWheelspin, 0.0f);
  EXPECT_GT(step({5.0f, 0.0f, 10.0f}, 0.5f, 0.0f, 0.0f).mWheelspin, 0.0f);
  // The brake fades linearly below 5 mph, the side force below 2 mph.
  EXPECT_FLOAT_EQ(step({0.0f, 0.0f, 1.0f}, 0.0f, 1.0f, 0.0f).mForces.mBrakeForce,
                  0.5f * step({0.0f, 0.0f, 2.0f}, 0.0f, 1.0f, 0.0f).mForces.mBrakeForce);
  EXPECT_FLOAT_EQ(step({0.0f, 0.0f, 3.0f}, 0.0f, 1.0f, 0.0f).mForces.mBrakeForce,
                  step({0.0f, 0.0f, 4.0f}, 0.0f, 1.0f, 0.0f).mForces.mBrakeForce);
  EXPECT_GT(step({0.0f, 0.0f, -3.0f}, 0.0f, 1.0f, 0.0f).mForces.mBrakeForce, 0.0f);
  EXPECT_FLOAT_EQ(step({0.4f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f).mForces.mSideForce,
                  0.5f * step({0.8f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f).mForces.mSideForce);
  EXPECT_LT(step({0.8f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f).mForces.mSideForce, 0.0f);

  // Without a wheel on the ground (grip 0, before the airborne state) the
  // load is 0: no drive, brake or side force, while the steering still turns.
  cFourWheelModel m;
  m.SetParams(params);
  StageOnFlatGround(m, 0u, {2.0f, 0.0f, 10.0f});
  m.mGripBlend = 0.0f;
  m.mThrottle = 1.0f;
  m.mBrake = 1.0f;
  m.mSteer = 1.0f;
  m.ApplyGravity(kDt);
  EXPECT_EQ(m.mForces.mDriveForce, 0.0f);
  EXPECT_EQ(m.mForces.mBrakeForce, 0.0f);
  EXPECT_EQ(m.mForces.mSideForce, 0.0f);
  EXPECT_NE(m.mForces.mCorneringForce, 0.0f);
  // The accumulators went into the impulses.
  EXPECT_EQ(m.mForce, cVector3(0.0f, 0.0f, 0.0f));
  EXPECT_NE(m.mAngularImpulse.y, 0.0f);
}

TEST(FourWheelModel, OnTheRailItMovesOnlyAlongIt) {
  cFourWheelModel m;
  m.ResetToPose({0.0f, 5.0f, 0.0f}, kMatrix33Identity);
  m.SetRail({0.0f, 5.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  m.SetRailEnabled(1);
  m.SetVelocity({30.0f, 10.0f, 10.0f}, {1.0f, 1.0f, 0.0f});
  for (int i = 0; i < 300; ++i) m.Integrate(kDt);
  EXPECT_FLOAT_EQ(m.mPosition.y, 5.0f);
  EXPECT_FLOAT_EQ(m.mPosition.z, 0.0f);
  EXPECT_FLOAT_EQ(m.mPosition.x, 100.0f);  // the end of the rail
  EXPECT_EQ(m.mLinearVelocity.y, 0.0f);
  EXPECT_NEAR(m.mAngularMomentum.x, 0.0f, 1e-6f);
}

}  // namespace
