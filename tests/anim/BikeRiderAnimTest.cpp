// The motorbike rider animation frame by frame: idling with a foot down and
// leaving the idle, reversing from the idle, the shared reverse phase and
// boost marker, the slope pose of pad-driven riders, and the head look.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RiderAnimFixtures.h"
#include "anim/BikeRiderAnimManager.h"
#include "support/DebugCapture.h"

namespace {

using rider_rig::CheckFrames;
using rider_rig::Expect;
using rider_rig::Join;
using rider_rig::Log;
using rider_rig::Repeat;
using rider_rig::RiderHarness;
using rider_rig::Rig;
using rider_rig::ScriptedRider;

constexpr int32_t kStatic = 52, kStaticBike = 53, kReverseLoop = 54, kReverseLoopBike = 55, kReverseInto = 56;
constexpr uint32_t kM = kChannelMirrored;

// The test tweaks: idle in frames 1 to 4, loop frames 2 to 6, all at rate 1.
Log IdleIn() {
  return {Expect::Frames(1, 4, kStatic, kChannelReverse, 1.0f), Expect::Root(0),
          Expect::Frames(1, 4, kStaticBike, kChannelReverse, 1.0f, 'V'), Expect::Root(0, 'V')};
}
Log IdleLoop() {
  return {Expect::Frames(2, 6, kStatic, 0, 1.0f), Expect::Root(0), Expect::Frames(2, 6, kStaticBike, 0, 1.0f, 'V'),
          Expect::Root(0, 'V')};
}
Log IdleOut() {
  return {Expect::Frames(1, 4, kStatic, 0, 1.0f), Expect::Root(0), Expect::Frames(1, 4, kStaticBike, 0, 1.0f, 'V'),
          Expect::Root(0, 'V')};
}
Log HoldBikePose() { return {Expect::Frame(0, kStaticBike, 1, 0, 'V'), Expect::Root(0, 'V')}; }

class BikeRiderAnimTest : public ::testing::Test {
 protected:
  BikeRiderAnimTest() : h(kVehicleSupermoto, rider) { rider.standing = true; }
  BikeRiderAnimManager& M() { return static_cast<BikeRiderAnimManager&>(*h.manager); }
  Rig rig;
  ScriptedRider rider;
  RiderHarness h;
};

// 1 -> 2 -> 2 ... -> 4 -> 3: standing still the rider puts a foot down and
// idles; moving off plays the loop until IdleOutDelay (0.75 s, longer than
// the 0.5 s loop) has passed since, then the idle-out range.
TEST_F(BikeRiderAnimTest, IdleInLoopsThenLeavesAfterTheDelay) {
  CheckFrames(h, Join({{{1, IdleIn()}}, Repeat(3, 1), {{2, IdleLoop()}}, Repeat(4, 2), {{2, IdleLoop()}}}));
  EXPECT_EQ(M().mKickTimer, 2.0f);
  rider.standing = false;
  CheckFrames(h, Join({Repeat(4, 2), {{4, IdleLoop()}}, Repeat(4, 4), {{3, IdleOut()}}, Repeat(4, 3), {{0, {}}}}));
  h.Frame();
  EXPECT_EQ(h.State(), kRiderPose);
}

// Sub-state 8 -> 5 -> 7 -> 6 -> 2: reversing from the idle waits for the
// loop's end, paddles on the shared loop, and comes back into the idle.
TEST_F(BikeRiderAnimTest, ReversingFromTheIdleComesBackIntoIt) {
  CheckFrames(h, Join({{{1, IdleIn()}}, Repeat(3, 1), {{2, IdleLoop()}}}));
  rider.reversing = true;
  CheckFrames(h, Repeat(4, 2));
  EXPECT_EQ(h.SubState(), uint32_t(kRiderReverseStart));
  CheckFrames(h,
              Join({{{5, {Expect::Clip(kReverseInto, 0, 1.0f), Expect::Root(0), HoldBikePose()[0], HoldBikePose()[1]}}},
                    Repeat(9, 5),
                    {{7, {}}},
                    {{7,
                      {Expect::Sample(0, kReverseLoop, 0.0625f), Expect::Root(0),
                       Expect::Sample(0, kReverseLoopBike, 0.0625f, 0, 'V'), Expect::Root(0, 'V')}}}}));
  rider.reversing = false;
  CheckFrames(h, Join({{{6,
                         {Expect::Clip(kReverseInto, kChannelReverse, 1.0f), Expect::Root(0), HoldBikePose()[0],
                          HoldBikePose()[1]}}},
                       Repeat(8, 6, HoldBikePose()),
                       {{2, IdleLoop()}}}));
}

// Two motorbikes reversing at once advance the one phase twice a frame.
TEST_F(BikeRiderAnimTest, TwoReversingBikesShareTheirPhase) {
  ScriptedRider other;
  RiderHarness second(kVehicleSupermoto, other);
  for (RiderHarness* bike : {&h, &second}) {
    bike->mpRider->reversing = true;
    bike->manager->mPlayback.Start(kRiderReversing, -1, -1, 0.0f, 0.0f);
  }
  EXPECT_EQ(h.Frame()[0], Expect::Sample(0, kReverseLoop, 0.0625f));
  EXPECT_EQ(second.Frame()[0], Expect::Sample(0, kReverseLoop, 0.125f));
  EXPECT_EQ(BikeRiderAnimManager::ReversePhase(), 0.125f);
  // Steering mixes the side clip by the steer weight.
  rider.steering = -0.5f;
  EXPECT_EQ(h.Frame(),
            (Log{Expect::Sample(0, kReverseLoop, 0.1875f), Expect::Sample(1, 57, 0.1875f), Expect::Mix(2, 0, 1, 0.5f),
                 Expect::Root(2), Expect::Sample(0, kReverseLoopBike, 0.1875f, 0, 'V'), Expect::Root(0, 'V')}));
}

// The dirt bike holds its static steering clip over the idle, at a fraction
// that grows with the idle timer.
TEST(DirtBikeRiderAnim, TheIdleMixesInTheStaticSteering) {
  Rig rig;
  ScriptedRider rider;
  rider.standing = true;
  rider.steering = -0.5f;  // the idle test looks at the steering's value, not its size
  RiderHarness h(kVehicleDirtBike, rider);
  const Log in = {Expect::Frames(1, 4, 81, kChannelReverse, 1.0f), Expect::Root(0)};
  CheckFrames(h, Join({{{1, in}}, Repeat(3, 1)}));
  // The clip's end refreshes the steering; the loop then mixes the left
  // clip in: 0.125 s × (0.625 / 0.5) / 1.
  CheckFrames(h, {{2, {Expect::Frames(2, 6, 81, 0, 1.0f), Expect::Root(0)}},
                  {2, {Expect::Hold(1, 82, 0.15625f), Expect::Mix(2, 0, 1, 0.5f), Expect::Root(2)}},
                  {2, {Expect::Hold(1, 82, 0.3125f), Expect::Mix(2, 0, 1, 0.5f), Expect::Root(2)}}});
  EXPECT_EQ(h.manager->mPlayback.mVehicleAnimFlag, 0u);
}

// A boost released after a boost-in of any motorbike does not lean back
// unless the stunt-bike model reports 2.
TEST_F(BikeRiderAnimTest, TheBoostMarkerIsShared) {
  rider.standing = false;
  M().mLatch.mActive = 1u << RideConditionLatch::kBoostReleased;
  h.Frame();
  EXPECT_EQ(M().mLeanAxis, -0.5f);  // boost out: lean back at 4 a second
  EXPECT_EQ(BikeRiderAnimManager::BoostMarker(), 0u);

  ScriptedRider other;
  RiderHarness second(kVehicleSupermoto, other);
  other.powerDown = true;
  for (int i = 0; i < 3; ++i) second.Frame();
  EXPECT_EQ(BikeRiderAnimManager::BoostMarker(), 1u);

  M().ResetState();
  M().mLatch.mActive = 1u << RideConditionLatch::kBoostReleased;
  h.Frame();
  EXPECT_EQ(M().mLatch.mbBoostOut, 1u);
  EXPECT_EQ(M().mLatch.mActive, 0u);
  EXPECT_EQ(BikeRiderAnimManager::BoostMarker(), 1u);
  rider.stuntState = 2;
  M().mLatch.mActive = 1u << RideConditionLatch::kBoostReleased;
  M().mLeanAxis = 0.0f;
  M().mLatch.mbBoostOut = 0;
  h.Frame();
  EXPECT_LT(M().mLeanAxis, 0.0f);
  EXPECT_EQ(BikeRiderAnimManager::BoostMarker(), 0u);
}

// Leaning back half-way on a slope, a pad-driven rider takes the eleven
// layer slope pose and holds it; the AI rides on the plain pose.
TEST_F(BikeRiderAnimTest, OnlyPadRidersGetTheSlopePose) {
  ScriptedRider ai;
  ai.controllerType = 0;
  RiderHarness second(kVehicleSupermoto, ai);
  const float s = 0.3420201f, c = 0.9396926f;  // 20 degrees downhill
  for (RiderHarness* bike : {&h, &second}) {
    bike->mpRider->standing = false;
    bike->mpRider->forward = {0.0f, -s, c};
    bike->mpRider->leanTerms = -0.5f;
    bike->manager->mLeanAxis = -0.5f;
    bike->manager->mSlopeAxis = 0.5f;
  }
  h.Frame();
  EXPECT_EQ(h.State(), kRiderSlopePose);
  EXPECT_EQ(M().mRiderRootLayer, 10);
  EXPECT_EQ(M().mLatch.mbSlopeHold, 1u);
  second.Frame();
  EXPECT_EQ(second.State(), kRiderPose);
  EXPECT_EQ(second.manager->mLatch.mbSlopeHold, 0u);
}

// ---------------------------------------------------------------------------
// Head look

TEST_F(BikeRiderAnimTest, LookAtPointTurnsTowardsNearPointsAhead) {
  rider.position = {10.0f, 0.0f, 10.0f};
  EXPECT_EQ(M().LookAtPoint({10.0f, 0.0f, 21.0f}), -1);  // 11 away
  EXPECT_EQ(M().LookAtPoint({15.0f, 0.0f, 12.0f}), -1);  // 68 degrees off ahead
  EXPECT_EQ(M().LookAtPoint({13.0f, 0.0f, 14.0f}), 0);   // 37 degrees to the right
  EXPECT_EQ(M().mLookState, kLookPointRight);
  EXPECT_EQ(M().mLookTarget, 0.8f);
  EXPECT_EQ(M().LookAtPoint({10.0f, 0.0f, 12.0f}), -1);  // already looking
  EXPECT_EQ(M().ReleaseLook(), 0);
  EXPECT_EQ(M().mLookState, kLookPointBackRight);
  EXPECT_EQ(M().ReleaseLook(), -1);
  // The rider's own point has no angle: straight ahead, to the left.
  M().mLookState = kLookNone;
  EXPECT_EQ(M().LookAtPoint(rider.position), 0);
  EXPECT_EQ(M().mLookState, kLookPointLeft);
  EXPECT_EQ(M().mLookTarget, 0.0f);
  // Managers of other vehicles never look.
  ScriptedRider kart;
  RiderHarness other(kVehicleGoKart, kart);
  EXPECT_EQ(other.manager->LookAtPoint({0, 0, 1}), -1);
  EXPECT_EQ(other.manager->ReleaseLook(), -1);
}

TEST_F(BikeRiderAnimTest, RiderLookTestComparesDistanceHeadingAndSpeed) {
  rider.velocity = {0.0f, 0.0f, 10.0f};
  struct Row {
    const char* what;
    RiderSlotView slot;
    int32_t answer;
  };
  const cVector3 near{3.0f, 0.0f, -2.0f};
  const Row rows[] = {
      {"empty", {0, 0, 0, near, {0, 0, 12}}, -1},
      {"self", {1, 1, 1, near, {0, 0, 12}}, -1},
      {"no vehicle", {1, 0, 0, near, {0, 0, 12}}, -1},
      {"too far", {1, 0, 1, {0, 0, -14.5f}, {0, 0, 12}}, -1},
      {"other way", {1, 0, 1, near, {0, 0, -12}}, -1},
      {"overtaking", {1, 0, 1, near, {0, 0, 11.5f}}, 2},
      {"by exactly 1", {1, 0, 1, near, {0, 0, 11.0f}}, 0},
      {"slower", {1, 0, 1, near, {0, 0, 10.5f}}, 1},
      {"both nearly still", {1, 0, 1, near, {0, 0, -0.05f}}, 1},
  };
  for (const Row& r : rows) {
    rider.slots[2] = r.slot;
    EXPECT_EQ(M().RiderLookTest(2), r.answer) << r.what;
  }
  // Headings are compared the short way round.
  rider.velocity = {-0.5f, 0.0f, -10.0f};
  rider.slots[2] = {1, 0, 1, near, {0.5f, 0.0f, -12.0f}};
  EXPECT_EQ(M().RiderLookTest(2), 2);
  rider.hasVehicle = false;
  EXPECT_EQ(M().RiderLookTest(2), -1);
  EXPECT_EQ(M().RiderLookTest(6), -1);
}

// A pad-driven rider turns the head to a rider overtaking on the right,
// sampling the head clip over the head bones above the riding pose; the
// walk of the slots stays within the six.
TEST_F(BikeRiderAnimTest, APadRiderLooksAtAnOvertakingRider) {
  rider.standing = false;
  rider.velocity = {0.0f, 0.0f, 10.0f};
  rider.slots[4] = {1, 0, 1, {3.0f, 0.0f, -2.0f}, {0.0f, 0.0f, 12.0f}};
  M().mLastLooked = 17;  // from elsewhere: the walk starts afresh
  const Log started = h.Frame();
  EXPECT_EQ(M().mLookState, kLookRiderRight);
  EXPECT_EQ(M().mLastLooked, 4);
  EXPECT_EQ(rider.slotsOutOfRange, 0);
  EXPECT_EQ(M().mLookAmount, 0.3125f);  // 2.5 a second
  ASSERT_GE(started.size(), 3u);
  EXPECT_EQ(started[started.size() - 3], Expect::Sample(1, 8, 0.3125f, kChannelOwnMask));
  EXPECT_EQ(started[started.size() - 2], Expect::Select(2, 0, 1));
  EXPECT_EQ(started.back(), Expect::Root(2));
  const AnimLayer& look = M().mpCharacter->mpLayers[1];
  const BoneMask& mask = look.mChannels[look.mPending].mMask;
  for (int32_t bone = 0; bone < mask.mCount; ++bone) EXPECT_EQ(mask.mpBytes[bone], bone == 5 || bone == 6) << bone;
  // The amount grows to 0.8, then turns back; the state ends at -1.
  for (int i = 0; i < 2; ++i) h.Frame();
  EXPECT_EQ(M().mLookState, kLookRiderBackRight);
  for (int i = 0; i < 3; ++i) h.Frame();
  rider.slots[4].mbOccupied = 0;
  for (int i = 0; i < 2; ++i) h.Frame();
  EXPECT_EQ(M().mLookState, kLookNone);
}

TEST_F(BikeRiderAnimTest, NoLookAtRidersAheadNorForTheAI) {
  rider.standing = false;
  rider.velocity = {0.0f, 0.0f, 10.0f};
  rider.slots[1] = {1, 0, 1, {1.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 12.0f}};  // 11 degrees ahead
  h.Frame();
  EXPECT_EQ(M().mLookState, kLookNone);
  EXPECT_EQ(M().mLastLooked, 1);

  ScriptedRider ai = rider;
  ai.controllerType = 0;
  ai.slots[1].mPosition = {3.0f, 0.0f, -2.0f};
  RiderHarness second(kVehicleSupermoto, ai);
  auto& aiBike = static_cast<BikeRiderAnimManager&>(*second.manager);
  aiBike.mLookState = kLookPointRight;  // even a look already running is not shown
  aiBike.mLookAmount = 0.5f;
  for (int i = 0; i < 3; ++i)
    for (const std::string& line : second.Frame()) EXPECT_EQ(line.find("select"), std::string::npos) << line;
  EXPECT_EQ(aiBike.mLastLooked, -1);
}

// With eleven rider layers the slope pose fills them: the head look, which
// needs two more, is left out (and said once).
TEST(BikeHeadLook, TooFewLayersLeaveTheLookOut) {
  Rig rig;
  rider_rig::SetTestTweaks(11, 7);
  ScriptedRider rider;
  RiderHarness h(kVehicleSupermoto, rider);
  auto& bike = static_cast<BikeRiderAnimManager&>(*h.manager);
  bike.mLatch.mbSlopeHold = 1;
  bike.mSlopeAxis = 0.5f;
  bike.mLookState = kLookPointLeft;
  bike.mLookTarget = 0.5f;
  DebugCapture capture;
  const Log started = h.Frame();
  EXPECT_EQ(started.back(), Expect::Root(10));
  EXPECT_TRUE(capture.Contains("needs 13 rider layers and the skeleton has 11"));
}

}  // namespace
