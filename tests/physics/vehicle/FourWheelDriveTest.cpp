// The ridden four-wheelers driving in the test world: held at rest, the
// launch by rev fraction, accelerating through the gears, turning and crawl
// turning, braking to a stop, flying off the ramp, the halfpipe up the steep
// face, the wall ride, tilt and roof crashes, falling asleep and waking,
// and the replay record and determinism of a whole drive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/shell/Shell.h"
#include "tests/physics/FourWheelScene.h"

namespace {

using namespace four_wheel_scene;

constexpr float kFrame = FourWheelWorld::kFrame;
const cVector3 kRest{0.0f, 0.6f, 0.0f};

// Heading of the body's forward axis, radians from +z towards +x.
float Heading(const cPhysicsBody& body) { return std::atan2(body.mRotation.row[2].x, body.mRotation.row[2].z); }

TEST(FourWheelDrive, AtRestOnTheFlatTheBrakeHoldsIt) {
  FourWheelWorld w;
  ATV atv;
  atv.Place(kRest);
  w.Add(atv);
  w.Run(1.0f);
  const cATVModel& m = atv.model;
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveStanding);
  EXPECT_EQ(m.mGroundContacts, 4);
  EXPECT_EQ(m.mBrake, 1.0f);
  EXPECT_EQ(m.mGearbox.mDriveMode, Gearbox::kDriveNeutral);
  EXPECT_LT(std::fabs(m.mPosition.z), 0.01f);
  EXPECT_FALSE(m.mbCrashed);
}

// Full throttle off the brake: below MINTURBOREVSCALE (0.6) it drives,
// above MAXTURBOREVSCALE (0.85) it spins its wheels, between it boosts.
TEST(FourWheelDrive, FullThrottleLeavesTheStandingStateByTheRevFraction) {
  struct Case {
    float fraction;
    int32_t state;
  };
  for (const Case& c : {Case{0.3f, cFourWheelModel::kDriveDriving}, Case{0.7f, cFourWheelModel::kDriveTurbo},
                        Case{0.95f, cFourWheelModel::kDriveWheelspin}}) {
    SCOPED_TRACE(c.fraction);
    FourWheelWorld w;
    ATV atv;
    atv.Place(kRest);
    w.Add(atv);
    w.Run(0.5f);
    cATVModel& m = atv.model;
    m.mEngine.mRevs = m.mEngine.mMinRevs + c.fraction * (m.mEngine.GetMaxRevs() - m.mEngine.mMinRevs);
    atv.SetControls(1.0f, 0.0f, 0.0f);
    w.Frame();
    EXPECT_EQ(m.mDriveState, c.state);
  }
}

TEST(FourWheelDrive, RevvedOnTheBrakeItSpinsItsWheelsOffTheLine) {
  FourWheelWorld w;
  ATV atv;
  atv.Place(kRest);
  w.Add(atv);
  w.Run(0.5f);
  cATVModel& m = atv.model;
  atv.SetControls(1.0f, 0.0f, 1.0f);
  w.Run(1.0f);
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveStanding);
  EXPECT_EQ(m.mWheelspin, 2.0f);  // the standing burnout
  EXPECT_GT(m.mEngine.mRevs, m.mEngine.GetMaxRevs());
  EXPECT_LT(m.mPosition.Length() - kRest.Length(), 0.1f);

  atv.SetControls(1.0f, 0.0f, 0.0f);
  w.Frame();
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveWheelspin);
  // Driving once the forward speed reaches DONUTSPEED (10 mph) × throttle.
  EXPECT_TRUE(w.RunUntil(5.0f, [&] { return m.mDriveState == cFourWheelModel::kDriveDriving; }));
  EXPECT_GE(m.mGroundLocalVelocity.z, 10.0f * 0.44694445f - 0.1f);
}

