// The stunt bike's stages one at a time, on a model whose ground state the
// test sets: meters and balance limits, the power-down's forces and yaw,
// nitro, grind, the crash and impact tests, the sway bound, halfpipe
// detection, parameters that would divide by zero, resets, the motorbike's
// queries and the model side of the parameter loader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/FeatureFlags.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "tests/physics/BikeScene.h"

namespace {

using bike_scene::kRailHeight;
using bike_scene::kRailX;
using bike_scene::kStep;

// False for an infinity as well as for a NaN in any component.
bool IsFinite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The up row becomes (sin, cos, 0), so at 80° it is (0.98, 0.17, 0) and the bike lies almost flat
// towards +x.
cMatrix33 Rolled(float degrees) {  // about the forward axis; positive leans right
  const float a = degrees * kRadiansPerDegree;
  return cMatrix33({std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1});
}

cMatrix33 Pitched(float degrees) {  // positive lifts the nose
  const float a = degrees * kRadiansPerDegree;
  return cMatrix33({1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)});
}

// A bike in the bike world (its level is there for the probes), driven by
// hand: the test poses it and sets the ground state a substep would leave.
class BikeStage : public ::testing::Test {
 protected:
  // Replaces the pose the world gave the bike, so each test begins with both wheels down on level
  // ground.
  void SetUp() override { Place({5, 1, -60}); }
  // The flag lookup and the crash switch are global, so they are put back here even when a test
  // stops early.
  void TearDown() override {
    SetFeatureFlagLookup(nullptr);
    EnableCrash = 1;
  }
  // The reset clears the run-time values, so it must come before the ground state is set. Tables
  // call this per case to keep timers and crash reasons from carrying over.
  void Place(const cVector3& at, const cMatrix33& rotation = kMatrix33Identity) {
    m.ResetToPose(at, rotation);
    OnGround(2);
  }
  // Wheels are filled from the front: 2 puts both down, 1 the front wheel alone, 0 neither. The
  // ground frame is level and in line with the world, and the bike counts as supported even with
  // no wheel down.
  void OnGround(int32_t wheels) {
    m.mGroundContacts = wheels;
    m.mGroundFrame = kMatrix33Identity;
    m.mGripBlend = 1.0f;
    m.mbSupported = 1;
    for (int32_t w = 0; w < 2; ++w) {
      m.mWheel[w].mbInContact = w < wheels ? 1 : 0;
      m.mWheel[w].mAxisAlignment = 1.0f;
      m.mWheel[w].mTimeSinceContact = 0.0f;
    }
  }
  // Uses the same vector for world and ground-local velocity, which is right only while the ground
  // frame is the identity.
  void Moving(const cVector3& velocity) {
    m.SetVelocity(velocity, {0, 0, 0});
    m.mGroundLocalVelocity = velocity;
    m.mGroundSpeed = velocity.Length();
  }

  // Declared before the reference below, which is initialised from it and points into it.
  bike_scene::BikeWorld world;
  cSCBModel& m = world.AddBike({5, 1, -60}).mBike;
};

// The meter has two straight parts that meet at 0.5.
TEST_F(BikeStage, MetersReadTheBalanceAngle) {
  struct Case {
    float angle, wheelie, stoppie;
  };
  // The wheelie's meter runs from 10 to 50 degrees for its lower half and from 50 to 85 for its
  // upper: 20 gives 0.5 · 10/40 = 0.125 and 75 gives 0.5 + 0.5 · 25/35 = 0.857. The stoppie's
  // centre is 45 and its end 75, so 50 gives 0.5 + 0.5 · 5/30 = 0.583. Beyond the ends both stay
  // at 0 or 1.
  for (const Case& c : {Case{5, 0, 0}, Case{10, 0, 0}, Case{20, 0.125f, 0}, Case{45, 0.4375f, 0.5f},
                        Case{50, 0.5f, 0.5833333f}, Case{75, 0.8571429f, 1}, Case{85, 1, 1}, Case{95, 1, 1}}) {
    SCOPED_TRACE(c.angle);
    m.mWheelieActive = 1;
    m.mStoppieActive = 1;
    m.mWheelieAngle = c.angle;
    m.mStoppieAngle = c.angle;
    EXPECT_NEAR(m.GetWheelieMeter(), c.wheelie, 1e-6f);
    EXPECT_NEAR(m.GetStoppieMeter(), c.stoppie, 1e-6f);
  }
  m.SetWheelieMode(1);  // clears the balance
  // With no balance active the meter gives its own marker value, so callers can tell that from a
  // reading of 0.
  EXPECT_EQ(m.GetWheelieMeter(), cSCBModel::kNoMeter);
  EXPECT_EQ(m.GetStoppieMeter(), cSCBModel::kNoMeter);
}

