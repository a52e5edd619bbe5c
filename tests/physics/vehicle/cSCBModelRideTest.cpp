// The stunt bike ridden in the world on the bike scene's skin, frame by
// frame as a motorbike drives it: the main road, balance stunts, the
// power-down, preload, turbo start, grind, halfpipe, crashes, sleep, safe
// ground, and the replay record and determinism of a ride.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/FeatureFlags.h"
#include "support/DebugCapture.h"
#include "tests/physics/BikeScene.h"

namespace {

using bike_scene::BikeEntity;
using bike_scene::kRideHeight;
using bike_scene::kStep;

// Beside the rail and the ramps, on the flat at x 5, facing +z. Tests that run several bikes at
// once move the later ones sideways to x 15 or 25.
const cVector3 kStart{5.0f, kRideHeight, -60.0f};

// The rows are right, up and forward, so a positive angle tilts the forward row upwards: at 70° it
// is (0, 0.94, 0.34). The take-off tests use that row as the direction up the slope and the up row
// as the slope's normal.
cMatrix33 Pitched(float degrees) {
  const float a = degrees * kRadiansPerDegree;
  return cMatrix33({1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)});
}

cMatrix33 Yawed(float degrees) { return cMatrix33::RotationY(degrees * kRadiansPerDegree); }

// The buffer is sized by the model's own GetStateSize, so two records can be compared byte for
// byte as vectors.
std::vector<uint8_t> Record(const cSCBModel& m) {
  std::vector<uint8_t> record(static_cast<size_t>(m.GetStateSize()));
  m.SaveState(record.data());
  return record;
}

// The world owns the bikes, and the fixture keeps a pointer to the latest one. After a second Add,
// M() means the new bike, while the first one goes on being simulated until it is marked for
// removal.
class BikeRide : public ::testing::Test {
 protected:
  // The lookup is global, and a failed ASSERT leaves a test body early, so it is cleared here and
  // not just at the end of the tests that set it.
  void TearDown() override { SetFeatureFlagLookup(nullptr); }

  // Changes which bike M() answers; a test that still needs the earlier one must keep the returned
  // reference.
  BikeEntity& Add(const cVector3& at = kStart, const cMatrix33& rotation = kMatrix33Identity) {
    bike = &world.AddBike(at, rotation);
    return *bike;
  }
  cSCBModel& M() { return bike->mBike; }
  // Frames until the test holds or the limit passes; the frames run.
  template <typename Until>
  int RunUntil(int limit, Until until) {
    // The condition is tested after a frame has run, so the answer is a count from 1 up, and a
    // condition that held beforehand still costs one frame. Running out gives -1, which is why
    // callers assert a result above 0.
    for (int i = 0; i < limit; ++i) {
      world.Frame();
      if (until()) return i + 1;
    }
    return -1;
  }
  // Moves the bike (model and volume) without touching its motion.
  void Teleport(const cVector3& position) {
    // Model and volume hold separate transforms. Moving just one would leave the collision shape
    // where the bike no longer is.
    M().SetPositionAndOrientation(position, M().mRotation);
    bike->mVolume.SetTransform(position, M().mRotation);
  }

  bike_scene::BikeWorld world;
  BikeEntity* bike = nullptr;
};

