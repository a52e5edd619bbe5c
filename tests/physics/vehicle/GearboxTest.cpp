// The gearbox (set-up, selection, shifting by revs and by torque, the timed
// change and the clutch), the engine's revs and set-up, the input smoothing
// and steering shape of the physical object, and its saved gearbox state.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/vehicle/FourWheelParams.h"
#include "physics/vehicle/Gearbox.h"
#include "physics/vehicle/TwoWheelParams.h"
#include "physics/vehicle/cPhysicalObject.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

class Model : public cPhysicalObject {
 public:
  Model() {
    const FourWheelParams p;
    mEngine.Setup(p.mEngine);
    mGearbox.Setup(p.mGearbox, p.mEngine.mEngineMaxRevs);
    mGearbox.Reset(1);
  }
  const cVector3& GetLocalVelocity() const override { return mLocal; }
  // Runs the box for a time at a forward speed (world units per second).
  void Drive(float speed, float seconds) {
    const int steps = static_cast<int>(seconds / kStep + 0.5f);
    for (int i = 0; i < steps; ++i) mGearbox.Update(mEngine.mRevs, speed, kStep);
  }
  cVector3 mLocal{0, 0, 0};
};

// The four-wheel defaults: final drive 23, gear 1 ratio 4 up at 11000 revs.
float SpeedForRevs(float revs, float ratio) { return revs / (ratio * 23.0f * Gearbox::kRevsPerRadian); }

TEST(Gearbox, SetupTakesTheTable) {
  Model m;
  const Gearbox& g = m.mGearbox;
  EXPECT_EQ(g.mGearCount, 7);
  EXPECT_EQ(g.mFinalDrive, 23.0f);
  EXPECT_EQ(g.mChangeTime, 0.5f);
  EXPECT_EQ(g.mGears[1].mUpShiftRevs, 11000.0f);
  EXPECT_NEAR(g.mGears[1].mSpeedAtMaxRevs, 13500.0f * 0.10471976f / (23.0f * 4.0f), 1e-4f);
  EXPECT_EQ(g.mGears[7].mRatio, 0.0f);  // beyond the count

  Gearbox bike(nullptr);
  const TwoWheelParams two;
  bike.Setup(two.mGearbox, two.mEngine.mEngineMaxRevs);
  EXPECT_EQ(bike.mGears[0].mSpeedAtMaxRevs, 0.0f);  // no engine reverse
  EXPECT_EQ(bike.GetRoadRevs(0, -10.0f), 0.0f);

  GearTable huge;
  huge.mNGears = 50;
  bike.Setup(huge, 1000.0f);
  EXPECT_EQ(bike.mGearCount, GearTable::kMaxGears);
}

TEST(Gearbox, SelectionAndDriveModes) {
  Model m;
  Gearbox& g = m.mGearbox;
  g.SelectGear(20);
  EXPECT_EQ(g.mRequestedGear, 6);
  EXPECT_EQ(g.mbChanging, 1u);
  g.mbChanging = 0;
  g.SelectGear(6);  // the current request again: nothing
  EXPECT_EQ(g.mbChanging, 0u);
  g.mLockedGears = 2;
  g.SelectGear(6);
  EXPECT_EQ(g.mRequestedGear, 4);
  g.SelectGear(-3);
  EXPECT_EQ(g.mRequestedGear, 0);

  g.Reset(1);
  g.SetDriveMode(Gearbox::kDriveReverse);
  EXPECT_EQ(g.mRequestedGear, 0);
  EXPECT_EQ(g.mDriveMode, Gearbox::kDriveReverse);
  g.SetDriveMode(Gearbox::kDriveNeutral);
  EXPECT_EQ(g.mRequestedGear, 1);
  g.SetDriveMode(7);  // stored without a selection
  EXPECT_EQ(g.mDriveMode, 7);
  EXPECT_EQ(g.mRequestedGear, 1);

  Gearbox empty(nullptr);
  empty.SelectGear(3);
  EXPECT_EQ(empty.mRequestedGear, 0);
}

TEST(Gearbox, ShiftsUpAtTheUpShiftRevsAfterTheWaitAndTheChange) {
  Model m;
  m.mThrottle = 1.0f;
  m.mEngine.mRevs = 11000.0f;
  Gearbox& g = m.mGearbox;
  m.Drive(SpeedForRevs(10900.0f, 4.0f), 1.0f);
  EXPECT_EQ(g.mGear, 1);
  EXPECT_EQ(g.mbChanging, 0u);

  const float fast = SpeedForRevs(11100.0f, 4.0f);
  g.Reset(1);
  // Not before more than the wait time has passed since the reset.
  for (int i = 0; i < 3; ++i) g.Update(11000.0f, fast, 0.05f);
  EXPECT_EQ(g.mRequestedGear, 1);
  const float engaged = g.mEngagement;
  g.Update(11000.0f, fast, 0.05f);
  EXPECT_EQ(g.mRequestedGear, 2);
  EXPECT_EQ(g.mGear, 1);
  EXPECT_LT(g.mEngagement, engaged);  // the clutch opens while changing
  // The change takes the change time.
  g.Update(11000.0f, fast, 0.25f);
  EXPECT_EQ(g.mGear, 1);
  g.Update(11000.0f, fast, 0.3f);
  EXPECT_EQ(g.mGear, 2);
  EXPECT_EQ(g.mbChanging, 0u);
}

