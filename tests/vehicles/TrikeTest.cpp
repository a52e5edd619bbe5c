// The trike over the demo trike folder: its load (casters, impostor,
// splash), Kill (exactly two parts and three wheels; the parts leave the
// shadow casters only at Shutdown), the wheel correction (mirrored rear,
// centred front), the shock angle's radians and clamped arc cosine, the
// exhaust's shake, the predicates (all wheels down only while reversing, a
// wheelie kept as the lean returns to 0) and air tricks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AtvFixture.h"
#include "physics/vehicle/FourWheelParams.h"
#include "vehicles/Trike.h"

namespace atv_test {
namespace {

using W = VehicleControls;

class TrikeTest : public AtvTest {
 protected:
  Trike* MakeTrikeAt(const cVector3& at = cVector3(0.0f, 1.0f, 0.0f)) {
    return MakeTrike(&mPlayer, 0, kTrike, at, kMatrix33Identity);
  }
};

TEST_F(TrikeTest, LoadsItsPartsWheelsAndSetAndKillsExactlyThem) {
  Trike* trike = MakeTrikeAt();
  ASSERT_NE(trike, nullptr);
  EXPECT_EQ(Count("CreateImpostor 12"), 1u);
  EXPECT_EQ(Count("CreateSplashEmitter 11 3"), 1u);
  EXPECT_EQ(mRender.mCasters.size(), 2u);
  // Two parts and six animated models in the impostor; body, handlebars and
  // three wheels splash.
  EXPECT_EQ(mRender.mImpostorObjects.size(), 8u);
  EXPECT_EQ(mRender.mSplashObjects.size(), 5u);
  for (int32_t s = 0; s < Trike::kAnimatedSlots; ++s) EXPECT_EQ(trike->mSlots[s].mbLoaded, 1u) << s;
  EXPECT_NEAR(trike->mExhaustPoints[0].x, -0.3f, 1e-6f);

  mLog.clear();
  trike->Kill();
  EXPECT_EQ(trike->GetState(), static_cast<uint32_t>(kEntityDying));
  for (int32_t k = 0; k < Trike::kPartCount; ++k)
    EXPECT_EQ(trike->mpParts[k].GetState(), static_cast<uint32_t>(kEntityDying));
  for (int32_t w = 0; w < Trike::kWheelCount; ++w)
    EXPECT_EQ(trike->mpWheels[w].GetState(), static_cast<uint32_t>(kEntityDying));
  EXPECT_EQ(Count("RemoveCaster"), 0u);
  ObjectList::DeleteAutoDeleteEntities();
  ObjectList::PostUpdateAndReap();
  // Shutdown takes the dying parts out of the casters.
  EXPECT_EQ(Count("RemoveCaster"), 2u);
}

TEST_F(TrikeTest, TheCorrectionMirrorsTheRearAndCentresTheFront) {
  Trike* trike = MakeTrikeAt();
  ASSERT_NE(trike, nullptr);
  FourWheelParams block;
  block.mWheels[0].mOffset.x = 0.3f;
  trike->CorrectWheels(block);
  EXPECT_EQ(block.mWheels[0].mOffset.x, 0.0f);
  EXPECT_NEAR(block.mWheels[0].mOffset.z, 0.8f, 1e-6f);
  EXPECT_NEAR(block.mWheels[1].mOffset.x, -0.6f, 1e-6f);
  EXPECT_NEAR(block.mWheels[2].mOffset.x, 0.6f, 1e-6f);
  EXPECT_NEAR(block.mWheels[2].mRadius, 0.3f, 1e-3f);
  EXPECT_NEAR(block.mWheels[0].mWidth, 0.15f, 1e-3f);
  EXPECT_EQ(trike->mModel.mWheelCount, 3);
}

TEST_F(TrikeTest, TheShockTakesTheWishboneAngleInRadiansAndStaysFinite) {
  Trike* trike = MakeTrikeAt();
  ASSERT_NE(trike, nullptr);
  for (float travel : {-0.25f, -0.1f, 0.0f, 0.1f, 0.25f, 5.0f, -5.0f}) {
    for (cFourWheelWheel& wheel : trike->mModel.mWheels) wheel.mSuspensionPosition = travel;
    const float a = trike->GetWishboneAngle(2);
    const float radians = std::fabs(a) * 0.017453292f;
    const float l = std::sqrt(3932.41f - 2324.4f * std::cos(3.14159265f - radians));
    const float c = std::clamp((l * l + 3552.16f - 380.25f) / (119.2f * l), -1.0f, 1.0f);
    EXPECT_NEAR(trike->GetShockAngle(2), std::acos(c) / 0.017453292f, 1e-3f) << travel;
    EXPECT_NEAR(trike->GetShockAngle(1), -trike->GetShockAngle(2), 1e-5f);
    EXPECT_TRUE(std::isfinite(trike->GetShockAngle(2)));
    EXPECT_NEAR(trike->GetWishboneAngle(1), -a, 1e-5f);
  }
}

TEST_F(TrikeTest, TheExhaustNeverMovesMoreThanItsShake) {
  Trike* trike = MakeTrikeAt();
  ASSERT_NE(trike, nullptr);
  VehiclePartEntity& exhaust = trike->mpParts[1];
  ASSERT_TRUE(exhaust.HasModel());
  for (int i = 0; i < 100; ++i) {
    trike->Update();
    const cVector3 rest = exhaust.mPart.mLocalOffset * trike->mModel.mRotation + trike->mModel.mPosition;
    const cVector3 d = exhaust.mModel.mPosition - rest;
    EXPECT_NEAR(d.x, d.y, 1e-6f);  // (a, a, b)
    for (float v : {d.x, d.z}) {
      EXPECT_GE(v, -1e-6f);
      EXPECT_LT(v, Trike::kExhaustJitter + 1e-6f);
    }
  }
}

TEST_F(TrikeTest, PredicatesAndAirTricks) {
  Trike* trike = MakeTrikeAt();
  ASSERT_NE(trike, nullptr);
  cTrikeModel& model = trike->mModel;
  for (cFourWheelWheel& wheel : model.mWheels) wheel.mbInContact = 1;
  model.mGearbox.SetDriveMode(Gearbox::kDriveForward);
  EXPECT_FALSE(trike->AreAllWheelsOnGround());
  model.mGearbox.SetDriveMode(Gearbox::kDriveReverse);
  EXPECT_TRUE(trike->AreAllWheelsOnGround());

  // A wheelie started by leaning back holds while the lean returns to 0.
  model.mWheels[0].mbInContact = 0;
  model.mRiderLean = -0.5f;
  ASSERT_TRUE(trike->IsWheelie());
  trike->mbWheelieActive = 1;
  model.mRiderLean = 0.0f;
  EXPECT_TRUE(trike->IsWheelie());
  trike->mbWheelieActive = 0;
  EXPECT_FALSE(trike->IsWheelie());
  EXPECT_TRUE(trike->IsOnRearWheelsOnly());

  // An air-trick request while a trick runs starts nothing.
  mLog.clear();
  mPlayer.mbInAir = true;
  mPlayer.mbTrickRunning = true;
  VehicleControls c;
  c.mAirTrickSlot = 1;
  trike->UpdateRide(c, kFrame, 1, 0);
  EXPECT_TRUE(Matching(mLog, "BeginTrick").empty());
  // The trick buttons set the pose word from a stored record too.
  c[W::kTrickButtonB] = 1.0f;
  trike->UpdateRide(c, kFrame, 0, 0);
  EXPECT_EQ(trike->GetTrickPoseFlag(), 1);
  EXPECT_EQ(trike->GetAirTrick(0), Vehicle::kNoAirTrick);
}

}  // namespace
}  // namespace atv_test
