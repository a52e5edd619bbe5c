// Parameter records handed to the ATV, car, kart and trike models: the block
// defaults and conversions, the wheel flags and cosines, the drive force
// shared by the wheels marked driven, files with fewer wheels than the
// stages name, a record far outside sense, and the models' loaders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "physics/sim/cSimWorld.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "tests/physics/FourWheelScene.h"

namespace {

using namespace four_wheel_scene;

constexpr float kDt = 1.0f / 60.0f;

template <typename Record>
Record Parsed(const std::string& text, void (*blockPass)(Record&, char*, uint32_t)) {
  Record record;
  ParseParamsText(record, text.c_str(), blockPass);
  return record;
}

TEST(FourWheelKindParams, AnATVFileWithoutBlockKeywordsKeepsTheBlockDefaults) {
  cATVModel m;
  m.ApplyParams(Parsed<ATVParams>("MASS 3", ParseATVParams));
  EXPECT_EQ(m.mWheelieAccScale, 2.0f);
  EXPECT_EQ(m.mWheelieTorque0Mph, 2.0f);
  EXPECT_EQ(m.mWheelieTorque100Mph, 2.0f);
  EXPECT_EQ(m.mPreloadVertSpinMag, 100.0f);
  EXPECT_EQ(m.mPreloadHorizSpinMag, 250.0f);
  EXPECT_EQ(m.mStickyMinSpeed, 1000.0f);
  EXPECT_EQ(m.mStickyMaxSpeed, 1001.0f);
  EXPECT_EQ(m.mPowerslideFalloffRate, 0.2f);
  EXPECT_EQ(m.mMass, 3.0f);
  ASSERT_EQ(m.GetNumWheels(), 4);
  for (int32_t i = 0; i < m.GetNumWheels(); ++i) EXPECT_FLOAT_EQ(m.mWheels[i].mNormalLimit, 0.70710677f);  // cos 45°
  EXPECT_TRUE(m.CanCrashFromRiderCollision());
  EXPECT_EQ(m.mAllowRagdoll, 1.0f);
}

TEST(FourWheelKindParams, AnglesBecomeRadiansAndTheCollisionAngleACosine) {
  cATVModel m;
  const ATVParams p = Parsed<ATVParams>(
      "ATV_BEGIN BICYCLEANGLE 90 POWERSLIDELEANANGLE 45 WHEEL2BODYCOLLANGLE 60 ATV_END", ParseATVParams);
  m.ApplyParams(p);
  EXPECT_FLOAT_EQ(m.mBicycleAngle, 1.5707963f);
  EXPECT_FLOAT_EQ(m.mPowerslideLeanAngle, 0.78539816f);
  for (int32_t i = 0; i < m.GetNumWheels(); ++i) EXPECT_NEAR(m.mWheels[i].mNormalLimit, 0.5f, 1e-6f);
  EXPECT_EQ(m.mParams.mBicycleAngle, 90.0f);  // the stored record keeps degrees
}

TEST(FourWheelKindParams, SwitchesAreOnAboveZero) {
  struct Case {
    const char* value;
    bool on;
  };
  for (const Case& c : {Case{"0", false}, Case{"-1", false}, Case{"0.01", true}}) {
    SCOPED_TRACE(c.value);
    cATVModel m;
    m.ApplyParams(Parsed<ATVParams>(
        std::string("ATV_BEGIN ALLOWRAGDOLL ") + c.value + " CRASHFROMRIDERCOLLISION " + c.value + " ATV_END",
        ParseATVParams));
    EXPECT_EQ(m.mAllowRagdoll > 0.0f, c.on);
    EXPECT_EQ(m.CanCrashFromRiderCollision(), c.on);
  }
  cBonusCarModel car;
  car.ApplyParams(Parsed<BonusCarParams>("BONUSCAR_BEGIN CRASHFROMLEAN 0.5 BONUSCAR_END", ParseBonusCarParams));
  EXPECT_TRUE(car.CanCrashFromLean());
}

// POWEREDWHEELS truncates: 2 (and 2.9) drive the rear pair, any other
// count all four; the kart's block does not know the keyword.
TEST(FourWheelKindParams, PoweredWheelsChooseTheDrivenWheels) {
  struct Case {
    const char* value;
    int32_t powered;
    bool allFour;
  };
  for (const Case& c : {Case{"2.9", 2, false}, Case{"4", 4, true}, Case{"1", 1, true}, Case{"0", 0, true}}) {
    SCOPED_TRACE(c.value);
    cBonusCarModel car;
    car.ApplyParams(Parsed<BonusCarParams>(std::string("BONUSCAR_BEGIN POWEREDWHEELS ") + c.value + " BONUSCAR_END",
                                           ParseBonusCarParams));
    EXPECT_EQ(car.mPoweredWheels, c.powered);
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(car.mWheels[i].mDriven != 0, c.allFour || i >= 2);
      EXPECT_EQ(car.mWheels[i].mSteered != 0, i < 2);
    }
    EXPECT_EQ(car.mDrivenWheelCount, c.allFour ? 4 : 2);
  }
  Kart kart;
  EXPECT_EQ(kart.mRecord.mPoweredWheels, 2.0f);  // its text says 4
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(kart.model.mWheels[i].mDriven != 0, i >= 2);
  Trike trike;
  EXPECT_EQ(trike.model.mWheels[0].mSteered, 1u);
  EXPECT_EQ(trike.model.mWheels[0].mDriven, 0u);
  EXPECT_EQ(trike.model.mWheels[1].mDriven, 1u);
  EXPECT_EQ(trike.model.mWheels[2].mDriven, 1u);
}

