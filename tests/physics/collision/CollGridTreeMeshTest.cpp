// The grid and quadtree triangle sets and the further triangle tests.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "physics/body/BodyContact.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollGrid.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionTreeMesh.h"
#include "physics/collision/CollisionTriangle.h"
#include "physics/collision/SurfacePhysics.h"
#include "physics/collision/TriangleIntersection.h"
#include "support/DebugCapture.h"

namespace {

// A flat floor triangle (normal +y) with its corner at (x, 0, z) and legs of
// the given size along x and z.
CollisionTriangle FloorAt(float x, float z, float size = 1.0f, uint32_t material = 0) {
  CollisionTriangle t;
  // The corner order fixes the facing: (0, 0, s) x (s, 0, 0) points to +y. Swapping the last two
  // corners would turn the floor upside down.
  t.Set({x, 0, z}, {x, 0, z + size}, {x + size, 0, z}, 0);
  t.mMaterial = material;
  return t;
}

// The tests hand this array to Create and never free it, not even where Create refuses, so they
// rely on the grid taking it over.
CollisionTriangle* NewArray(const std::vector<CollisionTriangle>& triangles) {
  auto* out = new CollisionTriangle[triangles.size()];
  for (size_t i = 0; i < triangles.size(); ++i) out[i] = triangles[i];
  return out;
}

TEST(CollGrid, OneCellWhenTheCellIsLargerThanTheSet) {
  CollGrid grid;
  ASSERT_TRUE(grid.Create(NewArray({FloorAt(0, 0), FloorAt(2, 1)}), 2, 50.0f));
  EXPECT_EQ(grid.mCellCount, 1);
  // The triangles span 0 to 3 in x and 0 to 2 in z. The skin of 0.03 on each side makes that 3.06
  // by 2.06, and the larger replaces the requested 50.
  EXPECT_FLOAT_EQ(grid.mCellSize, 3.06f);  // lowered to the larger extent
  EXPECT_EQ(grid.mpCells[0].mCount, 2);
  EXPECT_EQ(grid.mpCells[0].mpIndices[0], 1u);  // highest index first
}

TEST(CollGrid, CellCountsRoundTheExtents) {
  // Extents 10 × 4 (less the skin) with cells of 4: 3 × 1 cells.
  CollGrid grid;
  // With the skin, x spans -0.03 to 9.97 and z spans -0.03 to 4.03. 10 / 4 = 2.5 rounds to 3
  // cells, while 4.06 / 4 = 1.015 rounds to 1, where rounding up would give 2.
  ASSERT_TRUE(grid.Create(NewArray({FloorAt(0, 0, 4), FloorAt(5.94f, -0.0f, 4)}), 2, 4.0f));
  EXPECT_EQ(grid.mCellsX, 3);
  EXPECT_EQ(grid.mCellsZ, 1);
  const int32_t* cells;
  // A box far larger than the grid is cut down to the cells that exist.
  EXPECT_EQ(grid.CellsInBox(cBBox({-100, -1, -100}, {100, 1, 100}), cells), 3);
  EXPECT_EQ(grid.CellsInBox(cBBox({9, -1, 0}, {9.5f, 1, 1}), cells), 1);
  EXPECT_EQ(cells[0], 2);
}

TEST(CollGrid, DegenerateTrianglesGoBehindTheCountedOnes) {
  CollisionTriangle flat;
  // Three corners on one line have no area and therefore no face normal.
  flat.Set({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 0);
  flat.mMaterial = 99;
  CollGrid grid;
  // The degenerate triangles come first in the input, so Create has to move them behind the usable
  // ones.
  ASSERT_TRUE(grid.Create(NewArray({flat, flat, FloorAt(0, 0, 1, 7), FloorAt(3, 3, 1, 8)}), 4, 1.0f));
  EXPECT_EQ(grid.mTriangleCount, 2);
  // The sum 7 + 8 holds in either order, as the test does not fix how the usable triangles are
  // arranged.
  EXPECT_EQ(grid.mpTriangles[0].mMaterial + grid.mpTriangles[1].mMaterial, 15u);
  EXPECT_EQ(grid.mpTriangles[2].mMaterial, 99u);
  EXPECT_EQ(grid.mpTriangles[3].mMaterial, 99u);

  CollGrid copy(grid);
  EXPECT_EQ(copy.mTriangleCount, 2);
  EXPECT_EQ(copy.mCellCount, grid.mCellCount);
  // The copy has a cell array of its own, so neither grid depends on the other's lifetime.
  EXPECT_NE(copy.mpCells, grid.mpCells);
}

TEST(CollGrid, RefusesCellSizesThatGiveNoOrTooManyCells) {
  // NaN fails every ordered comparison, so a plain "size <= 0" would let it through. The size 1e-6
  // over an extent of 100 asks for about 1e8 cells along each axis, far more in total than an
  // int32_t index can number.
  for (float size : {0.0f, -1.0f, NAN, 1e-6f}) {
    // The capture has to exist before Create runs, or the message would be missed.
    DebugCapture capture;
    CollGrid grid;
    EXPECT_FALSE(grid.Create(NewArray({FloorAt(0, 0, 100)}), 1, size)) << size;
    EXPECT_TRUE(capture.Contains("Collision grid")) << size;
    EXPECT_EQ(grid.mTriangleCount, 0);
  }
}

class SphereOnSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BodyContact::InitPool(BodyContact::kPoolSize);
    BodyContact::ResetPool();
    // The table is static because the test body still uses it after SetUp has returned.
    static const SurfaceMaterialProperties kTable[2] = {{1.0f, 1.0f, 1.0f, 0}, {0.5f, 0.2f, 1.0f, 0}};
    PublishSurfacePhysics(kTable, nullptr, 2);
    const cSphere sphere({0, 0, 0}, 0.5f);
    spheres.CopySpheres(&sphere, 1);
    spheres.mpOwner = &body;
    body.ResetToPose({0.3f, 0.45f, 0.3f}, kMatrix33Identity);
    spheres.SetTransform(body.mPosition, kMatrix33Identity);
  }
  // The published table is withdrawn, so later tests do not run with these materials.
  void TearDown() override { PublishSurfacePhysics(nullptr, nullptr, 0); }