TEST_F(BikeRide, MainRoadHeldAtRestAcceleratesShiftsAndBrakesToAStop) {
  Add();
  world.Run(1.0f);
  // Some drift is allowed while the bike settles on its wheels; it must then stand still without
  // input.
  EXPECT_LT((M().mPosition - kStart).Length(), 0.06f);
  EXPECT_LT(M().mLinearVelocity.Length(), 0.01f);
  EXPECT_EQ(M().mFrontBrake, 1.0f);  // held on both brakes

  M().mThrottleInput = 1.0f;
  world.Run(2.0f);
  // Two seconds of full throttle must give both speed and at least one gear change, which covers
  // the engine and the gearbox together.
  EXPECT_GT(M().mLinearVelocity.z, 20.0f);
  EXPECT_GE(M().mGearbox.mGear, 2);
  EXPECT_GT(M().mRotation.row[1].y, 0.99f);  // ridden straight it stays upright
  EXPECT_LT(std::fabs(M().mPosition.x - kStart.x), 0.5f);
  EXPECT_EQ(M().mbCrashed, 0u);

  M().mThrottleInput = 0.0f;
  M().mBrakeInput = 1.0f;
  // Up to ten seconds are allowed for the stop; -1 from the helper would mean the brakes did not
  // manage it.
  const int frames = RunUntil(600, [&] { return M().mLinearVelocity.z < 0.05f; });
  ASSERT_GT(frames, 0);
  // Below 0.3 mph the brakes fade out: a stopped bike is not pushed back.
  float least = 0.0f;
  for (int i = 0; i < 60; ++i) {
    world.Frame();
    // Keeping the lowest forward speed over the whole second catches a short kick backwards that a
    // reading at the end would miss.
    least = std::fmin(least, M().mGroundLocalVelocity.z);
  }
  EXPECT_GT(least, -0.05f);
  EXPECT_EQ(M().mbCrashed, 0u);
}

TEST_F(BikeRide, SteeringLeansTheBikeAndItTurnsThatWay) {
  // Both directions share the same checks by multiplying with the steer input: a lean target of
  // -10 with steer -0.8 gives 8, which passes the bound of 5. With a factor of 0.8 the real bound
  // on the lean is 6.25 degrees.
  for (float steer : {0.8f, -0.8f}) {
    SCOPED_TRACE(steer);
    // Steering right starts from the left lane and steering left from the right one, so both
    // curves run inwards over the same stretch of road.
    BikeEntity& b = Add({steer > 0 ? 5.0f : 15.0f, kRideHeight, -60.0f});
    b.Launch({0, 0, 12});
    M().mThrottleInput = 0.35f;
    M().mSteerInput = steer;
    world.Run(1.0f);
    ASSERT_EQ(M().mbCrashed, 0u);
    EXPECT_GT(M().mLeanTarget * steer, 5.0f);
    EXPECT_LE(std::fabs(M().mLeanTarget), 90.0f);
    EXPECT_NEAR(M().mLeanAngle, M().mLeanTarget, 5.0f);  // the lean follows
    EXPECT_GT(M().mAngularVelocity.y * steer, 0.15f);    // yawing that way
    EXPECT_GT(M().mLinearVelocity.x * steer, 1.0f);      // and going that way
    // Marks the bike for removal so that it is not in the world during the next pass, which adds
    // its own.
    b.mLife = SimEntity::kLifeRemove;
  }
}

TEST_F(BikeRide, WheelieAndStoppieHoldTheirBalance) {
  SCOPED_TRACE("wheelie");
  Add();
  M().SetWheelieMode(1);
  M().mThrottleInput = 1.0f;
  // Negative lean is weight to the back, which together with full throttle lifts the front wheel.
  M().mRiderLeanTarget = -1.0f;
  ASSERT_GT(RunUntil(300, [&] { return M().mWheelieActive != 0; }), 0);
  // The rider balances on the meter: forward above 0.5, back below.
  for (int i = 0; i < 120; ++i) {
    M().mThrottleInput = 0.3f;
    // This closes a simple control loop: 0.5 is the balance point, and the lean is chosen against
    // the side the bike is falling to. Without it the angle would run off to one end of the meter.
    M().mRiderLeanTarget = M().GetWheelieMeter() > 0.5f ? 0.6f : -0.6f;
    world.Frame();
    ASSERT_EQ(M().mWheelieActive, 1) << i;
    // Both bounds are strict because the meter stops at 0 and 1: a reading of exactly 1 means the
    // tipping limit is reached, and 0 that the wheel is hardly up.
    ASSERT_GT(M().GetWheelieMeter(), 0.0f) << i;
    ASSERT_LT(M().GetWheelieMeter(), 1.0f) << i;
  }
  // Wheel 0 is the front one, so it must be off the ground while the wheelie lasts.
  EXPECT_EQ(M().mWheel[0].mbInContact, 0u);
  EXPECT_EQ(M().mbCrashed, 0u);
}

