// The ATV over the demo ATV folder: the order of its load and shutdown
// calls with the search paths taken out again, the part reload from the
// second reset, the parameters reread while the reload switch is on, far
// mode, the blur's ceiling and fall, the wheel correction (scale values,
// an empty wheel box, the mirrored right side), the animated parts' angles
// over wheel heights and travels, the exhaust's shake, and the ride
// update's edge cases (reverse, super nitro, no-hander, air tricks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AtvFixture.h"
#include "physics/vehicle/FourWheelParams.h"
#include "support/DebugCapture.h"

namespace atv_test {
namespace {

using W = VehicleControls;

bool HasPath(const SearchPathList& paths, const std::string& path) {
  for (int32_t slot = 0; slot < SearchPathList::kSlotCount; ++slot)
    if (paths.GetPath(slot) != nullptr && path == paths.GetPath(slot) && paths.GetReferences(slot) > 0) return true;
  return false;
}

TEST_F(AtvTest, LoadAndShutdownCallTheirHooksInOrder) {
  Atv* atv = MakeQuad();
  ASSERT_NE(atv, nullptr);
  EXPECT_STREQ(atv->GetName(), kAtv);
  const std::vector<std::string> load = {"CreateVehicleEffects",       "CreateImpostor 12", "CreateSplashEmitter 11 4",
                                         "EffectsCreateLights points", "AddCaster",         "AddCaster",
                                         "AddToImpostorList"};
  std::vector<std::string> seen;
  for (const std::string& line : mLog)
    if (std::find(load.begin(), load.end(), line) != load.end()) seen.push_back(line);
  EXPECT_EQ(seen, load);
  // Body and exhaust cast shadows; both parts and five animated models draw
  // in the impostor; body, handlebars and four wheels splash.
  EXPECT_EQ(mRender.mCasters.size(), 2u);
  EXPECT_EQ(mRender.mImpostorObjects.size(), 7u);
  EXPECT_EQ(mRender.mSplashObjects.size(), 6u);
  // The search-path bracket is closed again.
  EXPECT_FALSE(HasPath(GetModelManager()->GetSearchPaths(), "vehicles\\ATVs\\QX_ATV_1"));
  EXPECT_FALSE(HasPath(GetModelManager()->GetSearchPaths(), "vehicles\\ATVs\\shared"));
  EXPECT_FALSE(HasPath(GetTextureManager()->GetSearchPaths(), "vehicles\\ATVs\\shared"));
  // The chassis offset is the negated "ChassisCentre"; the smoke points.
  EXPECT_NEAR(atv->mChassisOffset.y, -0.55f, 1e-6f);
  EXPECT_EQ(atv->mExhaustPointCount, 2);
  EXPECT_NEAR(atv->mExhaustPoints[1].x, -0.22f, 1e-6f);

  mLog.clear();
  ObjectList::DeleteAutoDeleteEntities();
  const std::vector<std::string> shutdown = {"RemoveFromImpostorList", "ClearImpostorObjects", "DeleteImpostor",
                                             "DeleteVehicleEffects",   "RemoveCaster",         "RemoveCaster",
                                             "DeleteSplashEmitter"};
  EXPECT_EQ(mLog, shutdown);
  EXPECT_EQ(mHooks.mPointFiles.mLive, 0);
}

TEST_F(AtvTest, PartModelsAreReloadedFromTheAtvFolderFromTheSecondResetOn) {
  const std::string reload = "vehicles\\ATVs\\QX_ATV_1\\Body.rom";
  Atv* atv = nullptr;
  {
    DebugCapture capture;
    atv = MakeQuad();
    ASSERT_NE(atv, nullptr);
    ASSERT_TRUE(atv->mpParts[0].HasModel());
    EXPECT_EQ(capture.Text().find("Failed to load model"), std::string::npos);
  }
  // A body file of another layout: the reload names the file it tried.
  Put("vehicles/ATVs/QX_ATV_1/Body.rom", Slurp("vehicles/ATVs/QX_ATV_1/wheel_rear_left.rom"));
  DebugCapture capture;
  const cVector3 at(5.0f, 1.0f, 0.0f);
  atv->Reset(&at, &kMatrix33Identity);
  EXPECT_NE(capture.Text().find("Failed to load model '" + reload + "'"), std::string::npos) << capture.Text();
}

TEST_F(AtvTest, TheReloadSwitchRereadsTheParametersAtEveryRespot) {
  Atv* atv = MakeQuad();
  ASSERT_NE(atv, nullptr);
  const float torque = atv->mModel.mParams.mEngine.mEngineTorqueMax;
  Put("vehicles/ATVs/QX_ATV_1/ATV.params", "ATV_BEGIN\nATV_END\nENGINETORQUEMAX 0.3\nEND\n");
  const cVector3 at(0.0f, 1.0f, 0.0f);
  atv->PlaceForRespot(at, kMatrix33Identity);
  EXPECT_EQ(atv->mModel.mParams.mEngine.mEngineTorqueMax, torque);
  GetDebugSwitches().mReloadVehicleOnRespot = 1;
  atv->PlaceForRespot(at, kMatrix33Identity);
  EXPECT_NEAR(atv->mModel.mParams.mEngine.mEngineTorqueMax, 0.3f, 1e-6f);
  // The placement is half a unit above the point.
  EXPECT_NEAR(atv->mModel.mPosition.y, 1.5f, 1e-6f);
}

TEST_F(AtvTest, AFarAtvDrawsItsFrontWheelsWithoutSpinOrTilt) {
  Atv* atv = MakeQuad();
  ASSERT_NE(atv, nullptr);
  atv->mModel.mWheels[0].mSpinAngle = 1.0f;
  atv->mModel.mWheels[0].mSuspensionPosition = 0.1f;
  mRender.mDistances = {10.0f};
  atv->Update();
  EXPECT_EQ(atv->mbFar, 0u);
  const cMatrix33 nearRotation = atv->mpWheels[0].mModel.mMatrix;
  mRender.mDistances = {15.5f};
  atv->Update();
  EXPECT_EQ(atv->mbFar, 1u);
  const cMatrix33 farRotation = atv->mpWheels[0].mModel.mMatrix;
  EXPECT_NEAR(farRotation.row[1].y, 1.0f, 1e-5f);
  EXPECT_LT(nearRotation.row[1].y, 0.9f);
}

TEST_F(AtvTest, TheBlurStaysWithinOneAndFallsAtPointEightPerSecond) {
  Atv* atv = MakeQuad();
  ASSERT_NE(atv, nullptr);
  atv->mbSuperNitro = 1;
  for (int i = 0; i < 200; ++i) atv->UpdateBlurAmount(kFrame);
  EXPECT_LE(atv->mBlurAmount, 1.0f);
  EXPECT_NEAR(atv->mBlurAmount, 0.65f, 1e-4f);
  atv->mbSuperNitro = 0;
  atv->mModel.mNitroActive = 0;
  atv->UpdateBlurAmount(0.5f);
  EXPECT_NEAR(atv->mBlurAmount, 0.25f, 1e-4f);
  atv->UpdateBlurAmount(1.0f);
  EXPECT_EQ(atv->mBlurAmount, 0.0f);
}

TEST_F(AtvTest, TheWheelCorrectionScalesByTheSmallestHalfDiagonalAndMirrorsTheRight) {
  Atv* atv = MakeQuad();
  ASSERT_NE(atv, nullptr);
  FourWheelParams block;
  atv->CorrectWheels(block);
  // Same wheel models: every scale value is 0.1; radius and width from the
  // model box; the right wheels mirror the left.
  for (int32_t w = 0; w < Atv::kWheelCount; ++w) {
    EXPECT_NEAR(block.mWheels[w].mMass, 0.1f, 1e-6f) << w;
    EXPECT_NEAR(block.mWheels[w].mRadius, 0.3f, 1e-3f) << w;
    EXPECT_NEAR(block.mWheels[w].mWidth, 0.25f, 1e-3f) << w;
  }
  EXPECT_NEAR(block.mWheels[1].mOffset.x, -block.mWheels[0].mOffset.x, 1e-6f);
  EXPECT_NEAR(block.mWheels[3].mOffset.x, -block.mWheels[2].mOffset.x, 1e-6f);
  EXPECT_NEAR(block.mWheels[0].mOffset.y, 0.3f - 0.55f, 1e-6f);
  EXPECT_NEAR(block.mWheels[2].mOffset.z, -0.7f, 1e-6f);

  // A larger rear wheel model scales up; an empty front box makes the
  // smallest half diagonal 0 and every wheel 0.1, never a division by 0.
  atv->mpWheels[2].mPart.mModelBox = cBBox({-0.2f, -0.4f, -0.4f}, {0.2f, 0.4f, 0.4f});
  atv->CorrectWheels(block);
  const float front = std::sqrt(0.25f * 0.25f + 0.6f * 0.6f + 0.6f * 0.6f) * 0.5f;
  const float rear = std::sqrt(0.4f * 0.4f + 0.8f * 0.8f + 0.8f * 0.8f) * 0.5f;
  EXPECT_NEAR(block.mWheels[2].mMass, 0.1f * rear / front, 1e-3f);
  EXPECT_NEAR(block.mWheels[3].mMass, block.mWheels[2].mMass, 1e-6f);
  atv->mpWheels[0].mPart.mModelBox.Reset();
  DebugCapture capture;
  atv->CorrectWheels(block);
  for (int32_t w = 0; w < Atv::kWheelCount; ++w) EXPECT_NEAR(block.mWheels[w].mMass, 0.1f, 1e-6f) << w;
  EXPECT_NE(capture.Text().find("wheel 0 has no model box"), std::string::npos);
}

TEST_F(AtvTest, AnimatedPartAnglesFollowWheelHeightsAndTravels) {
  Atv* atv = MakeQuad();
  ASSERT_NE(atv, nullptr);
  struct Case {
    float mHeight, mTravel;
    float mWishbone;  // degrees, wheel 1 (wheel 0 the negation)
    float mArm;       // degrees
  };
  // a = (h + t + 0.55) × 37.5 − 7; θ = −((h + t + 0.55) × −100 + 22.5).
  const Case cases[] = {
      {-0.25f, 0.0f, 4.25f, 7.5f},
      {-0.25f, 0.1f, 8.0f, 17.5f},
      {-0.25f, -0.2f, -3.25f, -12.5f},
      {-0.55f, 0.0f, -7.0f, -22.5f},
  };
  for (const Case& c : cases) {
    for (cFourWheelWheel& wheel : atv->mModel.mWheels) {
      wheel.mAttachPoint.y = c.mHeight;
      wheel.mSuspensionPosition = c.mTravel;
    }
    EXPECT_NEAR(atv->GetWishboneAngle(1), c.mWishbone, 1e-4f) << c.mHeight << " " << c.mTravel;
    EXPECT_NEAR(atv->GetWishboneAngle(0), -c.mWishbone, 1e-4f);
    EXPECT_NEAR(atv->GetTrailingArmAngle(), c.mArm, 1e-4f);
    EXPECT_NEAR(atv->GetShockStretch(), c.mArm * 0.017453292f, 1e-5f);
  }
}

TEST_F(AtvTest, TheExhaustShakesBelowItsBoundsInXAndYOnly) {
  Atv* atv = MakeQuad();
  ASSERT_NE(atv, nullptr);
  ASSERT_TRUE(atv->mpParts[1].HasModel());
  VehiclePartEntity& exhaust = atv->mpParts[1];
  float largest = 0.0f;
  for (int i = 0; i < 200; ++i) {
    atv->Update();
    const cVector3 rest = exhaust.mPart.mLocalOffset * atv->mModel.mRotation + atv->mModel.mPosition;
    const cVector3 d = exhaust.mModel.mPosition - rest;
    EXPECT_GE(d.x, 0.0f);
    EXPECT_LT(d.x, Atv::kExhaustJitter + 1e-6f);
    EXPECT_GE(d.y, 0.0f);
    EXPECT_LT(d.y, Atv::kExhaustJitter + 1e-6f);
    EXPECT_NEAR(d.z, 0.0f, 1e-6f);
    largest = std::max(largest, d.x);
  }
  EXPECT_GT(largest, Atv::kExhaustJitter * 0.5f);
}

// ---- The ride update ----

class AtvRide : public AtvTest {
 protected:
  void SetUp() override {
    AtvTest::SetUp();
    if (HasFatalFailure()) return;
    // Slot 2 of the ATV's air-trick family (0) is trick 60.
    AnimSetTable& air = AnimSets::TrickSets();
    ASSERT_TRUE(air.Reserve(8, "air"));
    air.Slot(0, 1) = air.Add(60, "a", "", "", 0);
    mpAtv = MakeQuad();
    ASSERT_NE(mpAtv, nullptr);
    mLog.clear();
  }
  void Ride(std::initializer_list<std::pair<int32_t, float>> words, int32_t slot = W::kNoAirTrick, float dt = kFrame) {
    VehicleControls c;
    for (const auto& [word, value] : words) c[word] = value;
    c.mAirTrickSlot = slot;
    mpAtv->UpdateRide(c, dt, 1, 0);
  }
  void TearDown() override {
    AnimSets::TrickSets().Free();
    AtvTest::TearDown();
  }
  Atv* mpAtv = nullptr;
};

TEST_F(AtvRide, TheBrakeAtAStandstillReversesOnlyAfterThreeTenthsOfASecond) {
  Gearbox& gearbox = mpAtv->mModel.mGearbox;
  for (int i = 0; i < 17; ++i) Ride({{W::kBrake, 1.0f}});  // 0.28 s
  EXPECT_EQ(gearbox.mDriveMode, Gearbox::kDriveForward);
  EXPECT_EQ(mpAtv->mModel.mThrottleInput, 0.0f);
  Ride({{W::kBrake, 1.0f}});
  Ride({{W::kBrake, 1.0f}});
  Ride({{W::kBrake, 1.0f}});
  EXPECT_EQ(gearbox.mDriveMode, Gearbox::kDriveReverse);
  // The brake drives it backwards.
  EXPECT_EQ(mpAtv->mModel.mThrottleInput, 1.0f);
  EXPECT_EQ(mpAtv->mModel.mBrakeInput, 0.0f);
  // Throttle selects forward again at once.
  Ride({{W::kThrottle, 0.5f}});
  EXPECT_EQ(gearbox.mDriveMode, Gearbox::kDriveForward);
}

TEST_F(AtvRide, SuperNitroStartsOnANearlyEmptyTankWithThrottleOnly) {
  // A full tank: nothing.
  mpAtv->mModel.mNitroCounter = 0.0f;
  Ride({{W::kThrottle, 1.0f}, {W::kSuperNitro, 1.0f}});
  EXPECT_EQ(mpAtv->mbSuperNitro, 0u);
  EXPECT_TRUE(Matching(mLog, "Event 14").empty());
  // 5 % left but no throttle: nothing.
  mpAtv->mModel.mNitroCounter = mpAtv->mModel.mNitroDuration * 0.95f;
  Ride({{W::kSuperNitro, 1.0f}});
  EXPECT_EQ(mpAtv->mbSuperNitro, 0u);
  // With throttle: it starts, events 14 (1) then 2.
  mLog.clear();
  mPlayer.mbInAir = true;
  Ride({{W::kThrottle, 0.5f}, {W::kSuperNitro, 1.0f}});
  EXPECT_EQ(mpAtv->mbSuperNitro, 1u);
  const std::vector<std::string> events = Matching(mLog, "Event ");
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], "Event 14 1");
  EXPECT_EQ(events[1], "Event 2 0");
  EXPECT_EQ(mpAtv->mModel.mNitroRequest, 1);
  // From the next update on the throttle is full.
  Ride({{W::kThrottle, 0.5f}});
  EXPECT_EQ(mpAtv->mModel.mThrottleInput, 1.0f);
}