  cPhysicsBody body;
  CollisionSphereSet spheres;
};

TEST_F(SphereOnSetTest, GridContactsTakeTheMaterialFactors) {
  CollGrid grid;
  ASSERT_TRUE(grid.Create(NewArray({FloorAt(0, 0, 1, 1), FloorAt(5, 5)}), 2, 1.0f));
  EXPECT_EQ(CollGrid::CollideSphereSet(spheres, grid), 1);
  const BodyContact& c = *body.mpFirstContact;
  // Floor material 1 has the factors 0.5 and 0.2. They multiply the body's friction of 1 and
  // hardness of 0.3, giving 0.5 and 0.06.
  EXPECT_FLOAT_EQ(c.mFriction, 0.5f);
  EXPECT_FLOAT_EQ(c.mRestitution, 0.2f * 0.3f);
  EXPECT_EQ(c.mMaterial, 0u);  // the grid leaves the word alone
  EXPECT_NEAR(c.mDepth, 0.05f, 1e-6f);
  EXPECT_NEAR(c.mOffset.y, -0.5f, 1e-6f);  // the sphere's lowest point
}

TEST_F(SphereOnSetTest, QuadtreeContactsCarryTheMaterialIndex) {
  // Only the first triangle lies under the sphere. The other three bring the set above the leaf
  // limit, so the contact is found through a split tree.
  std::vector<CollisionTriangle> triangles = {FloorAt(0, 0, 1, 1), FloorAt(5, 5), FloorAt(-5, 5), FloorAt(5, -5)};
  CollisionTreeMesh tree;
  ASSERT_TRUE(tree.Build(triangles.data(), 4, 8, 2));
  EXPECT_EQ(CollisionTreeMesh::CollideSphereSet(spheres, tree), 1);
  // Unlike the grid, the quadtree writes the triangle's material into the contact.
  EXPECT_EQ(body.mpFirstContact->mMaterial, 1u);
}

TEST(CollisionTreeMesh, SmallSetsAndZeroDepthAreASingleLeaf) {
  std::vector<CollisionTriangle> triangles = {FloorAt(0, 0), FloorAt(10, 0), FloorAt(0, 10), FloorAt(10, 10)};
  // In the first pair four triangles stay under the leaf limit of 10. In the second the limit of 1
  // asks for a split, but a depth of 0 forbids it.
  for (auto [depth, leafLimit] : {std::pair{8, 10}, std::pair{0, 1}}) {
    CollisionTreeMesh tree;
    ASSERT_TRUE(tree.Build(triangles.data(), 4, depth, leafLimit));
    EXPECT_EQ(tree.mNodeCount, 1);
    EXPECT_EQ(tree.mpRoot->mCount, 4);
    EXPECT_EQ(tree.mDepth, 0);
    // The statistics call returns the largest triangle count found in a leaf, here the whole set.
    EXPECT_EQ(tree.ComputeStatistics(), 4);
  }
}