// Each limit is tried one degree inside and one degree beyond: 85 for the wheelie, 75 nose down
// for the stoppie.
TEST_F(BikeStage, BalanceHoldsToItsLimitAndCrashesPastIt) {
  struct Case {
    bool wheelie;
    float pitch;
    bool crashes;
  };
  for (const Case& c : {Case{true, 84, false}, Case{true, 86, true}, Case{false, -74, false}, Case{false, -76, true}}) {
    SCOPED_TRACE(c.pitch);
    Place({5, 1, -60}, Pitched(c.pitch));
    OnGround(2);
    m.mWheel[c.wheelie ? 0 : 1].mbInContact = 0;  // the lifted wheel
    // The inputs that go with the manoeuvre: weight back for a wheelie, weight forward and the
    // brake on for a stoppie.
    m.mRiderLean = c.wheelie ? -1.0f : 1.0f;
    m.mBrake = c.wheelie ? 0.0f : 1.0f;
    // Answers 1 while the balance is held and 0 once it is not; past the limit the same call also
    // records the crash.
    const int32_t held = c.wheelie ? m.UpdateWheelieBalance(kStep) : m.UpdateStoppieBalance(kStep);
    EXPECT_EQ(held, c.crashes ? 0 : 1);
    EXPECT_EQ(m.mCrashReason, c.crashes ? cSCBModel::kCrashTipped : 0);
  }
}

TEST_F(BikeStage, TheBalanceAngleMovesEvenAtItsCentre) {
  // 50 degrees is the wheelie's centre, where the meter reads 0.5 and nothing pulls to either
  // side.
  Place({5, 1, -60}, Pitched(50));
  OnGround(1);
  // One wheel on the ground meant the front one, so the contacts are swapped to stand the bike on
  // its rear wheel.
  m.mWheel[0].mbInContact = 0;
  m.mWheel[1].mbInContact = 1;
  m.mWheelieActive = 1;  // held last substep
  m.mWheelieAngle = 50.0f;
  m.mRiderLean = 0.0f;  // no lean and no throttle: only the drift moves it
  ASSERT_EQ(m.UpdateWheelieBalance(kStep), 1);
  EXPECT_LT(m.mWheelieAngle, 50.0f);  // the minimum step, negative at the centre
}

// Runs the same substep twice, once without input and once with full throttle and brakes, and
// expects the same forces.
TEST_F(BikeStage, DuringAPowerDownOnlyDragsItsBrakingAndYawDampingAct) {
  m.mSurfaceDrag = 1.0f;
  cVector3 force[2], torque[2];
  for (int variant = 0; variant < 2; ++variant) {
    Moving({0, 0, 20});
    m.mPowerDownActive = 1;
    m.mThrottle = variant == 0 ? 0.0f : 1.0f;
    m.mBrake = m.mFrontBrake = m.mRearBrake = variant == 0 ? 0.0f : 1.0f;
    // Cleared before each run, so the sums hold just what this one call adds.
    m.mForce = m.mTorque = {0, 0, 0};
    m.ApplyGroundForces(kStep);
    force[variant] = m.mForce;
    torque[variant] = m.mTorque;
  }
  // Exact equality is meant: the inputs must not enter the sums at all, not merely have little
  // effect.
  EXPECT_EQ(force[0], force[1]);  // no drive, brakes or turning
  EXPECT_EQ(torque[0], torque[1]);
  const float v = 20.0f, air = 1.3f;
  // At 20 units per second v² is 400, so the three terms are -0.1625, -0.25 and -0.1625, together
  // -0.575 against the motion.
  const float drags = -0.0003125f * air * v * v - 0.000625f * v * v - 0.0003125f * air * v * v;
  // A fifth of the bike's weight. Gravity's y is negative, so this also points backwards along z.
  const float braking = 0.2f * m.mMass * WorldGravity.y;
  EXPECT_NEAR(force[0].z, drags + braking, 1e-4f);
  EXPECT_NEAR(force[0].x, 0.0f, 1e-6f);
  EXPECT_EQ(m.mTotalDriveForce, 0.0f);
}