// The drive force is shared by the wheels marked driven: POWEREDWHEELS 0
// must not divide by zero, 1 or 3 must not scale the force up.
TEST(FourWheelKindParams, TheDriveForceIsSharedByTheDrivenWheels) {
  auto driveForce = [](const char* value) {
    cBonusCarModel car;
    car.ApplyParams(Parsed<BonusCarParams>(std::string("BONUSCAR_BEGIN POWEREDWHEELS ") + value + " BONUSCAR_END",
                                           ParseBonusCarParams));
    StageOnFlatGround(car, 0xF, {0.0f, 0.0f, 3.0f});
    car.mThrottle = car.mThrottleInput = 1.0f;
    car.mEngine.mRevs = 4000.0f;
    car.ApplyGroundForces(kDt);
    return car.mForce.z;
  };
  const float four = driveForce("4");
  EXPECT_GT(four, 0.0f);
  for (const char* value : {"0", "1", "3", "2"}) {
    SCOPED_TRACE(value);
    EXPECT_FLOAT_EQ(driveForce(value), four);
  }
  // A trike's POWEREDWHEELS changes nothing either.
  auto trikeForce = [](const char* value) {
    cTrikeModel trike;
    trike.ApplyParams(
        Parsed<TrikeParams>(std::string("TRIKE_BEGIN POWEREDWHEELS ") + value + " TRIKE_END", ParseTrikeParams));
    StageOnFlatGround(trike, 0x7, {0.0f, 0.0f, 3.0f});
    trike.mThrottle = trike.mThrottleInput = 1.0f;
    trike.mEngine.mRevs = 4000.0f;
    trike.ApplyGroundForces(kDt);
    return trike.mForce.z;
  };
  EXPECT_FLOAT_EQ(trikeForce("1"), trikeForce("2"));
}

TEST(FourWheelKindParams, OnlyTheATVTakesTheInAirGravityScales) {
  cATVModel atv;
  atv.ApplyParams(Parsed<ATVParams>("ATV_BEGIN INAIRGRAVUPSCALE 3 INAIRGRAVDOWNSCALE 4 ATV_END", ParseATVParams));
  EXPECT_EQ(atv.mInAirGravUpScale, 3.0f);
  EXPECT_EQ(atv.mInAirGravDownScale, 4.0f);
  cBonusCarModel car;
  car.ApplyParams(Parsed<BonusCarParams>("BONUSCAR_BEGIN INAIRGRAVUPSCALE 3 INAIRGRAVDOWNSCALE 4 BONUSCAR_END",
                                         ParseBonusCarParams));
  EXPECT_EQ(car.mInAirGravUpScale, 0.0f);
  EXPECT_EQ(car.mInAirGravDownScale, 0.0f);
  EXPECT_EQ(car.mParams.mInAirGravUpScale, 3.0f);
}

// A file with fewer wheels than the stages name: the missing ones count as
// not touching, and nothing reads or writes past the wheels given.
TEST(FourWheelKindParams, FewerWheelsThanTheStagesName) {
  for (int32_t wheels : {2, 0}) {
    SCOPED_TRACE(wheels);
    ATVParams record = Parsed<ATVParams>(kATVText, ParseATVParams);
    record.mNWheels = wheels;
    FourWheelWorld w;
    ATV atv;
    atv.mRecord = record;
    atv.model.ApplyParams(record);
    atv.Place({0.0f, 0.6f, 0.0f});
    w.Add(atv);
    cATVModel& m = atv.model;
    EXPECT_EQ(m.GetNumWheels(), wheels);
    atv.SetControls(1.0f, 0.5f, 0.0f);
    atv.mHandbrake = 1.0f;
    w.Run(0.5f);
    atv.SetControls(0.0f, -0.5f, 1.0f);
    w.Run(0.5f);
    EXPECT_TRUE(std::isfinite(m.mPosition.x) && std::isfinite(m.mPosition.y) && std::isfinite(m.mPosition.z));
    EXPECT_EQ(m.mDrivenWheelCount, 0);
    EXPECT_FALSE(m.IsOnSafeGround());
    for (int32_t i = wheels; i < cFourWheelModel::kMaxWheels; ++i) {
      EXPECT_EQ(m.mWheels[i].mbLocked, 0u);
      EXPECT_EQ(m.mWheels[i].mSpinAmount, 0.0f);
      EXPECT_EQ(m.mWheels[i].mbInContact, 0u);
      EXPECT_FALSE(m.IsWheelTouching(i));
    }
  }
}

