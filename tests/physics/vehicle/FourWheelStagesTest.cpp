// The stages of the ridden four-wheelers on staged states, without a world:
// the standing burnout, wheel locks, the brake's fade, the powerslide kick,
// the steering limit of leaning back, the preload, nitro, wall ride and
// bicycle trick, the halfpipe rules, the crash test, what the car, kart and
// trike do differently, and the terms a bad parameter file could turn into
// a NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/FeatureFlags.h"
#include "tests/physics/FourWheelScene.h"

namespace {

using namespace four_wheel_scene;

constexpr float kDt = 1.0f / 60.0f;
const cVector3 kZero{0.0f, 0.0f, 0.0f};

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void StageGround(cFourWheelRideModel& m, uint32_t touching, const cVector3& velocity = kZero,
                 const cVector3& angular = kZero) {
  StageOnFlatGround(m, touching, velocity, angular);
}

constexpr uint32_t kAllFour = 0xF;

class FourWheelStages : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSinTable();
    SetFeatureFlagLookup(nullptr);
    cFourWheelRideModel::sWallRideTimer = 0.0f;
    WorldGravity = kDefaultGravity;
  }
  void TearDown() override {
    SetFeatureFlagLookup(nullptr);
    cFourWheelRideModel::sWallRideTimer = 0.0f;
    WorldGravity = kDefaultGravity;
    EnableCrash = 1;
  }
};

// Throttle held while standing: wheelspin 2, the rear wheels free, and the
// steering turns the vehicle on the spot (factor 20, the car's 40), with a
// wobble that grows with the phase.
TEST_F(FourWheelStages, StandingBurnoutSpinsTheWheelsAndTurnsWithTheSteering) {
  auto check = [](cFourWheelRideModel& m, float factor) {
    StageGround(m, 0x7);  // the trike's three, or three of four
    m.mDriveState = cFourWheelModel::kDriveStanding;
    m.mThrottle = m.mThrottleInput = 1.0f;
    m.mSteer = 1.0f;
    m.mHandbrake = 1.0f;
    m.ApplyGroundForces(kDt);
    EXPECT_EQ(m.mWheelspin, 2.0f);
    for (int32_t i : m.mKind.mRear) {
      EXPECT_EQ(m.mWheels[i].mbLocked, 0u);
      EXPECT_EQ(m.mWheels[i].mLockAmount, 0.0f);
    }
    EXPECT_FLOAT_EQ(m.mTorque.y, factor);
    m.mTorque = kZero;
    m.ApplyGroundForces(kDt);
    EXPECT_NE(m.mTorque.y, factor);  // the wobble
  };
  ATV atv;
  Car car;
  Trike trike;
  check(atv.model, 20.0f);
  check(car.model, 40.0f);
  check(trike.model, 20.0f);
}

// Throttle above 0.4 in the standing state is a burnout whatever the rest
// of the throttle, and its wheelspin of 2 is also the loss of grip that
// scales the yaw damping: 1 - TORQUESLIDESCALE x 2 turns negative for any
// scale above 0.5 (the test ATV's 0.8 gives -0.6), so the damping drives
// the yaw instead. Below the burnout throttle the same yaw is damped.
TEST_F(FourWheelStages, TheStandingBurnoutsLossOfGripDrivesTheYaw) {
  struct Case {
    float throttle;
    float yawTorque;  // per unit of yaw rate: ANGDAMPINGMAX 4 × (1 - 0.8 × loss of grip)
  };
  for (const Case& c : {Case{0.3f, -4.0f}, Case{0.5f, 2.4f}}) {
    SCOPED_TRACE(c.throttle);
    ATV atv;
    cATVModel& m = atv.model;
    StageGround(m, kAllFour, kZero, {0.0f, 1.0f, 0.0f});
    m.mDriveState = cFourWheelModel::kDriveStanding;
    m.mThrottle = m.mThrottleInput = c.throttle;
    m.ApplyGroundForces(kDt);
    EXPECT_NEAR(m.mTorque.y, c.yawTorque, 1e-4f);
  }
}