TEST(CollisionTreeMesh, QuadrantsTakeTheirTrianglesInOrder) {
  // One triangle per quadrant corner; leaf limit 2 forces a split.
  std::vector<CollisionTriangle> triangles = {FloorAt(9, 9, 1, 3), FloorAt(0, 0, 1, 1), FloorAt(0, 9, 1, 2),
                                              FloorAt(9, 0, 1, 4)};
  CollisionTreeMesh tree;
  ASSERT_TRUE(tree.Build(triangles.data(), 4, 4, 2));
  // The root and four children, each child holding one triangle.
  EXPECT_EQ(tree.mNodeCount, 5);
  EXPECT_EQ(tree.mDepth, 1);
  // (low x, low z), (low x, high z), (high x, high z), (high x, low z).
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(triangles[i].mMaterial, i + 1);
  for (int q = 0; q < 4; ++q) {
    ASSERT_NE(tree.mpRoot->mpChildren[q], nullptr);
    EXPECT_EQ(tree.mpRoot->mpChildren[q]->mFirst, q);
  }
  const TreeMeshNode* const* leaves;
  EXPECT_EQ(tree.GetLeavesInBox(cBBox({0, -1, 0}, {1, 1, 1}), leaves), 1);
  EXPECT_EQ(leaves[0]->mFirst, 0);
}

TEST(CollisionTreeMesh, ATieGoesToTheEarlierQuadrant) {
  // The middle triangle straddles all four quadrants equally.
  std::vector<CollisionTriangle> triangles = {FloorAt(-10, -10, 1, 1), FloorAt(9, 9, 1, 2),
                                              FloorAt(-0.5f, -0.5f, 1, 3)};
  CollisionTreeMesh tree;
  // Three triangles with a leaf limit of 3 still split: a node stays a leaf only while it holds
  // fewer than the limit.
  ASSERT_TRUE(tree.Build(triangles.data(), 3, 4, 3));
  // The straddling triangle joins the one at (-10, -10). A quadrant without triangles gets no
  // child node at all.
  EXPECT_EQ(tree.mpRoot->mpChildren[0]->mCount, 2);
  EXPECT_EQ(tree.mpRoot->mpChildren[1], nullptr);
}

TEST(CollisionTreeMesh, WrittenNodesLinkBackIntoTheSameTree) {
  std::vector<CollisionTriangle> triangles;
  for (int i = 0; i < 40; ++i)
    triangles.push_back(FloorAt(static_cast<float>(i % 8) * 2, static_cast<float>(i / 8) * 2));
  CollisionTreeMesh tree;
  ASSERT_TRUE(tree.Build(triangles.data(), 40, 6, 3));
  std::vector<TreeMeshNode> array(static_cast<size_t>(tree.mNodeCount));
  // Children are written before their parent, so the root ends up last and every child index is
  // lower than its parent's.
  EXPECT_EQ(CollisionTreeMesh::WriteNodes(tree.mpRoot, array.data(), tree.mNodeCount, 0, false), tree.mNodeCount);
  // With room for one node too few the call reports -1. The same array is linked next, so the
  // refusal must not spoil what the first call wrote.
  EXPECT_EQ(CollisionTreeMesh::WriteNodes(tree.mpRoot, array.data(), tree.mNodeCount - 1, 0, false), -1);
  CollisionTreeMesh::LinkNodes(&array.back(), array.data(), tree.mNodeCount);
  CollisionTreeMesh copy;
  copy.SetData(triangles.data(), 40, array.data(), tree.mNodeCount);
  EXPECT_EQ(copy.ComputeStatistics(), tree.mLargestNodeTriangleCount);
  EXPECT_EQ(copy.mDepth, tree.mDepth);
  const cBBox box({3, -1, 3}, {5, 1, 5});
  const TreeMeshNode* const* leaves;
  const int fromTree = tree.GetLeavesInBox(box, leaves);
  EXPECT_GT(fromTree, 0);
  // Only the number of leaves is compared, because the nodes of the copy live at other addresses.
  EXPECT_EQ(copy.GetLeavesInBox(box, leaves), fromTree);
  // A child index at or above its parent's is not followed.
  array.back().mChildIndices[0] = tree.mNodeCount - 1;
  CollisionTreeMesh::LinkNodes(&array.back(), array.data(), tree.mNodeCount);
  EXPECT_EQ(array.back().mpChildren[0], nullptr);
}

TEST(TriangleTests, SweptSphereMeetsFaceEdgeOrNothing) {
  const CollisionTriangle t = FloorAt(0, 0, 2);
  float depth, planeDepth;
  cPlane plane;
  // Straight down onto the middle of the face.
  ASSERT_EQ(SweepSphereTriangle(t, {0.5f, 1.0f, 0.5f}, {0.5f, 0.4f, 0.5f}, 0.5f, depth, planeDepth, plane), 1u);
  EXPECT_EQ(plane.normal, cVector3(0, 1, 0));
  // The depth is the radius less the height at the end of the sweep, 0.5 - 0.4. The plane depth
  // uses the start height instead: 0.5 - 1.0 = -0.5.
  EXPECT_FLOAT_EQ(depth, 0.1f);
  EXPECT_FLOAT_EQ(planeDepth, -0.5f);
  // Onto edge 0 (x = 0) from outside the face: a plane through the edge point.
  ASSERT_EQ(SweepSphereTriangle(t, {-0.6f, 0.0f, 1.0f}, {-0.3f, 0.0f, 1.0f}, 0.5f, depth, planeDepth, plane), 1u);
  EXPECT_NEAR(plane.normal.x, -1.0f, 1e-5f);
  EXPECT_NEAR(plane.Dot4({0, 0, 1.0f}), 0.0f, 1e-5f);
  // The centre ends 0.3 from the edge, so the overlap is 0.5 - 0.3 = 0.2.
  EXPECT_NEAR(depth, 0.2f, 1e-5f);
  // Moving away from the edge: nothing.
  EXPECT_EQ(SweepSphereTriangle(t, {-0.3f, 0.0f, 1.0f}, {-0.6f, 0.0f, 1.0f}, 0.5f, depth, planeDepth, plane), 0u);
}