// A record whose values drive the body past any finite state stops the
// vehicle at its last pose with a message instead of spreading NaN.
TEST(FourWheelKindParams, AStateThatStopsBeingFiniteIsPutBackAtRest) {
  ATVParams record = Parsed<ATVParams>(kATVText, ParseATVParams);
  for (WheelParams& wheel : record.mWheels) wheel.mStiffness = 1e30f;
  DebugCapture capture;
  FourWheelWorld w;
  ATV atv;
  atv.mRecord = record;
  atv.model.ApplyParams(record);
  atv.Place({0.0f, 0.6f, 0.0f});
  w.Add(atv);
  w.Run(0.5f);
  const cATVModel& m = atv.model;
  EXPECT_TRUE(capture.Contains("not finite"));
  EXPECT_TRUE(std::isfinite(m.mPosition.y) && std::isfinite(m.mLinearMomentum.y));
}

class FourWheelLoaders : public ContentFolderTest {};

// A loader resets the model first, then fills its record and the caller's;
// it applies nothing.
TEST_F(FourWheelLoaders, ResetTheModelThenFillItsRecordAndTheCallers) {
  ResetFourWheelSelectedWheel();
  Put("vehicles/ATVs/shared/ATV.params", "ATV_BEGIN LEANFORCE 4 ATV_END MASS 2");
  Put("vehicles/ATVs/Quad/ATV.params", "ATV_BEGIN LEANRATE 3 ATV_END");
  cATVModel atv;
  atv.mRiderLean = 0.5f;
  atv.mHalfpipeState = cFourWheelRideModel::kHalfpipeFalling;
  atv.mLeanForce = 7.0f;
  ATVParams out;
  EXPECT_TRUE(atv.LoadATVParams(out, "Quad"));
  EXPECT_EQ(atv.mRiderLean, 0.0f);
  EXPECT_EQ(atv.mHalfpipeState, cFourWheelRideModel::kHalfpipeNone);
  EXPECT_EQ(atv.mLeanForce, 7.0f);  // not applied
  for (const ATVParams* record : {&out, &atv.mParams}) {
    EXPECT_EQ(record->mLeanForce, 4.0f);
    EXPECT_EQ(record->mLeanRate, 3.0f);
    EXPECT_EQ(record->mBodyDesc.mMass, 2.0f);
  }

  Put("vehicles/Cars/Van/Car.params", "BONUSCAR_BEGIN POWEREDWHEELS 4 BONUSCAR_END");
  Put("vehicles/Karts/Van/Kart.params", "KART_BEGIN LEANRATE 5 KART_END");
  cBonusCarModel car;
  cKartModel kart;
  BonusCarParams carOut, kartOut;
  cBonusCarModel* models[] = {&car, &kart};
  EXPECT_TRUE(models[0]->LoadParams(carOut, "Van"));
  EXPECT_TRUE(models[1]->LoadParams(kartOut, "Van"));  // the kart's own loader
  EXPECT_EQ(carOut.mPoweredWheels, 4.0f);
  EXPECT_EQ(car.mParams.mPoweredWheels, 4.0f);
  EXPECT_EQ(kartOut.mLeanRate, 5.0f);
  EXPECT_EQ(kart.mKartParams.mLeanRate, 5.0f);

  Put("vehicles/Trikes/Tri/Trike.params", "TRIKE_BEGIN LEANRATE 6 TRIKE_END");
  cTrikeModel trike;
  TrikeParams trikeOut;
  EXPECT_TRUE(trike.LoadTrikeParams(trikeOut, "Tri"));
  EXPECT_EQ(trikeOut.mLeanRate, 6.0f);
  EXPECT_EQ(trike.mParams.mLeanRate, 6.0f);

  DebugCapture capture;
  EXPECT_FALSE(trike.LoadTrikeParams(trikeOut, "Nobody"));
  EXPECT_EQ(trikeOut.mLeanRate, 0.0f);  // the defaults
}

}  // namespace