TEST_F(FourWheelStages, BrakeAndHandbrakeLockTheWheels) {
  struct Case {
    float handbrake, brake, lean;
    bool front, rear;
  };
  const Case cases[] = {
      {1.0f, 0.0f, 0.0f, false, true},    // the handbrake alone locks the rear
      {0.0f, 1.0f, 0.0f, true, true},     // a full brake locks both
      {0.0f, 1.0f, 1.0f, false, true},    // leaning forward frees the front
      {0.6f, 0.0f, -0.5f, false, false},  // leaning back frees the rear
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.handbrake << " " << c.brake << " " << c.lean);
    ATV atv;
    Trike trike;
    for (cFourWheelRideModel* m :
         {static_cast<cFourWheelRideModel*>(&atv.model), static_cast<cFourWheelRideModel*>(&trike.model)}) {
      StageGround(*m, kAllFour, {0.0f, 0.0f, 5.0f});
      m->mHandbrake = c.handbrake;
      m->mBrake = c.brake;
      m->mRiderLean = c.lean;
      m->ApplyGroundForces(kDt);
      for (int32_t i : m->mKind.mFront) {
        if (i >= 0) {
          EXPECT_EQ(m->mWheels[i].mbLocked != 0, c.front);
        }
      }
      for (int32_t i : m->mKind.mRear) EXPECT_EQ(m->mWheels[i].mbLocked != 0, c.rear);
    }
  }
}

// The brake force opposes the forward motion and fades linearly below 5 mph.
TEST_F(FourWheelStages, TheBrakeFadesOutBelowFiveMph) {
  auto brakeForce = [](float forward) {
    ATV atv;
    cATVModel& m = atv.model;
    StageGround(m, kAllFour, {0.0f, 0.0f, forward});
    m.mEngine.mFriction = 0.0f;
    m.mAirResistance = 0.0f;
    m.mSurfaceDrag = 0.0f;
    m.mBrake = 1.0f;
    m.ApplyGroundForces(kDt);
    return m.mForce.z;
  };
  EXPECT_LT(brakeForce(1.0f), 0.0f);
  EXPECT_FLOAT_EQ(brakeForce(1.0f), 0.5f * brakeForce(2.0f));
  EXPECT_FLOAT_EQ(brakeForce(3.0f), brakeForce(4.0f));
  EXPECT_FLOAT_EQ(brakeForce(-3.0f), -brakeForce(3.0f));
}

// In a powerslide the kick adds POWERSLIDEKICKTORQUE × the kick timer to the
// turning torque and runs down at 4 per second; letting the slide go
// re-arms it and steers back with the recovery torque.
TEST_F(FourWheelStages, PowerslideKickAndRecovery) {
  auto slide = [](float target, float kick, float& kickAfter) {
    ATV atv;
    cATVModel& m = atv.model;
    StageGround(m, kAllFour, {0.0f, 0.0f, 20.0f});
    m.mThrottle = m.mThrottleInput = 1.0f;
    m.mSteer = 1.0f;
    m.mPowerslide = 1.0f;
    m.mPowerslideSmooth = 1.0f;
    m.mPowerslideTarget = target;
    m.mKickTimer = kick;
    m.ApplyGroundForces(kDt);
    EXPECT_FLOAT_EQ(m.mPowerslide, 1.0f);
    kickAfter = m.mKickTimer;
    return m.mTorque.y;
  };
  float kicked, unkicked, released;
  const float withKick = slide(1.0f, 1.0f, kicked);
  const float withoutKick = slide(1.0f, 0.0f, unkicked);
  EXPECT_NEAR(withKick - withoutKick, 3.0f, 1e-4f);  // POWERSLIDEKICKTORQUE 3
  EXPECT_FLOAT_EQ(kicked, 1.0f - 4.0f * kDt);
  EXPECT_EQ(unkicked, 0.0f);
  const float recovering = slide(0.2f, 0.0f, released);
  EXPECT_EQ(released, 1.0f);
  // Towards a 30° drift: 0.1 × speed 20 × 30.
  EXPECT_GT(recovering - withoutKick, 50.0f);
}

TEST_F(FourWheelStages, LeaningBackLimitsTheSteering) {
  struct Case {
    float lean, steer;
  };
  for (const Case& c : {Case{-1.0f, 0.2f}, Case{-0.6f, 0.6f}, Case{-0.2f, 1.0f}, Case{0.5f, 1.0f}}) {
    SCOPED_TRACE(c.lean);
    ATV atv;
    cATVModel& m = atv.model;
    m.mRiderLean = m.mRiderLeanTarget = c.lean;
    m.mSteerInput = 1.0f;
    for (int i = 0; i < 60; ++i) m.Simulate(kDt);
    EXPECT_NEAR(m.mSteer, c.steer, 1e-5f);
  }
}