TEST_F(BikeRide, StoppieHoldsItsBalance) {
  BikeEntity& b = Add();
  // The bike needs speed to brake from, since it is the braking that lifts the rear wheel.
  b.Launch({0, 0, 25});
  M().SetWheelieMode(1);
  M().mBrakeInput = 1.0f;
  M().mRiderLeanTarget = 1.0f;
  ASSERT_GT(RunUntil(120, [&] { return M().mStoppieActive != 0; }), 0);
  for (int i = 0; i < 60; ++i) {
    // The signs are the reverse of the wheelie's: leaning back lowers the rear wheel again,
    // leaning forward raises it.
    M().mRiderLeanTarget = M().GetStoppieMeter() > 0.5f ? -0.3f : 0.8f;
    world.Frame();
    ASSERT_EQ(M().mStoppieActive, 1) << i;
    ASSERT_GT(M().GetStoppieMeter(), 0.0f) << i;
    ASSERT_LT(M().GetStoppieMeter(), 1.0f) << i;
  }
  EXPECT_EQ(M().mWheel[1].mbInContact, 0u);
  EXPECT_EQ(M().mbCrashed, 0u);
}

// The power-down states seen frame by frame, with their changes taking
// effect one update after they are asked for.
TEST_F(BikeRide, PowerDownRunsItsStatesEachOneUpdateLate) {
  // The two sides run the same script and differ in which of the two slide states they pass
  // through.
  for (float side : {-1.0f, 1.0f}) {
    SCOPED_TRACE(side);
    BikeEntity& b = Add({5.0f, kRideHeight, -80.0f});
    b.Launch({0, 0, 18});
    M().mThrottleInput = 0.3f;
    world.Run(0.2f);
    M().mPowerDownRequest = 1;
    M().mPowerDownSide = side;
    std::vector<int32_t> states;
    // Holds the state asked for during the last frame, or -1 when no change was waiting.
    int32_t pending = -1;
    for (int i = 0; i < 240; ++i) {
      // Half a second into the ride the request ends. Inputs are set before the frame runs, so
      // frame 30 is the first to see the release.
      if (i == 30) M().mPowerDownRequest = 0;   // let go: recover
      if (i == 100) M().mThrottleInput = 0.6f;  // throttle keeps the wobble going
      world.Frame();
      const int32_t state = M().mTrickState.GetState();
      if (pending >= 0) {
        // A change seen as pending after frame n must be the current state after frame n + 1. A
        // change that took effect at once or was replaced on the way would break this.
        EXPECT_EQ(state, pending) << "frame " << i;
      }
      pending = M().mTrickState.IsChangePending() ? M().mTrickState.GetPendingState() : -1;
      // Repeats are dropped, so the list holds the order of the states without their lengths.
      if (states.empty() || states.back() != state) states.push_back(state);
    }
    const int32_t slide = side >= 0 ? cSCBModel::kPowerDownMirrored : cSCBModel::kPowerDownSlide;
    // The bike must begin and end in state 0 and pass through just one of the two slides; a
    // skipped state or a second slide changes the list.
    EXPECT_EQ(states, (std::vector<int32_t>{0, 1, slide, 4, 5, 0}));
    EXPECT_EQ(M().mbCrashed, 0u);
    b.mLife = SimEntity::kLifeRemove;
  }
}