TEST_F(AtvRide, DrainingPastATenthOfTheTankWarnsOnce) {
  // The model counts turbo spent: 85 % spent leaves 15 %.
  const float capacity = mpAtv->mModel.mNitroDuration;
  ASSERT_GT(capacity, 0.0f);
  mpAtv->mModel.mNitroCounter = capacity * 0.85f;
  mpAtv->DrainTurbo(0.02f);  // 13 % left
  EXPECT_TRUE(Matching(mLog, "Event 12").empty());
  mpAtv->DrainTurbo(0.05f);  // 8 % left
  EXPECT_EQ(Matching(mLog, "Event 12").size(), 1u);
  mpAtv->DrainTurbo(0.05f);
  EXPECT_EQ(Matching(mLog, "Event 12").size(), 1u);
  EXPECT_NEAR(mpAtv->mModel.mNitroCounter, capacity * 0.97f, 1e-4f);
  mpAtv->RefillTurbo();
  EXPECT_EQ(mpAtv->mModel.mNitroCounter, 0.0f);
}

TEST_F(AtvRide, TheNoHanderNeedsTheAirAndItsFeature) {
  // On the ground, slow: nothing.
  Ride({{W::kPreload, 1.0f}});
  EXPECT_EQ(mpAtv->mbNoHander, 0u);
  // In the air with feature 6 off: nothing.
  mPlayer.mbInAir = true;
  SetFeatureFlagLookup([](int32_t flag) { return flag != 6; });
  Ride({{W::kPreload, 1.0f}});
  EXPECT_EQ(mpAtv->mbNoHander, 0u);
  // In the air with it on: trick 84 starts and the preload word is cleared.
  SetFeatureFlagLookup(nullptr);
  Ride({{W::kPreload, 1.0f}});
  EXPECT_EQ(mpAtv->mbNoHander, 1u);
  EXPECT_EQ(mpAtv->mModel.mPreloadHeld, 0);
  EXPECT_EQ(Matching(mLog, "BeginTrick").back(), "BeginTrick 84");
  // Any throttle ends it.
  Ride({{W::kPreload, 1.0f}, {W::kThrottle, 0.5f}});
  EXPECT_EQ(mpAtv->mbNoHander, 0u);
}

TEST_F(AtvRide, AnAirTrickStartsOnlyInTheAirWithoutARunningTrick) {
  mPlayer.mbInAir = true;
  mPlayer.mbTrickRunning = true;
  mPlayer.mComboTrick = 5;
  Ride({}, 2);
  EXPECT_TRUE(Matching(mLog, "BeginTrick").empty());
  mPlayer.mbTrickRunning = false;
  Ride({}, 2);
  EXPECT_EQ(Matching(mLog, "BeginTrick"), std::vector<std::string>{"BeginTrick 60"});
  // The trick buttons set the pose flag and clear the trick word.
  Ride({{W::kTrickButtonA, 1.0f}});
  EXPECT_EQ(mpAtv->GetTrickPoseFlag(), 1);
  EXPECT_EQ(mpAtv->mRide.mTrickButtonsReleased, 0u);
}

}  // namespace
}  // namespace atv_test