// A charged preload released on the ground, or within 0.05 s of leaving
// it, jumps; later the charge is lost.
TEST_F(FourWheelStages, APreloadReleasedInTheAirIsLost) {
  struct Case {
    float airborne;
    bool fires;
  };
  for (const Case& c : {Case{0.0f, true}, Case{0.04f, true}, Case{0.05f, false}, Case{0.5f, false}}) {
    SCOPED_TRACE(c.airborne);
    ATV atv;
    cATVModel& m = atv.model;
    StageGround(m, c.airborne == 0.0f ? kAllFour : 0u);
    for (cFourWheelWheel& w : m.mWheels) w.mTimeSinceContact = c.airborne;
    m.mPreloadHeld = 1;
    for (int i = 0; i < 40; ++i) m.UpdatePreload(kDt);
    ASSERT_EQ(m.mPreloadState, cFourWheelRideModel::kPreloadCharged);
    m.mPreloadHeld = 0;
    m.UpdatePreload(kDt);
    EXPECT_EQ(m.mPreloadState, cFourWheelRideModel::kPreloadReleased);
    m.UpdatePreload(kDt);
    EXPECT_EQ(m.mPreloadState, cFourWheelRideModel::kPreloadIdle);
    EXPECT_EQ(m.mPreloadAmount, 0.0f);
    EXPECT_EQ(m.mLinearImpulse.y > 0.0f, c.fires);
  }
}

TEST_F(FourWheelStages, NitroRunsUntilSpentAndAgainOnlyAfterARecharge) {
  ATV atv;
  cATVModel& m = atv.model;
  StageGround(m, kAllFour);
  m.mNitroRequest = 1;
  m.SetTurboSpent();
  m.UpdateTurbo(kDt);
  EXPECT_EQ(m.mNitroActive, 0);
  EXPECT_EQ(m.mEngine.GetMaxRevs(), 9000.0f);

  m.RechargeTurbo(0.25f);  // NITRODURATION 2: the counter falls by 0.5
  EXPECT_FLOAT_EQ(m.mNitroCounter, 1.5f);
  m.UpdateTurbo(kDt);
  EXPECT_EQ(m.mNitroActive, 1);
  EXPECT_EQ(m.mEngine.GetMaxRevs(), 10000.0f);
  EXPECT_EQ(m.mEngine.mTorqueCurve.GetScale(), 0.25f);
  EXPECT_EQ(m.mNitroCoolTimer, 1.0f);
  int substeps = 0;
  while (m.mNitroActive != 0 && substeps < 100) {
    m.UpdateTurbo(kDt);
    ++substeps;
  }
  EXPECT_NEAR(substeps * kDt, 0.25f, 2.0f * kDt);  // 0.5 at 2 per second
  EXPECT_EQ(m.mEngine.GetMaxRevs(), 9000.0f);
  m.UpdateTurbo(kDt);
  EXPECT_EQ(m.mNitroActive, 0);
  m.RechargeTurbo(10.0f);
  EXPECT_EQ(m.mNitroCounter, 0.0f);
}

// The wall ride lasts 0.3 s past the last wheel on the wall, and the timer
// is shared: another ATV on the wall keeps it running for the first.
TEST_F(FourWheelStages, TheWallRideOutlastsTheWallAndIsShared) {
  ATV first, second;
  StageGround(first.model, kAllFour);
  StageGround(second.model, kAllFour);
  for (cATVModel* m : {&first.model, &second.model}) m->mThrottleInput = 1.0f;
  for (cFourWheelWheel& w : first.model.mWheels) w.mMaterial = kMaterialWallRide;
  first.model.UpdateWallRide(kDt);
  EXPECT_EQ(first.model.mbWallRiding, 1u);
  EXPECT_EQ(cFourWheelRideModel::sWallRideTimer, 0.3f);

  // Off the wall: still riding for 0.3 s.
  for (cFourWheelWheel& w : first.model.mWheels) w.mMaterial = 0;
  int riding = 0;
  for (int i = 0; i < 30; ++i) {
    first.model.mbWallRiding = 0;
    first.model.UpdateWallRide(kDt);
    riding += first.model.mbWallRiding != 0 ? 1 : 0;
  }
  EXPECT_NEAR(riding, 17, 1);

  // The second ATV on the wall keeps the first riding.
  for (cFourWheelWheel& w : second.model.mWheels) w.mMaterial = kMaterialWallRide;
  for (int i = 0; i < 60; ++i) {
    first.model.mbWallRiding = 0;
    second.model.UpdateWallRide(kDt);
    first.model.UpdateWallRide(kDt);
    EXPECT_EQ(first.model.mbWallRiding, 1u);
  }
  // Riding, it is pressed into the surface with twice gravity and full throttle.
  EXPECT_EQ(first.model.mThrottle, 1.0f);
}