TEST_F(BikeRide, TheAirCancelsAPowerDownButNotItsRecovery) {
  BikeEntity& b = Add();
  b.Launch({0, 0, 18});
  M().mPowerDownRequest = 1;
  M().mPowerDownSide = -1.0f;
  ASSERT_GT(RunUntil(10, [&] { return M().mTrickState.GetState() == cSCBModel::kPowerDownSlide; }), 0);
  // Three units up takes both wheels clear of the ground within one frame. The request is still
  // held, so the cancelling below comes from the air and not from letting go.
  Teleport(M().mPosition + cVector3(0, 3, 0));
  world.Frame();
  EXPECT_EQ(M().mGroundContacts, 0);
  EXPECT_EQ(M().mTrickState.GetState(), cSCBModel::kPowerDownIdle);
  EXPECT_EQ(M().mPowerDownActive, 0);

  // A second bike 20 units to the side; from here M() means this one.
  BikeEntity& other = Add({25, kRideHeight, -60});
  other.Launch({0, 0, 18});
  M().mPowerDownRequest = 1;
  M().mPowerDownSide = -1.0f;
  ASSERT_GT(RunUntil(10, [&] { return M().mTrickState.GetState() == cSCBModel::kPowerDownSlide; }), 0);
  M().mPowerDownRequest = 0;
  // Three frames leave room for the state change, which comes one update after the release.
  ASSERT_GT(RunUntil(3, [&] { return M().mTrickState.GetState() == cSCBModel::kPowerDownRecover; }), 0);
  Teleport(M().mPosition + cVector3(0, 3, 0));
  world.Frame();
  // The recovery is bringing the bike upright again, so losing the ground must leave its state and
  // its active flag as they were.
  EXPECT_EQ(M().mTrickState.GetState(), cSCBModel::kPowerDownRecover);
  EXPECT_EQ(M().mPowerDownActive, 1);
}

TEST_F(BikeRide, PowerDownNeedsItsFeatureFlagAndSpeed) {
  // Answers no for the power-down alone, so the other features stay on and cannot be the reason
  // for the result.
  SetFeatureFlagLookup([](int32_t index) { return index != cSCBModel::kFeaturePowerDown; });
  BikeEntity& b = Add();
  b.Launch({0, 0, 18});
  M().mPowerDownRequest = 1;
  world.Run(0.3f);
  EXPECT_EQ(M().mTrickState.GetState(), cSCBModel::kPowerDownIdle);
  // With no lookup the features count as enabled, so the slow bike below is refused for its speed
  // alone.
  SetFeatureFlagLookup(nullptr);

  BikeEntity& slow = Add({25, kRideHeight, -60});
  slow.Launch({0, 0, 8});  // below POWERDOWNMINSPEED
  M().mPowerDownRequest = 1;
  world.Run(0.3f);
  EXPECT_EQ(M().mTrickState.GetState(), cSCBModel::kPowerDownIdle);
}

TEST_F(BikeRide, PreloadFiresWithAWheelDownAndIsLostInTheAir) {
  Add();
  // Held for 0.6 s, the charge must have reached its full amount and stopped there at 1.
  M().mPreloadHeld = 1;
  world.Run(0.6f);
  EXPECT_EQ(M().mPreloadState, cSCBModel::kPreloadFull);
  EXPECT_EQ(M().mPreloadAmount, 1.0f);
  M().mPreloadHeld = 0;
  world.Frame();  // released: the next step jumps
  EXPECT_EQ(M().mJumpFired, 0);
  // The release was seen in the frame before; the jump itself belongs to this one, with the flag
  // and the upward speed appearing together.
  world.Frame();
  EXPECT_EQ(M().mJumpFired, 1);
  EXPECT_GT(M().mLinearVelocity.y, 2.0f);
  world.Frame();
  EXPECT_EQ(M().mJumpFired, 0);  // one step only
  // The second half needs both wheels off the ground, so it waits for the jump to lift them.
  ASSERT_GT(RunUntil(10, [&] { return M().mGroundContacts == 0; }), 0);

  // In the air: charged and let go, the charge is lost.
  M().mPreloadHeld = 1;
  world.Run(0.05f);
  M().mPreloadHeld = 0;
  world.Run(0.05f);
  ASSERT_EQ(M().mGroundContacts, 0);
  EXPECT_EQ(M().mJumpFired, 0);
  EXPECT_EQ(M().mPreloadAmount, 0.0f);
  EXPECT_EQ(M().mPreloadState, cSCBModel::kPreloadIdle);
  // The jump from the ground gave more than 2 upwards, so staying below that shows that no second
  // one was fired.
  EXPECT_LT(M().mLinearVelocity.y, 2.0f);
}

