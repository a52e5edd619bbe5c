// A static triangle mesh with a four-way box tree (type 8): the level's
// collision skin and the collision triangles of placed models.
//
// Rules:
// - The tree's nodes hold their children as indices into the mesh's node
//   array (−1 for none), the same 48-byte records as in the collision skin
//   file, so a loaded skin is used in place; node 0 is the root. A leaf
//   (count > 0) holds triangles first … first + count − 1 and no children.
// - The triangles are never the mesh's: a skin's lie in the loaded file
//   block, a model instance's belong to the instance. The node array is the
//   mesh's only when Create built it.
// - The skin file is outside data: SetSkinData checks every count, index and
//   float against the block before anything is used, and refuses a corrupt
//   block with a message.
// - A mesh never moves: the placement slots only empty the bounds.
// - Queries allocate nothing and fill one shared leaf list of 128 entries,
//   valid until the next query on any mesh. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "physics/collision/CollisionTriangle.h"
#include "physics/collision/CollisionVolume.h"

struct BoxTreeNode {
  int32_t mChildren[4];  // node indices, −1 for none
  int32_t mCount;        // > 0 marks a leaf
  int32_t mFirst;        // −1 for inner nodes
  cBBox mBounds;

  bool IsLeaf() const { return mCount > 0; }
};
static_assert(sizeof(BoxTreeNode) == 48);

class CollisionTriMesh : public CollisionVolume {
 public:
  static constexpr int32_t kLeafListSize = 128;
  static constexpr int32_t kModelLeafSize = 10;
  // Deepest tree a skin file may hold (the builder's trees are far shallower).
  static constexpr int32_t kMaxSkinTreeDepth = 64;
  static constexpr size_t kSkinTriangleBytes = 92;
  static constexpr size_t kSkinNodeBytes = 48;

  CollisionTriMesh();
  ~CollisionTriMesh() override;

  void Translate(const cVector3& offset) override;
  // The nearest triangle the segment crosses (two-sided), skipping excluded
  // material indices; kRayMiss (and no hit triangle) when none.
  float RayCast(const cVector3& start, const cVector3& delta, const uint32_t* excludedMaterials,
                int32_t excludedCount) override;
  const CollisionTriangle* GetHitTriangle() const override { return mpHitTriangle; }

  // Adopts trusted arrays (owns-nodes 0); the bounds become the root's.
  uint32_t SetData(const CollisionTriangle* triangles, int32_t triangleCount, const BoxTreeNode* nodes,
                   int32_t nodeCount);
  // Checks a whole collision skin file held in memory (4-byte aligned) and
  // adopts its arrays in place; false, with a message, for a corrupt block
  // (the mesh is then left empty). The block must outlive the mesh.
  bool SetSkinData(const void* block, size_t bytes);
  // Sorts the triangles into a tree with at most leafSize per leaf (raised
  // to 1) and owns the node array; 0 when it cannot be allocated.
  uint32_t Create(CollisionTriangle* triangles, int32_t triangleCount, int32_t leafSize);
  // 1 when every face normal's length lies in [0.8, 1.2].
  uint32_t CheckNormals() const;
  // The leaves whose bounds overlap the box (the root test with the query
  // box first); stops adding at 128.
  int32_t GetLeavesInBox(const cBBox& box, const BoxTreeNode* const*& leaves) const;
  // The leaves whose bounding spheres are not wholly in front of any plane.
  int32_t GetLeavesInPlanes(const cPlane* planes, int32_t planeCount, const BoxTreeNode* const*& leaves) const;

  // Nodes the build takes for n triangles at the leaf size.
  static int32_t CountNodes(int32_t triangleCount, int32_t leafSize);
  // Orders triangles by decreasing bounds centre along the axis (0 x, 1 y, 2 z).
  static void SortTriangles(CollisionTriangle* triangles, int32_t count, int32_t axis);

  const CollisionTriangle* mpTriangles;
  int32_t mTriangleCount;
  const BoxTreeNode* mpNodes;
  int32_t mNodeCount;
  uint32_t mbOwnsNodes;
  const CollisionTriangle* mpHitTriangle;

 private:
  void Clear();
  void BuildNode(CollisionTriangle* triangles, BoxTreeNode* nodes, int32_t nodeIndex, int32_t first, int32_t count,
                 int32_t leafSize, int32_t& counter, int32_t capacity);
  void CollectInBox(int32_t nodeIndex) const;
  void CollectInPlanes(int32_t nodeIndex, const cPlane* planes, int32_t planeCount) const;
  void RayCastNode(int32_t nodeIndex, const cBBox& segmentBox, const cVector3& start, const cVector3& end,
                   const uint32_t* excluded, int32_t excludedCount, float& best);
};
