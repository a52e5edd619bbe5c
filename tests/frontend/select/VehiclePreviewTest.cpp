// The vehicle preview: the empty first frame, placement at the points by the
// families' rules, scales, the turn's wrap, the camera moves, and a running
// load that the vehicle change must discard.
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "frontend/select/SelectSupport.h"
#include "worldfx/points/Points.h"

namespace {

using selecttest::WaitFor;

class VehiclePreviewTest : public selecttest::SelectTest {
 protected:
  std::unique_ptr<cVehiclePreview3D> Loaded(uint32_t family, uint32_t index) {
    auto preview = std::make_unique<cVehiclePreview3D>(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_3DMODEL");
    preview->SetVehicle(family, index, 0);
    EXPECT_TRUE(WaitFor([&] { return preview->AreLoadsFinished(); }));
    preview->Update(0.0f);
    EXPECT_EQ(preview->mLoaded, 1u);
    return preview;
  }
  cVector3 Point(const char* file, const char* name) {
    PointFile points;
    EXPECT_GT(points.Load(file), 0) << file;
    const PointRecord* point = points.FindPoint(name);
    EXPECT_NE(point, nullptr) << name;
    return point != nullptr ? point->mPosition : cVector3{0.0f, 0.0f, 0.0f};
  }
  // Where a slot was placed relative to the body, which sits at its chassis
  // centre as on the game vehicle.
  static cVector3 FromBody(const cVehiclePreview3D& preview, int32_t slot) {
    return preview.GetRestPosition(slot) - preview.GetRestPosition(0);
  }
  static void ExpectNear(const cVector3& a, const cVector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
  }
};

TEST_F(VehiclePreviewTest, BikePartsInTheBandTakeTheirPivots) {
  auto preview = Loaded(kFamilyDirtBike, 0);
  const char* pts = "vehicles/bikes/QX_Dirt_1/bike.pts";
  EXPECT_STREQ(preview->mVehicleName, "QX_Dirt_1");
  const cVector3 chassis = Point(pts, "ChassisCentre");
  ExpectNear(FromBody(*preview, 7), Point(pts, "HandlebarsPivot") - chassis);
  ExpectNear(FromBody(*preview, 8), Point(pts, "SwingArmPivot") - chassis);
  ExpectNear(FromBody(*preview, 10), Point(pts, "ForksPivot") - chassis);
  // Below the band the centre, above it the centre again.
  ExpectNear(FromBody(*preview, 6), Point(pts, "ExhaustCentre") - chassis);
  ExpectNear(FromBody(*preview, 12), Point(pts, "FWheelCentre") - chassis);
  // The body is built round the chassis centre: it stands above the wheel
  // centres, not sunk below them by the centre's height.
  const float bodyBottom = preview->GetPart(0)->mpModel->GetBounds().min.y + preview->GetRestPosition(0).y;
  EXPECT_GT(bodyBottom, preview->GetRestPosition(12).y);
  for (int32_t empty : {1, 2, 3, 4, 5, 11}) EXPECT_EQ(preview->GetPart(empty), nullptr) << empty;
  ASSERT_NE(preview->GetPart(13), nullptr);
  EXPECT_FLOAT_EQ(preview->mScale, 1.0f);
  // The model offset centres the assembled box; the body sits at its chassis
  // centre moved by it.
  ExpectNear(preview->GetRestPosition(0), chassis + preview->mModelOffset);
}

TEST_F(VehiclePreviewTest, TrikeHandlebarsAndForksTakeTheirCentres) {
  auto preview = Loaded(kFamilyTrike, 0);
  const char* pts = "vehicles/trikes/QX_Trike_1/body.pts";
  const cVector3 chassis = Point(pts, "chassiscentre");
  ExpectNear(FromBody(*preview, 2), Point(pts, "handlebarscentre") - chassis);
  ExpectNear(FromBody(*preview, 3), Point(pts, "forkscentre") - chassis);
  ExpectNear(FromBody(*preview, 8), Point(pts, "fwheelcentre") - chassis);
}

TEST_F(VehiclePreviewTest, FirstFrameDrawsNothingAndTheFirstMoveStaysPut) {
  cVehiclePreview3D preview(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_3DMODEL");
  EXPECT_EQ(preview.mLocked, 1u);
  preview.SetVehicle(kFamilyDirtBike, 0, 0);
  EXPECT_FLOAT_EQ(preview.mEyePosition.y, -1.8f);
  preview.RenderModel();
  EXPECT_EQ(preview.mDrawnOnce, 1u);
  const cVector3 rest{6.0f, 1.2f, 0.5f};
  EXPECT_FALSE(preview.MoveCameraTowards(rest, 100.0f, 1.0f));
  EXPECT_FLOAT_EQ(preview.mEyePosition.y, -1.8f);
  EXPECT_FALSE(preview.MoveCameraTowards(rest, 1.0f, 1.0f));
  EXPECT_FLOAT_EQ(preview.mEyePosition.y, -0.8f);
  EXPECT_TRUE(preview.MoveCameraTowards(rest, 100.0f, 1.0f));
  EXPECT_FLOAT_EQ(preview.mCamera.mEye.y, 1.2f);
  // Views 1 and 2 start the eye beside the rest eye.
  preview.ReleaseVehicle();
  preview.SetVehicle(kFamilyDirtBike, 1, 1);
  EXPECT_FLOAT_EQ(preview.mCamera.mEye.z, 6.5f);
  preview.ReleaseVehicle();
  preview.SetVehicle(kFamilyDirtBike, 1, 2);
  EXPECT_FLOAT_EQ(preview.mCamera.mEye.z, -5.5f);
  EXPECT_TRUE(WaitFor([&] { return preview.AreLoadsFinished(); }));
}

TEST_F(VehiclePreviewTest, ScalesSlidesAndTheTurnsWrap) {
  cVehiclePreview3D preview(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_3DMODEL");
  preview.SetVehicle(kFamilyKart, 0, 0);
  EXPECT_FLOAT_EQ(preview.mScale, 0.8f);
  preview.ReleaseVehicle();
  preview.SetVehicle(kFamilyKart, 1, 0);
  EXPECT_FLOAT_EQ(preview.mScale, 1.0f);
  EXPECT_TRUE(WaitFor([&] { return preview.AreLoadsFinished(); }));

  // An overshooting slide stops exactly at the limit; the frame time is not used.
  preview.mCamera.mEye.z = 0.5f;
  EXPECT_FALSE(preview.SlideCamera(false, 0.9f, 6.5f, 100.0f));
  EXPECT_FLOAT_EQ(preview.mCamera.mEye.z, 1.4f);
  for (int i = 0; i < 6; ++i) preview.SlideCamera(false, 0.9f, 6.5f, 0.0f);
  EXPECT_FLOAT_EQ(preview.mCamera.mEye.z, 6.5f);
  EXPECT_TRUE(preview.SlideCamera(true, 7.0f, 0.5f, 0.0f));
  EXPECT_FLOAT_EQ(preview.mCamera.mEye.z, 0.5f);

  // 2 pi - 0.05 turned by 0.15 wraps once to 0.1.
  preview.mRotating = 1;
  preview.mYaw = 6.2831855f - 0.05f;
  preview.Update(0.375f);
  EXPECT_NEAR(preview.mYaw, 0.1f, 1e-5f);
}

TEST_F(VehiclePreviewTest, TheTurnAndTheSuspensionMoveTheParts) {
  auto preview = Loaded(kFamilyDirtBike, 0);
  const cVector3 rearRest = preview->GetRestPosition(13);
  preview->mPoseEnabled = 1;
  preview->mRotating = 0;
  preview->mSuspensionOffset = 0.1f;
  preview->Update(0.0f);
  // The rear wheel hangs by the offset; the front one drops along the forks.
  EXPECT_NEAR(preview->GetPart(13)->mPosition.y, rearRest.y - 0.1f, 1e-5f);
  EXPECT_LT(preview->GetPart(12)->mPosition.y, preview->GetRestPosition(12).y);
  // A quarter turn: rest positions turned about y, the rear wheel still hanging.
  preview->mRotating = 1;
  preview->mYaw = 1.5707964f - 0.4f;
  preview->Update(1.0f);
  const cVector3& turned = preview->GetPart(13)->mPosition;
  EXPECT_NEAR(turned.x, -rearRest.z, 1e-4f);
  EXPECT_NEAR(turned.z, rearRest.x, 1e-4f);
  EXPECT_NEAR(turned.y, rearRest.y - 0.1f, 1e-5f);
}

// A model job that runs until the test lets it go.
std::atomic<int> gRunning{0};
std::atomic<bool> gHold{false};
std::atomic<int> gReleased{0};
int gSentinel = 0;

// Only the first body loads (a sentinel, never drawn); every other part
// gives no model.
void* BlockingLoad(const char* name, uint32_t, uint32_t, const float*) {
  if (std::strcmp(name, "Body.rom") != 0 || gRunning.exchange(1) != 0) return nullptr;
  while (gHold.load()) Platform::Sleep(1);
  return &gSentinel;
}
bool CountRelease(void* model) {
  if (model == &gSentinel) ++gReleased;
  return true;
}

TEST_F(VehiclePreviewTest, ALoadRunningWhenTheVehicleChangesIsDiscarded) {
  static const BackgroundLoader::ModelHooks kHooks{&BlockingLoad, &CountRelease, nullptr, nullptr};
  BackgroundLoader::SetModelHooks(&kHooks);
  gRunning = 0;
  gReleased = 0;
  gHold = true;
  auto preview = std::make_unique<cVehiclePreview3D>(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_3DMODEL");
  preview->SetVehicle(kFamilyDirtBike, 0, 0);
  ASSERT_TRUE(WaitFor([] { return gRunning.load() == 1; }));
  preview->ReleaseVehicle();
  preview->SetVehicle(kFamilyMotorbike, 0, 0);
  gHold = false;
  ASSERT_TRUE(WaitFor([&] { return preview->AreLoadsFinished(); }));
  preview->Update(0.0f);
  EXPECT_EQ(preview->mLoaded, 1u);
  EXPECT_STREQ(preview->mVehicleName, "QX_Moto_1");
  // The old body went back through the loader's own release, once, and
  // never reached a slot of the new vehicle.
  EXPECT_TRUE(WaitFor([] { return gReleased.load() == 1; }));
  for (int32_t slot = 0; slot < cVehiclePreview3D::kPartSlots; ++slot) EXPECT_EQ(preview->GetPart(slot), nullptr);
  preview.reset();
  EXPECT_EQ(gReleased.load(), 1);
  BackgroundLoader::SetModelHooks(nullptr);
}

}  // namespace
