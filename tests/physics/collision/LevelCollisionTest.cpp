// The level's ground bounds: the box round its skin and its static
// instances, which tells when a vehicle has left the level.
#include "physics/collision/LevelCollision.h"

#include <gtest/gtest.h>

namespace {

// Mesh bounds stand a little proud of their triangles.
constexpr float kPad = 0.05f;

class LevelGroundBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skin: a floor quad at y = -2 over x, z in [-10, 10].
    const cVector3 a(-10, -2, -10), b(-10, -2, 10), c(10, -2, 10), d(10, -2, -10);
    mFloor[0].Set(a, b, c, 0);
    mFloor[1].Set(a, c, d, 0);
    ASSERT_NE(mSkin.Create(mFloor, 2, CollisionTriMesh::kModelLeafSize), 0u);
    // A static instance: a ramp beyond the floor, from x = 20 to 30, up to y = 5.
    const cVector3 e(20, 0, 0), f(30, 5, 0), g(30, 5, 4);
    mRamp[0].Set(e, f, g, 0);
    ASSERT_NE(mInstance.Create(mRamp, 1, CollisionTriMesh::kModelLeafSize), 0u);
  }
  void TearDown() override { SetLevelCollision(nullptr); }

  CollisionTriangle mFloor[2];
  CollisionTriangle mRamp[1];
  CollisionTriMesh mSkin;
  CollisionTriMesh mInstance;
  LevelCollision mLevel;
};

TEST_F(LevelGroundBoundsTest, CoversTheSkinAndTheStaticInstances) {
  LevelSpatialTable statics;
  const CollisionTriMesh* instances[] = {&mInstance, nullptr};
  ASSERT_TRUE(statics.Build(instances, 2));
  mLevel.mpSkin = &mSkin;
  mLevel.mpStatics = &statics;
  SetLevelCollision(&mLevel);
  cBBox bounds;
  ASSERT_TRUE(GetLevelGroundBounds(bounds));
  EXPECT_NEAR(bounds.min.x, -10.0f, kPad);
  EXPECT_NEAR(bounds.max.x, 30.0f, kPad);
  EXPECT_NEAR(bounds.min.y, -2.0f, kPad);
  EXPECT_NEAR(bounds.max.y, 5.0f, kPad);
  EXPECT_NEAR(bounds.min.z, -10.0f, kPad);
  EXPECT_NEAR(bounds.max.z, 10.0f, kPad);
  // A freed table adds nothing.
  statics.Free();
  ASSERT_TRUE(GetLevelGroundBounds(bounds));
  EXPECT_NEAR(bounds.max.x, 10.0f, kPad);
  SetLevelCollision(nullptr);
}

TEST_F(LevelGroundBoundsTest, NoLevelOrNoGroundGivesNone) {
  cBBox bounds;
  SetLevelCollision(nullptr);
  EXPECT_FALSE(GetLevelGroundBounds(bounds));
  SetLevelCollision(&mLevel);
  EXPECT_FALSE(GetLevelGroundBounds(bounds));
}

}  // namespace
