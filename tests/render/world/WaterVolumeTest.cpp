// Water volumes: the horizontal extent test, the height above the surface
// and the level comparison, for an upright box and a turned one.
#include "render/world/WaterVolume.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

WaterBox Upright() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 10, 2, 10}; }

TEST(WaterVolume, SpheresAgainstAnUprightBox) {
  WaterVolume water;
  EXPECT_EQ(water.mFlags, 0u);
  water.SetFromBox(Upright());
  EXPECT_EQ(water.mSurfaceCentre, cVector3(0, 1, 0));
  struct Case {
    float x, y, z, r, level;
    int32_t result;
    float height;  // when inside
  };
  const Case cases[] = {
      {4.4f, 3, 0, 0.5f, 2.5f, WaterVolume::kAtOrBelowLevel, 2},
      {4.4f, 3, 0, 0.5f, 1.5f, WaterVolume::kAboveLevel, 2},
      {4.4f, 3, 0, 0.5f, 2.0f, WaterVolume::kAtOrBelowLevel, 2},  // at the level
      {5.5f, 3, 0, 0.5f, 2.5f, WaterVolume::kOutside, 0},
      {0, 3, -5.5f, 0.5f, 2.5f, WaterVolume::kOutside, 0},         // |d| - r equals the half extent
      {0, -40, 0, 0.5f, 0.0f, WaterVolume::kAtOrBelowLevel, -41},  // however deep
  };
  for (const Case& c : cases) {
    const float sphere[4] = {c.x, c.y, c.z, c.r};
    float height = 123.0f;
    EXPECT_EQ(water.TestSphere(sphere, c.level, &height), c.result) << c.x << " " << c.z;
    EXPECT_FLOAT_EQ(height, c.result == WaterVolume::kOutside ? 123.0f : c.height) << "untouched when outside";
  }
}

TEST(WaterVolume, ATurnedBoxTestsAlongItsOwnAxes) {
  // A quarter turn about y: the box is 2 wide along world x, 10 along z.
  WaterBox box = {{100, 5, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, 10, 4, 2};
  WaterVolume water;
  water.SetFromBox(box);
  const float inside[4] = {100.5f, 9, 4, 0.1f}, outside[4] = {102, 9, 0, 0.5f};
  float height = 0;
  EXPECT_EQ(water.TestSphere(inside, 0, &height), WaterVolume::kAboveLevel);
  EXPECT_FLOAT_EQ(height, 2.0f);
  EXPECT_EQ(water.TestSphere(outside, 0, &height), WaterVolume::kOutside);
}

}  // namespace