TEST_F(BikeStage, PowerDownYawTurnsTowardsItsTargetForAnyAngle) {
  const cVector3 along{0, 0, 1};
  // A positive yaw target turns the heading left (a negative torque about
  // world up); any angle, huge or not a number, gives a finite torque.
  const float huge = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
  // The last four values stand for angles that have gone wrong upstream; without a guard one of
  // them would spread through the torque into the whole state.
  for (float yaw : {90.0f, -90.0f, huge, -huge, nan, std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(yaw);
    m.mTorque = {0, 0, 0};
    m.ApplyPowerDownTorque(yaw, 0.0f, along, 0.5f);
    EXPECT_TRUE(IsFinite(m.mTorque));
    // The direction is checked for the two plain angles. The comparison is false for a NaN, so
    // that case skips it.
    if (std::fabs(yaw) == 90.0f) {
      EXPECT_EQ(m.mTorque.y<0.0f, yaw> 0.0f);
    }
  }
}

// Follows one tank from the button to empty, then recharging, and last the feature flag.
TEST_F(BikeStage, NitroRunsFromAFreeSubstepToAnEmptyTank) {
  // The counts below depend on a tank of 3, so a change to the test parameters stops the test
  // here.
  ASSERT_EQ(m.mNitroDuration, 3.0f);
  m.mNitroRequest = 1;
  m.UpdateTurbo(kStep);
  EXPECT_EQ(m.mNitroActive, 1);
  EXPECT_EQ(m.mNitroSpent, 0.0f);  // the first substep is free
  EXPECT_EQ(m.mEngine.GetMaxRevs(), 18000.0f);
  m.UpdateTurbo(kStep);
  // From the second substep on, each one costs 2 per second times the step, 0.0333.
  EXPECT_FLOAT_EQ(m.mNitroSpent, 2.0f * kStep);
  int substeps = 2;
  // The count is capped so that a tank that did not run out would fail the check below and not
  // hang the test.
  while (m.mNitroFinished == 0 && substeps < 1000) {
    m.UpdateTurbo(kStep);
    ++substeps;
  }
  // 3 / (2/60) is 90 paid substeps, plus the two already run above; one either way allows for
  // rounding in the sum.
  EXPECT_NEAR(substeps, 2 + 90, 1);  // 3 units at 2 per second
  EXPECT_EQ(m.mNitroActive, 0);
  EXPECT_EQ(m.mEngine.GetMaxRevs(), 15000.0f);
  // The tank is checked a substep at a time, so the sum may pass 3 by about one substep's cost.
  EXPECT_LE(m.mNitroSpent, 3.0f + 2.0f * kStep);

  // Empty: the button keeps the normal engine.
  m.mNitroFinished = 0;
  m.UpdateTurbo(kStep);
  EXPECT_EQ(m.mNitroActive, 0);
  EXPECT_EQ(m.mEngine.GetMaxRevs(), 15000.0f);
  m.RechargeTurbo(1.0f);  // NITROADDMULTIPLIER 0.5: half the tank
  // A recharge of 1 gives back 1 · 0.5 · 3 = 1.5 of the 3 spent. The tolerance covers the small
  // overshoot from above.
  EXPECT_NEAR(m.mNitroSpent, 1.5f, 2.0f * kStep);
  // Far more than is missing: the amount spent stops at 0 and does not go negative, which would
  // make a tank larger than full.
  m.RechargeTurbo(100.0f);
  EXPECT_EQ(m.mNitroSpent, 0.0f);

  SetFeatureFlagLookup([](int32_t index) { return index != cSCBModel::kFeatureNitro; });
  // The tank is full and the button held, so the flag is what refuses it.
  m.UpdateTurbo(kStep);
  EXPECT_EQ(m.mNitroActive, 0);
}

TEST_F(BikeStage, PreloadNeedsItsFeatureFlag) {
  SetFeatureFlagLookup([](int32_t index) { return index != cSCBModel::kFeaturePreload; });
  m.mPreloadHeld = 1;
  // Ten updates with the button held must not even begin a charge.
  for (int i = 0; i < 10; ++i) m.UpdatePreload(kStep);
  EXPECT_EQ(m.mPreloadState, cSCBModel::kPreloadIdle);
  SetFeatureFlagLookup(nullptr);
  // Nothing else has changed, so the same held button now starts charging on the first update.
  m.UpdatePreload(kStep);
  EXPECT_EQ(m.mPreloadState, cSCBModel::kPreloadCharging);
}

// A wheel grind: both wheels on grindable contacts along a rail running
// along z under the bike.
TEST_F(BikeStage, WheelGrindLocksOnOnlyWithinItsLimits) {
  // The fields set one ride each; the first cases lock on, and the rest break a single condition
  // so that a failure names the limit at fault.
  struct Case {
    const char* what;
    float speed, steer, railHeading, weight, offset;
    bool ownDirection;  // the direction below rather than the heading's
    cVector3 direction;
    uint32_t material;
    bool grinds;
  };
  // The angle limit lies between 34 and 36 degrees and the sideways limit between 0.2 and 0.6. A
  // rail at 180 degrees counts as along the bike, since an edge has no front or back. The zero
  // direction must be refused without being divided by its length.
  const Case cases[] = {
      {"along the rail", 8, 0, 0, 1, 0.2f, false, {}, 32, true},
      {"the other way along it", 8, 0, 180, 1, 0.2f, false, {}, 32, true},
      {"34° off", 8, 0, 34, 1, 0, false, {}, 32, true},
      {"36° off", 8, 0, 36, 1, 0, false, {}, 32, false},
      {"too slow", 4.9f, 0, 0, 1, 0, false, {}, 32, false},
      {"steering", 8, 0.6f, 0, 1, 0, false, {}, 32, false},
      {"a wheel weighted below 0.5", 8, 0, 0, 0.4f, 0, false, {}, 32, false},
      {"not grindable", 8, 0, 0, 1, 0, false, {}, 0, false},
      {"too far to the side", 8, 0, 0, 1, 0.6f, false, {}, 32, false},
      {"a steep edge", 8, 0, 0, 1, 0, true, {0, 0.8f, 0.6f}, 32, false},
      {"no edge direction", 8, 0, 0, 1, 0, true, {0, 0, 0}, 32, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place({kRailX, 1, -30});
    // The small sideways speed gives the lock something to reduce.
    Moving({0.5f, 0, c.speed});
    m.mSteer = c.steer;
    const float a = c.railHeading * kRadiansPerDegree;
    const cVector3 direction = c.ownDirection ? c.direction : cVector3(std::sin(a), 0, std::cos(a));
    for (int32_t w = 0; w < 2; ++w) {
      cTwoWheelWheel& wheel = m.mWheel[w];
      wheel.mMaterial = c.material;
      wheel.mSurfaceDirection = direction;
      // The wheels touch 2 apart along z, front ahead of rear, and both lie to the left of the
      // bike by the offset, so a pull onto the edge lowers x.
      wheel.mContactPoint = {kRailX - c.offset, kRailHeight, -30.0f + (w == 0 ? 1.0f : -1.0f)};
      // The lower weight goes to the rear wheel alone, so one badly placed wheel must be enough to
      // refuse the grind.
      wheel.mAxisAlignment = w == 1 ? c.weight : 1.0f;
    }
    const cVector3 before = m.mPosition;
    m.UpdateGrind(kStep);
    EXPECT_EQ(m.mGrinding, c.grinds ? 1 : 0);
    // Checked for refused cases too, where a missing edge direction could have left a NaN behind.
    EXPECT_TRUE(IsFinite(m.mPosition) && IsFinite(m.mLinearVelocity));
    // Without an offset there is no pull to see, so the position is compared just for the two
    // cases that have one.
    if (c.grinds && c.offset > 0.0f) {
      EXPECT_LT(m.mPosition.x, before.x);                    // pulled onto the edge
      EXPECT_NEAR(m.mLinearVelocity.x, 0.5f * 0.8f, 1e-4f);  // sideways speed cut by a fifth
    }
  }
}

TEST_F(BikeStage, AirGrindPicksTheGrindableEdgeBelow) {
  struct Case {
    float height;  // above the rail
    bool grinds;
  };
  // The edge is found in a band of heights: 0.4 is too near and 2.1 too far, while 1.0 and 1.9 are
  // within it.
  for (const Case& c : {Case{0.4f, false}, Case{1.0f, true}, Case{1.9f, true}, Case{2.1f, false}}) {
    SCOPED_TRACE(c.height);
    Place({kRailX + 0.2f, kRailHeight + c.height, -30});
    // With no wheel down there are no contacts to use, so the edge has to come from a probe into
    // the world's level.
    OnGround(0);
    Moving({0, 0, 8});
    m.UpdateGrind(kStep);
    EXPECT_EQ(m.mGrinding, c.grinds ? 1 : 0);
  }
}

// Repeats the crash test for a number of substeps in a fixed state and looks at the reason left at
// the end.
TEST_F(BikeStage, CrashTestOnTheWheels) {
  struct Case {
    const char* what;
    float roll;  // degrees
    cVector3 velocity, localAngVel;
    float lean;
    int32_t powerDownRequest;
    int steps;
    int32_t reason;
  };
  // At 60 substeps a second, 0.1 s is 6 and 0.4 s is 24. The cases run 5 and 7, or 23 and 25,
  // keeping off the exact count, where rounding would decide. A roll of 80 leans towards +x, so a
  // slide of +5 goes the way it leans and crashes in one substep, while -5 does not in 30.
  const Case cases[] = {
      {"on its side under 0.1 s", 80, {}, {}, 0, 0, 5, 0},
      {"on its side over 0.1 s", 80, {}, {}, 0, 0, 7, 5},
      {"on its side in a power-down, nearly at rest", 80, {0.5f, 0, 0}, {}, 0, 1, 60, 0},
      {"on its side in a power-down, sliding the way it leans", 80, {5, 0, 0}, {}, 0, 1, 1, 5},
      {"on its side in a power-down, sliding against its lean", 80, {-5, 0, 0}, {}, 0, 1, 30, 0},
      {"sliding sideways under 0.4 s", 0, {20, 0, 0}, {}, 0, 0, 23, 0},
      {"sliding sideways over 0.4 s", 0, {20, 0, 0}, {}, 0, 0, 25, 2},
      {"rolling against the lean over 0.4 s", 0, {}, {0, 0, -5}, 10, 0, 25, 3},
      {"rolling with the lean", 0, {}, {0, 0, 5}, 10, 0, 60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset also clears the crash timers, so each case counts from zero.
    Place({5, 1, -60}, Rolled(c.roll));
    for (int i = 0; i < c.steps; ++i) {
      // The state is set again before each call, as a real substep would hand it over.
      OnGround(2);
      Moving(c.velocity);
      m.mGroundLocalAngVel = c.localAngVel;
      m.mLeanAngle = c.lean;
      m.mPowerDownRequest = c.powerDownRequest;
      m.CheckCrash(kStep);
    }
    EXPECT_EQ(m.mCrashReason, c.reason);
  }
}

TEST_F(BikeStage, CrashTestOnTheBody) {
  const cMatrix33 upsideDown({-1, 0, 0}, {0, -1, 0}, {0, 0, 1});
  Place({5, 1, -60}, upsideDown);
  OnGround(0);
  // One contact on the body with no wheel down is what makes this a body crash.
  m.mContactCount = 1;
  // One substep is enough: upside down has no waiting time, unlike lying on the side.
  m.CheckCrash(kStep);
  EXPECT_EQ(m.mCrashReason, cSCBModel::kCrashUpsideDown);

  // In a power-down, nearly at rest: no crash, the impact test follows.
  Place({5, 1, -60}, upsideDown);
  // The reset cleared the contacts and the request, so the whole situation is set up again.
  OnGround(0);
  m.mContactCount = 1;
  m.mPowerDownRequest = 1;
  m.mAccel = {0, 0, 1.0f / kStep};  // a forward change of 1 per substep, under every limit
  m.CheckCrash(kStep);
  EXPECT_EQ(m.mbCrashed, 0u);
  EXPECT_EQ(m.mCrashKind, cSCBModel::kCrashKindDown);

  // No crash test without EnableCrash, nor when the bike may not crash.
  for (int off : {0, 1}) {
    Place({5, 1, -60}, upsideDown);
    OnGround(0);
    m.mContactCount = 1;
    EnableCrash = off == 0 ? 0 : 1;
    m.mbCrashCheckEnabled = off == 1 ? 0 : 1;
    m.CheckCrash(kStep);
    EXPECT_EQ(m.mbCrashed, 0u);
  }
}

// The test takes the acceleration of a substep back to a change of velocity and compares it with a
// limit for each direction.
TEST_F(BikeStage, ImpactsAreChangesOfVelocityPerSubstep) {
  // Limits per substep: down 6, side 5 (4 with only the body touching),
  // back 6, forward 6. The bike is upright: right x, up y, forward z.
  struct Case {
    const char* what;
    cVector3 change;  // per substep
    int32_t wheels;
    int32_t reason, kind;
    float impact;
  };
  // When several limits are passed at once the landing wins, as in the second case. With nothing
  // over its limit the upward change is still reported, which is why the last case gives 2, and
  // the fifth, with no upward change, gives 0.
  const Case cases[] = {
      {"a landing", {0, 7, 0}, 2, 1, 2, 7},
      {"the landing first of all", {7, 7, -7}, 2, 1, 2, 7},
      {"sideways", {5.5f, 0, 0}, 2, 1, 2, 5.5f},
      {"sideways on the body", {4.5f, 0, 0}, 0, 1, 2, 4.5f},
      {"sideways on the body within the wheels' limit", {4.5f, 0, 0}, 2, 0, 2, 0},
      {"stopped from the front", {0, 0, -7}, 2, 1, 0, 7},
      {"pushed from behind", {0, 0, 7}, 2, 1, 1, 7},
      {"nothing over", {1, 2, 3}, 2, 0, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place({5, 1, -60});
    OnGround(c.wheels);
    // The body touches just when no wheel does, which is what lowers the sideways limit from 5 to
    // 4.
    m.mContactCount = c.wheels == 0 ? 1 : 0;
    // Dividing by the step turns a change into an acceleration: 7 becomes 420, the form the impact
    // is reported in.
    m.mAccel = c.change * (1.0f / kStep);
    m.CheckCrash(kStep);
    EXPECT_EQ(m.mCrashReason, c.reason);
    EXPECT_EQ(m.mCrashKind, c.kind);
    EXPECT_NEAR(m.GetImpactScale(), c.impact / kStep * (c.impact == 0 ? 0 : 1), 1e-2f);
  }
  // A crashed bike still reports impacts; its reason stays.
  m.TriggerCrash(cSCBModel::kCrashSlide);
  m.mAccel = cVector3(0, 0, 7) * (1.0f / kStep);
  m.CheckCrash(kStep);
  EXPECT_EQ(m.mCrashReason, cSCBModel::kCrashSlide);
  EXPECT_EQ(m.mCrashKind, cSCBModel::kCrashKindForward);
  EXPECT_NEAR(m.GetImpactScale(), 7.0f / kStep, 1e-2f);
  m.mAccel = {0, 0, 0};
  m.CheckCrash(kStep);
  // The impact belongs to one substep: with no acceleration in the next it falls back to 0 and
  // does not stay at 420.
  EXPECT_EQ(m.GetImpactScale(), 0.0f);
}

// Drives the sway as hard as it can go and checks both that it reaches its bound and that it does
// not pass it.
TEST_F(BikeStage, SwayStaysWithinOne) {
  OnGround(0);  // no contact: the ground-local velocity is the test's
  float largest = 0.0f;
  for (int i = 0; i < 120; ++i) {
    // The speed flips between 60 and -60 every three substeps, ten full swings a second, which
    // keeps throwing the body back and forth.
    m.mGroundLocalVelocity = {0, 0, (i / 3) % 2 == 0 ? 60.0f : -60.0f};
    m.ResolveContacts(kStep);
    largest = std::fmax(largest, std::fabs(m.mSway));
  }
  // Exactly 1: a smaller value would mean that the bound was not reached and so not tested.
  EXPECT_EQ(largest, 1.0f);
}

TEST_F(BikeStage, HalfpipeStartsOnlyOffASteepFaceGoingUp) {
  using namespace bike_scene;
  const cVector3 faceNormal{0, 0.34202015f, -0.93969262f};  // the steep face: 70°
  // tan 70° is 2.7474774, so the point at height 6 on the face lies 6 / 2.747 = 2.18 in from its
  // foot.
  const cVector3 onFace{45, 6, kSteepFaceZ + 6 / 2.7474774f};
  struct Case {
    const char* what;
    cVector3 normal, velocity;
    bool starts;
  };
  // The last normal belongs to a slope of 60°, too flat although the bike rises just as fast as in
  // the first case.
  const Case cases[] = {
      {"steep and rising", faceNormal, {0, 12, 3}, true},
      {"steep but not rising enough", faceNormal, {0, 6, 9}, false},
      {"steep and falling", faceNormal, {0, -12, 3}, false},
      {"a face of normal y 0.5", {0, 0.5f, -0.8660254f}, {0, 12, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place(onFace + cVector3(0, 0.5f, -0.5f));
    OnGround(0);
    // Has to follow the call that sets the ground state, which makes the ground level again.
    m.mGroundFrame.row[1] = c.normal;
    m.mGroundPoint = onFace;
    // Zero air time: the wheels have just left the face, the moment at which a take-off is judged.
    m.mAirTime = 0.0f;
    m.SetVelocity(c.velocity, {0, 0, 0});
    m.mForce = {0, 0, 0};
    m.DetectHalfpipe(kStep);
    EXPECT_EQ(m.mHalfpipeState, c.starts ? cSCBModel::kHalfpipeRising : cSCBModel::kHalfpipeNone);
    if (c.starts) {
      cPlane plane;
      // The record is the plane the bike is held to; it is there while a halfpipe runs, and the
      // call answers false otherwise.
      ASSERT_TRUE(m.GetStateRecord(plane));
      EXPECT_NEAR(plane.normal.y, 0.0f, 1e-6f);                // a vertical plane
      // The force was cleared before the call, so what is found along the plane's normal was added
      // by it.
      EXPECT_GT(std::fabs(m.mForce.Dot(plane.normal)), 0.1f);  // held to it at once
    } else {
      cPlane plane;
      EXPECT_FALSE(m.GetStateRecord(plane));
    }
  }
}

// Values that would divide by zero or take the root of a negative number
// give the term's limit or nothing, never a NaN.
TEST_F(BikeStage, BrokenValuesKeepTheStagesFinite) {
  // Each case pairs a change to the parameters with the stage that divides by them; the lambdas
  // capture nothing, so plain function pointers hold them.
  struct Case {
    const char* what;
    void (*tweak)(SCBParams&);
    void (*run)(cSCBModel&);
  };
  const Case cases[] = {
      {"WALLRIDEACCTIME 0", [](SCBParams& p) { p.mWallRideAccTime = 0.0f; },
       [](cSCBModel& b) { b.ApplyGroundForces(kStep); }},
      {"WALLRIDEACCTIME below 0", [](SCBParams& p) { p.mWallRideAccTime = -1.0f; },
       [](cSCBModel& b) { b.ApplyGroundForces(kStep); }},
      {"WALLRIDEACC 0", [](SCBParams& p) { p.mWallRideAcc = 0.0f; }, [](cSCBModel& b) { b.ApplyGroundForces(kStep); }},
      {"POWERDOWNRECOVERTIME 0", [](SCBParams& p) { p.mPowerDownRecoverTime = 0.0f; },
       [](cSCBModel& b) {
         // The timer has exactly one step left, so the update meets the end of the recovery with a
         // recover time of 0.
         b.mTrickState.SetState(cSCBModel::kPowerDownRecover);
         b.mPowerDownTimer = kStep;  // runs out in this update
         b.mPowerDownSteerRate = 8.0f;
         b.UpdatePowerDown(kStep);
       }},
      {"POWERDOWNWOBBLEPERIOD and POWERDOWNWOBBLETIME 0",
       [](SCBParams& p) { p.mPowerDownWobblePeriod = p.mPowerDownWobbleTime = 0.0f; },
       [](cSCBModel& b) {
         b.mTrickState.SetState(cSCBModel::kPowerDownWobble);
         b.mPowerDownTimer = 0.1f;
         b.mThrottle = 1.0f;
         b.UpdatePowerDown(kStep);
       }},
      {"HALFPIPEPLANEFORCESCALE below 0", [](SCBParams& p) { p.mHalfPipePlaneForceScale = -5.0f; },
       [](cSCBModel& b) {
         b.mHalfpipePlane = cPlane({0, 0, -1}, 1.0f);
         b.FollowHalfpipe(kStep);
       }},
      {"MAXTURBOTIME 0", [](SCBParams& p) { p.mMaxTurboTime = 0.0f; },
       [](cSCBModel& b) {
         b.mWheel[1].mbSpinning = 1;
         b.mWheel[1].mSpinAmount = 1.0f;
         b.mTurboCharge = 0.2f;
         b.ApplyGroundForces(kStep);
       }},
      {"a substep of 0", [](SCBParams&) {},
       [](cSCBModel& b) {
         // Four stages run in a row with no time passing, so each one that divides by the step has
         // to cope by itself.
         b.ResolveContacts(0.0f);
         b.Step(0.0f);
         b.ApplyCollisionImpulses(0.0f);
         b.Integrate(0.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh parameters for every case, so one broken value does not stay on for the next.
    SCBParams params = bike_scene::TestBikeParams();
    c.tweak(params);
    m.ApplyParams(params);
    Place({5, 1, -60});
    Moving({1, 2, 12});
    // A wall-ride acceleration already under way gives the broken time something to act on.
    m.mWallRideAccel = 3.0f;
    m.mForce = m.mTorque = {0, 0, 0};
    c.run(m);
    // One NaN in a force would reach velocity and position within a step, so the sums are checked
    // as well as the results.
    EXPECT_TRUE(IsFinite(m.mForce) && IsFinite(m.mTorque) && IsFinite(m.mLinearImpulse) && IsFinite(m.mAngularImpulse));
    EXPECT_TRUE(IsFinite(m.mPosition) && IsFinite(m.mLinearVelocity) && IsFinite(m.mAccel) && IsFinite(m.mLocalAccel));
    EXPECT_TRUE(std::isfinite(m.mWallRideAccel) && std::isfinite(m.mLeanAngle) && std::isfinite(m.mSteer) &&
                std::isfinite(m.GetImpactScale()));
  }
}

// Sets each value away from its rest value first, so a field the reset forgot keeps the odd value
// and fails.
TEST_F(BikeStage, ResetToPoseReturnsTheRunTimeValuesToRest) {
  m.mInAirResistanceScale = 4.0f;
  m.mProbeRadius = 9.0f;
  m.mGravityScale = 0.0f;
  m.mImpactEnabled = 0;
  m.mRiderLean = 0.7f;
  m.mPreloadState = cSCBModel::kPreloadFull;
  m.mHalfpipeState = cSCBModel::kHalfpipeFalling;
  m.mTurboState = cSCBModel::kTurboRunning;
  m.SetImpactScale(5.0f);
  m.mbCrashed = 1;
  m.mTrickState.SetState(cSCBModel::kPowerDownSlide);
  // A state change waits for an update, so this makes the slide the current state and leaves the
  // reset more to undo than a pending request.
  m.mTrickState.Update(0.0f);
  m.mHalfpipeExitAllowed = 0;
  m.mbDoNotMove = 1;
  m.ResetToPose({1, 2, 3}, kMatrix33Identity);
  EXPECT_EQ(m.mInAirResistanceScale, 1.0f);
  EXPECT_EQ(m.mProbeRadius, 2.5f);
  EXPECT_EQ(m.mGravityScale, 1.0f);
  EXPECT_EQ(m.mImpactEnabled, 1);
  EXPECT_EQ(m.mRiderLean, 0.0f);
  EXPECT_EQ(m.mPreloadState, cSCBModel::kPreloadIdle);
  EXPECT_EQ(m.mHalfpipeState, cSCBModel::kHalfpipeNone);
  EXPECT_EQ(m.mTurboState, cSCBModel::kTurboNone);
  EXPECT_EQ(m.GetImpactScale(), 0.0f);
  EXPECT_EQ(m.mbCrashed, 0u);
  // The pending state is read as well, since a change left waiting would start a power-down after
  // the reset.
  EXPECT_EQ(m.mTrickState.GetPendingState(), cSCBModel::kPowerDownIdle);
  EXPECT_EQ(m.mHalfpipeExitAllowed, 1);
  EXPECT_EQ(m.mbDoNotMove, 0u);
  EXPECT_FALSE(m.IsFrozen());
  EXPECT_EQ(m.mPosition, cVector3(1, 2, 3));
}

TEST_F(BikeStage, ARespottedBikeStartsWithAFullTank) {
  m.mNitroRequest = 1;
  // One free substep and 29 paid ones spend 29 · 2/60 = 0.97, well over the 0.5 asked for below.
  for (int i = 0; i < 30; ++i) m.UpdateTurbo(kStep);
  ASSERT_GT(m.mNitroSpent, 0.5f);
  m.ResetToPose({5, 1, -60}, kMatrix33Identity);
  EXPECT_EQ(m.mNitroSpent, 0.0f);
  EXPECT_EQ(m.mNitroActive, 0);
  // The whole tank runs again: 3 units at 2 per second after the free substep.
  OnGround(2);
  m.mNitroRequest = 1;
  int substeps = 0;
  while (m.mNitroFinished == 0 && substeps < 1000) {
    m.UpdateTurbo(kStep);
    ++substeps;
  }
  // The same count as for a new bike; a tank that kept its earlier use would run out some 29
  // substeps sooner.
  EXPECT_NEAR(substeps, 2 + 90, 1);
}

TEST_F(BikeStage, QueriesOfTheMotorbike) {
  uint32_t takePart = 1;
  m.OnJigContact(1, &takePart);
  // The call answers through its argument: it clears the 1 passed in.
  EXPECT_EQ(takePart, 0u);
  EXPECT_TRUE(m.CanCrashFromRiderCollision());
  EXPECT_EQ(m.GetNumWheels(), 2);
  EXPECT_EQ(m.GetWheel(1), &m.mWheel[1]);
  // Two wheels make 0 and 1 the valid indices; the one after them gives null and not a pointer
  // past the array.
  EXPECT_EQ(m.GetWheel(2), nullptr);
  // Pins the size of the saved record, so adding or removing a saved field shows up here.
  EXPECT_EQ(m.GetStateSize(), 360);
  m.mImpactSum = 2.5f;
  EXPECT_EQ(m.TakeImpactValue(), 2.5f);
  // Taking the value also clears it, so an impact is handed out once.
  EXPECT_EQ(m.TakeImpactValue(), 0.0f);
  m.ResetWheelieDrift();
  EXPECT_EQ(m.mWheelieDrift, -1.0f);
  EXPECT_STREQ(m.mCameraSettingsName, "RoadBike");

  SCBParams params = bike_scene::TestBikeParams();
  params.mCrashFromRiderCollision = 0.0f;
  params.mWheel2BodyCollAngle = 60.0f;
  params.mNWallRideBins = 3;
  params.mWallRideCurve[2] = 0.5f;
  params.mWallRideVelMax = 60.0f;
  m.ApplyParams(params);
  EXPECT_FALSE(m.CanCrashFromRiderCollision());
  // The wheel keeps the cosine of the angle: cos 60° = 0.5, for both wheels.
  EXPECT_NEAR(m.mWheel[0].mNormalLimits[0], 0.5f, 1e-6f);
  EXPECT_NEAR(m.mWheel[1].mNormalLimits[0], 0.5f, 1e-6f);
  EXPECT_NEAR(m.mWheel[1].mNormalLimits[1], std::cos(85.0f * kRadiansPerDegree), 1e-6f);
  EXPECT_EQ(m.mWallRideCurve.GetCount(), 3);
  // Three bins reach up to the maximum of 60, so at 60 the curve gives its last entry, the 0.5 set
  // at index 2.
  EXPECT_EQ(m.mWallRideCurve.Evaluate(60.0f), 0.5f);
  EXPECT_EQ(m.mParams.mWheel2BodyCollAngle, 60.0f);
}

class BikeLoader : public ContentFolderTest {};

// Two files are read: the shared one gives the base values and the bike's own file replaces some
// of them.
TEST_F(BikeLoader, LoadingResetsTheModelStoresTheTypeAndFillsItsRecord) {
  Put("vehicles/bikes/shareddirtbike/bike.params", bike_scene::kSharedBikeParams);
  // Holds a value inside the SCB section and one outside it, so both kinds of parameter are seen
  // to be read.
  Put("vehicles/bikes/Dirt/bike.params", "SCB_BEGIN PRELOADRATE 7 SCB_END MASS 1.3");
  cSCBModel model;
  // Leftovers from an earlier ride, which loading has to clear.
  model.mRiderLean = 0.5f;
  model.mNitroActive = 1;
  SCBParams out;
  EXPECT_TRUE(model.LoadBikeParams(out, "Dirt", 1, 1));
  EXPECT_EQ(model.mRiderLean, 0.0f);
  EXPECT_EQ(model.mNitroActive, 0);
  EXPECT_EQ(model.mBikeType, 1);
  EXPECT_EQ(out.mPreloadRate, 7.0f);
  EXPECT_EQ(out.mBodyDesc.mMass, 1.3f);
  EXPECT_EQ(out.mNitroDuration, 3.0f);  // from the shared file
  EXPECT_EQ(model.mParams.mPreloadRate, 7.0f);
  // Loading fills the stored parameters but leaves the working value alone, so a caller has to
  // apply them before riding.
  EXPECT_EQ(model.mPreloadRate, 0.0f);  // applied only by ApplyParams

  DebugCapture quiet;
  SCBParams missing;
  // The shared file exists, but without a file of the bike's own the load must still report
  // failure.
  EXPECT_FALSE(model.LoadBikeParams(missing, "Nobody", 1, 1));
}

}  // namespace
