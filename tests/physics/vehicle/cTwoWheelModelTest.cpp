// The plain two-wheel model: the lean controller and its target, the stunt
// torques, the brake-held burn-out, the crash rules and their timers, the
// control update, the replay record, and a ride in the world whose path
// curves the way the bike yaws.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/vehicle/TwoWheelParams.h"
#include "physics/vehicle/cTwoWheelModel.h"
#include "support/DebugCapture.h"
#include "tests/physics/BikeScene.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// A model placed upright at rest, with the ground state a substep with
// contact on flat ground would leave: both wheels touching, identity frame.
class TwoWheel : public ::testing::Test {
 protected:
  void SetUp() override {
    WorldGravity = kDefaultGravity;
    model.ResetToPose({0, 1, 0}, kMatrix33Identity);
    OnGround();
  }
  void OnGround(int32_t wheels = 2) {
    model.mGroundContacts = wheels;
    model.mGroundFrame = kMatrix33Identity;
    model.mGripBlend = 1.0f;
    for (int32_t w = 0; w < 2; ++w) {
      model.mWheel[w].mbInContact = w < wheels ? 1 : 0;
      model.mWheel[w].mTimeSinceContact = 0.0f;
      model.mWheel[w].mAxisAlignment = 1.0f;
    }
  }
  // The gathered torque of one drive step.
  cVector3 DriveTorque() {
    model.mTorque = {0, 0, 0};
    model.mForce = {0, 0, 0};
    model.ApplyGravity(kStep);
    return model.mTorque;
  }
  cTwoWheelModel model;
};

TEST_F(TwoWheel, LeanTargetAtRestIsTheCurvesFirstSampleAndStaysWithin90) {
  model.mSteer = 0.5f;
  DriveTorque();
  // First sample 0.05 of the default curve × LEANANGLEMAX 55 × steer.
  EXPECT_FLOAT_EQ(model.mLeanTarget, 0.05f * 55.0f * 0.5f);

  TwoWheelParams wild;
  wild.mLeanAngleMax = 5000.0f;
  model.ApplyParams(wild);
  for (float steer : {1.0f, -1.0f}) {
    model.mSteer = steer;
    DriveTorque();
    EXPECT_EQ(model.mLeanTarget, 90.0f * steer);
  }
}