TEST(Gearbox, ShiftsDownBelowTheDownShiftRevsDroppingSeveralGears) {
  Model m;
  m.mThrottle = 1.0f;
  m.mEngine.mRevs = 5000.0f;
  Gearbox& g = m.mGearbox;
  g.Reset(2);
  // Gear 2 (ratio 2.7) just above and below 4000 revs.
  m.Drive(SpeedForRevs(4100.0f, 2.7f), 1.0f);
  EXPECT_EQ(g.mGear, 2);
  m.Drive(SpeedForRevs(3900.0f, 2.7f), 1.0f);
  EXPECT_EQ(g.mGear, 1);

  g.Reset(5);
  m.Drive(1.0f, 1.0f);  // a hard stop: straight back to first
  EXPECT_EQ(g.mGear, 1);
  EXPECT_EQ(g.mRequestedGear, 1);

  g.Reset(0);  // out of reverse while driving forward
  m.Drive(5.0f, 1.0f);
  EXPECT_EQ(g.mGear, 1);
}

TEST(Gearbox, NoAutomaticShiftInReverseNeutralOrManual) {
  Model m;
  Gearbox& g = m.mGearbox;
  const float fast = SpeedForRevs(12000.0f, 4.0f);
  for (int32_t mode : {int32_t(Gearbox::kDriveReverse), int32_t(Gearbox::kDriveNeutral)}) {
    g.Reset(1);
    g.mDriveMode = mode;
    m.Drive(fast, 1.0f);
    EXPECT_EQ(g.mGear, 1);
  }
  g.Reset(1);
  g.mShiftMode = Gearbox::kShiftManual;
  m.Drive(fast, 1.0f);
  EXPECT_EQ(g.mGear, 1);
}

TEST(Gearbox, BestTorqueChoosesByTorqueAndRatio) {
  Model m;
  Gearbox& g = m.mGearbox;
  g.mShiftMode = Gearbox::kShiftByTorque;
  EXPECT_EQ(g.GetBestGearByTorque(0.0f), 1);
  // Fast enough that the low gears are over the rev limit.
  const int32_t atSpeed = g.GetBestGearByTorque(SpeedForRevs(11000.0f, 1.8f));
  EXPECT_GE(atSpeed, 3);
  // Every gear over the rev limit: the top gear.
  EXPECT_EQ(g.GetBestGearByTorque(SpeedForRevs(14000.0f, 1.0f)), 6);
  m.mThrottle = 1.0f;
  m.Drive(SpeedForRevs(11000.0f, 1.8f), 2.0f);
  EXPECT_EQ(g.mGear, atSpeed);
}

TEST(Gearbox, ClutchClosesOverOneChangeTimeUnderThrottle) {
  Model m;
  Gearbox& g = m.mGearbox;
  m.mThrottle = 0.5f;
  const float cruise = SpeedForRevs(5000.0f, 4.0f);
  for (float revs : {3000.0f, 12000.0f}) {
    g.Reset(1);
    for (int i = 0; i < 15; ++i) g.Update(revs, cruise, kStep);
    EXPECT_NEAR(g.mEngagement, 0.5f, 1e-4f);
    for (int i = 0; i < 16; ++i) g.Update(revs, cruise, kStep);
    EXPECT_EQ(g.mEngagement, 1.0f);
  }
  // Coasting, the clutch slips towards road revs over engine revs.
  m.mThrottle = 0.0f;
  for (int i = 0; i < 120; ++i) g.Update(10000.0f, cruise, kStep);
  EXPECT_NEAR(g.mEngagement, 0.5f, 1.0f / 30.0f);
  g.mDriveMode = Gearbox::kDriveNeutral;
  for (int i = 0; i < 60; ++i) g.Update(10000.0f, cruise, kStep);
  EXPECT_EQ(g.mEngagement, 0.0f);
}

