// Collision triangles, the box-tree mesh, its queries and ray cast, and the
// collision skin reader.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/WorkingFrame.h"
#include "physics/collision/CollisionTriMesh.h"
#include "support/DebugCapture.h"
#include "tests/physics/PhysicsScene.h"

namespace {

// The triangle (0,0,0) (0,0,1) (1,0,0): normal +y, edges facing outward.
CollisionTriangle Floor() {
  CollisionTriangle t;
  // A fatal assertion needs a function that returns nothing, so this helper can only use the
  // EXPECT form.
  EXPECT_EQ(t.Set({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0), 1u);
  t.mMaterial = 0;
  return t;
}

// n triangles in a row along x, one unit apart.
std::vector<CollisionTriangle> Row(int n) {
  std::vector<CollisionTriangle> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i);
    out[i].Set({x, 0, 0}, {x, 0, 1}, {x + 0.5f, 0, 0}, 0);
    // The material keeps the place in the original row, so a test can still tell the triangles
    // apart after Create has reordered them.
    out[i].mMaterial = static_cast<uint32_t>(i);
  }
  return out;
}

TEST(CollisionTriangle, SetBuildsFacingPlanesAndSkinnedBounds) {
  const CollisionTriangle t = Floor();
  EXPECT_EQ(t.mFace.normal, cVector3(0, 1, 0));
  EXPECT_EQ(t.mFace.d, 0.0f);
  // The edge planes face outward, so a point over the face is on the negative side of all three.
  EXPECT_LT(t.mEdges[0].Dot4({0.2f, 0, 0.2f}), 0.0f);
  EXPECT_LT(t.mEdges[1].Dot4({0.2f, 0, 0.2f}), 0.0f);
  EXPECT_LT(t.mEdges[2].Dot4({0.2f, 0, 0.2f}), 0.0f);
  EXPECT_GT(t.mEdges[0].Dot4({-1, 0, 0.5f}), 0.0f);  // edge 0 runs along x = 0
  // The skin of 0.03 on every side gives a flat triangle a box with some thickness.
  EXPECT_EQ(t.mBounds.min, cVector3(-0.03f, -0.03f, -0.03f));
  EXPECT_EQ(t.mBounds.max, cVector3(1.03f, 0.03f, 1.03f));

  CollisionTriangle degenerate;
  EXPECT_EQ(degenerate.Set({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, 0), 0u);
  EXPECT_EQ(degenerate.mFace.normal, cVector3(0, 0, 0));
  // The bounds of a rejected triangle stay empty, with the minimum at a huge value, so box tests
  // pass over it.
  EXPECT_EQ(degenerate.mBounds.min.x, 9e30f);

  cVector3 v;
  ASSERT_TRUE(t.GetVertex(0, v));  // corner 1
  EXPECT_NEAR(v.z, 1.0f, 1e-5f);
}

// The result is the fraction of the way from start to end: from y = -1 to y = 3 the plane is
// crossed after 1 / 4. A start exactly on the plane counts only when the segment leaves to the
// back.
TEST(CollisionTriangle, SegmentHitIsTwoSidedAndCountsTheEdge) {
  const CollisionTriangle t = Floor();
  struct Case {
    cVector3 start, end;
    uint32_t hit;
    float t;
  };
  const Case cases[] = {
      {{0.2f, 1, 0.2f}, {0.2f, -1, 0.2f}, 1, 0.5f},   // from the front
      {{0.2f, -1, 0.2f}, {0.2f, 3, 0.2f}, 1, 0.25f},  // from the back
      {{0, 1, 0.5f}, {0, -1, 0.5f}, 1, 0.5f},         // exactly on edge 0
      {{-0.1f, 0, 0.2f}, {0.8f, 0, 0.2f}, 0, 0},      // lying in the plane
      {{2, 1, 2}, {2, -1, 2}, 0, 0},                  // beside the triangle
      {{0.2f, 0, 0.2f}, {0.2f, 1, 0.2f}, 0, 0},       // from the plane to the front
      {{0.2f, 0, 0.2f}, {0.2f, -1, 0.2f}, 1, 0.0f},   // from the plane to the back
  };
  for (const Case& c : cases) {
    float at = -1;
    EXPECT_EQ(t.SegmentHit(c.start, c.end, at), c.hit) << c.start.x << " " << c.start.y;
    // The fraction is compared only for hits; on a miss the test makes no demand on it.
    if (c.hit) {
      EXPECT_FLOAT_EQ(at, c.t);
    }
  }
}

// A contact reaches 0.03 beyond the radius: with a radius of 0.5, a centre 0.54 above the face is
// just too far. The depth comes from the end position and the plane depth from the start.
TEST(CollisionTriangle, SphereContactOnFaceEdgeAndCorner) {
  const CollisionTriangle t = Floor();
  float depth, planeDepth;
  cPlane plane;
  // Over the face, pressed 0.1 in.
  ASSERT_EQ(t.SphereContact({0.3f, 0.5f, 0.3f}, {0.3f, 0.4f, 0.3f}, 0.5f, depth, planeDepth, plane), 1u);
  EXPECT_EQ(plane.normal, cVector3(0, 1, 0));
  EXPECT_FLOAT_EQ(depth, 0.1f);
  EXPECT_FLOAT_EQ(planeDepth, 0.0f);
  // Beyond edge 0 (x < 0): a plane through the nearest edge point.
  ASSERT_EQ(t.SphereContact({-0.3f, 0.3f, 0.5f}, {-0.3f, 0.3f, 0.5f}, 0.5f, depth, planeDepth, plane), 1u);
  // The centre is 0.3 to the left of the edge and 0.3 above it, so the normal leans 45 degrees and
  // the distance is sqrt(0.18) = 0.424.
  EXPECT_NEAR(plane.normal.x, -0.70710677f, 1e-5f);
  EXPECT_NEAR(plane.normal.y, 0.70710677f, 1e-5f);
  EXPECT_NEAR(depth, 0.5f - 0.42426407f, 1e-5f);
  EXPECT_NEAR(plane.Dot4({0, 0, 0.5f}), 0.0f, 1e-5f);
  // Beyond two edges (the corner region): nothing.
  EXPECT_EQ(t.SphereContact({-0.2f, 0.2f, -0.2f}, {-0.2f, 0.2f, -0.2f}, 0.5f, depth, planeDepth, plane), 0u);
  // Coming from more than r + 0.03 behind the face: nothing.
  EXPECT_EQ(t.SphereContact({0.3f, -0.6f, 0.3f}, {0.3f, 0.2f, 0.3f}, 0.5f, depth, planeDepth, plane), 0u);
  // Above the skin: nothing.
  EXPECT_EQ(t.SphereContact({0.3f, 0.6f, 0.3f}, {0.3f, 0.54f, 0.3f}, 0.5f, depth, planeDepth, plane), 0u);
}

TEST(CollisionTriangle, TransformPlanesMovesIntoTheWorldAndEmptiesTheBounds) {
  CollisionTriangle t = Floor();
  const cMatrix33 quarter = cMatrix33::RotationZ(1.5707964f);
  // Only the planes are moved. The old box would no longer fit, so it is emptied, and the triangle
  // must not go through a box test afterwards.
  t.TransformPlanes({0, 0, 5}, &quarter);
  EXPECT_NEAR(t.mFace.normal.x, -1.0f, 1e-6f);
  EXPECT_EQ(t.mBounds.min.x, 9e30f);
  // Null uses the working frame's rotation, which the call above set.
  CollisionTriangle u = Floor();
  // This call gets its rotation from the shared working frame, so it must directly follow the one
  // above; another use of the frame in between would change the result.
  u.TransformPlanes({0, 0, 5}, nullptr);
  EXPECT_EQ(u.mFace.normal, t.mFace.normal);
  EXPECT_FLOAT_EQ(u.mEdges[1].d, t.mEdges[1].d);
}

TEST(CollisionTriMesh, NodeCountsAndLeafSplits) {
  // A set above the limit is split in four until the leaves are small enough: 100 gives 25, then
  // about 6, so 1 + 4 + 16 = 21 nodes. 1000 needs two more levels: 21 + 64 + 256 = 341.
  EXPECT_EQ(CollisionTriMesh::CountNodes(10, 10), 1);
  EXPECT_EQ(CollisionTriMesh::CountNodes(11, 10), 5);
  EXPECT_EQ(CollisionTriMesh::CountNodes(100, 10), 21);
  EXPECT_EQ(CollisionTriMesh::CountNodes(1000, 10), 341);

  // The sizes lie on and around the leaf limit of 10. Two triangles with a limit of 1 are the
  // extreme case, a split into four children with too few triangles to fill them.
  for (int n : {10, 11, 100, 1000, 6, 2}) {
    std::vector<CollisionTriangle> triangles = Row(n);
    CollisionTriMesh mesh;
    ASSERT_EQ(mesh.Create(triangles.data(), n, n == 2 ? 1 : 10), 1u);
    EXPECT_EQ(mesh.mNodeCount, CollisionTriMesh::CountNodes(n, n == 2 ? 1 : 10));
    int held = 0;
    // The counts of all leaves must add up to the input, so the splits neither lose a triangle nor
    // count one twice.
    for (int i = 0; i < mesh.mNodeCount; ++i) held += mesh.mpNodes[i].IsLeaf() ? mesh.mpNodes[i].mCount : 0;
    EXPECT_EQ(held, n);
  }
  std::vector<CollisionTriangle> eleven = Row(11);
  CollisionTriMesh mesh;
  mesh.Create(eleven.data(), 11, 10);
  ASSERT_EQ(mesh.mNodeCount, 5);
  const BoxTreeNode& root = mesh.mpNodes[0];
  EXPECT_EQ(root.mCount, 0);
  // Inner nodes hold no triangles of their own: the count is 0, which marks them as inner, and the
  // first index is -1.
  EXPECT_EQ(root.mFirst, -1);
  const int expected[4] = {2, 3, 3, 3};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(mesh.mpNodes[root.mChildren[k]].mCount, expected[k]);
  // Sorted by decreasing centre along x: the first leaf holds the largest x.
  EXPECT_EQ(eleven[0].mMaterial, 10u);
}

TEST(CollisionTriMesh, BoxQueryUsesTheLopsidedOverlap) {
  std::vector<CollisionTriangle> triangles = Row(40);
  CollisionTriMesh mesh;
  mesh.Create(triangles.data(), 40, 10);
  const BoxTreeNode* const* leaves;
  EXPECT_EQ(mesh.GetLeavesInBox(cBBox({100, -1, -1}, {101, 1, 2}), leaves), 0);
  EXPECT_EQ(mesh.GetLeavesInBox(cBBox({0.2f, -1, 0.2f}, {0.3f, 1, 0.3f}), leaves), 1);
  // Touching the root only on the query's minimum side: no overlap; on its
  // maximum side: overlap.
  const cBBox root = mesh.mpNodes[0].mBounds;
  EXPECT_EQ(mesh.GetLeavesInBox(cBBox({root.max.x, -1, 0}, {root.max.x + 1, 1, 1}), leaves), 0);
  EXPECT_GE(mesh.GetLeavesInBox(cBBox({root.min.x - 1, -1, 0}, {root.min.x, 1, 1}), leaves), 1);
  // Forty triangles make four leaves of ten, and a box around everything returns them all.
  EXPECT_EQ(mesh.GetLeavesInBox(cBBox({-100, -100, -100}, {100, 100, 100}), leaves), 4);

  const cPlane halfSpace({1, 0, 0}, -10.0f);  // rejects nodes wholly beyond x = 10
  // Sorted along x, the leaves begin near 0, 10, 20 and 30. The last two lie wholly beyond x = 10,
  // so at least those are rejected.
  const int inPlanes = mesh.GetLeavesInPlanes(&halfSpace, 1, leaves);
  EXPECT_GE(inPlanes, 1);
  EXPECT_LT(inPlanes, 4);
}

TEST(CollisionTriMesh, RayCastTakesTheNearestAndHonoursExclusions) {
  std::vector<CollisionTriangle> stack(3);
  for (int i = 0; i < 3; ++i) {
    const float y = static_cast<float>(i);
    stack[i].Set({0, y, 0}, {0, y, 1}, {1, y, 0}, 0);
    // The low byte of the material word is the material index and the next byte the bump index:
    // 0x502 reads as 2 and 5.
    stack[i].mMaterial = static_cast<uint32_t>(i) | 0x500u;
  }
  CollisionTriMesh mesh;
  mesh.Create(stack.data(), 3, 10);
  // The second vector is the whole length of the ray, not its end point. From y = 5 going down 10,
  // the top triangle at y = 2 is met at 0.3; with material 2 excluded, the one at y = 1 follows at
  // 0.4.
  EXPECT_FLOAT_EQ(mesh.RayCast({0.2f, 5, 0.2f}, {0, -10, 0}, nullptr, 0), 0.3f);
  ASSERT_NE(mesh.GetHitTriangle(), nullptr);
  EXPECT_EQ(mesh.GetHitTriangle()->GetMaterialIndex(), 2u);
  EXPECT_EQ(mesh.GetHitTriangle()->GetBumpIndex(), 5u);
  const uint32_t excluded[1] = {2};
  EXPECT_FLOAT_EQ(mesh.RayCast({0.2f, 5, 0.2f}, {0, -10, 0}, excluded, 1), 0.4f);
  EXPECT_EQ(mesh.RayCast({5, 5, 5}, {0, -10, 0}, nullptr, 0), kRayMiss);
  // A miss clears the hit triangle, so an earlier hit cannot be taken for a new one.
  EXPECT_EQ(mesh.GetHitTriangle(), nullptr);
}

TEST(CollisionSkin, ReadsAWrittenSkinInPlace) {
  // The mesh reads its triangles out of these bytes, as the pointer check below shows, so the
  // buffer must outlive the skin.
  const std::vector<uint8_t> bytes = physics_scene::BuildSceneSkin();
  CollisionTriMesh skin;
  ASSERT_TRUE(skin.SetSkinData(bytes.data(), bytes.size()));
  EXPECT_EQ(skin.mTriangleCount, 8);
  EXPECT_EQ(skin.mbOwnsNodes, 0u);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(skin.mpTriangles), bytes.data() + 4);
  EXPECT_EQ(skin.CheckNormals(), 1u);
  EXPECT_FLOAT_EQ(skin.mBounds.min.x, -100.03f);
  // Floor from above; the wall from the origin's side.
  EXPECT_FLOAT_EQ(skin.RayCast({0, 10, 0}, {0, -20, 0}, nullptr, 0), 0.5f);
  // Half of 60 puts the wall at x = 30.
  EXPECT_FLOAT_EQ(skin.RayCast({0, 5, 0}, {60, 0, 0}, nullptr, 0), 0.5f);
  EXPECT_EQ(skin.GetHitTriangle()->GetMaterialIndex(), physics_scene::kMaterialWall);
}

