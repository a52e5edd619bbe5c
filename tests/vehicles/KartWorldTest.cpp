// The demo kart driven through the world step on the scenes' skin from the
// pad's control block: through a turn on throttle and steering, then
// stopped on the brake and reversed, on its four wheels throughout; and
// driven head-on into the demo speed boat coming along its path, which
// stops it instead of letting it through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "AtvFixture.h"
#include "render/model/Model.h"
#include "vehicles/Kart.h"
#include "world/InstanceCollision.h"
#include "world/LevelBoat.h"
#include "world/Path.h"

namespace atv_test {
namespace {

using W = VehicleControls;

class KartRideWorld : public AtvWorld {
 protected:
  void SetUp() override {
    AtvWorld::SetUp();
    if (HasFatalFailure()) return;
    mHooks.mPointFiles.Put("vehicles\\Karts\\QX_Kart_1\\Kart.pts",
                           motorbike_test::ReadPoints(Slurp("vehicles/Karts/QX_Kart_1/Kart.pts")));
    Kart::ResetJitter();
  }
  template <typename Until>
  int RunUntil(int limit, Until until) {
    for (int i = 0; i < limit; ++i) {
      Frame(mpKart);
      if (mpKart->mModel.mRotation.row[1].y < 0.8f) {
        ADD_FAILURE() << "tipped over at frame " << i;
        return -1;
      }
      if (until()) return i + 1;
    }
    return -1;
  }
  float Heading() const {
    const cVector3& forward = mpKart->mModel.mRotation.row[2];
    return std::atan2(forward.x, forward.z);
  }
  Kart* mpKart = nullptr;
};

TEST_F(KartRideWorld, DrivesThroughATurnThenReverses) {
  mpKart = MakeKart(&mPlayer, 0, "QX_Kart_1", cVector3(5.0f, 0.3f, -60.0f), kMatrix33Identity);
  ASSERT_NE(mpKart, nullptr);
  Drive({});
  RunUntil(60, [] { return false; });
  ASSERT_EQ(mpKart->mModel.mbCrashed, 0u);
  for (int32_t w = 0; w < Kart::kWheelCount; ++w) EXPECT_TRUE(mpKart->IsWheelTouching(w)) << w;

  // Up to speed, then a right turn of at least a quarter.
  const float startHeading = Heading();
  Drive({{W::kThrottle, 0.7f}});
  ASSERT_GT(RunUntil(240, [&] { return mpKart->mModel.GetLocalVelocity().z > 3.0f; }), 0);
  Drive({{W::kThrottle, 0.5f}, {W::kSteerRight, 1.0f}});
  const int turned = RunUntil(600, [&] { return std::fabs(Heading() - startHeading) > 1.57f; });
  ASSERT_GT(turned, 0);
  // The drawn steering follows the model: the handlebars turn.
  EXPECT_NE(mpKart->mModel.mSteer, 0.0f);

  // The brake stops it, then reverse engages and it rolls backwards.
  Drive({{W::kBrake, 1.0f}});
  ASSERT_GT(RunUntil(600, [&] { return mpKart->mModel.mGearbox.mDriveMode == Gearbox::kDriveReverse; }), 0);
  RunUntil(120, [] { return false; });
  EXPECT_LT(mpKart->mModel.GetLocalVelocity().z, -0.2f);
  EXPECT_EQ(mpKart->mModel.mbCrashed, 0u);
}

TEST_F(KartRideWorld, DrivingIntoAnOncomingBoatStopsTheKart) {
  // The boat comes down the kart's lane (its hull from 0 to 0.9 high, 2.2
  // either side of its centre along the lane) at a fifth of a node a second.
  Path lane(4, -1);
  for (int i = 0; i < 4; ++i) lane.SetNode(i, {5.0f, 0.5f, -44.0f - 10.0f * i}, 0, 0, 0, 1.0f);
  ASSERT_TRUE(lane.Build());
  // The boat's ink becomes its collision mesh through the game's hooks,
  // taken down again after the boat has gone.
  struct CollisionHooks {
    CollisionHooks() { InstallInstanceCollisionHooks(); }
    ~CollisionHooks() {
      ObjectList::DeleteAutoDeleteEntities();
      SetInstanceCollisionHooks(nullptr);
    }
  } hooks;
  const std::filesystem::path boats = "Levels/Cancun/Can_Grl/Models";
  std::filesystem::create_directories(mTop / boats);
  std::filesystem::copy(std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "Content" / boats, mTop / boats,
                        std::filesystem::copy_options::recursive);
  LevelBoat* boat = CreateEntity<LevelBoat>();
  ASSERT_NE(boat, nullptr);
  ASSERT_TRUE(boat->Load("cancun speed boat", &lane, 0.2f, true));
  ASSERT_NE(boat->GetCollidingMesh(), nullptr) << "the demo boat has no collision ink";

  mpKart = MakeKart(&mPlayer, 0, "QX_Kart_1", cVector3(5.0f, 0.3f, -60.0f), kMatrix33Identity);
  ASSERT_NE(mpKart, nullptr);
  Drive({});
  RunUntil(30, [] { return false; });
  Drive({{W::kThrottle, 1.0f}});
  const float boatStart = boat->GetPosition().z;
  bool touched = false;
  float furthest = mpKart->mModel.mPosition.z;
  for (int i = 0; i < 300; ++i) {
    Frame(mpKart);
    const float stern = boat->GetPosition().z - 2.2f;
    // The kart's nose is 0.8 ahead of its centre; a little give for contact.
    ASSERT_LT(mpKart->mModel.mPosition.z + 0.8f, stern + 0.35f) << "the kart went into the boat at frame " << i;
    touched = touched || mpKart->mModel.mPosition.z + 0.8f > stern - 0.2f;
    furthest = std::max(furthest, mpKart->mModel.mPosition.z);
  }
  EXPECT_TRUE(touched) << "the kart never reached the boat";
  EXPECT_LT(boat->GetPosition().z, boatStart - 5.0f) << "the boat did not come on";
  // Full throttle against it, the kart is pushed back the way it came.
  EXPECT_LT(mpKart->mModel.mPosition.z, furthest - 2.0f) << "the boat did not push the kart back";
}

}  // namespace
}  // namespace atv_test
