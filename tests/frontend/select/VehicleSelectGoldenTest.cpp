// The vehicle select page drawn on the software device: a bike dropped in
// and landed, a locked vehicle in the dark look with the padlock tag, and a
// variant slide half way out.
#include "frontend/select/SelectSupport.h"

namespace {

class VehicleSelectGoldenTest : public selecttest::SelectTest {};

TEST_F(VehicleSelectGoldenTest, ABikeDroppedAndLanded) {
  cVehicleSelectPage* page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Settle(page));
  EXPECT_EQ(page->mpPreview->mLocked, 0u);
  CheckGolden("vehicle_select_landed.tga");
}

TEST_F(VehicleSelectGoldenTest, ALockedVehicleGreyed) {
  cVehicleSelectPage* page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Settle(page));
  ASSERT_TRUE(page->HandleInput(Press(kActionRight)));
  ASSERT_TRUE(Settle(page));
  EXPECT_EQ(page->mpPreview->mLocked, 1u);
  CheckGolden("vehicle_select_locked.tga");
}

TEST_F(VehicleSelectGoldenTest, AVariantSlideHalfWay) {
  Lock(false, false);
  cVehicleSelectPage* page = Open();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Settle(page));
  ASSERT_TRUE(page->HandleInput(Press(kActionRight)));
  for (int frame = 0; frame < 120 && page->mpPreview->mCamera.mEye.z > -2.5f; ++frame) Frame();
  EXPECT_EQ(page->mSlideOut, 1u);
  EXPECT_LE(page->mpPreview->mCamera.mEye.z, -2.5f);
  CheckGolden("vehicle_select_slide.tga");
}

}  // namespace
