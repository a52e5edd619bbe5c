// The managers by vehicle kind: the factory, reversing on the ATV and the
// seated vehicles (5 -> 7 -> 6 -> 3), the mini moto's paddling loop, the
// seated vehicles' tricks and riding, the golf kart's own pose, and riders
// of other skeleton kinds, which have no clip table.
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "RiderAnimFixtures.h"
#include "anim/AtvRiderAnimManager.h"
#include "anim/BikeRiderAnimManager.h"
#include "anim/GenericRiderAnimManager.h"
#include "support/DebugCapture.h"

namespace {

using rider_rig::CheckFrames;
using rider_rig::Expect;
using rider_rig::Log;
using rider_rig::RiderHarness;
using rider_rig::Rig;
using rider_rig::ScriptedRider;

class RiderAnimVehicleTest : public ::testing::Test {
 protected:
  Rig rig;
  ScriptedRider rider;
};

// Frames until the state changes (at most 40); the channels of that frame.
Log RunUntilTheStateChanges(RiderHarness& h) {
  const int32_t state = h.State();
  for (int i = 0; i < 40; ++i) {
    Log log = h.Frame();
    if (h.State() != state) return log;
  }
  ADD_FAILURE() << "state " << state << " never ended";
  return {};
}

TEST_F(RiderAnimVehicleTest, TheFactoryMakesTheClassOfEachVehicleType) {
  const char* names[] = {"AtvRiderAnimManager",     "BikeRiderAnimManager",       "DirtBikeRiderAnimManager",
                         "GoKartRiderAnimManager",  "TruckRiderAnimManager",      "MowerRiderAnimManager",
                         "TrikeRiderAnimManager",   "BeachBuggyRiderAnimManager", "IceCreamVanRiderAnimManager",
                         "MiniCarRiderAnimManager", "GolfKartRiderAnimManager",   "MiniMotoRiderAnimManager"};
  for (int32_t type = 0; type <= kVehicleMiniMoto; ++type) {
    std::unique_ptr<RiderAnimManager> m(CreateRiderAnimManager(type, &rider));
    ASSERT_NE(m, nullptr) << type;
    EXPECT_NE(std::string(typeid(*m).name()).find(names[type]), std::string::npos) << type;
    EXPECT_EQ(m->mpPlayer, &rider);
  }
  DebugCapture capture;
  EXPECT_EQ(CreateRiderAnimManager(kVehicleVoviv, &rider), nullptr);
  EXPECT_EQ(capture.Text(), "");
  EXPECT_EQ(CreateRiderAnimManager(13, &rider), nullptr);
  EXPECT_EQ(CreateRiderAnimManager(-1, &rider), nullptr);
  EXPECT_TRUE(capture.Contains("vehicle type 13"));
  // A manager without inputs reads the neutral answers.
  std::unique_ptr<RiderAnimManager> lone(CreateRiderAnimManager(kVehicleSupermoto, nullptr));
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(lone->mpPlayer->GetGroundTrickBalance(), -2.0f);
}

// The ATV follows the vehicle's reversing report at once.
TEST_F(RiderAnimVehicleTest, TheAtvReversesInHoldsTheSteeringAndComesOut) {
  RiderHarness h(kVehicleATV, rider);
  rider.reversing = true;
  rider.steering = 0.5f;
  CheckFrames(h, {{5, {Expect::Clip(27, 0, 0.55f), Expect::Root(0)}}});
  EXPECT_EQ(RunUntilTheStateChanges(h), Log{});
  EXPECT_EQ(h.State(), kRiderReversing);
  CheckFrames(h, {{7, {Expect::Hold(0, 29, 0.5f), Expect::Root(0)}}});
  rider.steering = -0.25f;
  CheckFrames(h, {{7, {Expect::Hold(0, 28, 0.25f), Expect::Root(0)}}});
  rider.steering = 0.0f;
  CheckFrames(h, {{7, {Expect::Hold(0, 27, 1.0f), Expect::Root(0)}}});
  rider.reversing = false;
  CheckFrames(h, {{6, {Expect::Clip(27, kChannelReverse, 0.55f), Expect::Root(0)}}});
  EXPECT_EQ(RunUntilTheStateChanges(h), Log{});
  EXPECT_EQ(h.State(), kRiderSettle);
  h.Frame();
  EXPECT_EQ(h.State(), kRiderPose);
}

// A seated vehicle keeps reversing 0.15 s beyond the last report.
TEST_F(RiderAnimVehicleTest, ASeatedVehicleHoldsReversingBriefly) {
  RiderHarness h(kVehicleGoKart, rider);
  rider.reversing = true;
  rider.steering = 0.5f;
  CheckFrames(h, {{5, {Expect::Clip(91, 0, 0.55f), Expect::Root(0)}}});
  EXPECT_EQ(RunUntilTheStateChanges(h), Log{});
  const Log right = {Expect::Hold(0, 93, 0.5f), Expect::Root(0)};
  CheckFrames(h, {{7, right}});
  rider.reversing = false;
  CheckFrames(h, {{7, right}});  // 0.125 s without the report
  rider.reversing = true;
  CheckFrames(h, {{7, right}});  // the report again: the time starts afresh
  rider.reversing = false;
  CheckFrames(h, {{7, right}, {6, {Expect::Clip(91, kChannelReverse, 0.55f), Expect::Root(0)}}});
  EXPECT_EQ(RunUntilTheStateChanges(h), Log{});
  EXPECT_EQ(h.State(), kRiderSettle);
  h.Frame();
  EXPECT_EQ(h.State(), kRiderPose);
  EXPECT_EQ(rider.askedFamily, kFamilyKart);
}

// The mini moto paddles on a loop at one cycle per second of phase.
TEST_F(RiderAnimVehicleTest, TheMiniMotoReversesOnALoop) {
  RiderHarness h(kVehicleMiniMoto, rider);
  rider.reversing = true;
  h.manager->mPlayback.Start(kRiderReversing, -1, -1, 0.0f, 0.0f);
  CheckFrames(h, {{7, {Expect::Sample(0, 126, 0.125f), Expect::Root(0)}},
                  {7, {Expect::Sample(0, 126, 0.25f), Expect::Root(0)}}});
  rider.steering = -0.5f;
  CheckFrames(
      h,
      {{7,
        {Expect::Sample(0, 126, 0.375f), Expect::Hold(1, 127, 0.375f), Expect::Mix(2, 0, 1, 0.5f), Expect::Root(2)}}});
  rider.steering = 0.0f;
  for (int i = 0; i < 4; ++i) h.Frame();
  CheckFrames(h, {{7, {Expect::Sample(0, 126, 0.0f), Expect::Root(0)}}});  // a full cycle
}

// Seated vehicles never wait for a neutral pose.
TEST_F(RiderAnimVehicleTest, ASeatedVehicleStartsItsTrickWhileLeaning) {
  RiderHarness h(kVehicleTruck, rider);
  rider.leanInput = 0.5f;
  rider.steering = 0.5f;
  h.Frame();
  TrickAnimRecord trick;
  trick.mLoopStart = 3;
  trick.mLoopEnd = 6;
  EXPECT_EQ(h.Call([&] { EXPECT_EQ(h.manager->StartTrick(100, 101, &trick), 1); }),
            (Log{Expect::Frames(1, 3, 100, 0, 1.0f), Expect::Root(0), Expect::Frames(1, 3, 101, 0, 1.0f, 'V'),
                 Expect::Root(0, 'V')}));
  EXPECT_EQ(h.State(), kRiderTrickIntro);
  EXPECT_EQ(h.manager->StartTrick(100, 101, &trick), 0);  // busy
  // A ground trick plays no vehicle clip.
  RiderHarness kart(kVehicleGoKart, rider);
  trick.mIsGroundTrick = 1;
  trick.mSpeed = 2.0f;
  EXPECT_EQ(kart.Call([&] { kart.manager->StartTrick(100, 101, &trick); }),
            (Log{Expect::Frames(1, 3, 100, 0, 2.0f), Expect::Root(0)}));
  EXPECT_EQ(kart.manager->mGroundTrickPoseClip, 101);
}

// The golf kart's own pose: left turns on clips of their own, no mirror.
TEST_F(RiderAnimVehicleTest, TheGolfKartNeverMirrors) {
  RiderHarness h(kVehicleGolfKart, rider);
  struct Row {
    float lean, steering;
    Log started;
  };
  const Row rows[] = {
      {0.5f,
       -0.5f,
       {Expect::Hold(0, 161, 0.75f), Expect::Hold(1, 164, 0.75f), Expect::Mix(2, 0, 1, 0.5f), Expect::Root(2)}},
      {0.5f,
       0.0f,
       {Expect::Hold(0, 161, 0.75f), Expect::Hold(1, 165, 0.75f), Expect::Mix(2, 0, 1, 0.0f), Expect::Root(2)}},
      {0.0f, -0.5f, {Expect::Hold(0, 162, 0.5f), Expect::Root(0)}},
      {0.0f, 0.25f, {Expect::Hold(0, 163, 0.25f), Expect::Root(0)}},
      {0.0f, 0.0f, {Expect::Hold(0, 163, 0.0f), Expect::Root(0)}},
  };
  for (const Row& r : rows) {
    rider.leanInput = r.lean;
    rider.steering = r.steering;
    EXPECT_EQ(h.Frame(), r.started) << r.lean << " " << r.steering;
    EXPECT_EQ(h.State(), kRiderPose);
  }
}

// Only the trike, lawn mower and mini moto feel the air; the others keep
// their jump axis at 0. A wheelie tilts every seated rider back.
TEST_F(RiderAnimVehicleTest, OnlyTheFullSeatedRidersJump) {
  rider.playerAirborne = true;
  RiderHarness kart(kVehicleGoKart, rider), trike(kVehicleTrike, rider);
  for (int i = 0; i < 4; ++i) kart.Frame();
  EXPECT_EQ(kart.manager->mJumpAxis, 0.0f);
  for (int i = 0; i < 3; ++i) trike.Frame();
  EXPECT_EQ(rider.askedFamily, kFamilyTrike);
  EXPECT_EQ(trike.manager->mJumpAxis, 0.25f);  // active from the third frame: 2 a second
  EXPECT_EQ(trike.Frame(), (Log{Expect::Sample(0, 130, 0.3f), Expect::Root(0)}));  // stretched: base_up at most 0.3

  rider.playerAirborne = false;
  rider.wheelie = true;
  rider.tiltDirection = {0.0f, 0.9396926f, 0.3420201f};  // 20 degrees back
  for (int i = 0; i < 3; ++i) kart.Frame();
  EXPECT_NEAR(kart.manager->mLeanAxis, 0.0f, 1e-5f);
  EXPECT_EQ(kart.manager->mLatch.mbLeanDriven, 1u);
}

// A rider skeleton other than kind 0 has no clip table: nothing that
// names a missing role is ever started, whatever the vehicle does.
TEST_F(RiderAnimVehicleTest, OtherSkeletonKindsNeverHoldAMissingRole) {
  for (int32_t type = 0; type <= kVehicleMiniMoto; ++type) {
    ScriptedRider r;
    RiderHarness h(type, r, 4);
    ASSERT_EQ(h.created, 1) << type;
    for (int32_t clip : h.manager->mPoseClips) EXPECT_EQ(clip, -1) << type;
    for (int frame = 0; frame < 64; ++frame) {
      r.standing = frame < 6;
      r.playerAirborne = r.airborne = (frame / 8) % 2 == 1;
      r.wheelie = frame % 16 >= 12;
      r.stoppie = frame % 20 >= 17;
      r.powerDown = frame % 24 >= 20;
      r.turbo = frame % 13 >= 10;
      r.steering = (frame % 7 - 3) * 0.25f;
      r.leanInput = r.leanTerms = (frame % 5 - 2) * 0.25f;
      r.preload = frame % 9 == 4 ? 0.5f : 0.0f;
      r.reversing = frame >= 48 && frame < 56;
      r.landingImpact = 0.8f;
      for (const std::string& line : h.Frame()) EXPECT_EQ(line.find("c=-1"), std::string::npos) << type << line;
    }
  }
}

}  // namespace
