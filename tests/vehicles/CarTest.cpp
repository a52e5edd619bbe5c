// The car over the demo mini car's folder: the kind table (names compared
// with case), the steering wheel's turn and counter-steer, the wheel setup
// (masses from half diagonals, mirrored offsets, spheres on their own
// points, a block with more than four wheels), the exhaust-point search
// that stops at four, the wheels' near and far rotations, the placement's
// lift, the ground queries, the upside-down check and three kinds in one
// level keeping their own bodies.
#include <gtest/gtest.h>

#include <cmath>

#include "AtvFixture.h"
#include "physics/vehicle/FourWheelParams.h"
#include "render/model/Model.h"
#include "support/DebugCapture.h"
#include "vehicles/Car.h"
#include "vehicles/Trike.h"

namespace atv_test {
namespace {

bool Near(const cVector3& a, const cVector3& b) {
  return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

constexpr const char* kCarName = "Mini_Car";
constexpr const char* kCarPoints = "vehicles\\Cars\\Mini_Car\\Body.pts";

class CarTest : public AtvTest {
 protected:
  void SetUp() override {
    AtvTest::SetUp();
    if (HasFatalFailure()) return;
    mCarPoints = motorbike_test::ReadPoints(Slurp("vehicles/Cars/Mini_Car/Body.pts"));
    ASSERT_FALSE(mCarPoints.empty());
    mHooks.mPointFiles.Put(kCarPoints, mCarPoints);
    Car::ResetJitter();
  }
  Car* MakeMiniCar(const cVector3& at = cVector3(0.0f, 1.0f, 0.0f)) {
    return MakeCar(&mPlayer, 0, kCarName, at, kMatrix33Identity);
  }
  std::vector<std::pair<std::string, cVector3>> mCarPoints;
};

TEST(CarKindTest, NamesAreComparedWithCaseAndOthersAreTheMiniCar) {
  struct Case {
    const char* mpName;
    CarKind mKind;
    int32_t mEngine;
    int32_t mFamily;
  };
  const Case cases[] = {
      {"Mini_Car", CarKind::kMiniCar, 4, 3},   {"Icecream_Van", CarKind::kIceCreamVan, 3, 4},
      {"Voviv_Truck", CarKind::kTruck, 6, 11}, {"Golf_Kart", CarKind::kGolfKart, 5, 10},
      {"Mower", CarKind::kMower, 10, 6},       {"QX_Kart1", CarKind::kQxKart, 4, 7},
      {"Beech_Buggy", CarKind::kBuggy, 7, 9},  {"mower", CarKind::kMiniCar, 4, 3},
      {"Something", CarKind::kMiniCar, 4, 3},  {nullptr, CarKind::kMiniCar, 4, 3},
  };
  for (const Case& c : cases) {
    const CarKind kind = CarKindFromName(c.mpName);
    EXPECT_EQ(kind, c.mKind) << (c.mpName != nullptr ? c.mpName : "(null)");
    EXPECT_EQ(GetCarKindInfo(kind).mEngineSoundKind, c.mEngine);
    EXPECT_EQ(GetCarKindInfo(kind).mTrickFamily, c.mFamily);
  }
}

TEST(CarKindTest, TheSteeringWheelTurnsNinetyDegreesAndCounterSteerReversesIt) {
  EXPECT_FLOAT_EQ(Car::SteerTurn(1.0f, 0.0f, 90.0f), 90.0f);
  EXPECT_FLOAT_EQ(Car::SteerTurn(1.0f, 1.0f, 90.0f), -90.0f);
  EXPECT_FLOAT_EQ(Car::SteerTurn(-0.5f, 0.0f, 90.0f), -45.0f);
  EXPECT_FLOAT_EQ(Car::SteerTurn(0.5f, 0.5f, 90.0f), 0.0f);
}

TEST(CarKindTest, TheRearRightWheelSpinsTheSameWayNearAndFar) {
  const cMatrix33 steer = cMatrix33::RotationY(0.3f);
  const float a = 0.7f;
  // Far: the front wheels lose their spin and keep the steering; the rear
  // wheels turn as when near (the rear right no longer backwards).
  const cMatrix33 nearRR = Car::WheelRotation(3, a, steer, false);
  const cMatrix33 farRR = Car::WheelRotation(3, a, steer, true);
  const cMatrix33 farFL = Car::WheelRotation(0, a, steer, true);
  for (int32_t r = 0; r < 3; ++r) {
    EXPECT_TRUE(Near(farRR.row[r], nearRR.row[r])) << r;
    EXPECT_TRUE(Near(farFL.row[r], steer.row[r])) << r;
    EXPECT_TRUE(Near(Car::WheelRotation(2, a, steer, true).row[r], cMatrix33::RotationX(a).row[r])) << r;
  }
}

TEST_F(CarTest, LoadsTheDemoCarAndPlacesItHalfAUnitUp) {
  Car* car = MakeMiniCar(cVector3(2.0f, 1.0f, 3.0f));
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->GetKind(), CarKind::kMiniCar);
  EXPECT_NEAR(car->mModel.mPosition.y, 1.5f, 1e-4f);
  EXPECT_NEAR(car->mModel.mPosition.x, 2.0f, 1e-4f);
  EXPECT_EQ(car->mExhaustPointCount, 2);
  EXPECT_EQ(car->mSlots[0].mbLoaded, 1u);
  for (int32_t w = 0; w < Car::kWheelCount; ++w) EXPECT_TRUE(car->mpWheels[w].HasModel()) << w;
  EXPECT_FLOAT_EQ(car->GetTurboPerScorePoint(), 0.00075f);
  EXPECT_FALSE(car->HasAirTricks());
  EXPECT_EQ(car->GetAirTrick(0), Vehicle::kNoAirTrick);
  // On four wheels going forward the query answers false: it holds only in
  // reverse.
  for (cFourWheelWheel& wheel : car->mModel.mWheels) wheel.mbInContact = 1;
  car->mModel.mGearbox.SetDriveMode(Gearbox::kDriveForward);
  EXPECT_FALSE(car->AreAllWheelsOnGround());
  car->mModel.mGearbox.SetDriveMode(Gearbox::kDriveReverse);
  EXPECT_TRUE(car->AreAllWheelsOnGround());
}

TEST_F(CarTest, LoadsTheDemoGolfKartAsItsOwnKind) {
  mHooks.mPointFiles.Put("vehicles\\Cars\\Golf_Kart\\Body.pts",
                         motorbike_test::ReadPoints(Slurp("vehicles/Cars/Golf_Kart/Body.pts")));
  Car* car = MakeCar(&mPlayer, 0, "Golf_Kart", cVector3(0.0f, 1.0f, 0.0f), kMatrix33Identity);
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->GetKind(), CarKind::kGolfKart);
  EXPECT_EQ(car->mSlots[0].mbLoaded, 1u);
  for (int32_t k = 0; k < Car::kPartCount; ++k) EXPECT_TRUE(car->mpParts[k].HasModel()) << k;
  for (int32_t w = 0; w < Car::kWheelCount; ++w) EXPECT_TRUE(car->mpWheels[w].HasModel()) << w;
  EXPECT_STREQ(car->GetCameraSettingsName(), "GolfKart");
  // Its wheels stand on its own points, 0.3 below the chassis centre.
  EXPECT_TRUE(Near(car->mModel.mParams.mWheels[0].mOffset, cVector3(-0.55f, -0.3f, 0.8f)));
}

// The ATV, the trike and the car all name their body file "Body.rom" (the
// trike in lower case): each must draw and collide with its own, also after
// a respot reloads the others' parts.
TEST_F(CarTest, KindsInOneLevelKeepTheirOwnBodies) {
  Atv* atv = MakeQuad(cVector3(-4.0f, 1.0f, 0.0f));
  Trike* trike = MakeTrike(&mPlayer, 0, kTrike, cVector3(4.0f, 1.0f, 0.0f), kMatrix33Identity);
  Car* car = MakeMiniCar();
  ASSERT_NE(atv, nullptr);
  ASSERT_NE(trike, nullptr);
  ASSERT_NE(car, nullptr);
  const cVector3 position = car->GetPosition();
  car->Reset(&position, &kMatrix33Identity);
  trike->Reset(nullptr, nullptr);
  struct Body {
    const char* mpName;
    VehicleFrame* mpVehicle;
    float mHalfWidth;  // the widest box of the file's body
  };
  const Body bodies[] = {{"ATV", atv, 0.45f}, {"trike", trike, 0.45f}, {"car", car, 0.55f}};
  for (const Body& body : bodies) {
    ASSERT_TRUE(body.mpVehicle->mpParts[0].HasModel()) << body.mpName;
    const cModel* model = body.mpVehicle->mpParts[0].mModel.mpModel;
    EXPECT_FLOAT_EQ(model->GetBounds().max.x, body.mHalfWidth) << body.mpName;
    for (const Body& other : bodies)
      if (&other != &body) EXPECT_NE(model, other.mpVehicle->mpParts[0].mModel.mpModel) << body.mpName;
  }
  // The trike's rear deck and the ATV's racks are as wide: tell them apart
  // by length (the racks reach 0.95 forward, the trike's body 0.6).
  EXPECT_FLOAT_EQ(atv->mpParts[0].mModel.mpModel->GetBounds().max.z, 0.95f);
  EXPECT_FLOAT_EQ(trike->mpParts[0].mModel.mpModel->GetBounds().max.z, 0.6f);
}

TEST_F(CarTest, TheExhaustSearchStopsAfterFourPoints) {
  auto points = mCarPoints;
  for (int32_t n = 3; n <= 6; ++n)
    points.emplace_back("exhaustsmokecentre0" + std::to_string(n), cVector3(0.1f * n, 0.3f, -1.1f));
  mHooks.mPointFiles.Put(kCarPoints, points);
  Car* car = MakeMiniCar();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->mExhaustPointCount, Car::kMaxExhaustPoints);
  EXPECT_NEAR(car->mCarExhaustPoints[3].x, 0.4f, 1e-6f);
}