TEST_F(BikeRide, TurboLaunchNeedsMoreThanAQuarterSecondOfCharge) {
  struct Case {
    float chargeBeforeRelease;
    bool launched;
  };
  // One charge on either side of the quarter second: 0.3 launches, 0.05 does not. Both must still
  // get to the running state.
  for (const Case& c : {Case{0.3f, true}, Case{0.05f, false}}) {
    SCOPED_TRACE(c.chargeBeforeRelease);
    BikeEntity& b = Add();
    M().mThrottleInput = 1.0f;
    M().mBrakeInput = 1.0f;  // throttle and brake together hold the front
    // The brake is let go as soon as the charge reaches the case's value, so the charge is at most
    // one frame's worth above it.
    ASSERT_GT(RunUntil(120, [&] { return M().mTurboCharge >= c.chargeBeforeRelease; }), 0);
    EXPECT_EQ(M().mTurboState, cSCBModel::kTurboCharging);
    M().mBrakeInput = 0.0f;
    bool launched = false;
    ASSERT_GT(RunUntil(60,
                       [&] {
                         // The launch flag may be up for a single frame, so it is gathered after
                         // every frame here and for ten more below, not read once at the end.
                         launched = launched || M().mTurboLaunched != 0;
                         return M().mTurboState == cSCBModel::kTurboRunning;
                       }),
              0);
    for (int i = 0; i < 10; ++i) {
      world.Frame();
      launched = launched || M().mTurboLaunched != 0;
    }
    EXPECT_EQ(launched, c.launched);
    b.mLife = SimEntity::kLifeRemove;
  }
}

TEST_F(BikeRide, GrindsAlongTheRailEitherWay) {
  using namespace bike_scene;
  for (float direction : {1.0f, -1.0f}) {
    SCOPED_TRACE(direction);
    // The ride starts near the end it moves away from. Sixty frames at 8 cover about 8 units, from
    // -30 to about -22 or from -10 to about -18.
    const float z = direction > 0 ? -30.0f : -10.0f;
    BikeEntity& b = Add({kRailX, kRailHeight + kRideHeight, z}, Yawed(direction > 0 ? 0.0f : 180.0f));
    b.Launch({0, 0, 8 * direction});
    M().mThrottleInput = 0.3f;
    for (int i = 0; i < 60; ++i) {
      world.Frame();
      // Checked frame by frame, so a grind that is lost and found again also fails.
      ASSERT_EQ(M().mGrinding, 1) << i;
    }
    EXPECT_LT(std::fabs(M().mPosition.x - kRailX), kRailHalfWidth);
    EXPECT_EQ(M().mbCrashed, 0u);
    b.mLife = SimEntity::kLifeRemove;  // out of the next ride's way
  }
}

TEST_F(BikeRide, FlyingOverTheRailPullsTheBikeOntoIt) {
  using namespace bike_scene;
  const float offset = 0.3f;
  // 1.2 above the rail with no wheel on it, so the grind has to be picked up from the air, with
  // the bike 0.3 to the side and turned 10 degrees away.
  BikeEntity& b = Add({kRailX + offset, kRailHeight + 1.2f, -30.0f}, Yawed(10.0f));
  b.Launch({0.5f, 0, 8});
  // The angle of the forward row on the ground plane: 0 is along +z, the way the rail runs.
  auto heading = [&] { return std::atan2(M().mRotation.row[2].x, M().mRotation.row[2].z) * kDegreesPerRadian; };
  const float before = heading();
  // Only the size is checked; the later tests compare with this value and hold for either sign of
  // yaw.
  ASSERT_NEAR(std::fabs(before), 10.0f, 0.01f);
  world.Frame();
  ASSERT_EQ(M().mGrinding, 1);
  // Left alone, the sideways speed of 0.5 would carry the bike to 0.3 + 0.5/60 = 0.3083. It must
  // be below 0.3033, so it was moved at least 0.005 towards the rail.
  EXPECT_LT(M().mPosition.x - kRailX, offset + 0.5f * kStep - 0.005f);  // pulled towards the rail
  EXPECT_LT(std::fabs(heading()), std::fabs(before) - 0.5f);            // turned along it
  // Same sign as before: the turn closes in on the rail's direction and does not swing past it.
  EXPECT_GT(heading() * before, 0.0f);
}

