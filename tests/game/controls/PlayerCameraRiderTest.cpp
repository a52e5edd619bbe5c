// What the cameras read of a player's rider: visibility, the bail, the pose
// the bail camera follows, the anchor, the first collision sphere, the
// session marker that follows the rider and the clip progress the landing
// reads.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "anim/AnimChannel.h"
#include "anim/RiderAnimManager.h"
#include "game/controls/PlayerComboFixture.h"
#include "game/session/Session.h"
#include "physics/body/BodyContact.h"
#include "vehicles/Rider.h"

namespace combo_test {
namespace {

class PlayerCameraRiderTest : public PlayerComboTest {
 protected:
  void SetUp() override {
    PlayerComboTest::SetUp();
    ASSERT_TRUE(BodyContact::InitPool(BodyContact::kPoolSize));
  }
  void TearDown() override {
    P().mpRider = nullptr;
    delete mpRider;
    BodyContact::ResetPool();
    PlayerComboTest::TearDown();
  }
  Rider& MakeRider() {
    mpRider = new Rider(&P(), &Bike(), 2);
    const cVector3 origin{0.0f, 0.0f, 0.0f};
    mpRider->Reset(&origin, &kMatrix33Identity);
    P().mpRider = mpRider;
    return *mpRider;
  }

  Rider* mpRider = nullptr;
};

TEST_F(PlayerCameraRiderTest, WithoutARiderTheQueriesStayNeutral) {
  VehiclePlayer& player = P();
  cVector3 position, up;
  cMatrix33 orientation = kMatrix33Identity;
  EXPECT_TRUE(player.IsRiderVisible());
  player.SetRiderVisible(false);
  EXPECT_TRUE(player.IsRiderVisible());
  EXPECT_FALSE(player.IsRiderBailing());
  EXPECT_FALSE(player.IsRiderRagdollActive());
  EXPECT_FALSE(player.GetRiderPose(position, up));
  EXPECT_FALSE(player.GetRiderAnchor(position, orientation));
  EXPECT_FALSE(player.GetRiderCollisionSphere(position));
}

TEST_F(PlayerCameraRiderTest, RidingRiderAnswersFromItsModelAndSpheres) {
  Rider& rider = MakeRider();
  VehiclePlayer& player = P();
  player.SetRiderVisible(false);
  EXPECT_EQ(rider.mModelInstance.mVisible, 0u);
  EXPECT_FALSE(player.IsRiderVisible());
  player.SetRiderVisible(true);
  EXPECT_TRUE(player.IsRiderVisible());

  cVector3 position, up;
  ASSERT_TRUE(player.GetRiderPose(position, up));
  EXPECT_EQ(position, rider.GetPosition());
  EXPECT_EQ(up, rider.GetOrientation().row[1]);
  EXPECT_FALSE(player.IsRiderBailing());

  // The first sphere of the volume in use, full or reduced.
  for (CollisionSphereSet* set : {&rider.mFullSpheres, &rider.mReducedSpheres}) {
    ASSERT_GT(set->mCount, 0);
    set->mpWorld[0].centre = cVector3(1.0f, 2.0f, 3.0f) * static_cast<float>(set->mCount);
    rider.mBody.mpCollisionVolume = set;
    cVector3 centre;
    ASSERT_TRUE(player.GetRiderCollisionSphere(centre));
    EXPECT_EQ(centre, set->mpWorld[0].centre);
  }
  rider.mBody.mpCollisionVolume = nullptr;
  cVector3 centre;
  EXPECT_FALSE(player.GetRiderCollisionSphere(centre));

  // Without a replay record the anchor is the vehicle's.
  cMatrix33 orientation = kMatrix33Identity;
  EXPECT_TRUE(player.GetRiderAnchor(position, orientation));
  EXPECT_EQ(position, rider.GetReplayFocusPosition());

  EXPECT_FALSE(player.IsTrickInProgress());
  P().Combo().mbTrickOpen = 1;
  EXPECT_TRUE(player.IsTrickInProgress());
}

TEST_F(PlayerCameraRiderTest, BailedRiderIsFollowedThroughItsRagdoll) {
  Rider& rider = MakeRider();
  VehiclePlayer& player = P();
  Bike().Model().mCrashCheckVector = {0.0f, 0.0f, 10.0f};
  Bike().Model().TriggerCrash(Rider::kCrashRiderContact);
  rider.Update(vehicles_test::kSubstep);
  ASSERT_TRUE(player.IsRiderBailing());
  EXPECT_TRUE(player.IsRiderRagdollActive());
  rider.mRagdoll.mParts[0].mPosition = {4.0f, 5.0f, 6.0f};
  cVector3 position, up;
  ASSERT_TRUE(player.GetRiderPose(position, up));
  EXPECT_EQ(position, cVector3(4.0f, 5.0f, 6.0f));
  EXPECT_EQ(up, rider.mRagdoll.mParts[0].mRotation.row[1]);

  Bike().Model().mbCrashed = 0;
  rider.Update(vehicles_test::kSubstep);
  EXPECT_FALSE(player.IsRiderBailing());
  EXPECT_FALSE(player.IsRiderRagdollActive());
}

// The session's markers as the radar would read them.
struct MarkerRead : SessionViewports::MarkerSink {
  std::vector<cVector3> mPositions;
  void AddTarget(const cVector3& position, uint32_t, int32_t) override { mPositions.push_back(position); }
  void FinishTargets() override {}
};

TEST_F(PlayerCameraRiderTest, TheMarkerFollowsTheRiderAndItsRagdoll) {
  GameSession& session = GetGameSession();
  session.Viewports().ClearMarkers();
  const cVector3 start{9.0f, 9.0f, 9.0f};
  auto markerAt = [&session]() {
    MarkerRead read;
    session.Viewports().DrawMarkers(read, 0);
    return read.mPositions.size() == 1 ? read.mPositions[0] : cVector3(-1.0f, -1.0f, -1.0f);
  };
  // No marker, or no rider: nothing moves.
  P().UpdateMarker();
  EXPECT_EQ(session.Viewports().GetMarkerCount(), 0);
  P().mMarkerId = static_cast<int32_t>(session.Viewports().AllocateMarkerId(start));
  P().UpdateMarker();
  EXPECT_EQ(markerAt(), start);

  Rider& rider = MakeRider();
  P().UpdateMarker();
  EXPECT_EQ(markerAt(), rider.GetPosition());

  Bike().Model().mCrashCheckVector = {0.0f, 0.0f, 10.0f};
  Bike().Model().TriggerCrash(Rider::kCrashRiderContact);
  rider.Update(vehicles_test::kSubstep);
  ASSERT_TRUE(P().IsRiderRagdollActive());
  rider.mRagdoll.mParts[0].mPosition = {4.0f, 5.0f, 6.0f};
  P().UpdateMarker();
  EXPECT_EQ(markerAt(), cVector3(4.0f, 5.0f, 6.0f));
  session.Viewports().ClearMarkers();
}

// The follow camera's vehicle view: the turbo amount is the blur amount, and
// the half-pipe record comes from the model while it holds one.
TEST_F(PlayerCameraRiderTest, TheCameraViewCarriesTheTurboAmountAndTheHalfPipeRecord) {
  Player& player = *mPlayer;
  Bike().mBlurAmount = 0.4f;
  CameraVehicleView view;
  ASSERT_TRUE(player.GetCameraVehicleView(view));
  EXPECT_EQ(view.mTurboAmount, 0.4f);
  EXPECT_EQ(view.mbInHalfPipe, 0);
  EXPECT_EQ(view.mHalfPipe[1], 1.0f);  // the default record stays

  Bike().mScript.mInHalfPipe = true;
  const float record[4] = {1.0f, 0.0f, 0.0f, -3.0f};
  std::copy(record, record + 4, Bike().mScript.mHalfPipe);
  ASSERT_TRUE(player.GetCameraVehicleView(view));
  EXPECT_EQ(view.mbInHalfPipe, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(view.mHalfPipe[i], record[i]);
}

// The landing reads how far the rider's clip has run between its own start
// and end, not its time over its end.
TEST_F(PlayerCameraRiderTest, ClipProgressRunsFromTheClipStartToItsEnd) {
  Rider& rider = MakeRider();
  RiderAnimManager* manager = rider.GetAnimManager();
  ASSERT_NE(manager, nullptr);
  PlayerRiderOps& ops = DefaultPlayerRiderOps();
  manager->mPlayback.mpRiderChannel = nullptr;
  EXPECT_EQ(ops.GetClipProgress(&rider), 0.0f);
  EXPECT_EQ(ops.GetClipProgress(nullptr), 0.0f);

  struct Case {
    float mStart, mEnd, mTime, mProgress;
  };
  const Case cases[] = {
      {2.0f, 4.0f, 2.0f, 0.0f}, {2.0f, 4.0f, 3.0f, 0.5f}, {2.0f, 4.0f, 3.5f, 0.75f}, {2.0f, 4.0f, 4.0f, 1.0f},
      {2.0f, 4.0f, 1.0f, 0.0f}, {2.0f, 4.0f, 6.0f, 1.0f}, {2.0f, 2.0f, 2.0f, 1.0f},  // no length: over as it starts
      {2.0f, 2.0f, 1.0f, 0.0f},
  };
  AnimChannel channel;
  manager->mPlayback.mpRiderChannel = &channel;
  for (const Case& c : cases) {
    channel.mStart = c.mStart;
    channel.mEnd = c.mEnd;
    channel.mTime = c.mTime;
    EXPECT_FLOAT_EQ(ops.GetClipProgress(&rider), c.mProgress) << c.mStart << ".." << c.mEnd << " at " << c.mTime;
  }
  manager->mPlayback.mpRiderChannel = nullptr;
}

}  // namespace
}  // namespace combo_test
