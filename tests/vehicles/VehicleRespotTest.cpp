// Vehicle respot on fake respot points: the choice of the respot point
// (fixed, selected entity, one-shot, nearest, last safe pose, a dead
// entity), the orientation check and the respot sequence.
#include <gtest/gtest.h>

#include "VehicleDoubles.h"
#include "support/DebugCapture.h"

namespace vehicles_test {
namespace {

class Respot : public VehicleFixture {
 protected:
  void SetUp() override {
    VehicleFixture::SetUp();
    mServices.mPoints = {{0x11u, &mNear}, {0x22u, &mFar}};
    V().mLastSafeBounds.Reset();
    V().mLastSafeBounds.AddPoint(cVector3(-1.0f, 0.0f, -1.0f));
    V().mLastSafeBounds.AddPoint(cVector3(1.0f, 2.0f, 1.0f));
  }

  cVector3 Where() {
    cVector3 position;
    cMatrix33 orientation;
    V().GetRespotPoint(position, orientation);
    return position;
  }

  FakeRespotPoint mNear{&mLog, "near", {5.0f, 0.0f, 0.0f}, cMatrix33::RotationY(0.5f)};
  FakeRespotPoint mFar{&mLog, "far", {100.0f, 0.0f, 0.0f}, kMatrix33Identity};
};

TEST_F(Respot, AOneShotEntityIsUsedOnceThenTheNearestPointAgain) {
  V().SetRespotEntity(0x22u, 1);
  EXPECT_EQ(Where().x, 100.0f);
  EXPECT_EQ(V().mbRespotEntitySet, 0u);
  // Taken from the entity, the pose is also stored as the last safe one.
  EXPECT_EQ(V().mLastSafePosition.x, 100.0f);
  EXPECT_EQ(Where().x, 5.0f);
  EXPECT_EQ(mServices.mNearestFrom.y, 1.0f);  // from the centre of the last safe bounds
  EXPECT_EQ(Matching(mLog, "RespotMessage"), (std::vector<std::string>{"RespotMessage far", "RespotMessage near"}));
  // The nearest point leaves the stored pose alone.
  EXPECT_EQ(V().mLastSafePosition.x, 100.0f);

  // A lasting selection stays; ClearRespotEntity drops only its own id.
  V().SetRespotEntity(0x22u, 0);
  EXPECT_EQ(Where().x, 100.0f);
  V().ClearRespotEntity(0x11u);
  EXPECT_EQ(Where().x, 100.0f);
  V().ClearRespotEntity(0x22u);
  EXPECT_EQ(Where().x, 5.0f);
}

TEST_F(Respot, TheFixedFlagUsesTheStoredPoseWhateverEntitiesExist) {
  V().SetRespotEntity(0x22u, 0);
  V().SetRespotPoint(cVector3(7.0f, 8.0f, 9.0f), cMatrix33::RotationY(1.0f));
  EXPECT_EQ(V().mbRespotEntitySet, 0u);  // the point replaces the entity
  V().SetRespotEntity(0x22u, 0);
  V().mbFixedRespot = 1;
  cVector3 position;
  cMatrix33 orientation;
  V().GetRespotPoint(position, orientation);
  EXPECT_EQ(position.z, 9.0f);
  EXPECT_NEAR(orientation.row[0].z, cMatrix33::RotationY(1.0f).row[0].z, 1e-6f);
  EXPECT_TRUE(Matching(mLog, "RespotMessage").empty());
}

TEST_F(Respot, AnEntityThatIsNoLiveRespotPointFallsBackToTheNearest) {
  DebugCapture capture;
  V().SetRespotEntity(0x99u, 0);
  EXPECT_EQ(Where().x, 5.0f);
  EXPECT_TRUE(capture.Contains("0x00000099 is no live respot point"));
}

TEST_F(Respot, WithoutPointsTheLastSafePoseAndAnUnusableOrientationBecomesTheIdentity) {
  mServices.mPoints.clear();
  cVector3 position;
  cMatrix33 orientation;
  // Never stored: the construction's zero pose, made usable.
  V().GetRespotPoint(position, orientation);
  EXPECT_EQ(position.x, 0.0f);
  EXPECT_EQ(orientation.row[0].x, 1.0f);
  EXPECT_EQ(orientation.row[2].z, 1.0f);

  cMatrix33 zeroRow = cMatrix33::RotationY(0.3f);
  zeroRow.row[1] = cVector3(0.0f, 0.0f, 0.0f);
  V().SetRespotPoint(cVector3(1.0f, 2.0f, 3.0f), zeroRow);
  V().GetRespotPoint(position, orientation);
  EXPECT_EQ(position.y, 2.0f);
  EXPECT_EQ(orientation.row[0].x, 1.0f);
  EXPECT_EQ(orientation.row[1].y, 1.0f);

  // A respot point's orientation is checked too.
  mServices.mPoints = {{0x11u, &mNear}};
  mNear.mOrientation.row[2] = cVector3(0.0f, 0.0f, 2.0f);
  V().GetRespotPoint(position, orientation);
  EXPECT_EQ(position.x, 5.0f);
  EXPECT_EQ(orientation.row[2].z, 1.0f);
  EXPECT_EQ(orientation.row[0].x, 1.0f);
}

TEST_F(Respot, RespotRunsItsStepsInOrder) {
  V().SetId(0x1000009);
  mServices.mViewports = {{&mPlayer, V().GetId(), 1, 0}, {nullptr, 0x1000010, 0, 0}};
  V().mDrawOffset = cVector3(1.0f, 1.0f, 1.0f);
  V().mbRespotted = 0;
  V().Respot();
  EXPECT_EQ(mLog, (CallLog{"RespotMessage near", "ClearRegion", "PlaceForRespot", "ResetCameras 0", "Activate"}));
  EXPECT_EQ(V().mDrawOffset.LengthSquared(), 0.0f);
  EXPECT_EQ(V().mPlacedAt.x, 5.0f);
  EXPECT_NEAR(V().mPlacedOrientation.row[0].z, mNear.mOrientation.row[0].z, 1e-6f);
  EXPECT_EQ(V().mbRespotted, 1u);
  EXPECT_TRUE(V().IsLive());
  EXPECT_EQ(mServices.mViewports[1].mResets, 0);
  // The cleared box: centred on the respot point, world axes, 10 each way,
  // traffic, pedestrians and other objects.
  EXPECT_EQ(mServices.mClearCentre.x, 5.0f);
  EXPECT_EQ(mServices.mClearAxes.row[0].x, 1.0f);
  EXPECT_EQ(mServices.mClearAxes.row[2].z, 1.0f);
  EXPECT_EQ(mServices.mClearExtents.x, 10.0f);
  EXPECT_EQ(mServices.mClearExtents.z, 10.0f);
  EXPECT_EQ(mServices.mClearMask, 7u);
}

}  // namespace
}  // namespace vehicles_test
