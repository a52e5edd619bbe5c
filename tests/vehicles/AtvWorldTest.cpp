// The demo ATV ridden through the world step on the scenes' skin from the
// pad's control block: it stays on its wheels from a standstill at half
// throttle, reverses on a held brake once stopped, and lifts its front
// wheels into a wheelie on full throttle leaning back.
#include <gtest/gtest.h>

#include "AtvFixture.h"

namespace atv_test {
namespace {

using W = VehicleControls;

class AtvRideWorld : public AtvWorld {
 protected:
  template <typename Until>
  int RunUntil(int limit, Until until) {
    for (int i = 0; i < limit; ++i) {
      Frame(mpAtv);
      if (until()) return i + 1;
    }
    return -1;
  }
  bool Upright() const { return mpAtv->mModel.mRotation.row[1].y > 0.8f; }
  Atv* mpAtv = nullptr;
};

TEST_F(AtvRideWorld, HalfThrottleFromAStandstillKeepsItOnItsWheels) {
  mpAtv = MakeQuad(cVector3(5.0f, 0.6f, -60.0f));
  ASSERT_NE(mpAtv, nullptr);
  Drive({});
  RunUntil(60, [] { return false; });
  ASSERT_EQ(mpAtv->mModel.mbCrashed, 0u);
  ASSERT_TRUE(Upright());
  const float startZ = mpAtv->mModel.mPosition.z;
  Drive({{W::kThrottle, 0.5f}});
  for (int i = 0; i < 180; ++i) {
    Frame(mpAtv);
    ASSERT_TRUE(Upright()) << "frame " << i;
  }
  EXPECT_EQ(mpAtv->mModel.mbCrashed, 0u);
  EXPECT_GT(mpAtv->mModel.mPosition.z, startZ + 1.0f);
  for (int32_t w = 0; w < Atv::kWheelCount; ++w) EXPECT_TRUE(mpAtv->IsWheelTouching(w)) << w;
}

TEST_F(AtvRideWorld, AHeldBrakeStopsThenReversesAfterThreeTenthsOfASecond) {
  mpAtv = MakeQuad(cVector3(5.0f, 0.6f, -60.0f));
  ASSERT_NE(mpAtv, nullptr);
  Drive({});
  RunUntil(60, [] { return false; });
  // Rolling forwards clears the reverse timer.
  Drive({{W::kThrottle, 1.0f}});
  ASSERT_GT(RunUntil(240, [&] { return mpAtv->mModel.GetLocalVelocity().z > 2.0f; }), 0);
  Drive({{W::kBrake, 1.0f}});
  const int stopped = RunUntil(300, [&] { return mpAtv->mModel.GetLocalVelocity().z < 0.8938889f; });
  ASSERT_GT(stopped, 0);
  EXPECT_NE(mpAtv->mModel.mGearbox.mDriveMode, Gearbox::kDriveReverse);
  const int reversing = RunUntil(240, [&] { return mpAtv->mModel.mGearbox.mDriveMode == Gearbox::kDriveReverse; });
  ASSERT_GT(reversing, 0);
  EXPECT_GE(reversing, 17);  // 0.3 s nearly stopped
  RunUntil(120, [] { return false; });
  EXPECT_LT(mpAtv->mModel.GetLocalVelocity().z, -0.2f);
  EXPECT_TRUE(Upright());
  EXPECT_EQ(mpAtv->mModel.mbCrashed, 0u);
}

TEST_F(AtvRideWorld, FullThrottleLeaningBackLiftsAWheelie) {
  mpAtv = MakeQuad(cVector3(5.0f, 0.6f, -60.0f));
  ASSERT_NE(mpAtv, nullptr);
  Drive({});
  RunUntil(60, [] { return false; });
  Drive({{W::kThrottle, 1.0f}, {W::kLeanBack, 1.0f}});
  const int wheelie = RunUntil(300, [&] { return mpAtv->IsWheelie(); });
  ASSERT_GT(wheelie, 0);
  EXPECT_TRUE(mpAtv->IsOnRearWheelsOnly());
  EXPECT_GE(Count("BeginTrick 1"), 1u);
}

}  // namespace
}  // namespace atv_test