// A manoeuvre whose gameplay flag is off does not start.
TEST_F(FourWheelStages, FeatureFlagsGateTheManoeuvres) {
  static int32_t refused;
  SetFeatureFlagLookup([](int32_t index) { return index != refused; });
  struct Case {
    int32_t flag;
    bool (*started)(cATVModel&);
  };
  const Case cases[] = {
      {4,
       [](cATVModel& m) {
         m.mPreloadHeld = 1;
         m.UpdatePreload(kDt);
         return m.mPreloadState != cFourWheelRideModel::kPreloadIdle;
       }},
      {8,
       [](cATVModel& m) {
         m.mNitroRequest = 1;
         m.UpdateTurbo(kDt);
         return m.mNitroActive != 0;
       }},
      {10,
       [](cATVModel& m) {
         m.mBicycleRequest = 1;
         m.UpdateBicycle(kDt);
         m.UpdateBicycle(kDt);
         return m.mTrickState.GetState() == 1;
       }},
      {11,
       [](cATVModel& m) {
         m.mThrottleInput = 1.0f;
         for (cFourWheelWheel& w : m.mWheels) w.mMaterial = kMaterialWallRide;
         m.UpdateWallRide(kDt);
         return m.mbWallRiding != 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    for (int32_t off : {c.flag, -1}) {
      refused = off;
      cFourWheelRideModel::sWallRideTimer = 0.0f;
      ATV atv;
      StageGround(atv.model, kAllFour);
      EXPECT_EQ(c.started(atv.model), off < 0);
    }
  }
}

// The trick states change whatever the torque; with BICYCLETORQUE 0 no
// torque acts.
TEST_F(FourWheelStages, TheBicycleTrickArmsAndTipsOntoOneSide) {
  for (float torque : {0.0f, 0.2f}) {
    SCOPED_TRACE(torque);
    ATV atv;
    cATVModel& m = atv.model;
    StageGround(m, kAllFour, {0.0f, 0.0f, 5.0f});
    m.mBicycleTorque = torque;
    m.mBicycleRequest = 1;
    m.UpdateBicycle(kDt);
    m.UpdateBicycle(kDt);
    EXPECT_EQ(m.mTrickState.GetState(), 1);
    m.mSteerInput = 1.0f;
    m.UpdateBicycle(kDt);
    m.mTorque = kZero;
    m.UpdateBicycle(kDt);
    EXPECT_EQ(m.mTrickState.GetState(), 2);
    EXPECT_EQ(m.mTorque.LengthSquared() > 0.0f, torque != 0.0f);
    m.mBicycleRequest = 0;
    m.UpdateBicycle(kDt);
    m.UpdateBicycle(kDt);
    EXPECT_EQ(m.mTrickState.GetState(), 0);
  }
}

TEST_F(FourWheelStages, HalfpipeRules) {
  const cVector3 steep{0.0f, 0.34202015f, 0.93969262f};  // 70°
  const cVector3 climbing{0.0f, 10.0f, -1.0f};
  auto launch = [&](const cVector3& groundUp, float airTime) {
    ATV atv;
    cATVModel& m = atv.model;
    StageGround(m, 0u, climbing);
    m.mGroundFrame = Facing({0.0f, groundUp.z, -groundUp.y}, groundUp);
    m.mAirTime = airTime;
    m.DetectHalfpipe(kDt);
    return m.mHalfpipeState;
  };
  EXPECT_EQ(launch(steep, 0.0f), cFourWheelRideModel::kHalfpipeRising);
  // Ground with a normal y of 0.5 or more never launches one.
  EXPECT_EQ(launch({0.0f, 0.5f, 0.8660254f}, 0.0f), cFourWheelRideModel::kHalfpipeNone);
  // Only on the first airborne substep.
  EXPECT_EQ(launch(steep, kDt), cFourWheelRideModel::kHalfpipeNone);

  ATV atv;
  cATVModel& m = atv.model;
  StageGround(m, 0u);
  m.mHalfpipeState = cFourWheelRideModel::kHalfpipeFalling;
  m.mHalfpipePlane = cPlane({0.0f, 0.0f, 1.0f}, 0.0f);
  m.mHalfpipeTracking = 0;
  m.mHalfpipeYaw = 1.0f;
  m.mPosition = {0.0f, 5.0f, 10.0f};  // 10 off the plane
  m.FollowHalfpipe(kDt);
  // The turn is limited to π per second; the plane spring to 100.
  EXPECT_NEAR(m.mHalfpipeYaw, 1.0f - 3.14159265f * kDt, 1e-5f);
  EXPECT_NEAR(std::atan2(m.mRotation.row[2].x, m.mRotation.row[2].z), 3.14159265f * kDt, 1e-5f);
  EXPECT_FLOAT_EQ(m.mForce.z, -100.0f);

  cPlane plane;
  for (int32_t state : {0, 1, 2, 3, 4}) {
    m.mHalfpipeState = state;
    EXPECT_EQ(m.GetStateRecord(plane), state == 1 || state == 2);
  }
  // A body contact ends every state.
  m.mHalfpipeState = cFourWheelRideModel::kHalfpipeRising;
  m.mContactCount = 1;
  m.DetectHalfpipe(kDt);
  EXPECT_EQ(m.mHalfpipeState, cFourWheelRideModel::kHalfpipeNone);
}

// Pitched past CRASHWHEELIEANGLE (60°) on one or two wheels for more than
// 0.2 s: reason 5. Three wheels on the ground clear the timers.
TEST_F(FourWheelStages, APitchHeldPastTheLimitCrashes) {
  struct Case {
    uint32_t touching;
    float degrees;
    int frames;
    bool crashes;
  };
  const Case cases[] = {
      {0xC, 70.0f, 12, false}, {0xC, 70.0f, 13, true},  {0x4, -70.0f, 13, true},
      {0x7, 70.0f, 60, false}, {0xC, 50.0f, 60, false}, {0x0, 70.0f, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.touching << " " << c.degrees << " " << c.frames);
    ATV atv;
    cATVModel& m = atv.model;
    StageGround(m, c.touching);
    const float a = c.degrees * 0.017453292f;
    const cVector3 forward{0.0f, std::sin(a), std::cos(a)};
    m.SetPositionAndOrientation(m.mPosition, Facing(forward, {0.0f, std::cos(a), -std::sin(a)}));
    for (int i = 0; i < c.frames; ++i) m.CheckCrash(kDt);
    EXPECT_EQ(m.mbCrashed != 0, c.crashes);
    if (c.crashes) {
      EXPECT_EQ(m.mCrashReason, 5);
    }
  }
}

// The change of velocity of one substep against each limit, whatever the
// substep's length (the limits scale with 1 / dt).
TEST_F(FourWheelStages, CollisionLimitsCompareTheChangeOfVelocity) {
  struct Case {
    cVector3 direction;  // of the change, in body axes
    float change;
    bool bodyContact;
    uint32_t touching;
    bool crashes;
  };
  const Case cases[] = {
      {{0, -1, 0}, 4.9f, false, kAllFour, false}, {{0, -1, 0}, 5.1f, false, kAllFour, true},
      {{1, 0, 0}, 5.9f, false, kAllFour, false},  {{-1, 0, 0}, 6.1f, false, kAllFour, true},
      {{0, 0, 1}, 7.9f, false, kAllFour, false},  {{0, 0, 1}, 8.1f, false, kAllFour, true},
      {{0, 0, -1}, 8.1f, false, kAllFour, true},  {{1, 0, 0}, 4.1f, true, 0u, true},
      {{1, 0, 0}, 4.1f, true, kAllFour, false},   {{0, 1, 0}, 50.0f, false, kAllFour, false},
  };
  for (float dt : {kDt, 2.0f * kDt}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.direction.x << c.direction.y << c.direction.z << " " << c.change << " "
                                      << c.bodyContact << " dt " << dt);
      ATV atv;
      cATVModel& m = atv.model;
      StageGround(m, c.touching);
      m.mContactCount = c.bodyContact ? 1 : 0;
      m.mAccel = c.direction * (c.change / dt);
      m.CheckCrash(dt);
      EXPECT_EQ(m.mbCrashed != 0, c.crashes);
      if (c.crashes) {
        EXPECT_EQ(m.mCrashReason, 1);
      }
    }
  }
}

