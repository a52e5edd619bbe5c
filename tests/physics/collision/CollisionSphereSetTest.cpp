// Sphere sets: arrays, placement and bounds, and the ray cast with its
// tangent triangle.
#include <gtest/gtest.h>

#include "physics/collision/CollisionSphereSet.h"

namespace {

const cSphere kTwo[2] = {{{0, 0, 0}, 1.0f}, {{3, 0, 0}, 0.5f}};

TEST(CollisionSphereSet, StartsEmptyAndAnEmptySetNeverGetsBounds) {
  CollisionSphereSet set;
  EXPECT_EQ(set.mType, kVolumeSphereSet);
  EXPECT_EQ(set.mpLocal, nullptr);
  EXPECT_EQ(set.mCount, 0);
  set.SetTransform({1, 2, 3}, kMatrix33Identity);
  set.MoveTo({2, 2, 3}, kMatrix33Identity);
  EXPECT_EQ(set.mBounds.min.x, 9e30f);
  EXPECT_EQ(set.RayCast({0, 5, 0}, {0, -10, 0}, nullptr, 0), kRayMiss);
}

TEST(CollisionSphereSet, AllocateKeepsArraysOfTheSameCountAndReplacesOthers) {
  CollisionSphereSet set;
  ASSERT_TRUE(set.Allocate(2));
  const cSphere* local = set.mpLocal;
  const cSphere* world = set.mpWorld;
  ASSERT_TRUE(set.Allocate(2));
  EXPECT_EQ(set.mpLocal, local);
  EXPECT_EQ(set.mpWorld, world);
  ASSERT_TRUE(set.Allocate(3));
  EXPECT_EQ(set.mCount, 3);
  EXPECT_EQ(set.mbOwnsLocal, 1u);

  // A borrowed local array is dropped, not freed (ASan would catch a free).
  cSphere borrowed[2] = {kTwo[0], kTwo[1]};
  ASSERT_TRUE(set.UseSpheres(borrowed, 2));
  EXPECT_EQ(set.mpLocal, borrowed);
  EXPECT_EQ(set.mbOwnsLocal, 0u);
  ASSERT_TRUE(set.Allocate(2));
  EXPECT_NE(set.mpLocal, borrowed);
  ASSERT_TRUE(set.Allocate(0));
  EXPECT_EQ(set.mpLocal, nullptr);
  EXPECT_NE(set.mpWorld, nullptr);  // the world arrays stay
}

TEST(CollisionSphereSet, PlacementKeepsThePreviousSpheresAndSweptBounds) {
  CollisionSphereSet set;
  ASSERT_TRUE(set.CopySpheres(kTwo, 2));
  set.SetTransform({0, 10, 0}, cMatrix33::RotationY(1.5707964f));
  EXPECT_NEAR(set.mpWorld[1].centre.z, -3.0f, 1e-5f);  // local x turned a quarter about y
  EXPECT_EQ(set.mpPrevious[1].centre, set.mpWorld[1].centre);
  EXPECT_EQ(set.mPreviousBox.min.x, 9e30f);

  set.MoveTo({5, 10, 0}, kMatrix33Identity);
  EXPECT_EQ(set.mpWorld[1].centre, cVector3(8, 10, 0));
  EXPECT_NEAR(set.mpPrevious[1].centre.z, -3.0f, 1e-5f);
  EXPECT_NEAR(set.mBounds.min.z, -3.5f, 1e-5f);  // the old placement
  EXPECT_FLOAT_EQ(set.mBounds.max.x, 8.5f);      // the new one

  set.Translate({0, 0, 10});
  EXPECT_EQ(set.mpWorld[0].centre, cVector3(5, 10, 10));
  EXPECT_FLOAT_EQ(set.mBounds.max.z, 11.0f);
  EXPECT_NEAR(set.mBounds.min.z, -3.5f, 1e-5f);  // the previous box did not move

  set.UpdateTransform({0, 0, 0}, kMatrix33Identity);
  EXPECT_EQ(set.mpWorld[0].centre, cVector3(0, 0, 0));
  EXPECT_NEAR(set.mpPrevious[1].centre.z, -3.0f, 1e-5f);
}

TEST(CollisionSphereSet, RayCastFindsTheNearestSphere) {
  CollisionSphereSet set;
  ASSERT_TRUE(set.CopySpheres(kTwo, 2));
  set.SetTransform({0, 0, 0}, kMatrix33Identity);
  // From the right: the small sphere at x = 3 comes first.
  EXPECT_FLOAT_EQ(set.RayCast({10, 0, 0}, {-20, 0, 0}, nullptr, 0), (10.0f - 3.5f) / 20.0f);
  const CollisionTriangle* hit = set.GetHitTriangle();
  EXPECT_NEAR(hit->mFace.normal.x, 1.0f, 1e-5f);
  EXPECT_NEAR(hit->mFace.Dot4({3.5f, 0, 0}), 0.0f, 1e-5f);
  EXPECT_EQ(set.RayCast({10, 5, 0}, {-20, 0, 0}, nullptr, 0), kRayMiss);
}

TEST(CollisionSphereSet, RayFromInsideReportsTheExitWithANegativeParameter) {
  CollisionSphereSet set;
  ASSERT_TRUE(set.CopySpheres(kTwo, 1));
  set.SetTransform({0, 0, 0}, kMatrix33Identity);
  const float t = set.RayCast({0, 0, 0}, {0, 0, 4}, nullptr, 0);
  EXPECT_FLOAT_EQ(t, -0.25f);
  EXPECT_NEAR(set.GetHitTriangle()->mFace.Dot4({0, 0, 1}), 0.0f, 1e-5f);
  EXPECT_NEAR(set.GetHitTriangle()->mFace.normal.z, 1.0f, 1e-5f);
}

TEST(CollisionSphereSet, TangentTriangleAtTheTopAndTheBottom) {
  CollisionSphereSet set;
  ASSERT_TRUE(set.CopySpheres(kTwo, 1));
  set.SetTransform({0, 0, 0}, kMatrix33Identity);
  // The top (normal +y): reference axis +x, a well-formed triangle.
  EXPECT_FLOAT_EQ(set.RayCast({0, 5, 0}, {0, -10, 0}, nullptr, 0), 0.4f);
  EXPECT_NEAR(set.GetHitTriangle()->mFace.normal.y, 1.0f, 1e-5f);
  EXPECT_LT(set.GetHitTriangle()->mBounds.min.x, set.GetHitTriangle()->mBounds.max.x);
  // The bottom (normal exactly −y): the reference axis is +y, the corners
  // coincide and the triangle is rejected: zero face, empty bounds.
  EXPECT_FLOAT_EQ(set.RayCast({0, -5, 0}, {0, 10, 0}, nullptr, 0), 0.4f);
  EXPECT_EQ(set.GetHitTriangle()->mFace.normal, cVector3(0, 0, 0));
  EXPECT_EQ(set.GetHitTriangle()->mBounds.min.y, 9e30f);
}

}  // namespace