// Half throttle never leaves the standing state (that takes more than 0.9):
// it is a burnout at twice the maximum revs that drives no wheel, and its
// yaw grows on its own (see the stage test of the burnout's yaw) until the
// vehicle is thrown over.
TEST(FourWheelDrive, HalfThrottleFromAStandstillIsABurnoutThatSpinsUp) {
  FourWheelWorld w;
  ATV atv;
  atv.Place(kRest);
  w.Add(atv);
  w.Run(0.5f);
  cATVModel& m = atv.model;
  atv.SetControls(0.5f, 0.0f, 0.0f);
  w.Run(1.0f);
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveStanding);
  EXPECT_EQ(m.mWheelspin, 2.0f);
  EXPECT_GT(m.mEngine.mRevs, 1.9f * m.mEngine.GetMaxRevs());
  EXPECT_LT(m.mGroundSpeed, 1.0f);
  const float yaw = std::fabs(m.mGroundLocalAngVel.y);
  w.Run(1.0f);
  EXPECT_GT(std::fabs(m.mGroundLocalAngVel.y), 4.0f * yaw);
}

TEST(FourWheelDrive, AcceleratesAndShiftsUpClearingTheRearSpin) {
  FourWheelWorld w;
  ATV atv;
  atv.Place(kRest);
  w.Add(atv);
  w.Run(0.5f);
  cATVModel& m = atv.model;
  atv.SetControls(1.0f, 0.0f, 0.0f);
  int32_t gear = m.mGearbox.mGear;
  int32_t shifts = 0;
  float spinBefore = 0.0f;
  for (int i = 0; i < 300; ++i) {
    const float spin = m.mWheels[2].mSpinAmount;
    w.Frame();
    if (m.mGearbox.mGear == gear) continue;
    EXPECT_EQ(m.mGearbox.mGear, gear + 1);
    EXPECT_EQ(m.mWheels[2].mSpinAmount, 0.0f);
    EXPECT_EQ(m.mWheels[3].mSpinAmount, 0.0f);
    if (shifts++ == 0) spinBefore = spin;
    gear = m.mGearbox.mGear;
  }
  EXPECT_GE(shifts, 2);
  EXPECT_NE(spinBefore, 0.0f);  // the first shift did clear a spin
  EXPECT_GT(m.mGroundLocalVelocity.z, 12.0f);
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveDriving);
  EXPECT_FALSE(m.mbCrashed);
}

TEST(FourWheelDrive, BrakesToAStandstillAndHolds) {
  FourWheelWorld w;
  ATV atv;
  atv.Place(kRest);
  w.Add(atv);
  atv.SetControls(1.0f, 0.0f, 0.0f);
  w.Run(2.5f);
  cATVModel& m = atv.model;
  ASSERT_GT(m.mGroundSpeed, 8.0f);
  atv.SetControls(0.0f, 0.0f, 1.0f);
  const float start = m.mGroundSpeed;
  w.Run(0.5f);
  EXPECT_LT(m.mGroundSpeed, start - 3.0f);
  w.Run(2.0f);
  EXPECT_LT(m.mGroundSpeed, 0.05f);
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveStanding);  // slower than 2 mph on the brake
}

TEST(FourWheelDrive, TurnsTheWayItSteers) {
  for (float steer : {1.0f, -1.0f}) {
    SCOPED_TRACE(steer);
    FourWheelWorld w;
    ATV atv;
    atv.Place(kRest);
    w.Add(atv);
    atv.SetControls(1.0f, 0.0f, 0.0f);
    w.Run(1.5f);
    cATVModel& m = atv.model;
    ASSERT_LT(std::fabs(Heading(m)), 0.01f);
    atv.SetControls(0.5f, steer, 0.0f);
    w.Run(0.5f);
    EXPECT_GT(Heading(m) * steer, 0.3f);  // positive steering turns towards +x
    EXPECT_GT(m.mPosition.x * steer, 0.1f);
    EXPECT_GT(m.mGroundLocalAngVel.y * steer, 0.5f);
    EXPECT_FALSE(m.mbCrashed);
  }
}

