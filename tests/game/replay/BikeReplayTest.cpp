// The replay recorder with the demo dirt bike ridden on the scenes' skin: the
// same scripted ride twice gives bit-identical poses every frame; played
// back, the bike stands where it stood live at every recorded frame; a
// restart plays the same poses again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/replay/ReplayRecorder.h"
#include "physics/body/BodyContact.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "physics/sim/WorldGrid.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/VehicleContact.h"
#include "tests/support/SceneSkin.h"
#include "tests/vehicles/MotorbikeFixture.h"
#include "world/WorldSimClient.h"

namespace motorbike_test {
namespace {

using R = ReplayRecorder;

// The recorder's view of the game: the fixture's frame time, no buttons.
struct RideInputs : ReplayInputs {
  float GetFrameTime() override { return kFrame; }
  float GetRealFrameTime() override { return kFrame; }
  bool IsCutsceneActive() override { return false; }
  bool IsFirstRiderOffVehicle() override { return false; }
  float GetFirstVehicleTimer() override { return 0.0f; }
  bool IsFirstPadPressed(uint32_t) override { return false; }
  float GetFirstPadValue(uint32_t) override { return 0.0f; }
  bool IsFirstResultShown() override { return false; }
  void RequestFirstRespot() override {}
  void SelectFollowCameras(int32_t) override {}
  float GetPhysicsScale() override { return 1.0f; }
};

struct Pose {
  cVector3 mPosition;
  cMatrix33 mRotation;
};

uint64_t Mix(uint64_t hash, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  return hash;
}

class BikeReplay : public MotorbikeTest {
 protected:
  static constexpr int kLiveFrames = 300;  // 5 s: within the recorder's first segment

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
    mServices.mParticipants = 2;
    R::SetInputs(&mInputs);
    ASSERT_TRUE(R::Initialise());
  }
  void TearDown() override {
    R::Uninitialise();
    R::SetInputs(nullptr);
    ObjectList::DeleteAutoDeleteEntities();
    SetWorldGrid(nullptr);
    mGrid.reset();
    SetLevelCollision(nullptr);
    PublishSurfacePhysics(nullptr, nullptr, 0);
    SetSimWorldClient(nullptr);
    MotorbikeTest::TearDown();
  }

  // One in-game frame: the world steps only while the replay is not
  // playing back; the bike hands itself to the recorder in its update;
  // the recorder's frame step comes last.
  void Frame() {
    ObjectList::UpdateLifeStates(kFrame);
    if (!R::IsPlaying()) {
      mpSim->Step(kFrame, 0);
      mpSim->mCarriedTime = mpSim->mRemainder;
    }
    ObjectList::UpdateRenderables();
    mpBike->PlayerUpdate(kFrame);
    ObjectList::PostUpdateAndReap();
    R::Update();
  }
  Pose Now() const { return {mpBike->mModel.mPosition, mpBike->mModel.mRotation}; }
  uint64_t Hash() const {
    uint64_t hash = 1469598103934665603ull;
    const Pose pose = Now();
    hash = Mix(hash, &pose.mPosition, sizeof pose.mPosition);
    hash = Mix(hash, &pose.mRotation, sizeof pose.mRotation);
    return Mix(hash, &mpBike->mModel.mLinearVelocity, sizeof mpBike->mModel.mLinearVelocity);
  }

  struct Ride {
    std::vector<uint64_t> mLiveHashes;
    std::vector<Pose> mLive;
    std::vector<uint64_t> mPlayback;
    std::vector<uint64_t> mAgain;
    std::vector<Pose> mPlayed;
  };

  // Throttle, a left turn and a straight, recorded from the first frame;
  // then played back to the end, restarted and played again.
  Ride RideOnce() {
    Ride ride;
    // What carries over between rides starts again.
    Motorbike::ResetJitter();
    mpSim = std::make_unique<cSimWorld>();
    mpBike = MakeBike(kBike, cVector3(5.0f, 0.6f, -60.0f));
    if (mpBike == nullptr) {
      ADD_FAILURE() << "no bike";
      return ride;
    }
    R::Enable();
    for (int n = 0; n < kLiveFrames; ++n) {
      mPlayer.mDriverControls = VehicleControls();
      mPlayer.mDriverControls[VehicleControls::kThrottle] = n >= 30 ? 1.0f : 0.0f;
      if (n >= 120 && n < 180) mPlayer.mDriverControls[VehicleControls::kSteerLeft] = 0.6f;
      Frame();
      ride.mLiveHashes.push_back(Hash());
      ride.mLive.push_back(Now());
    }
    EXPECT_EQ(R::GetEntityRecordCount(), 1);
    EXPECT_EQ(R::GetPlaybackStart(), 0.0f);
    mPlayer.mDriverControls = VehicleControls();
    R::Start(kReplayModePlaying);
    R::RiderReplayStep();  // the restart request rewinds to the start
    auto play = [&](std::vector<uint64_t>* hashes, std::vector<Pose>* poses) {
      for (int n = 0; n < kLiveFrames; ++n) {
        Frame();
        hashes->push_back(Hash());
        if (poses != nullptr) poses->push_back(Now());
      }
    };
    play(&ride.mPlayback, &ride.mPlayed);
    R::Restart();
    play(&ride.mAgain, nullptr);
    R::Reset();
    ObjectList::DeleteAutoDeleteEntities();
    mpBike = nullptr;
    return ride;
  }

  RideInputs mInputs;
  Motorbike* mpBike = nullptr;
  std::vector<uint8_t> mSkinBytes;
  CollisionTriMesh mSkin;
  LevelCollision mLevel;
  std::unique_ptr<WorldGrid> mGrid;
  std::unique_ptr<cSimWorld> mpSim;
};

TEST_F(BikeReplay, ARideRecordsDeterministicallyAndPlaysItsPosesBackAndAgain) {
  const Ride first = RideOnce();
  const Ride second = RideOnce();
  ASSERT_EQ(first.mLiveHashes.size(), size_t(kLiveFrames));
  EXPECT_EQ(first.mLiveHashes, second.mLiveHashes);
  EXPECT_EQ(first.mPlayback, second.mPlayback);
  EXPECT_EQ(first.mAgain, first.mPlayback);

  // The bike went somewhere, so that standing still would not pass.
  const cVector3 moved = first.mLive.back().mPosition - first.mLive.front().mPosition;
  ASSERT_GT(std::sqrt(moved.x * moved.x + moved.z * moved.z), 10.0f);

  // Records fall every third frame (20 a second at 60 frames): record f is
  // cut at live frame 3f, and playback (whose first step comes with the
  // restart) reaches its time one frame earlier in its own count. There
  // the played pose is the live one, up to the record's blend across the
  // frame it was cut in (a few centimetres at 20 m/s, where a frame is
  // 30) and its quaternion.
  int compared = 0;
  for (int n = 3; n < kLiveFrames; n += 3) {
    const Pose& live = first.mLive[size_t(n)];
    const Pose& played = first.mPlayed[size_t(n - 1)];
    const cVector3 d = played.mPosition - live.mPosition;
    EXPECT_LT(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 0.08f) << "frame " << n;
    for (int r = 0; r < 3; ++r) {
      const cVector3 e = played.mRotation.row[r] - live.mRotation.row[r];
      EXPECT_LT(std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z), 0.1f) << "frame " << n << " row " << r;
    }
    ++compared;
  }
  EXPECT_GT(compared, 90);
}

}  // namespace
}  // namespace motorbike_test