TEST_F(CarTest, TheWheelSetupWeighsByHalfDiagonalAndMirrorsTheRightWheels) {
  // The right points are moved off the mirror: only the spheres follow them.
  auto points = mCarPoints;
  for (auto& [name, p] : points)
    if (name == "FRWheelcentre") p = cVector3(0.9f, 0.3f, 0.75f);
  mHooks.mPointFiles.Put(kCarPoints, points);
  Car* car = MakeMiniCar();
  ASSERT_NE(car, nullptr);
  FourWheelParams block;
  block.mNWheels = 4;
  car->SetupWheelsFromPoints(block);
  for (int32_t w = 0; w < Car::kWheelCount; ++w) EXPECT_NEAR(block.mWheels[w].mMass, 0.1f, 1e-6f) << w;
  EXPECT_NEAR(block.mWheels[1].mOffset.x, 0.55f, 1e-5f);
  EXPECT_NEAR(block.mWheels[3].mOffset.x, -block.mWheels[2].mOffset.x, 1e-6f);
  EXPECT_NEAR(block.mWheels[0].mOffset.y, 0.3f - 0.6f, 1e-6f);
  EXPECT_NEAR(car->mVolume.mWheelSpheres.mpLocal[1].centre.x, 0.9f, 1e-5f);

  // A wheel 1.5 times the smallest's half diagonal weighs 0.15.
  const cBBox box = car->mpWheels[0].mPart.mModelBox;
  car->mpWheels[2].mPart.mModelBox = cBBox(box.min * 1.5f, box.max * 1.5f);
  car->SetupWheelsFromPoints(block);
  EXPECT_NEAR(block.mWheels[2].mMass, 0.15f, 1e-5f);
  EXPECT_NEAR(block.mWheels[3].mMass, 0.1f, 1e-6f);

  // A block of six wheels: the first four are measured, the rest keep the
  // file's values, with a message.
  block.mNWheels = 6;
  block.mWheels[5].mRadius = 0.77f;
  DebugCapture capture;
  car->SetupWheelsFromPoints(block);
  EXPECT_NEAR(block.mWheels[5].mRadius, 0.77f, 1e-6f);
  EXPECT_NE(capture.Text().find("declares 6 wheels"), std::string::npos);
}