TEST(FourWheelDrive, SteeringAloneAtAStandstillCrawlsRound) {
  for (int32_t debugAnimTest : {0, 1}) {
    SCOPED_TRACE(debugAnimTest);
    GetDebugSwitches().mDebugAnimTest = debugAnimTest;
    FourWheelWorld w;
    ATV atv;
    atv.Place(kRest);
    w.Add(atv);
    w.Run(0.5f);
    cATVModel& m = atv.model;
    atv.SetControls(0.0f, 1.0f, 0.0f);
    w.Run(2.0f);
    if (debugAnimTest == 0) {
      EXPECT_GT(Heading(m), 0.3f);
      EXPECT_LT(m.mGroundSpeed, m.mCrawlTurnSpeed);
      EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveStanding);
    } else {
      // The debug switch leaves the throttle and brake alone: the brake holds.
      EXPECT_LT(std::fabs(Heading(m)), 0.01f);
    }
  }
  GetDebugSwitches().mDebugAnimTest = 0;
}

TEST(FourWheelDrive, OffTheRampItIsAirborneAfterATenthAndLandsDriving) {
  FourWheelWorld w;
  ATV atv;
  // On the 30° ramp (46.2 long), 3 units below its top edge, climbing at 14
  // in fourth gear.
  const cVector3 along{0.0f, 0.5f, 0.8660254f};
  const cVector3 normal{0.0f, 0.8660254f, -0.5f};
  const cVector3 surface = cVector3(-17.5f, 0.0f, 40.0f) + 43.0f * along;
  atv.Place(surface + 0.55f * normal, Facing(along, normal));
  w.Add(atv);
  cATVModel& m = atv.model;
  m.mGearbox.Reset(4);
  atv.Launch(14.0f * along);
  atv.SetControls(1.0f, 0.0f, 0.0f);
  ASSERT_TRUE(w.RunUntil(2.0f, [&] { return m.mGroundContacts == 0; }));
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveDriving);
  w.Run(0.1f - kFrame);
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveDriving);
  EXPECT_TRUE(w.RunUntil(0.05f, [&] { return m.mDriveState == cFourWheelModel::kDriveAirborne; }));
  ASSERT_TRUE(w.RunUntil(5.0f, [&] { return m.mGroundContacts > 0; }));
  EXPECT_EQ(m.mDriveState, cFourWheelModel::kDriveDriving);
}

TEST(FourWheelDrive, LaunchedUpTheSteepFaceItRunsTheHalfpipe) {
  FourWheelWorld w;
  ATV atv;
  const float a = kSteepFaceDegrees * 0.017453292f;
  const cVector3 up{0.0f, std::cos(a), std::sin(a)};
  const cVector3 along{0.0f, std::sin(a), -std::cos(a)};
  atv.Place(cVector3(0.0f, 0.0f, kSteepFaceZ) + 2.0f * along + 0.55f * up, Facing(along, up));
  w.Add(atv);
  cATVModel& m = atv.model;
  atv.Launch(20.0f * along);
  atv.SetControls(1.0f, 0.0f, 0.0f);
  std::vector<int32_t> states{m.mHalfpipeState};
  bool planeSeen = false;
  for (int i = 0; i < 180; ++i) {
    w.Frame();
    if (m.mHalfpipeState != states.back()) states.push_back(m.mHalfpipeState);
    cPlane plane;
    if (m.GetStateRecord(plane)) {
      planeSeen = true;
      // The face's normal flattened: the plane stands upright along the wall.
      EXPECT_NEAR(plane.normal.z, 1.0f, 1e-3f);
      EXPECT_EQ(plane.normal.y, 0.0f);
    }
  }
  EXPECT_EQ(states, (std::vector<int32_t>{0, 1, 2, 3, 0}));
  EXPECT_TRUE(planeSeen);
  EXPECT_FALSE(m.mbCrashed);
}