// Little-endian words patched into a copy of a good skin.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
void PutFloat(std::vector<uint8_t>& bytes, size_t at, float value) { std::memcpy(bytes.data() + at, &value, 4); }

TEST(CollisionSkin, RefusesCorruptBlocks) {
  const std::vector<uint8_t> good = physics_scene::BuildSceneSkin();
  const size_t triangles = 8;
  // The block is a triangle count (4 bytes), 92 bytes for each triangle, a node count (4 bytes)
  // and 48 bytes for each node. With 8 triangles the nodes start at 8 + 736 = 744.
  const size_t nodesAt = 8 + 92 * triangles;
  const size_t nodeCount = (good.size() - nodesAt) / 48;
  // The patches below assume that the only node is a leaf and the root, so stop here if the scene
  // has grown.
  ASSERT_EQ(nodeCount, 1u);  // 8 triangles: one leaf root

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  cases.push_back({"trailing byte", good});
  cases.back().bytes.push_back(0);
  cases.push_back({"triangle count too large", good});
  // In 32-bit arithmetic this count times 92 would wrap round, so the size check must not multiply
  // that way.
  PutWord(cases.back().bytes, 0, 0xFFFFFFFFu);
  cases.push_back({"node count too large", good});
  PutWord(cases.back().bytes, 4 + 92 * triangles, 2);
  cases.push_back({"leaf past the end", good});
  // In a node the four child indices take bytes 0 to 15, the count is at 16, the first triangle at
  // 20 and the box at 24. First 5 plus count 8 ends at 13, past the 8 triangles.
  PutWord(cases.back().bytes, nodesAt + 20, 5);  // first 5, count 8
  cases.push_back({"negative count", good});
  PutWord(cases.back().bytes, nodesAt + 16, 0xFFFFFFFFu);
  cases.push_back({"leaf with a child", good});
  PutWord(cases.back().bytes, nodesAt, 0);
  cases.push_back({"inner node pointing at itself", good});
  // A count of 0 turns the leaf into an inner node, and its first child is then set to 0, the node
  // itself. Following it would never end.
  PutWord(cases.back().bytes, nodesAt + 16, 0);
  PutWord(cases.back().bytes, nodesAt, 0);
  cases.push_back({"NaN in a triangle", good});
  PutFloat(cases.back().bytes, 4 + 12, std::nanf(""));
  cases.push_back({"infinite node bound", good});
  PutFloat(cases.back().bytes, nodesAt + 24, INFINITY);

  for (Case& c : cases) {
    DebugCapture capture;
    CollisionTriMesh skin;
    EXPECT_FALSE(skin.SetSkinData(c.bytes.data(), c.bytes.size())) << c.what;
    EXPECT_TRUE(capture.Contains("Collision skin")) << c.what;
    // A refused skin is left empty, so a query on it finds nothing and does not touch the bad
    // block.
    EXPECT_EQ(skin.mTriangleCount, 0) << c.what;
    EXPECT_EQ(skin.RayCast({0, 10, 0}, {0, -20, 0}, nullptr, 0), kRayMiss) << c.what;
  }
}

