// The demo dirt bike ridden through the world step on the scenes' skin, as
// the in-game frame drives it: the driver's controls through input
// processing, the substep hooks, the frame update and the player's update
// with its break-up rule. A held wheelie opens trick 1 on the player and
// ends 0.2 s after it drops; a spinning jump counts its flips; a hard
// landing breaks the bike up once, and the respot puts it together again;
// its rider sees it airborne; a landing far faster than any jump gives stays
// on the floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "MotorbikeFixture.h"
#include "physics/body/BodyContact.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "physics/sim/WorldGrid.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/VehicleContact.h"
#include "tests/support/SceneSkin.h"
#include "vehicles/Rider.h"
#include "world/WorldSimClient.h"

namespace motorbike_test {
namespace {

class MotorbikeWorld : public MotorbikeTest {
 protected:
  void SetUp() override {
    MotorbikeTest::SetUp();
    if (HasFatalFailure()) return;
    InstallWorldSimClient();
    BodyContact::InitPool(BodyContact::kPoolSize,
                          BodyContact::WorldReserveFor(ObjectList::kDefaultPhysicalDynamicSize));
    VehicleContact::InitPool(VehicleContact::kPoolSize);
    WorldGravity = kDefaultGravity;
    scene_skin::PublishSceneMaterials();
    mSkinBytes = scene_skin::BuildSceneSkin();
    ASSERT_TRUE(mSkin.SetSkinData(mSkinBytes.data(), mSkinBytes.size()));
    mLevel.mpSkin = &mSkin;
    SetLevelCollision(&mLevel);
    mGrid = std::make_unique<WorldGrid>(mSkin.mBounds, WorldGrid::kGameRecordCount, WorldGrid::kGameInitialNodes,
                                        WorldGrid::kGameNodeBlockSize);
    SetWorldGrid(mGrid.get());
    // Two participants: no start delay on the controls.
    mServices.mParticipants = 2;
    mPlayer.mbAcceptTricks = true;
  }
  void TearDown() override {
    ObjectList::DeleteAutoDeleteEntities();
    SetWorldGrid(nullptr);
    mGrid.reset();
    SetLevelCollision(nullptr);
    PublishSurfacePhysics(nullptr, nullptr, 0);
    SetSimWorldClient(nullptr);
    MotorbikeTest::TearDown();
  }

  // One in-game frame around the world step.
  void Frame() {
    ObjectList::UpdateLifeStates(kFrame);
    mSim.Step(kFrame, 0);
    mSim.mCarriedTime = mSim.mRemainder;
    ObjectList::UpdateRenderables();
    mpBike->PlayerUpdate(kFrame);
    if (mpBike->ShouldBreakUp()) {
      mLog.push_back("BreakUp");
      mpBike->BreakUp();
    }
    ObjectList::PostUpdateAndReap();
  }
  template <typename Until>
  int RunUntil(int limit, Until until) {
    for (int i = 0; i < limit; ++i) {
      Frame();
      if (until()) return i + 1;
    }
    return -1;
  }
  void Drive(std::initializer_list<std::pair<int32_t, float>> words) {
    mPlayer.mDriverControls = VehicleControls();
    for (const auto& [word, value] : words) mPlayer.mDriverControls[word] = value;
  }
  size_t Count(const std::string& line) const {
    size_t n = 0;
    for (const std::string& l : mLog) n += l == line ? 1 : 0;
    return n;
  }

