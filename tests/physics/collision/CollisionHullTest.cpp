// Hulls, compounds, smash-part volumes and the inertia tensors.
#include <gtest/gtest.h>

#include "physics/body/InertiaTensors.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionCompound.h"
#include "physics/collision/CollisionHull.h"
#include "physics/collision/SmashPartCollisionVolume.h"

namespace {

// A unit cube hull (half extents 1) with its local box.
void MakeCube(CollisionHull& hull) {
  // The normals point outward and d is -1, so a point inside has a negative distance to all six
  // planes. The tests rely on the order: index 0 is the +x face and index 2 the +y face.
  const cPlane planes[6] = {{{1, 0, 0}, -1},  {{-1, 0, 0}, -1}, {{0, 1, 0}, -1},
                            {{0, -1, 0}, -1}, {{0, 0, 1}, -1},  {{0, 0, -1}, -1}};
  ASSERT_TRUE(hull.CopyPlanes(planes, 6));
  // The box is set by hand next to the planes, and the bounds checked in the tests are this box
  // moved about.
  hull.mLocalBox = cBBox({-1, -1, -1}, {1, 1, 1});
}

TEST(CollisionHull, PlacementMovesPlanesAndOnlyTranslatesTheBox) {
  CollisionHull hull;
  MakeCube(hull);
  hull.SetTransform({10, 0, 0}, cMatrix33::RotationY(0.7853982f));
  EXPECT_NEAR(hull.mpWorld[0].Dot4({10, 0, 0}), -1.0f, 1e-5f);
  EXPECT_EQ(hull.mpPrevious[0], hull.mpWorld[0]);
  // A cube turned by 45 degrees reaches 1.414 along x and z, so these bounds are smaller than the
  // placed planes.
  EXPECT_EQ(hull.mBounds, cBBox({9, -1, -1}, {11, 1, 1}));  // not rotated

  hull.MoveTo({12, 0, 0}, kMatrix33Identity);
  EXPECT_NEAR(hull.mpWorld[0].d, -13.0f, 1e-5f);
  // MoveTo joins the old box, 9 to 11, with the new one, 11 to 13, so the bounds cover the whole
  // step.
  EXPECT_EQ(hull.mBounds, cBBox({9, -1, -1}, {13, 1, 1}));
  hull.Translate({0, 5, 0});
  EXPECT_NEAR(hull.mpWorld[2].d, -6.0f, 1e-5f);
  // Translate shifts only the current placement: the top rises to 6 while the bottom stays at the
  // previous -1.
  EXPECT_EQ(hull.mBounds, cBBox({9, -1, -1}, {13, 6, 1}));
  EXPECT_EQ(hull.RayCast({0, 0, 0}, {20, 0, 0}, nullptr, 0), kRayMiss);
}

TEST(CollisionHull, DisablingCollisionAlsoLetsTheOwnerSleepWithoutGround) {
  cPhysicsBody body;
  CollisionHull hull;
  hull.mpOwner = &body;
  hull.SetCollisionDisabled(1);
  EXPECT_EQ(hull.IsCollisionDisabled(), 1u);
  EXPECT_EQ(body.mbSleepWithoutGround, 1u);
  CollisionCompound compound;
  compound.mpOwner = &body;
  // The flag on the shared body is 1 from the hull, so the 0 read below shows that the compound
  // writes it and does not merely leave it.
  compound.SetCollisionDisabled(0);
  EXPECT_EQ(compound.IsCollisionDisabled(), 0u);
  EXPECT_EQ(body.mbSleepWithoutGround, 0u);
}

TEST(CollisionCompound, BoundsComeFromTheSpheresAlone) {
  CollisionCompound compound;
  MakeCube(compound.mHull);
  const cSphere core({0, 0, 0}, 0.5f);
  ASSERT_TRUE(compound.mSpheres.CopySpheres(&core, 1));
  compound.SetTransform({0, 0, 0}, kMatrix33Identity);
  compound.MoveTo({1, 0, 0}, kMatrix33Identity);
  // The sphere covers -0.5 to 0.5 and then 0.5 to 1.5 in x. Had the hull counted, the box would
  // run from -1 to 2.
  EXPECT_EQ(compound.mBounds, cBBox({-0.5f, -0.5f, -0.5f}, {1.5f, 0.5f, 0.5f}));

  // A ray that misses the spheres: the hull wins with its never-written record.
  EXPECT_EQ(compound.RayCast({5, 5, 5}, {1, 0, 0}, nullptr, 0), kRayMiss);
  EXPECT_EQ(compound.mRayWinner, 0u);
  EXPECT_EQ(compound.GetHitTriangle(), compound.mHull.GetHitTriangle());
  // The sphere's surface is at x = 1.5, so t = (5 - 1.5) / 10 = 0.35. The hull's face at x = 2
  // would have given 0.3, so the hull is not hit.
  EXPECT_FLOAT_EQ(compound.RayCast({5, 0, 0}, {-10, 0, 0}, nullptr, 0), 0.35f);
  EXPECT_EQ(compound.mRayWinner, 1u);
  EXPECT_EQ(compound.GetHitTriangle(), compound.mSpheres.GetHitTriangle());
}

TEST(SmashPartCollisionVolume, BuildMakesSixPlanesAndNineSpheres) {
  SmashPartCollisionVolume part;
  EXPECT_EQ(part.mCompound.mbHullPriority, 1u);
  EXPECT_EQ(part.mHalfExtents, cVector3(1, 1, 1));
  part.Build(1, 2, 3);
  ASSERT_EQ(part.mCompound.mHull.mCount, 6);
  EXPECT_EQ(part.mCompound.mHull.mpLocal[3], cPlane({0, -1, 0}, -2));
  const CollisionSphereSet& spheres = part.mCompound.mSpheres;
  ASSERT_EQ(spheres.mCount, 9);
  EXPECT_FLOAT_EQ(spheres.mpLocal[0].radius, 0.4f);
  // Each corner sphere is set in by its radius and so touches the faces: 0.6 + 0.4 = 1, 1.6 + 0.4
  // = 2, 2.6 + 0.4 = 3. In the index, bit 0 flips x, bit 1 flips y and bit 2 flips z; index 8 is
  // the centre.
  EXPECT_FLOAT_EQ(spheres.mpLocal[0].centre.x, 0.6f);
  EXPECT_FLOAT_EQ(spheres.mpLocal[0].centre.y, 1.6f);
  EXPECT_FLOAT_EQ(spheres.mpLocal[0].centre.z, 2.6f);
  EXPECT_FLOAT_EQ(spheres.mpLocal[1].centre.x, -0.6f);  // (−,+,+)
  EXPECT_FLOAT_EQ(spheres.mpLocal[2].centre.y, -1.6f);  // (+,−,+)
  EXPECT_FLOAT_EQ(spheres.mpLocal[4].centre.z, -2.6f);  // (+,+,−)
  EXPECT_EQ(spheres.mpLocal[8], cSphere({0, 0, 0}, 1.0f));
}

TEST(SmashPartCollisionVolume, PlacementKeepsThePreviousPoseAndTheLocalRotation) {
  cPhysicsBody body;
  SmashPartCollisionVolume part;
  part.SetBody(&body);
  EXPECT_EQ(part.mCompound.mSpheres.mpOwner, &body);
  EXPECT_EQ(part.mCompound.mHull.mpOwner, &body);
  const cMatrix33 tilt = cMatrix33::RotationX(0.3f);
  // The local rotation is set before the placement that combines it with the body's. With an
  // identity body rotation the world rotation is exactly the tilt.
  part.SetRotation(tilt);
  part.SetTransform({1, 2, 3}, kMatrix33Identity);
  // A placement sets the previous position too, so it does not count as movement; MoveTo below
  // keeps the old one.
  EXPECT_EQ(part.mPrevPosition, cVector3(1, 2, 3));
  EXPECT_EQ(part.mWorldRotation, tilt);
  EXPECT_EQ(part.mBounds, part.mCompound.mSpheres.mBounds);
  part.MoveTo({4, 2, 3}, kMatrix33Identity);
  EXPECT_EQ(part.mPrevPosition, cVector3(1, 2, 3));
  EXPECT_EQ(part.mPosition, cVector3(4, 2, 3));
  part.Translate({0, 1, 0});
  EXPECT_EQ(part.mPosition, cVector3(4, 3, 3));
}

TEST(InertiaTensors, BoxCylinderAndPointMass) {
  cMatrix33 box;
  MakeBoxInertia(box, 12, 0.5f, 2, 3);  // the short side counts as 1
  // With the first side raised from 0.5 to 1 and 12 / 12 = 1 as factor, the moments are 4 + 9, 1 +
  // 9 and 1 + 4. The raw side would give 9.25 and 4.25 for the last two.
  EXPECT_EQ(box, cMatrix33({13, 0, 0}, {0, 10, 0}, {0, 0, 5}));

  cMatrix33 cylinder;
  MakeCylinderInertia(cylinder, 2, 1, 3);
  // The cylinder's axis is z: across it m (L² / 12 + r² / 4) = 2, along it m r² / 2 = 1.
  EXPECT_FLOAT_EQ(cylinder.row[0].x, 2 * (9.0f / 12 + 0.25f));
  EXPECT_FLOAT_EQ(cylinder.row[2].z, 1.0f);

  // A point mass at (1, 1, 0): no moment about the axis through it, the
  // full m r² about the axis at right angles to it in the plane.
  cMatrix33 point{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  // The call adds to the tensor it is given, so the tensor has to start at zero.
  AddPointMassInertia(point, 1, {1, 1, 0});
  const cVector3 along(0.70710677f, 0.70710677f, 0), across(0.70710677f, -0.70710677f, 0);
  EXPECT_NEAR(along.Dot(point.Transform(along)), 0.0f, 1e-5f);
  EXPECT_NEAR(across.Dot(point.Transform(across)), 2.0f, 1e-5f);
}

}  // namespace