TEST_F(TwoWheel, StuntTorquesLiftTheNoseOrTheTail) {
  // No force-point heights: the longitudinal forces then turn nothing about
  // the ground right axis, which the stunt torques alone act on.
  model.mFrontForcePoint = 0.0f;
  model.mBackForcePoint = 0.0f;
  struct Case {
    const char* what;
    float initiation, critical;  // radians; the defaults are 17 and 75
    float P, T, Bf, vf, pitch;   // pitch in radians
    int32_t wheelsDown;          // 1 back only, 2 both
    float torque;                // about the ground right axis
  };
  const float speedShare = 0.05f * cTwoWheelModel::kBrakeDeadBandScale;
  const float u = 1.0f - (0.5f - 0.3f) / (1.3f - 0.3f);
  const Case cases[] = {
      {"wheelie: (−P)(T − Bb) WHEELIETORQUE, nose up", 17, 75, -0.5f, 1, 0, 0, 0, 1, -0.5f * 1.0f * 3.0f},
      {"no wheelie leaning forward", 17, 75, 0.5f, 1, 0, 0, 0, 1, 0.0f},
      {"endo: P Bf ENDOTORQUE × the speed factor", 17, 75, 0.5f, 0, 1, 0.05f, 0, 2, 0.5f * 1.0f * 1.5f * speedShare},
      {"below the default initiation angle at any pitch", 17, 75, -0.5f, 1, 0, 0, 1.1f, 1, -0.5f * 1.0f * 3.0f},
      {"maintaining torque past the initiation angle", 0.3f, 1.3f, -0.5f, 1, 0, 0, 0.5f, 1, -(1.5f - u) * u * 2.0f},
      {"nothing past 60°", 0.3f, 1.3f, -0.5f, 1, 0, 0, 1.1f, 1, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const cMatrix33 rotation({1, 0, 0}, {0, std::cos(c.pitch), -std::sin(c.pitch)},
                             {0, std::sin(c.pitch), std::cos(c.pitch)});
    model.ResetToPose({0, 1, 0}, rotation);
    OnGround(2);
    model.mStuntInitiationAngle = c.initiation;
    model.mStuntCriticalAngle = c.critical;
    model.mWheel[0].mbInContact = c.wheelsDown == 2 ? 1 : 0;
    model.mRiderPosition = c.P;
    model.mThrottle = c.T;
    model.mFrontBrake = c.Bf;
    model.mGroundLocalVelocity = {0, 0, c.vf};
    EXPECT_NEAR(DriveTorque().x, c.torque, 1e-5f);
  }
}

TEST_F(TwoWheel, BrakeHeldBurnOutSpinsTheBackWheelAtRestInFirstGearOnly) {
  // Leaning far back leaves the ordinary spin target below 0.1: only the
  // burn-out's (T − Bb) × Bf can spin the wheel.
  for (int32_t gear : {1, 2}) {
    SCOPED_TRACE(gear);
    model.ResetToPose({0, 1, 0}, kMatrix33Identity);
    OnGround();
    model.mGearbox.mGear = gear;
    model.mGearbox.mEngagement = 1.0f;
    model.mThrottle = 0.8f;
    model.mFrontBrake = 1.0f;
    model.mRiderPosition = -0.9f;
    DriveTorque();
    EXPECT_EQ(model.mWheel[1].mbSpinning != 0, gear == 1);
    if (gear == 1) {
      EXPECT_FLOAT_EQ(model.mWheel[1].mSpinAmount, 0.8f * 3.0f * kStep);
    }
  }
}

TEST_F(TwoWheel, CrashRulesAndTheirTimers) {
  struct Case {
    const char* what;
    cVector3 localVelocity, localAngVel;
    float lean;
    int steps;
    int32_t reason;  // 0: none
  };
  const Case cases[] = {
      {"sliding 0.18 s", {20, 0, 0}, {0, 0, 0}, 0, 11, 0},
      {"sliding over 0.2 s", {20, 0, 0}, {0, 0, 0}, 0, 13, 2},
      {"rolling against the lean over 0.2 s", {0, 0, 5}, {0, 0, -5}, 10, 13, 3},
      {"rolling with the lean", {0, 0, 5}, {0, 0, 5}, 10, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model.ResetToPose({0, 1, 0}, kMatrix33Identity);
    for (int i = 0; i < c.steps; ++i) {
      OnGround();
      model.mGroundLocalVelocity = c.localVelocity;
      model.mGroundLocalAngVel = c.localAngVel;
      model.mLeanAngle = c.lean;
      model.Integrate(kStep);
    }
    EXPECT_EQ(model.mCrashReason, c.reason);
    EXPECT_EQ(model.mbCrashed != 0, c.reason != 0);
    if (c.reason != 0) {
      EXPECT_EQ(model.mCrashTimer, 0.0f);
    }
  }
}

TEST_F(TwoWheel, UpsideDownGivesReasonFiveOnTheWheelsAndFourOnTheBody) {
  const cMatrix33 upsideDown({-1, 0, 0}, {0, -1, 0}, {0, 0, 1});
  model.ResetToPose({0, 1, 0}, upsideDown);
  OnGround(1);
  model.Integrate(kStep);
  EXPECT_EQ(model.mCrashReason, 5);

  model.ResetToPose({0, 1, 0}, upsideDown);
  model.mContactCount = 1;  // the body touches, no wheel does
  model.Integrate(kStep);
  EXPECT_EQ(model.mCrashReason, 4);
}

TEST_F(TwoWheel, ACrashHappensOnceAndPutsTheGearboxInNeutral) {
  model.mWheel[1].mbSpinning = 1;
  model.mWheel[0].mbLocked = 1;
  model.TriggerCrash(2);
  model.TriggerCrash(5);
  EXPECT_EQ(model.mCrashReason, 2);
  EXPECT_EQ(model.mGearbox.mDriveMode, Gearbox::kDriveNeutral);
  EXPECT_EQ(model.mWheel[1].mbSpinning, 0u);
  EXPECT_EQ(model.mWheel[0].mbLocked, 0u);
  model.ResetToPose({0, 1, 0}, kMatrix33Identity);
  EXPECT_EQ(model.mbCrashed, 0u);
}

TEST_F(TwoWheel, ControlUpdateSplitsTheBrakeAndReleasesIt) {
  model.mGroundLocalVelocity = {0, 0, 10};  // above the holding-brake speed
  model.mBrakeInput = 1.0f;
  for (int i = 0; i < 60; ++i) model.Simulate(kStep);
  EXPECT_FLOAT_EQ(model.mFrontBrake, 0.7f);  // FRONTBRAKEBIAS 0.7
  EXPECT_FLOAT_EQ(model.mRearBrake, 0.3f);
  // A released brake lets go of both wheels: the wheel requests follow the
  // brake request rather than keeping their largest value.
  model.mBrakeInput = 0.0f;
  for (int i = 0; i < 60; ++i) model.Simulate(kStep);
  EXPECT_EQ(model.mFrontBrake, 0.0f);
  EXPECT_EQ(model.mRearBrake, 0.0f);
  EXPECT_EQ(model.mBrake, 0.0f);

  // At rest with no input, a touching bike holds itself on both brakes.
  model.mGroundLocalVelocity = {0, 0, 0};
  for (int i = 0; i < 60; ++i) model.Simulate(kStep);
  EXPECT_EQ(model.mFrontBrake, 1.0f);
  EXPECT_EQ(model.mRearBrake, 1.0f);
  EXPECT_EQ(model.mBrake, 0.0f);
}

TEST_F(TwoWheel, ReplayRecordRoundTrips) {
  EXPECT_EQ(model.GetStateSize(), 360);
  model.mLeanAngle = 12.0f;
  model.mCrashTimer = 0.1f;
  model.mRiderPositionRequest = -0.4f;
  model.mWheel[1].mSpinAmount = 0.3f;
  model.mGroundFrame = cMatrix33({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
  std::vector<uint8_t> saved(360), again(360);
  model.SaveState(saved.data());
  cTwoWheelModel other;
  other.RestoreState(saved.data());
  other.SaveState(again.data());
  EXPECT_EQ(saved, again);
  EXPECT_EQ(other.mLeanAngle, 12.0f);
  EXPECT_EQ(other.mGroundFrame.row[2].x, 1.0f);
}

// The ground frame's right axis is normal × forward: the lean's turn force
// pushes the way the yaw torque turns, so the path curves with the heading.
TEST(TwoWheelRide, ALeaningBikesPathCurvesTheWayItYaws) {
  bike_scene::BikeWorld world;
  bike_scene::PlainTwoWheelEntity& b = world.AddPlainTwoWheel({5, bike_scene::kRideHeight, -60});
  cTwoWheelModel& m = b.mBike;
  b.Launch({0, 0, 12});
  float leastSideways = 0.0f;
  for (int i = 0; i < 90; ++i) {
    m.mThrottleInput = 0.4f;
    m.mSteerInput = i < 30 ? 0.0f : 0.6f;
    m.Simulate(kStep);
    world.Frame();
    if (m.mLinearVelocity.x < leastSideways) leastSideways = m.mLinearVelocity.x;
  }
  ASSERT_EQ(m.mbCrashed, 0u);
  EXPECT_GT(m.mLeanAngle, 5.0f);          // leaning right
  EXPECT_GT(m.mAngularVelocity.y, 0.2f);  // yawing right
  EXPECT_GT(m.mRotation.row[2].x, 0.1f);  // heading right
  EXPECT_GT(m.mLinearVelocity.x, 1.0f);   // and going right
  // The turn force pulls into the turn: the path never starts out of it
  // and runs inside the heading, not outside it.
  EXPECT_GT(leastSideways, -0.05f);
  EXPECT_GT(m.mLinearVelocity.Dot(m.mRotation.row[0]), 0.0f);
}

}  // namespace