  Motorbike* mpBike = nullptr;
  std::vector<uint8_t> mSkinBytes;
  CollisionTriMesh mSkin;
  LevelCollision mLevel;
  std::unique_ptr<WorldGrid> mGrid;
  cSimWorld mSim;
};

TEST_F(MotorbikeWorld, AHeldWheelieOpensTrickOneAndEndsAFifthOfASecondAfter) {
  mpBike = MakeBike(kBike, cVector3(5.0f, 0.6f, -60.0f));
  ASSERT_NE(mpBike, nullptr);
  Drive({});
  ASSERT_LT(RunUntil(60, [] { return false; }), 0);  // settles on its wheels
  EXPECT_EQ(mpBike->mModel.mbCrashed, 0u);
  mLog.clear();
  Drive({{0, 1.0f}, {6, 1.0f}});
  ASSERT_GT(RunUntil(300, [&] { return Count("BeginTrick 1") > 0; }), 0);
  EXPECT_TRUE(mpBike->IsWheelie());
  // Front wheel down again: the trick ends 0.2 s (12 frames) later.
  Drive({{1, 1.0f}, {5, 1.0f}});
  const int down = RunUntil(300, [&] { return !mpBike->IsWheelie(); });
  ASSERT_GT(down, 0);
  const int ended = RunUntil(60, [&] { return Count("EndCombo 1") > 0; });
  EXPECT_GE(ended, 11);
  EXPECT_LE(ended, 14);
}

TEST_F(MotorbikeWorld, ASpinningJumpCountsItsFlips) {
  mpBike = MakeBike(kBike, cVector3(5.0f, 12.0f, -60.0f));
  ASSERT_NE(mpBike, nullptr);
  Drive({});
  mpBike->mModel.SetVelocity(cVector3(0.0f, 4.0f, 0.0f), cVector3(7.0f, 0.0f, 0.0f));
  ASSERT_GT(RunUntil(240, [&] { return mpBike->mModel.mbCrashed != 0; }), 0);
  EXPECT_GE(Count("OnTakeOff"), 1u);
  EXPECT_GE(Count("Flip"), 1u);
}

// The riding pose reads the jump from its rider: airborne while the dropped
// bike falls, not once both wheels are down, never without a motorbike.
TEST_F(MotorbikeWorld, ItsRiderIsAirborneExactlyWhileTheBikeIs) {
  mpBike = MakeBike(kBike, cVector3(5.0f, 3.0f, -60.0f));
  ASSERT_NE(mpBike, nullptr);
  Rider rider(&mPlayer, mpBike, 2);
  Drive({});
  Frame();
  ASSERT_TRUE(mpBike->IsAirborne());
  EXPECT_TRUE(rider.IsAirborne());
  ASSERT_GT(RunUntil(240, [&] { return !mpBike->IsAirborne(); }), 0);
  EXPECT_FALSE(rider.IsAirborne());
  Rider onFoot(&mPlayer, nullptr, 2);
  EXPECT_FALSE(onFoot.IsAirborne());
}

// What the rider's animation reads to idle with a foot down: the bike at
// rest with nothing pressed stands still; under throttle it does not; a
// rider without a bike never stands nor has a balance.
TEST_F(MotorbikeWorld, ItsRiderStandsStillExactlyWhileTheBikeRestsWithNothingPressed) {
  mpBike = MakeBike(kBike, cVector3(5.0f, 0.6f, -60.0f));
  ASSERT_NE(mpBike, nullptr);
  Rider rider(&mPlayer, mpBike, 2);
  Drive({});
  ASSERT_GT(RunUntil(120, [&] { return mpBike->IsStandingStill(); }), 0);
  EXPECT_TRUE(rider.IsStandingStill());
  EXPECT_EQ(rider.GetGroundTrickBalance(), mpBike->GetGroundTrickBalance());
  Drive({{0, 1.0f}});
  ASSERT_GT(RunUntil(60, [&] { return !mpBike->IsStandingStill(); }), 0);
  EXPECT_FALSE(rider.IsStandingStill());
  Rider onFoot(&mPlayer, nullptr, 2);
  EXPECT_FALSE(onFoot.IsStandingStill());
  EXPECT_EQ(onFoot.GetGroundTrickBalance(), Vehicle::kNoMeter);
}

// The rider's fore-aft lean follows the pad's lean (forward less back), as
// the bike's handling model takes it; a rider without a bike leans nowhere.
TEST_F(MotorbikeWorld, ItsRiderLeansWithThePadsLean) {
  mpBike = MakeBike(kBike, cVector3(5.0f, 0.6f, -60.0f));
  ASSERT_NE(mpBike, nullptr);
  Rider rider(&mPlayer, mpBike, 2);
  struct Case {
    float mForward, mBack, mLean;
  };
  for (const Case& c : {Case{0.0f, 1.0f, -1.0f}, Case{1.0f, 0.0f, 1.0f}, Case{0.5f, 0.0f, 0.5f}}) {
    Drive({{5, c.mForward}, {6, c.mBack}});
    Frame();
    EXPECT_FLOAT_EQ(rider.GetLeanInput(), c.mLean) << c.mForward << " " << c.mBack;
    EXPECT_FLOAT_EQ(rider.GetLeanTerms(), c.mLean) << c.mForward << " " << c.mBack;
  }
  Rider onFoot(&mPlayer, nullptr, 2);
  EXPECT_EQ(onFoot.GetLeanInput(), 0.0f);
}

// The bike meets the floor with its two wheel spheres alone. Coming down
// faster than about 45 m/s its wheel centres end a substep more than a radius
// under the floor; the wheels push it back out, and the next sweep must start
// from where that push left the spheres, or the sphere test sees them coming
// from behind the floor and the bike drops through it.
TEST_F(MotorbikeWorld, AFastLandingStaysOnTheFloor) {
  mpBike = MakeBike(kBike, cVector3(5.0f, 3.0f, -60.0f));
  ASSERT_NE(mpBike, nullptr);
  Drive({});
  struct Case {
    float down, forward;
  };
  for (const Case c : {Case{45.0f, 0.0f}, Case{60.0f, 0.0f}, Case{90.0f, 0.0f}, Case{45.0f, 30.0f}}) {
    SCOPED_TRACE(testing::Message() << "down " << c.down << " forward " << c.forward);
    mpBike->PlaceForRespot(cVector3(5.0f, 3.0f, -60.0f), kMatrix33Identity);
    mpBike->mModel.SetVelocity(cVector3(0.0f, -c.down, c.forward), cVector3(0.0f, 0.0f, 0.0f));
    float lowest = mpBike->mModel.mPosition.y;
    for (int i = 0; i < 90; ++i) {
      Frame();
      lowest = std::min(lowest, mpBike->mModel.mPosition.y);
    }
    // It may sink into the floor for a few substeps while the suspension
    // takes the blow, but comes back up and stays on it.
    EXPECT_GT(lowest, -1.5f);
    EXPECT_GT(mpBike->mModel.mPosition.y, 0.2f);
    EXPECT_LT(mpBike->mModel.mPosition.y, 1.0f);
    EXPECT_LT(std::fabs(mpBike->mModel.mLinearVelocity.y), 1.0f);
  }
}

TEST_F(MotorbikeWorld, AHardCrashBreaksTheBikeUpOnceItsPartsFlyAndTheRespotMendsIt) {
  mpBike = MakeBike(kBike, cVector3(5.0f, 0.6f, -60.0f));
  ASSERT_NE(mpBike, nullptr);
  Drive({{0, 1.0f}});
  RunUntil(60, [] { return false; });
  const cVector3 before = mpBike->mpParts[6].mPart.mBody.mPosition;
  // A crash as hard as the model's impact test reports one, coming down,
  // as the substep of the crash leaves it.
  mpBike->mModel.TriggerCrash(cSCBModel::kCrashImpact);
  mpBike->mModel.mCrashKind = cSCBModel::kCrashKindDown;
  mpBike->mCrashImpact = 500.0f;
  RunUntil(90, [] { return false; });
  EXPECT_EQ(Count("BreakUp"), 1u);
  EXPECT_EQ(mpBike->mbBrokenUp, 1u);
  // Down: the exhaust and both wheels are free bodies in the world.
  VehiclePartEntity& exhaust = mpBike->mpParts[6];
  EXPECT_EQ(exhaust.mPart.mbAttached, 0u);
  EXPECT_TRUE(exhaust.IsLive());
  EXPECT_NE(exhaust.mPart.mBody.mPosition, before);
  for (int w = 0; w < 2; ++w) {
    EXPECT_EQ(mpBike->mpWheels[w].mPart.mbAttached, 0u);
    EXPECT_TRUE(ObjectList::IsInList(&mpBike->mpWheels[w], ObjectList::kPhysical));
  }
  // The respot puts parts and wheels back, and a quiet ride breaks nothing.
  const cVector3 at(5.0f, 0.6f, -40.0f);
  mpBike->PlaceForRespot(at, kMatrix33Identity);
  EXPECT_EQ(mpBike->mbBrokenUp, 0u);
  EXPECT_EQ(exhaust.mPart.mbAttached, 1u);
  EXPECT_FALSE(ObjectList::IsInList(&exhaust, ObjectList::kPhysical));
  for (int w = 0; w < 2; ++w) EXPECT_EQ(mpBike->mpWheels[w].mPart.mbAttached, 1u);
  EXPECT_EQ(mpBike->mModel.mbCrashed, 0u);
  RunUntil(60, [] { return false; });
  EXPECT_EQ(Count("BreakUp"), 1u);
  EXPECT_EQ(mpBike->mModel.mbCrashed, 0u);
}

}  // namespace
}  // namespace motorbike_test
