// The four-wheel kinds' tests: the motorbike fixture's content folder,
// hooks, player and services with the demo ATV's and trike's point files
// read in, and a world on the scenes' skin that runs the in-game frame
// around the world step.
#pragma once

#include <memory>
#include <string>

#include "MotorbikeFixture.h"
#include "core/shell/Shell.h"
#include "physics/body/BodyContact.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"
#include "physics/sim/WorldGrid.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/VehicleContact.h"
#include "tests/support/SceneSkin.h"
#include "vehicles/Atv.h"
#include "world/WorldSimClient.h"

namespace atv_test {

using motorbike_test::kFrame;
using vehicles_test::Matching;

class AtvTest : public motorbike_test::MotorbikeTest {
 protected:
  static constexpr const char* kAtv = "QX_ATV_1";
  static constexpr const char* kAtvPoints = "vehicles\\ATVs\\QX_ATV_1\\ATV.pts";
  static constexpr const char* kTrike = "QX_Trike_1";
  static constexpr const char* kTrikePoints = "vehicles\\Trikes\\QX_Trike_1\\body.pts";

  void SetUp() override {
    MotorbikeTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so each derived SetUp has
    // to check for it before going on.
    if (HasFatalFailure()) return;
    // The hooks' key has the backslashes of the game's paths, while the content file is read with
    // forward slashes.
    mHooks.mPointFiles.Put(kAtvPoints, motorbike_test::ReadPoints(Slurp("vehicles/ATVs/QX_ATV_1/ATV.pts")));
    mHooks.mPointFiles.Put(kTrikePoints, motorbike_test::ReadPoints(Slurp("vehicles/Trikes/QX_Trike_1/body.pts")));
    Atv::ResetJitter();
  }
  void TearDown() override {
    // The switch is global and a test may leave it on; without this, vehicles in later tests would
    // reread their parameters at every respot.
    GetDebugSwitches().mReloadVehicleOnRespot = 0;
    MotorbikeTest::TearDown();
  }

  // The test doesn't delete the result: ObjectList::DeleteAutoDeleteEntities shuts the vehicle
  // down. It can be null, so tests assert on it first.
  Atv* MakeQuad(const cVector3& at = cVector3(0.0f, 1.0f, 0.0f)) {
    return MakeAtv(&mPlayer, 0, kAtv, at, kMatrix33Identity);
  }
  // Compares whole log lines, so counting "BeginTrick 1" leaves out "BeginTrick 14".
  size_t Count(const std::string& line) const {
    size_t n = 0;
    for (const std::string& l : mLog) n += l == line ? 1 : 0;
    return n;
  }
};

// The in-game frame around the world step on the scenes' skin.
class AtvWorld : public AtvTest {
 protected:
  void SetUp() override {
    AtvTest::SetUp();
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
    // The grid takes its extent from the skin's bounds, so the skin data must be set first.
    mGrid = std::make_unique<WorldGrid>(mSkin.mBounds, WorldGrid::kGameRecordCount, WorldGrid::kGameInitialNodes,
                                        WorldGrid::kGameNodeBlockSize);
    SetWorldGrid(mGrid.get());
    // Two participants: no start delay on the controls.
    mServices.mParticipants = 2;
    mPlayer.mbAcceptTricks = true;
  }
  // Runs even when SetUp stopped early, so the grid may still be null here. Entities go first,
  // while the grid and level are still installed, and the global grid pointer is cleared before
  // the grid it points to is freed.
  void TearDown() override {
    ObjectList::DeleteAutoDeleteEntities();
    SetWorldGrid(nullptr);
    mGrid.reset();
    SetLevelCollision(nullptr);
    PublishSurfacePhysics(nullptr, nullptr, 0);
    SetSimWorldClient(nullptr);
    AtvTest::TearDown();
  }

  // The player update follows the world step, so what it sets on the vehicle's model acts in the
  // next frame's step. Reaping comes last, once the vehicle pointer has been used.
  void Frame(Vehicle* vehicle) {
    ObjectList::UpdateLifeStates(kFrame);
    mSim.Step(kFrame, 0);
    // Hands the time the step left over to the next step; otherwise it would be lost each frame.
    mSim.mCarriedTime = mSim.mRemainder;
    ObjectList::UpdateRenderables();
    vehicle->PlayerUpdate(kFrame);
    ObjectList::PostUpdateAndReap();
  }
  // Starts from a fresh control block, so words not listed go back to their defaults: Drive({})
  // lets go of everything, and a brake after a throttle releases the throttle. The block then
  // holds over later frames until the next call.
  void Drive(std::initializer_list<std::pair<int32_t, float>> words) {
    mPlayer.mDriverControls = VehicleControls();
    for (const auto& [word, value] : words) mPlayer.mDriverControls[word] = value;
  }

  std::vector<uint8_t> mSkinBytes;
  CollisionTriMesh mSkin;
  LevelCollision mLevel;
  std::unique_ptr<WorldGrid> mGrid;
  cSimWorld mSim;
};

}  // namespace atv_test