// On its side with the body touching: reason 4, not while the ATV rides a
// wall, and for a car only with CRASHFROMLEAN.
TEST_F(FourWheelStages, TiltCrashes) {
  const cMatrix33 onItsSide = Facing({0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f});
  auto tilt = [&](cFourWheelRideModel& m, uint32_t wallRiding) {
    StageGround(m, 0x5);
    m.SetPositionAndOrientation(m.mPosition, onItsSide);
    m.mContactCount = 1;
    m.mbWallRiding = wallRiding;
    m.CheckCrash(kDt);
    return m.mbCrashed != 0 ? m.mCrashReason : -1;
  };
  ATV atv;
  EXPECT_EQ(tilt(atv.model, 0), 4);
  EXPECT_EQ(tilt(atv.model, 1), -1);
  Car car;
  EXPECT_EQ(tilt(car.model, 0), -1);
  car.model.mbCrashFromLean = 1;
  EXPECT_EQ(tilt(car.model, 0), 4);
  Trike trike;
  EXPECT_EQ(tilt(trike.model, 1), 4);  // the trike has no wall ride to spare it
  EnableCrash = 0;
  EXPECT_EQ(tilt(atv.model, 0), -1);
}

// What the car, kart and trike do differently from the ATV.
TEST_F(FourWheelStages, TheKindsDiffer) {
  ATV atv;
  Car car;
  Kart kart;
  Trike trike;

  // The wheelie needs both rear wheels down: the trike's are 1 and 2.
  auto wheelie = [](cFourWheelRideModel& m, uint32_t touching) {
    StageGround(m, touching, {0.0f, 0.0f, 5.0f});
    m.mThrottle = 1.0f;
    m.ApplyWheelieEndo();
    return m.mTorque.x;
  };
  EXPECT_LT(wheelie(atv.model, 0xC), 0.0f);
  EXPECT_EQ(wheelie(atv.model, 0x6), 0.0f);
  EXPECT_LT(wheelie(trike.model, 0x6), 0.0f);
  EXPECT_EQ(wheelie(trike.model, 0x5), 0.0f);

  // A locked front wheel halves the car's cornering force (the trike's
  // only wheel 0), never the ATV's.
  auto cornering = [](cFourWheelRideModel& m, float brake, float handbrake) {
    StageGround(m, 0xF, {0.0f, 0.0f, 10.0f});
    m.mSteer = 0.5f;
    m.mBrake = brake;
    m.mHandbrake = handbrake;
    m.ApplyGroundForces(kDt);
    return m.mTorque.y;
  };
  EXPECT_FLOAT_EQ(cornering(car.model, 1.0f, 0.0f), 0.5f * cornering(car.model, 0.4f, 0.0f));
  EXPECT_FLOAT_EQ(cornering(trike.model, 1.0f, 0.0f), 0.5f * cornering(trike.model, 0.4f, 0.0f));
  EXPECT_FLOAT_EQ(cornering(trike.model, 0.0f, 1.0f), cornering(trike.model, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(cornering(atv.model, 1.0f, 0.0f), cornering(atv.model, 0.4f, 0.0f));

  // Standing without a throttle request, the ATV's engine still drives
  // (here a crawl's throttle); the car's does not.
  auto standing = [](cFourWheelRideModel& m) {
    StageGround(m, 0xF);
    m.mDriveState = cFourWheelModel::kDriveStanding;
    m.mThrottle = 0.3f;
    m.ApplyGroundForces(kDt);
    return m.mForce.z;
  };
  EXPECT_GT(standing(atv.model), 0.0f);
  EXPECT_EQ(standing(car.model), 0.0f);

  // No air steer boost for the car.
  auto airSteer = [](cFourWheelRideModel& m) {
    StageGround(m, 0u);
    m.mSteer = 1.0f;
    m.mAirSteerBoost = 1.0f;
    m.ApplyAirControl();
    return m.mTorque.y;
  };
  EXPECT_FLOAT_EQ(airSteer(atv.model), 3.0f);  // INAIRSTEERVELSCALE 2 × 1.5
  EXPECT_FLOAT_EQ(airSteer(car.model), 2.0f);

  // The push off a halfpipe wall: 7 × n, the car's 10.
  for (auto [model, push] : {std::pair<cFourWheelRideModel*, float>{&atv.model, -7.0f}, {&car.model, -10.0f}}) {
    StageGround(*model, 0u);
    model->mHalfpipeState = cFourWheelRideModel::kHalfpipePushedOff;
    model->mHalfpipePlane = cPlane({0.0f, 0.0f, 1.0f}, 0.0f);
    model->DetectHalfpipe(kDt);
    EXPECT_EQ(model->mForce.z, push);
  }

  // The trike's stabiliser acts whatever the pitch rate.
  for (auto [model, acts] : {std::pair<cFourWheelRideModel*, bool>{&atv.model, false}, {&trike.model, true}}) {
    StageGround(*model, 0x7);
    model->mLandingStab = 1.0f;
    model->mLocalAngVel = {-1.0f, 0.0f, 0.0f};
    model->UpdateLandingStabiliser(kDt);
    EXPECT_EQ(model->mLandingStab < 1.0f, acts);
  }

  // The trike's pre-physics step lifts the nitro cool timer to -1; its
  // reset leaves the halfpipe exit switch alone.
  trike.model.mNitroCoolTimer = -5.0f;
  atv.model.mNitroCoolTimer = -5.0f;
  trike.model.PrePhysicsStep();
  atv.model.PrePhysicsStep();
  EXPECT_EQ(trike.model.mNitroCoolTimer, -1.0f);
  EXPECT_EQ(atv.model.mNitroCoolTimer, -5.0f);
  trike.model.mHalfpipeExitAllowed = 0;
  atv.model.mHalfpipeExitAllowed = 0;
  trike.model.ResetToPose(kZero, kMatrix33Identity);
  atv.model.ResetToPose(kZero, kMatrix33Identity);
  EXPECT_EQ(trike.model.mHalfpipeExitAllowed, 0);
  EXPECT_EQ(atv.model.mHalfpipeExitAllowed, 1);

  // The kart's model never takes CRASHFROMLEAN, though its block reads it.
  EXPECT_EQ(kart.mRecord.mCrashFromLean, 1.0f);
  EXPECT_FALSE(kart.model.CanCrashFromLean());
  EXPECT_TRUE(trike.model.CanCrashFromLean());
}

// Terms that divide or take a root, fed what a bad file can give: each
// gives its limit or 0, never a NaN.
TEST_F(FourWheelStages, BadParametersGiveLimitsNotNaN) {
  auto finiteStep = [](cFourWheelRideModel& m) {
    return Finite(m.mForce) && Finite(m.mTorque) && Finite(m.mLinearImpulse) && Finite(m.mAngularImpulse) &&
           Finite(m.mPosition) && std::isfinite(m.mDonut) && std::isfinite(m.mWheelspin);
  };
  {
    SCOPED_TRACE("no gravity: a loaded suspension counts as full load");
    ATV atv;
    StageGround(atv.model, kAllFour, {0.0f, 0.0f, 3.0f});
    const float loaded = [&] {
      atv.model.mBrake = 1.0f;
      atv.model.ApplyGroundForces(kDt);
      return atv.model.mForce.z;
    }();
    WorldGravity = kZero;
    StageGround(atv.model, kAllFour, {0.0f, 0.0f, 3.0f});
    atv.model.mBrake = 1.0f;
    atv.model.ApplyGroundForces(kDt);
    EXPECT_TRUE(finiteStep(atv.model));
    EXPECT_FLOAT_EQ(atv.model.mForce.z, loaded);
    WorldGravity = kDefaultGravity;
  }
  {
    SCOPED_TRACE("equal minimum and maximum revs: no rev fraction, so it drives off");
    ATV atv;
    cATVModel& m = atv.model;
    StageGround(m, kAllFour);
    m.mDriveState = cFourWheelModel::kDriveStanding;
    m.mEngine.mMinRevs = m.mEngine.mRevs = m.mEngine.GetMaxRevs();
    m.mThrottleInput = 1.0f;
    m.UpdateLaunchState(kDt);
    EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveDriving);
  }
  {
    SCOPED_TRACE("DONUTSPEED 0");
    ATV atv;
    cATVModel& m = atv.model;
    for (float forward : {0.0f, 3.0f}) {
      StageGround(m, kAllFour, {0.0f, 0.0f, forward});
      m.mDriveState = cFourWheelModel::kDriveWheelspin;
      m.mDonutSpeed = 0.0f;
      m.mThrottle = m.mThrottleInput = 1.0f;
      m.ApplyGroundForces(kDt);
      EXPECT_TRUE(finiteStep(m));
    }
  }
  {
    SCOPED_TRACE("WHEELLOCKUNDERBRAKINGTIME 0");
    ATV atv;
    cATVModel& m = atv.model;
    StageGround(m, kAllFour, {0.0f, 0.0f, 8.0f});
    m.mWheelLockUnderBrakingTime = 0.0f;
    m.mCorneringForceBrakeScale.mValue0 = 1.0f;
    m.mBrakeTime = 0.5f;
    m.mBrake = 0.5f;
    m.mSteer = 0.5f;
    m.BlendGripParams();
    m.ApplyGroundForces(kDt);
    EXPECT_TRUE(finiteStep(m));
  }
  {
    SCOPED_TRACE("negative HALFPIPEPLANEFORCESCALE");
    ATV atv;
    cATVModel& m = atv.model;
    StageGround(m, 0u, {0.0f, 3.0f, 2.0f});
    m.mHalfPipePlaneForceScale = -40.0f;
    m.mHalfpipePlane = cPlane({0.0f, 0.0f, 1.0f}, 0.0f);
    m.FollowHalfpipe(kDt);
    EXPECT_TRUE(finiteStep(m));
  }
  {
    SCOPED_TRACE("dt 0");
    ATV atv;
    cATVModel& m = atv.model;
    StageGround(m, kAllFour, {0.0f, 0.0f, 5.0f});
    m.mThrottle = m.mThrottleInput = 1.0f;
    m.ResolveContacts(0.0f);
    m.Step(0.0f);
    m.ApplyCollisionImpulses(0.0f);
    m.Integrate(0.0f);
    EXPECT_TRUE(finiteStep(m));
    EXPECT_TRUE(Finite(m.mAccel) && Finite(m.mLocalAccel));
    EXPECT_FALSE(m.mbCrashed);
  }
}

// A frozen body skips every stage; a crashed one still gets its gravity and
// ground forces; safe ground is suspended for three substeps.
TEST_F(FourWheelStages, FrozenCrashedAndSuspendedModels) {
  ATV atv;
  cATVModel& m = atv.model;
  StageGround(m, kAllFour, {0.0f, 0.0f, 5.0f});
  m.mThrottle = m.mThrottleInput = 1.0f;
  m.Deactivate();
  m.Step(kDt);
  EXPECT_EQ(m.mLinearImpulse, kZero);
  EXPECT_EQ(m.mAngularImpulse, kZero);

  for (uint32_t touching : {kAllFour, 0u}) {
    StageGround(m, touching, {0.0f, 0.0f, 5.0f});
    m.TriggerCrash(1);
    m.mBrake = 1.0f;
    m.Step(kDt);
    EXPECT_LT(m.mLinearImpulse.y, 0.0f);  // gravity
    if (touching != 0) {
      EXPECT_LT(m.mLinearImpulse.z, 0.0f);  // the brake
    }
  }

  StageGround(m, kAllFour);
  m.PrePhysicsStep();
  EXPECT_TRUE(m.IsOnSafeGround());
  m.SuspendSafeGround();
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(m.IsOnSafeGround());
    m.Step(kDt);
  }
  EXPECT_TRUE(m.IsOnSafeGround());
  m.mContactCount = 1;
  EXPECT_FALSE(m.IsOnSafeGround());
}

// A crashed vehicle standing upright never falls asleep; on its side it may.
TEST_F(FourWheelStages, ACrashedVehicleUprightStaysAwake) {
  for (bool upright : {true, false}) {
    SCOPED_TRACE(upright);
    ATV atv;
    cATVModel& m = atv.model;
    StageGround(m, kAllFour);
    if (!upright) m.SetPositionAndOrientation(m.mPosition, Facing({0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}));
    m.TriggerCrash(4);
    for (int i = 0; i < 120; ++i) m.UpdateDeactivation(kDt);
    EXPECT_EQ(m.IsFrozen(), !upright);
  }
}

}  // namespace