// On a wall of the wall-ride material with the throttle open, the ATV is
// pressed into the wall and rides along it; on another wall it falls.
TEST(FourWheelDrive, RidesAWallOfTheWallRideMaterial) {
  struct Case {
    float x;
    float normalX;
    bool rides;
  };
  for (const Case& c : {Case{kWallRideX, 1.0f, true}, Case{30.0f, -1.0f, false}}) {
    SCOPED_TRACE(c.rides);
    FourWheelWorld w;
    ATV atv;
    const cVector3 up{c.normalX, 0.0f, 0.0f}, forward{0.0f, 0.0f, 1.0f};
    atv.Place({c.x + 0.55f * c.normalX, 5.0f, -10.0f}, Facing(forward, up));
    w.Add(atv);
    cATVModel& m = atv.model;
    atv.Launch(8.0f * forward);
    atv.SetControls(1.0f, 0.0f, 0.0f);
    w.Run(1.0f);
    if (c.rides) {
      EXPECT_NEAR(m.mPosition.y, 5.0f, 0.5f);
      EXPECT_EQ(m.mbWallRiding, 1u);
      EXPECT_GT(m.mPosition.z, -5.0f);  // driven along the wall
    } else {
      EXPECT_LT(m.mPosition.y, 2.0f);
      EXPECT_EQ(m.mbWallRiding, 0u);
    }
  }
}

// Lying on its side with the body on the ground: reason 4, but not for a
// kart (never), a car without CRASHFROMLEAN, or with EnableCrash off.
TEST(FourWheelDrive, OnItsSideWithTheBodyTouchingItCrashes) {
  const cMatrix33 onItsSide = Facing({0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f});
  struct Case {
    const char* what;
    int32_t enableCrash;
    bool crashes;
  };
  for (const Case& c : {Case{"atv", 1, true}, Case{"atv", 0, false}, Case{"car", 1, false}, Case{"kart", 1, false}}) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.enableCrash));
    FourWheelWorld w;
    EnableCrash = c.enableCrash;
    ATV atv;
    Car car;
    Kart kart;
    cFourWheelRideModel* model;
    if (std::string(c.what) == "atv") {
      atv.Place({0.0f, 0.75f, 0.0f}, onItsSide);
      w.Add(atv);
      model = &atv.model;
    } else if (std::string(c.what) == "car") {
      car.Place({0.0f, 0.85f, 0.0f}, onItsSide);
      w.Add(car);
      model = &car.model;
    } else {
      kart.Place({0.0f, 0.65f, 0.0f}, onItsSide);
      w.Add(kart);
      model = &kart.model;
    }
    w.Run(1.0f);
    EXPECT_EQ(model->mbCrashed != 0, c.crashes);
    if (c.crashes) {
      EXPECT_EQ(model->mCrashReason, 4);
    }
  }
}

// A roof-first drop of a car (which has no tilt crash): the change of
// velocity of the impact against the down limit (5).
TEST(FourWheelDrive, DroppedOnItsRoofTheImpactDecides) {
  const cMatrix33 upsideDown = Facing({0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f});
  for (float height : {4.0f, 1.0f}) {
    SCOPED_TRACE(height);
    FourWheelWorld w;
    Car car;
    car.Place({0.0f, height, 0.0f}, upsideDown);
    w.Add(car);
    cBonusCarModel& m = car.model;
    const bool crashed = w.RunUntil(1.5f, [&] { return m.mbCrashed != 0; });
    EXPECT_EQ(crashed, height > 2.0f);
    if (crashed) {
      EXPECT_EQ(m.mCrashReason, 1);
    }
  }
}

TEST(FourWheelDrive, ACarLeftUpsideDownCrashesAfterFiveSeconds) {
  FourWheelWorld w;
  EnableDeactivation = 0;  // asleep it would not integrate
  Car car;
  car.Place({0.0f, 0.75f, 0.0f}, Facing({0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}));
  w.Add(car);
  cBonusCarModel& m = car.model;
  w.Run(4.8f);
  EXPECT_FALSE(m.mbCrashed);
  EXPECT_TRUE(w.RunUntil(0.5f, [&] { return m.mbCrashed != 0; }));
  EXPECT_EQ(m.mCrashReason, 0);
}