// The skin's sizes are size_t: the message prints the number, not "zu".
TEST(CollisionSkin, ATooShortSkinNamesItsSize) {
  DebugCapture capture;
  CollisionTriMesh skin;
  const uint8_t bytes[8] = {};
  // Five bytes cannot hold even the two counts, which need eight.
  EXPECT_FALSE(skin.SetSkinData(bytes, 5));
  EXPECT_TRUE(capture.Contains("Collision skin is too short (5 bytes)")) << capture.Text();
}

TEST(CollisionSkin, RefusesSharedChildrenAndTooDeepChains) {
  // Hand-made trees over one triangle: a shared child, and a chain of 70.
  auto make = [](const std::vector<BoxTreeNode>& nodes) {
    // The sizes repeat the layout of a skin with a single triangle, which puts the node count at 4
    // + 92 = 96 and the nodes at 100.
    std::vector<uint8_t> out(8 + 92 + 48 * nodes.size());
    CollisionTriangle t = Floor();
    const uint32_t one = 1, count = static_cast<uint32_t>(nodes.size());
    std::memcpy(out.data(), &one, 4);
    std::memcpy(out.data() + 4, &t, 92);
    std::memcpy(out.data() + 96, &count, 4);
    std::memcpy(out.data() + 100, nodes.data(), 48 * nodes.size());
    return out;
  };
  const cBBox box({-1, -1, -1}, {2, 2, 2});
  const BoxTreeNode leaf{{-1, -1, -1, -1}, 1, 0, box};
  // Node 2 hangs under both the root and node 1. Each child index is still higher than its
  // parent's, so a check for rising indices alone would not notice.
  std::vector<BoxTreeNode> shared = {{{1, 2, -1, -1}, 0, -1, box}, {{2, -1, -1, -1}, 0, -1, box}, leaf};
  std::vector<BoxTreeNode> chain;
  // 69 inner nodes each point at the next one and the leaf ends the chain. Nothing is shared or
  // circular, so only the depth can be the reason to refuse it.
  for (int i = 0; i < 69; ++i) chain.push_back({{i + 1, -1, -1, -1}, 0, -1, box});
  chain.push_back(leaf);
  // The good tree leaves a gap between its two children and lets both leaves use the same
  // triangle; neither is a reason to refuse it.
  std::vector<BoxTreeNode> fine = {{{1, -1, 2, -1}, 0, -1, box}, leaf, leaf};

  DebugCapture capture;
  CollisionTriMesh skin;
  std::vector<uint8_t> bytes = make(shared);
  EXPECT_FALSE(skin.SetSkinData(bytes.data(), bytes.size()));
  bytes = make(chain);
  EXPECT_FALSE(skin.SetSkinData(bytes.data(), bytes.size()));
  bytes = make(fine);
  // The same skin object takes a good block after two refusals.
  EXPECT_TRUE(skin.SetSkinData(bytes.data(), bytes.size()));
  const BoxTreeNode* const* leaves;
  EXPECT_EQ(skin.GetLeavesInBox(box, leaves), 2);
}

}  // namespace
