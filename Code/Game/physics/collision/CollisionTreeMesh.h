// A static triangle set in a quadtree over x and z (type 7).
//
// Rules:
// - Build sorts the triangles so that every leaf's triangles are
//   consecutive, and allocates each node on its own (owns-nodes 1).
// - WriteNodes lays a tree out in an array, children first, with child
//   indices (−1 for none); LinkNodes turns those indices back into links, and
//   SetData adopts such an array whose last node is the root (owns-nodes 0).
// - Queries fill a shared list of 128 leaves. Nothing in the game creates
//   one; the pair matrix has no cell for it.
#pragma once

#include <cstdint>

#include "physics/collision/CollisionTriangle.h"
#include "physics/collision/CollisionVolume.h"

class CollisionSphereSet;

struct TreeMeshNode {
  TreeMeshNode* mpChildren[4];
  int32_t mChildIndices[4];  // the written form, −1 for none
  int32_t mCount;            // > 0 marks a leaf
  int32_t mFirst;
  cBBox mBounds;

  bool IsLeaf() const { return mCount > 0; }
};

class CollisionTreeMesh : public CollisionVolume {
 public:
  static constexpr int32_t kLeafListSize = 128;
  // Recursion bound of the build, whatever depth limit is asked for.
  static constexpr int32_t kMaxDepth = 32;

  CollisionTreeMesh();
  ~CollisionTreeMesh() override;

  // Builds the quadtree over the array (which stays the caller's): a node
  // becomes a leaf at the depth limit or below leafLimit triangles. False
  // when memory runs out (the mesh is then empty).
  bool Build(CollisionTriangle* triangles, int32_t count, int32_t depthLimit, int32_t leafLimit);
  // Adopts triangles (null keeps the present ones) and a linked node array
  // whose last node is the root.
  void SetData(CollisionTriangle* triangles, int32_t count, TreeMeshNode* nodes, int32_t nodeCount);
  // Writes the subtree into the array, children first; returns the next free
  // index, or −1 when the array (capacity nodes) is too small. With freeNodes
  // the written children are freed.
  static int32_t WriteNodes(TreeMeshNode* node, TreeMeshNode* array, int32_t capacity, int32_t nextIndex,
                            bool freeNodes);
  // Child indices back into links, from the node down; indices outside the
  // array become none.
  static void LinkNodes(TreeMeshNode* node, TreeMeshNode* array, int32_t count);
  int32_t GetLeavesInBox(const cBBox& box, const TreeMeshNode* const*& leaves) const;
  // Largest node triangle count.
  int32_t ComputeStatistics();
  static int32_t CollideSphereSet(CollisionSphereSet& spheres, CollisionTreeMesh& tree);

  CollisionTriangle* mpTriangles;
  int32_t mTriangleCount;
  TreeMeshNode* mpRoot;
  int32_t mNodeCount;
  uint32_t mbOwnsNodes;
  uint32_t mSpareWord;
  int32_t mLargestNodeTriangleCount;
  float mLargestLeafExtent;
  float mSmallestLeafExtent;
  int32_t mDepth;

 private:
  void FreeNodes();
};