TEST(Engine, RevsApproachTheirTarget) {
  VehicleEngine engine;
  EngineParams params;
  engine.Setup(params);
  EXPECT_EQ(engine.GetMaxRevs(), 7000.0f);
  EXPECT_EQ(engine.mRevRate, 5.0f);
  EXPECT_NEAR(engine.GetTorque(3500.0f), 4.0f, 1e-5f);  // sample 5 (1.0) × the maximum torque
  engine.Reset();
  EXPECT_EQ(engine.mRevs, 1000.0f);
  engine.SetTargetRevs(500.0f);
  EXPECT_EQ(engine.mTargetRevs, 1000.0f);
  engine.SetTargetRevs(5000.0f);
  engine.Update(0.1f);  // half the gap at rate 5
  EXPECT_FLOAT_EQ(engine.mRevs, 3000.0f);
  engine.Update(1.0f);  // the step never passes the target
  EXPECT_EQ(engine.mRevs, 5000.0f);
  engine.SetTargetRevs(1e6f);  // no upper limit
  EXPECT_EQ(engine.mTargetRevs, 1e6f);

  params.mNEngineBins = 0;
  engine.Setup(params);
  EXPECT_EQ(engine.GetTorque(3500.0f), 0.0f);
}

TEST(PhysicalObject, ApproachInputRates) {
  struct Case {
    float value, target, rate, ret, dt, expected;
  };
  const Case cases[] = {
      {-0.2f, 1.0f, 2.0f, 3.0f, 0.01f, -0.15f},  // across zero: rate + return rate
      {0.1f, 1.0f, 2.0f, 3.0f, 0.01f, 0.12f},    // away from zero: rate
      {0.8f, 0.0f, 2.0f, 3.0f, 0.1f, 0.5f},      // back towards zero: return rate
      {0.8f, 1.0f, 2.0f, 3.0f, 1.0f, 1.0f},      // never past the target
      {0.2f, -1.0f, 2.0f, 3.0f, 0.01f, 0.15f},   // down across zero
      {-0.2f, -1.0f, 2.0f, 3.0f, 0.01f, -0.22f}, {-0.8f, 0.0f, 2.0f, 3.0f, 0.1f, -0.5f},
      {0.5f, 0.5f, 2.0f, 3.0f, 0.1f, 0.5f},
  };
  for (const Case& c : cases) {
    float v = c.value;
    ApproachInput(v, c.target, c.rate, c.ret, c.dt);
    EXPECT_NEAR(v, c.expected, 1e-6f) << c.value << " → " << c.target;
  }
  float v = -0.2f;
  int steps = 0;
  while (v < 1.0f && steps < 1000) {
    ApproachInput(v, 1.0f, 2.0f, 3.0f, 0.01f);
    ++steps;
  }
  EXPECT_EQ(v, 1.0f);
  // 0.04 s at 5 per second, then 0.5 s at 2 (give or take a rounding step).
  EXPECT_NEAR(steps, 4 + 50, 1);
}

TEST(PhysicalObject, ShapeSteerInput) {
  Model m;
  EXPECT_EQ(m.ShapeSteerInput(-0.5f), -0.5f);
  m.mSteerExpFactor = 2.0f;
  EXPECT_EQ(m.ShapeSteerInput(-0.5f), -0.25f);
  EXPECT_EQ(m.ShapeSteerInput(0.5f), 0.25f);
  EXPECT_EQ(m.ShapeSteerInput(0.0f), -0.0f);
}

TEST(PhysicalObject, RestoredModelContinuesWithTheSameGearbox) {
  Model m;
  m.ResetToPose({0, 1, 0}, kMatrix33Identity);
  m.mThrottle = 1.0f;
  m.mEngine.mRevs = 9000.0f;
  m.Drive(SpeedForRevs(11100.0f, 4.0f), 0.3f);
  ASSERT_EQ(m.mGearbox.mbChanging, 1u);
  m.TriggerCrash(2);
  uint8_t record[cPhysicalObject::kStateSize];
  m.SaveState(record);
  Model other;
  other.RestoreState(record);
  EXPECT_EQ(other.mGearbox.mGear, m.mGearbox.mGear);
  EXPECT_EQ(other.mGearbox.mRequestedGear, 2);
  EXPECT_EQ(other.mGearbox.mChangeTimer, m.mGearbox.mChangeTimer);
  EXPECT_EQ(other.mGearbox.mTimeSinceChange, m.mGearbox.mTimeSinceChange);
  EXPECT_EQ(other.mGearbox.mEngagement, m.mGearbox.mEngagement);
  EXPECT_EQ(other.mEngine.mRevs, 9000.0f);
  EXPECT_EQ(other.mThrottle, 1.0f);
  EXPECT_EQ(other.mCrashReason, 2);
  other.mThrottle = 1.0f;
  other.Drive(SpeedForRevs(11100.0f, 4.0f), 0.5f);
  m.Drive(SpeedForRevs(11100.0f, 4.0f), 0.5f);
  EXPECT_EQ(other.mGearbox.mGear, m.mGearbox.mGear);
  EXPECT_EQ(other.mGearbox.mEngagement, m.mGearbox.mEngagement);
}

}  // namespace