TEST_F(BikeRide, SteepFastTakeOffRunsTheHalfpipeStatesWithOneHang) {
  using namespace bike_scene;
  const cMatrix33 rotation = Pitched(70.0f);
  const cVector3 along = rotation.row[2];
  const cVector3 top(45.0f, kSteepFaceHeight, kSteepFaceZ + kSteepFaceRun);
  // The bike starts 2.5 units down the slope from the lip, lifted off the face along its normal by
  // the ride height. At 20 units per second it reaches the lip after about an eighth of a second.
  BikeEntity& b = Add(top - along * 2.5f + rotation.row[1] * kRideHeight, rotation);
  b.Launch(along * 20.0f);
  M().mThrottleInput = 1.0f;
  std::vector<int32_t> states;
  int hangs = 0;
  bool weightless = false;
  float lastHang = 0.0f;
  int airborneAtRise = -1;
  // Stops at the first return to state 0. The size test keeps the opening 0 from ending the loop
  // on its first frame.
  for (int i = 0; i < 120 && !(states.size() > 1 && states.back() == 0); ++i) {
    world.Frame();
    const int32_t state = M().mHalfpipeState;
    if (states.empty() || states.back() != state) {
      states.push_back(state);
      // Taken in the frame the rising state first shows; -1 is left if it never does, which fails
      // the check below as well.
      if (state == cSCBModel::kHalfpipeRising) airborneAtRise = M().mGroundContacts == 0 ? 1 : 0;
    }
    // Counts the steps from zero to a running timer, so one long hang counts once and a second one
    // would give 2.
    if (lastHang == 0.0f && M().mHangTimer > 0.0f) ++hangs;
    if (M().mGravityScale == 0.0f) weightless = true;
    lastHang = M().mHangTimer;
  }
  // Must come before the comparison, which reads four entries from the start. Later states are
  // left open.
  ASSERT_GE(states.size(), 4u);
  EXPECT_EQ(std::vector<int32_t>(states.begin(), states.begin() + 4), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(airborneAtRise, 1);
  EXPECT_EQ(hangs, 1);
  EXPECT_TRUE(weightless);
}

TEST_F(BikeRide, HalfpipeExitsOnALeanForwardOrAnAutoAlign) {
  using namespace bike_scene;
  const cMatrix33 rotation = Pitched(70.0f);
  const cVector3 along = rotation.row[2];
  const cVector3 top(45.0f, kSteepFaceHeight, kSteepFaceZ + kSteepFaceRun);
  for (int exitBy : {0, 1}) {
    SCOPED_TRACE(exitBy == 0 ? "lean forward" : "auto-align");
    BikeEntity& b = Add(top - along * 2.5f + rotation.row[1] * kRideHeight, rotation);
    b.Launch(along * 22.0f);
    M().mThrottleInput = 1.0f;
    ASSERT_GT(RunUntil(60, [&] { return M().mHalfpipeState == cSCBModel::kHalfpipeRising; }), 0);
    float risen = 0.0f;
    if (exitBy == 0) {
      // Lean and target are both set, so the rider is fully forward from the first frame and the
      // time measured is not spent leaning over.
      M().mRiderLean = 1.0f;
      M().mRiderLeanTarget = 1.0f;
    } else {
      M().mAutoAlign = 1;
    }
    const int frames = RunUntil(40, [&] {
      // The condition is called once a frame, so this adds up the time until the exit. A lean
      // needs more than 0.3 s, about 18 frames; auto-align leaves in the very first.
      risen += kStep;
      return M().mHalfpipeState == cSCBModel::kHalfpipeLeaving;
    });
    ASSERT_GT(frames, 0);
    if (exitBy == 0)
      EXPECT_GT(risen, 0.3f);
    else
      EXPECT_EQ(frames, 1);
    b.mLife = SimEntity::kLifeRemove;
  }
}

TEST_F(BikeRide, AShallowTakeOffStartsNoHalfpipe) {
  // Off the top of the 30° ramp at speed.
  const cMatrix33 rotation = Pitched(30.0f);
  // 0.57735 is tan 30°, so a run of 40 rises 23.09. The start is 3 below that, which is 5.2 back
  // in z and 6 along the slope: about 0.3 s at 20.
  BikeEntity& b = Add(cVector3(-17.5f, 40.0f * 0.57735027f - 3.0f, 74.8f) + rotation.row[1] * kRideHeight, rotation);
  b.Launch(rotation.row[2] * 20.0f);
  M().mThrottleInput = 1.0f;
  bool flew = false;
  for (int i = 0; i < 60; ++i) {
    world.Frame();
    // Without this the test would also pass for a bike that never left the ramp.
    flew = flew || M().mGroundContacts == 0;
    ASSERT_EQ(M().mHalfpipeState, cSCBModel::kHalfpipeNone) << i;
  }
  EXPECT_TRUE(flew);
}

TEST_F(BikeRide, CrashesOnAHardLandingAndUpsideDownOnItsBody) {
  // From 1.5 the bike lands; from 8 the landing stops it too hard.
  Add({5, 1.5f, -60});
  world.Run(1.0f);
  EXPECT_EQ(M().mbCrashed, 0u);
  // M() now means this bike. A fall from 8 has to exceed the impact limit on landing, where the
  // one from 1.5 stayed under it.
  Add({15, 8, -60});
  ASSERT_GT(RunUntil(120, [&] { return M().mbCrashed != 0; }), 0);
  EXPECT_EQ(M().mCrashReason, cSCBModel::kCrashImpact);
  EXPECT_EQ(M().mCrashKind, cSCBModel::kCrashKindDown);
  // The impact is kept as an acceleration: a change of 6 in one step of 1/60 s is 360.
  EXPECT_GT(M().GetImpactScale(), 6.0f * 60.0f);  // CRASHMAXDOWNDELTAV per substep

  // Right and up are both reversed, a half turn about the forward axis, so it is still a proper
  // rotation.
  const cMatrix33 upsideDown({-1, 0, 0}, {0, -1, 0}, {0, 0, 1});
  Add({25, 0.5f, -60}, upsideDown);
  ASSERT_GT(RunUntil(60, [&] { return M().mbCrashed != 0; }), 0);
  EXPECT_EQ(M().mCrashReason, cSCBModel::kCrashUpsideDown);
}

TEST_F(BikeRide, SleepsAfterAQuietSpellAndWakesOnInput) {
  Add();
  // The two spells add up to 0.8 s, or 48 frames; the range of 45 to 60 allows for the bike
  // settling first.
  const int frozenAt = RunUntil(120, [&] { return M().IsFrozen(); });
  // 0.3 s quiet, then 0.5 s of settling.
  EXPECT_GE(frozenAt, 45);
  EXPECT_LE(frozenAt, 60);
  world.Run(0.5f);
  EXPECT_TRUE(M().IsFrozen());
  // One frame of throttle must be enough to wake it.
  M().mThrottleInput = 0.5f;
  world.Frame();
  EXPECT_FALSE(M().IsFrozen());

  M().mThrottleInput = 0.0f;
  ASSERT_GT(RunUntil(400, [&] { return M().IsFrozen(); }), 0);
  world.Run(0.2f);
  EXPECT_TRUE(M().IsFrozen());
  // Turning deactivation off must also wake a bike that is already asleep, not just keep others
  // from falling asleep.
  EnableDeactivation = 0;
  world.Frame();
  EXPECT_FALSE(M().IsFrozen());
}

TEST_F(BikeRide, SafeGroundIsSuspendedForThreeSteps) {
  Add();
  world.Frame();
  EXPECT_TRUE(M().IsOnSafeGround());
  M().SuspendSafeGround();
  // The first answer is taken before a frame runs, so the suspension acts at once; the third frame
  // is the one that ends it.
  std::vector<bool> answers{M().IsOnSafeGround()};
  for (int i = 0; i < 3; ++i) {
    world.Frame();
    answers.push_back(M().IsOnSafeGround());
  }
  EXPECT_EQ(answers, (std::vector<bool>{false, false, false, true}));

  // Not on a steep face, nor crashed.
  M().TriggerCrash(cSCBModel::kCrashSlide);
  EXPECT_FALSE(M().IsOnSafeGround());
}

TEST_F(BikeRide, AStateThatBlowsUpIsPutBackAtRest) {
  SCBParams params = bike_scene::TestBikeParams();
  for (WheelParams& wheel : params.mWheels) {
    // With these wheel values the contact forces overflow, which drives the state out of the range
    // of a float.
    wheel.mStiffness = 1e30f;  // a file may say so
    wheel.mMaxVel = 1e30f;
  }
  // Created before the world runs so that it catches the message logged when the state is put
  // back.
  DebugCapture capture;
  BikeEntity& b = world.AddBike(kStart, kMatrix33Identity, params);
  // This bike needs its own parameters and does not come from Add, so the pointer behind M() is
  // set by hand.
  bike = &b;
  b.Launch({0, 0, 10});
  world.Run(0.5f);
  EXPECT_TRUE(capture.Contains("left the finite range"));
  EXPECT_TRUE(M().IsStateSound());
  EXPECT_LT(M().mLinearVelocity.Length(), cTwoWheelModel::kMaxSpeed);
}

// A ride of every control from the standard start; with saveAt ≥ 0 the
// bike's record is saved and restored in place at that frame. Answers the
// final record and the sway.
struct RideEnd {
  std::vector<uint8_t> record;
  float sway;
};
// Each ride has a world of its own, so nothing carries over from one to the next. A saveAt of -1
// matches no frame and so saves nothing.
RideEnd Ride(int frames, int saveAt) {
  bike_scene::BikeWorld world;
  cSCBModel& m = world.AddBike(kStart).mBike;
  for (int i = 0; i < frames; ++i) {
    if (i == saveAt) {
      const std::vector<uint8_t> saved = Record(m);
      m.RestoreState(saved.data());
      // Saving right after restoring must give the same bytes, or the restore has lost or altered
      // a value.
      EXPECT_EQ(Record(m), saved);
    }
    m.mThrottleInput = i < 60 ? 1.0f : 0.5f;
    // The steer changes sides every 20 frames: 0.3 for frames 0 to 19, -0.3 for 20 to 39 and so
    // on.
    m.mSteerInput = (i / 20) % 2 == 0 ? 0.3f : -0.3f;
    m.mRiderLeanTarget = i > 90 ? -0.5f : 0.0f;
    world.Frame();
  }
  return {Record(m), m.mSway};
}

// State that the record leaves out and the restore disturbs would show up in the 60 frames ridden
// after it.
TEST(BikeReplay, SavingAndRestoringInPlaceMatchesNeverSaving) { EXPECT_EQ(Ride(120, 60).record, Ride(120, -1).record); }

TEST(BikeReplay, ARideRunTwiceIsBitIdentical) {
  const RideEnd first = Ride(120, -1), second = Ride(120, -1);
  EXPECT_EQ(first.record, second.record);
  // Compares the bits, which is stricter than comparing floats: 0 and -0 would count as different.
  EXPECT_EQ(std::memcmp(&first.sway, &second.sway, sizeof(float)), 0);
}

}  // namespace
