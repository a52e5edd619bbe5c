// The kart over the demo kart's folder: the kind table, the load, the
// wishbones in both game modes, the shocks' law of cosines (and its
// rounding at the folded and stretched ends), the front wheels' track and
// camber near and far, the parameter block read once, the ride update's
// super nitro with the throttle released, the bicycle it never starts,
// and the pose values the seated riders read through the rider.
#include <gtest/gtest.h>

#include <cmath>

#include "AtvFixture.h"
#include "anim/RiderAnimInputs.h"
#include "physics/vehicle/FourWheelParams.h"
#include "vehicles/Kart.h"
#include "vehicles/Rider.h"

namespace atv_test {
namespace {

constexpr const char* kKartName = "QX_Kart_1";
constexpr const char* kKartPoints = "vehicles\\Karts\\QX_Kart_1\\Kart.pts";
constexpr float kDegree = 0.017453292f;

bool Near(const cVector3& a, const cVector3& b, float e = 1e-5f) {
  return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.z - b.z) < e;
}

bool Near(const cMatrix33& a, const cMatrix33& b) {
  return Near(a.row[0], b.row[0]) && Near(a.row[1], b.row[1]) && Near(a.row[2], b.row[2]);
}

class KartTest : public AtvTest {
 protected:
  void SetUp() override {
    AtvTest::SetUp();
    if (HasFatalFailure()) return;
    mHooks.mPointFiles.Put(kKartPoints, motorbike_test::ReadPoints(Slurp("vehicles/Karts/QX_Kart_1/Kart.pts")));
    Kart::ResetJitter();
  }
  Kart* MakeDemoKart(const cVector3& at = cVector3(0.0f, 1.0f, 0.0f)) {
    return MakeKart(&mPlayer, 0, kKartName, at, kMatrix33Identity);
  }
  // Every wheel at its rest height with travel t (front) and u (rear).
  static void SetTravel(Kart& kart, float fl, float fr, float rl, float rr) {
    const float t[4] = {fl, fr, rl, rr};
    for (int32_t w = 0; w < 4; ++w) kart.mModel.mWheels[w].mSuspensionPosition = t[w];
  }
};

TEST(KartKindTest, OnlyTheBuggyNameIsTheBuggy) {
  struct Case {
    const char* mpName;
    KartKind mKind;
    int32_t mEngine;
    int32_t mFamily;
  };
  const Case cases[] = {
      {"Beech_Buggy", KartKind::kBuggy, 7, 9}, {"QX_Kart_1", KartKind::kKart, 9, 7},
      {"beech_buggy", KartKind::kKart, 9, 7},  {"Mini_Car", KartKind::kKart, 9, 7},
      {nullptr, KartKind::kKart, 9, 7},
  };
  for (const Case& c : cases) {
    const KartKind kind = KartKindFromName(c.mpName);
    EXPECT_EQ(kind, c.mKind) << (c.mpName != nullptr ? c.mpName : "(null)");
    EXPECT_EQ(GetKartKindInfo(kind).mEngineSoundKind, c.mEngine);
    EXPECT_EQ(GetKartKindInfo(kind).mTrickFamily, c.mFamily);
  }
}

TEST(KartKindTest, TheShockFollowsTheLawOfCosinesAndStaysFiniteAtTheEnds) {
  // At a quarter turn the arms stand square: tan φ = 19.5 / 59.6.
  EXPECT_NEAR(Kart::ShockAngle(1.5707963f), std::atan(19.5f / 59.6f), 1e-4f);
  // Equal and opposite wishbone turns give the same shock angle.
  EXPECT_NEAR(Kart::ShockAngle(0.3f), Kart::ShockAngle(-0.3f), 1e-6f);
  // Stretched (θ = 0, the rest pose) and folded (θ = π) the cosine lands on
  // 1 and rounding may take it past: the angle is 0, not NaN.
  for (float theta : {0.0f, 3.14159265f, -3.14159265f, 1e-4f}) {
    const float phi = Kart::ShockAngle(theta);
    EXPECT_TRUE(std::isfinite(phi)) << theta;
    EXPECT_NEAR(phi, 0.0f, 2e-3f) << theta;
  }
}

TEST(KartKindTest, TheFrontWheelsCamberOnlyWhenNear) {
  const cMatrix33 steer = cMatrix33::RotationY(0.2f);
  const float a = 0.5f;
  const float t = 0.1f;
  const float i = 0.1f;
  // Far: the front wheels keep only the steering.
  EXPECT_TRUE(Near(Kart::WheelRotation(0, a, steer, true, t, i), steer));
  EXPECT_TRUE(Near(Kart::WheelRotation(1, a, steer, true, t, i), steer * cMatrix33::RotationY(3.14159265f)));
  // Near: spin, steering, then the camber -1.3 t - i (left) or 1.3 t - i.
  EXPECT_TRUE(Near(Kart::WheelRotation(0, a, steer, false, t, i),
                   cMatrix33::RotationX(a) * steer * cMatrix33::RotationZ(-1.3f * t - i)));
  EXPECT_TRUE(
      Near(Kart::WheelRotation(1, a, steer, false, t, i),
           cMatrix33::RotationX(-a) * steer * cMatrix33::RotationY(3.14159265f) * cMatrix33::RotationZ(1.3f * t - i)));
  // The rear wheels take no camber.
  EXPECT_TRUE(Near(Kart::WheelRotation(2, a, steer, false, t, i), cMatrix33::RotationX(a)));
}

TEST_F(KartTest, LoadsTheDemoKartWithItsSevenSlotsAndLeavesTheBailFlag) {
  Kart* kart = MakeDemoKart(cVector3(2.0f, 1.0f, 3.0f));
  ASSERT_NE(kart, nullptr);
  EXPECT_EQ(kart->GetKind(), KartKind::kKart);
  EXPECT_NEAR(kart->mModel.mPosition.y, 1.5f, 1e-4f);
  EXPECT_EQ(kart->mExhaustPointCount, 2);
  for (int32_t s = 0; s < Kart::kAnimatedSlots; ++s) EXPECT_EQ(kart->mSlots[s].mbLoaded, 1u) << s;
  for (int32_t k = 0; k < Kart::kPartCount; ++k) EXPECT_TRUE(kart->mpParts[k].HasModel()) << k;
  for (int32_t w = 0; w < Kart::kWheelCount; ++w) EXPECT_TRUE(kart->mpWheels[w].HasModel()) << w;
  EXPECT_FLOAT_EQ(kart->GetTurboPerScorePoint(), 0.0001f);
  EXPECT_TRUE(kart->HasAirTricks());
  EXPECT_EQ(Count("SetBailAllowed 0"), 0u);
  // The wheel masses stay as Kart.params gave them; the right offsets
  // mirror the left ones; radii come from the wheel models.
  EXPECT_NEAR(kart->mModel.mParams.mWheels[0].mMass, 0.08f, 1e-6f);
  EXPECT_NEAR(kart->mModel.mParams.mWheels[2].mMass, 0.1f, 1e-6f);
  EXPECT_NEAR(kart->mModel.mParams.mWheels[1].mOffset.x, -kart->mModel.mParams.mWheels[0].mOffset.x, 1e-6f);
  EXPECT_NEAR(kart->mModel.mParams.mWheels[2].mRadius, 0.2f, 1e-3f);
  EXPECT_NEAR(kart->mModel.mParams.mSteerAxisInclination, 0.1f, 1e-6f);
}

TEST_F(KartTest, WishbonesFollowTheTravelWithEachGameModesGains) {
  struct Case {
    int32_t mGameMode;
    float mTravel;
    float mFront;  // degrees of the front-right wishbone (the left is minus)
    float mRear;
  };
  const Case cases[] = {
      {0, 0.0f, -7.0f, 0.0f},
      {0, 0.1f, 100.0f * 0.1f - 7.0f, 9.0f},
      {3, 0.1f, 37.5f * 0.1f - 7.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mGameMode * 10 + static_cast<int>(c.mTravel * 10.0f));
    mServices.mGameMode = c.mGameMode;
    Kart* kart = MakeDemoKart();
    ASSERT_NE(kart, nullptr);
    SetTravel(*kart, c.mTravel, c.mTravel, c.mTravel, c.mTravel);
    EXPECT_NEAR(kart->GetWishboneTurn(0), -c.mFront * kDegree, 1e-5f);
    EXPECT_NEAR(kart->GetWishboneTurn(1), c.mFront * kDegree, 1e-5f);
    EXPECT_NEAR(kart->GetWishboneTurn(2), -c.mRear * kDegree, 1e-5f);
    EXPECT_NEAR(kart->GetWishboneTurn(3), c.mRear * kDegree, 1e-5f);
  }
}

TEST_F(KartTest, TheShocksTurnOppositeAndOnlyTheRisingSideMoves) {
  Kart* kart = MakeDemoKart();
  ASSERT_NE(kart, nullptr);
  kart->mFrameRotation = kMatrix33Identity;
  kart->mFrameTranslation = cVector3(0.0f, 0.0f, 0.0f);
  SetTravel(*kart, 0.0f, 0.0f, 0.05f, 0.05f);
  kart->UpdateAnimatedParts();
  const cMatrix33 left = kart->mSlots[Kart::kSlotLeftShock].mModel.mMatrix;
  const cMatrix33 right = kart->mSlots[Kart::kSlotRightShock].mModel.mMatrix;
  const float phi = std::atan2(right.row[0].y, right.row[0].x);
  EXPECT_GT(std::fabs(phi), 1e-3f);
  EXPECT_NEAR(std::atan2(left.row[0].y, left.row[0].x), -phi, 1e-5f);
  // The wishbones turn opposite.
  EXPECT_TRUE(
      Near(kart->mSlots[Kart::kSlotRearLeftWishbone].mModel.mMatrix, cMatrix33::RotationZ(-kart->GetWishboneTurn(3))));

  SetTravel(*kart, 0.0f, 0.0f, 0.09f, 0.05f);
  kart->UpdateAnimatedParts();
  EXPECT_FALSE(Near(kart->mSlots[Kart::kSlotLeftShock].mModel.mMatrix, left));
  EXPECT_TRUE(Near(kart->mSlots[Kart::kSlotRightShock].mModel.mMatrix, right));
}

TEST_F(KartTest, TheFrontWheelsShiftOutWithTravelNearAndFar) {
  Kart* kart = MakeDemoKart();
  ASSERT_NE(kart, nullptr);
  kart->mModel.mRotation = kMatrix33Identity;
  kart->mRenderOrientation = kMatrix33Identity;
  for (bool far : {false, true}) {
    SCOPED_TRACE(far);
    SetTravel(*kart, 0.0f, 0.0f, 0.0f, 0.0f);
    kart->PlaceWheels(far);
    cVector3 rest[4];
    for (int32_t w = 0; w < 4; ++w) rest[w] = kart->mpWheels[w].mModel.mPosition;
    SetTravel(*kart, 0.1f, 0.1f, 0.1f, 0.1f);
    kart->PlaceWheels(far);
    const float sideways[4] = {-0.04f, 0.04f, 0.0f, 0.0f};
    for (int32_t w = 0; w < 4; ++w) {
      const cVector3 moved = kart->mpWheels[w].mModel.mPosition - rest[w];
      EXPECT_NEAR(moved.x, sideways[w], 1e-5f) << w;
      EXPECT_NEAR(moved.y, 0.1f, 1e-5f) << w;
    }
  }
}

TEST_F(KartTest, TheBlockIsReadOnceUnlessTheSwitchWasOnFromTheStart) {
  Kart* kart = MakeDemoKart();
  ASSERT_NE(kart, nullptr);
  kart->mModel.mParams.mSteerAxisInclination = 0.5f;
  // Placed once with the switch off: turning it on later reads nothing.
  GetDebugSwitches().mReloadVehicleOnRespot = 1;
  kart->Reset(nullptr, nullptr);
  EXPECT_NEAR(kart->mModel.mParams.mSteerAxisInclination, 0.5f, 1e-6f);

  // On from the start: every placement reads the block again.
  Kart* fresh = MakeDemoKart();
  ASSERT_NE(fresh, nullptr);
  fresh->mModel.mParams.mSteerAxisInclination = 0.5f;
  fresh->Reset(nullptr, nullptr);
  EXPECT_NEAR(fresh->mModel.mParams.mSteerAxisInclination, 0.1f, 1e-6f);
}

TEST_F(KartTest, SuperNitroStartsWithTheThrottleReleasedAndDoesNotForceIt) {
  Kart* kart = MakeDemoKart();
  ASSERT_NE(kart, nullptr);
  kart->mModel.SetTurboSpent();
  VehicleControls controls;
  controls[VehicleControls::kSuperNitro] = 1.0f;
  mLog.clear();
  kart->UpdateRide(controls, kFrame, 1, 0);
  EXPECT_TRUE(kart->IsSuperNitro());
  EXPECT_EQ(kart->mModel.mThrottleInput, 0.0f);
  EXPECT_EQ(kart->mModel.mNitroRequest, 1);
  EXPECT_EQ(Count("Event 14 1"), 1u);
  EXPECT_EQ(Count("Event 2 0"), 1u);
}

TEST_F(KartTest, ABicycleOnlyContinues) {
  Kart* kart = MakeDemoKart();
  ASSERT_NE(kart, nullptr);
  for (int32_t w = 0; w < 4; ++w) kart->mModel.mWheels[w].mbInContact = (w == 0 || w == 2) ? 1 : 0;
  VehicleControls controls;
  controls[VehicleControls::kTurbo] = 1.0f;  // the car's bicycle request
  kart->UpdateRide(controls, kFrame, 1, 0);
  for (int32_t w = 0; w < 4; ++w) kart->mModel.mWheels[w].mbInContact = (w == 0 || w == 2) ? 1 : 0;
  EXPECT_FALSE(kart->IsBicycle());
  kart->mbBicycleActive = 1;
  EXPECT_TRUE(kart->IsBicycle());
  kart->mModel.mWheels[1].mbInContact = 1;
  EXPECT_FALSE(kart->IsBicycle());
}

TEST_F(KartTest, UpsideDownAtRestAnswersOneOnceAfterFiveSeconds) {
  Kart* kart = MakeDemoKart();
  ASSERT_NE(kart, nullptr);
  kart->mModel.mRotation = cMatrix33::RotationZ(3.14159265f);
  kart->mModel.mSpeed = 0.0f;
  int32_t answers = 0;
  for (int32_t frame = 0; frame < 400; ++frame) answers += kart->CheckUpsideDown(0);
  EXPECT_EQ(answers, 1);
  EXPECT_NE(kart->mModel.mbCrashed, 0u);
}

TEST_F(KartTest, TheSeatedRidersReadTheirKindsPoseValue) {
  Kart* kart = MakeDemoKart();
  ASSERT_NE(kart, nullptr);
  kart->mModel.mSway = 0.4f;
  kart->mModel.mPrevForwardVel = 3.0f;
  kart->mModel.mRiderLean = -0.6f;
  struct Case {
    int32_t mVehicleKind;
    int32_t mFamily;
    float mValue;
  };
  const Case cases[] = {
      {3, kFamilyKart, 0.4f},  // the kart: fore-aft sway
      {7, kFamilyKart, 3.0f},  // the buggy: the forward-velocity sample
      {9, kFamilyCar, 0.4f},   // the mini car: fore-aft sway
      {5, kFamilyCar, -0.6f},  // the mower: the lean position
      {6, kFamilyTrike, -0.6f},
  };
  for (const Case& c : cases) {
    Rider rider(&mPlayer, kart, c.mVehicleKind);
    EXPECT_FLOAT_EQ(rider.GetFamilyLeanValue(c.mFamily), c.mValue) << c.mVehicleKind;
  }
}

}  // namespace
}  // namespace atv_test