TEST(FourWheelDrive, QuietItFreezesAfterThreeTenthsAndHalfASecondAndWakesOnAControl) {
  FourWheelWorld w;
  ATV atv;
  atv.Place(kRest);
  w.Add(atv);
  cATVModel& m = atv.model;
  int quietFrom = 0, frame = 0;
  ASSERT_TRUE(w.RunUntil(3.0f, [&] {
    ++frame;
    if (m.mQuietTimer == 0.0f) quietFrom = frame;
    return m.IsFrozen();
  }));
  EXPECT_NEAR((frame - quietFrom) * kFrame, 0.3f + 0.5f, 3.0f * kFrame);
  w.Run(0.5f);
  EXPECT_TRUE(m.IsFrozen());
  atv.SetControls(0.0f, 0.0f, 0.5f);
  w.Frame();
  EXPECT_FALSE(m.IsFrozen());
}

// The replay record: restored where it was saved, the drive goes on as if
// it had never been saved.
TEST(FourWheelDrive, SaveRestoreAndStepOnMatchesNeverSaving) {
  auto drive = [](bool restore) {
    FourWheelWorld w;
    ATV atv;
    atv.Place(kRest);
    w.Add(atv);
    atv.SetControls(1.0f, 0.3f, 0.0f);
    w.Run(1.0f);
    std::vector<uint8_t> record(static_cast<size_t>(atv.model.GetStateSize()));
    atv.model.SaveState(record.data());
    if (restore) atv.model.RestoreState(record.data());
    w.Run(0.5f);
    return atv.model.mPosition;
  };
  EXPECT_EQ(cATVModel().GetStateSize(), 168);
  const cVector3 straight = drive(false), restored = drive(true);
  EXPECT_NEAR(restored.x, straight.x, 1e-3f);
  EXPECT_NEAR(restored.z, straight.z, 1e-3f);
}

// FNV-1a over the bytes.
uint64_t Hash(uint64_t h, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

uint64_t HashModel(uint64_t h, const cFourWheelRideModel& m) {
  std::vector<uint8_t> record(static_cast<size_t>(m.GetStateSize()));
  m.SaveState(record.data());
  h = Hash(h, record.data(), record.size());
  for (int32_t i = 0; i < m.GetNumWheels(); ++i) {
    uint8_t wheel[cWheel::kBaseStateSize];
    m.mWheels[i].SaveState(wheel);
    h = Hash(h, wheel, sizeof(wheel));
  }
  const float values[] = {m.mWheelspin, m.mSlide, m.mRiderLean, m.mGroundSpeed, m.mPowerslide};
  return Hash(h, values, sizeof(values));
}

TEST(FourWheelDrive, TheSameDriveTwiceIsBitIdentical) {
  auto drive = [] {
    FourWheelWorld w;
    ATV atv;
    Car car;
    Trike trike;
    atv.Place(kRest);
    car.Place({6.0f, 0.75f, 0.0f});
    trike.Place({-6.0f, 0.6f, 0.0f});
    w.Add(atv);
    w.Add(car);
    w.Add(trike);
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < 240; ++i) {
      const float t = static_cast<float>(i) * kFrame;
      const float steer = std::sin(t * 2.0f);
      atv.SetControls(1.0f, steer, 0.0f);
      atv.mLean = -0.5f * steer;
      car.SetControls(0.8f, -steer, i > 180 ? 1.0f : 0.0f);
      trike.SetControls(1.0f, 0.5f * steer, 0.0f);
      trike.mHandbrake = i > 120 ? 1.0f : 0.0f;
      w.Frame();
      h = HashModel(HashModel(HashModel(h, atv.model), car.model), trike.model);
    }
    return h;
  };
  EXPECT_EQ(drive(), drive());
}

}  // namespace