TEST_F(CarTest, UpsideDownAtRestAnswersOneOnceAfterFiveSeconds) {
  Car* car = MakeMiniCar();
  ASSERT_NE(car, nullptr);
  car->mModel.mRotation = cMatrix33::RotationZ(3.14159265f);
  car->mModel.mSpeed = 0.0f;
  int32_t answers = 0;
  int32_t firstAt = -1;
  for (int32_t frame = 0; frame < 400; ++frame) {
    if (car->CheckUpsideDown(0) != 0) {
      ++answers;
      if (firstAt < 0) firstAt = frame;
    }
  }
  EXPECT_EQ(answers, 1);
  EXPECT_GT(static_cast<float>(firstAt + 1) * kFrame, 5.0f);
  EXPECT_LT(static_cast<float>(firstAt) * kFrame, 5.0f + 2.0f * kFrame);
  EXPECT_NE(car->mModel.mbCrashed, 0u);
}

// The turbo button asks for a bicycle unless the release button is held; a
// car on the two wheels of one side with the request, or with a bicycle
// already running, is on a bicycle.
TEST_F(CarTest, TheTurboButtonAsksForABicycleOnOneSidesWheels) {
  Car* car = MakeMiniCar();
  ASSERT_NE(car, nullptr);
  const struct {
    float mTurbo, mRelease;
    int32_t mWheels[4];  // in contact: front left, front right, rear left, rear right
    bool mBicycle;
  } cases[] = {
      {1.0f, 0.0f, {1, 0, 1, 0}, true},  {1.0f, 0.0f, {0, 1, 0, 1}, true},  {1.0f, 1.0f, {1, 0, 1, 0}, false},
      {0.0f, 0.0f, {1, 0, 1, 0}, false}, {1.0f, 0.0f, {1, 1, 1, 1}, false}, {1.0f, 0.0f, {1, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    VehicleControls controls;
    controls[VehicleControls::kThrottle] = 1.0f;
    controls[VehicleControls::kTurbo] = c.mTurbo;
    controls[VehicleControls::kButton9] = c.mRelease;
    car->UpdateRide(controls, kFrame, 1, 0);
    for (int32_t w = 0; w < 4; ++w) car->mModel.mWheels[w].mbInContact = c.mWheels[w];
    EXPECT_EQ(car->IsBicycle(), c.mBicycle)
        << c.mTurbo << " " << c.mRelease << " " << c.mWheels[0] << c.mWheels[1] << c.mWheels[2] << c.mWheels[3];
  }
}

}  // namespace
}  // namespace atv_test