TEST(TriangleTests, IndexedTriangleFollowsTheSphereRules) {
  const CollisionTriangle t = FloorAt(0, 0, 2);
  const cVector3 normals[4] = {t.mFace.normal, t.mEdges[0].normal, t.mEdges[1].normal, t.mEdges[2].normal};
  // An indexed triangle holds four numbers into a shared table of normals, face first and then the
  // edges, together with its own plane distances.
  IndexedTriangle indexed{{0, 1, 2, 3}, {t.mFace.d, t.mEdges[0].d, t.mEdges[1].d, t.mEdges[2].d}, t.mBounds, 0};
  const IndexedTriangleSet set{&indexed, 1, normals, 4};
  // The sphere stands still beyond edge 0, at a distance of 0.424 from it, so the comparison goes
  // through the edge rule and not the simpler face rule.
  const cVector3 from(-0.3f, 0.3f, 1.0f), to(-0.3f, 0.3f, 1.0f);
  float d1, p1, d2, p2;
  cPlane a, b;
  ASSERT_EQ(t.SphereContact(from, to, 0.5f, d1, p1, a), 1u);
  ASSERT_EQ(IndexedTriangleSphereContact(set, 0, from, to, 0.5f, d2, p2, b), 1u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(d1, d2);
  // The set has one triangle, so index 1 is outside and must be refused.
  EXPECT_EQ(IndexedTriangleSphereContact(set, 1, from, to, 0.5f, d2, p2, b), 0u);
  // The set points at this triangle and sees the change. With four normals the last valid index is
  // 3.
  indexed.mNormalIndex[2] = 4;
  EXPECT_EQ(IndexedTriangleSphereContact(set, 0, from, to, 0.5f, d2, p2, b), 0u);
}

TEST(TriangleTests, DiscLyingFlatTestsItsCentreAndAStandingDiscItsLowestRimPoint) {
  const CollisionTriangle t = FloorAt(-5, -5, 20);
  float depth, planeDepth;
  cVector3 point;
  cPlane plane;
  // Axle along the normal: w = 0, the tube sphere sits at the centre.
  const cMatrix33 flat{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  ASSERT_EQ(DiscTriangleContact(t, flat, {0, 0.2f, 0}, {0, 0.2f, 0}, 1.0f, 0.25f, depth, planeDepth, point, plane), 1u);
  // The point is given relative to the centre, a tube radius below it. With the centre at 0.2 the
  // overlap is 0.25 - 0.2 = 0.05.
  EXPECT_NEAR(point.y, -0.25f, 1e-6f);
  EXPECT_NEAR(depth, 0.05f, 1e-6f);
  EXPECT_EQ(SphereTriangleBacksideFactor, 1.0f);
  // A standing wheel (axle along x): the rim point below the centre.
  const cMatrix33 wheel{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  ASSERT_EQ(DiscTriangleContact(t, wheel, {0, 1.2f, 0}, {0, 1.2f, 0}, 1.0f, 0.25f, depth, planeDepth, point, plane),
            1u);
  // Disc radius and tube radius add up to 1.25 below the centre at 1.2, again an overlap of 0.05.
  EXPECT_NEAR(point.y, -1.25f, 1e-5f);
  EXPECT_NEAR(depth, 0.05f, 1e-5f);

  const cVector3* points;
  EXPECT_EQ(DiscRimContacts(t, wheel, {0, 1.2f, 0}, {0, 1.2f, 0}, 1.0f, 0.25f, depth, planeDepth, points, plane), 1);
  EXPECT_NEAR(points[0].y, -1.25f, 1e-5f);
  EXPECT_EQ(DiscRimContacts(t, wheel, {0, 5, 0}, {0, 5, 0}, 1.0f, 0.25f, depth, planeDepth, points, plane), 0);
  // With no rim point in reach the depth is still written, as a large negative number, so read it
  // only together with the returned count.
  EXPECT_EQ(depth, -100000.0f);
}

}  // namespace
