// CollisionTreeMesh: the quadtree build, its array form, queries and sphere
// contacts.
#include "physics/collision/CollisionTreeMesh.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/StaticTriangleContacts.h"

namespace {

// Sorts a static triangle array into a quadtree over x and z, finds the leaves that meet a box and
// makes sphere contacts from them. Build sorts indices through Process and then reorders the
// caller's triangles, so that a leaf needs just a first index and a count. WriteNodes and
// LinkNodes take a tree to its array form and back, and SetData adopts the linked array. Box
// queries of all meshes fill the one list below, so a result holds until the next query and two
// queries must not overlap.
struct TreeLeafList {
  const TreeMeshNode* mLeaves[CollisionTreeMesh::kLeafListSize];
  int32_t mCount;
};
TreeLeafList gTreeLeafList;

// The build's working state: the run order as indices into the triangles,
// and two scratch arrays of the same length.
struct BuildState {
  const CollisionTriangle* triangles;
  int32_t* order;
  // Indexed by position in the run, as order is, and not by triangle number.
  int32_t* quadrant;
  int32_t* buffer;
  int32_t leafLimit;
  // Set when a node cannot be allocated. Every level of Process then returns at once, and Build
  // frees the partial tree.
  bool failed;
};

// The children start as null so that DeleteTree can walk a tree whose build stopped half way.
TreeMeshNode* NewNode(int32_t first) {
  TreeMeshNode* node = new (std::nothrow) TreeMeshNode;
  if (node == nullptr) return nullptr;
  for (int k = 0; k < 4; ++k) {
    node->mpChildren[k] = nullptr;
    node->mChildIndices[k] = -1;
  }
  node->mCount = 0;
  node->mFirst = first;
  node->mBounds.Reset();
  return node;
}

void DeleteTree(TreeMeshNode* node) {
  if (node == nullptr) return;
  for (TreeMeshNode* child : node->mpChildren) DeleteTree(child);
  delete node;
}

// How much the x–z rectangle grows to take in the triangle's x–z extent.
float Growth(const cBBox& rect, const cBBox& triangle) {
  const float dx = (rect.min.x > triangle.min.x ? rect.min.x - triangle.min.x : 0.0f) +
                   (triangle.max.x > rect.max.x ? triangle.max.x - rect.max.x : 0.0f);
  const float dz = (rect.min.z > triangle.min.z ? rect.min.z - triangle.min.z : 0.0f) +
                   (triangle.max.z > rect.max.z ? triangle.max.z - rect.max.z : 0.0f);
  // The enlarged area minus the old one, multiplied out. A 10 × 10 rectangle with dx 2 and dz 1
  // grows by 2 + 10 + 20 = 32, which is 12 × 11 − 100. A triangle inside the rectangle gives 0.
  return dx * dz + (rect.max.x - rect.min.x) * dz + (rect.max.z - rect.min.z) * dx;
}

// Handles the run order[start, start + length). The cut is the region being divided, which
// triangles may overhang; the node's bounds are the true extent of its triangles.
void Process(BuildState& state, TreeMeshNode* node, const cBBox& cut, int32_t start, int32_t length, int32_t depth) {
  // A run of exactly leafLimit triangles is still split. The depth test ends the recursion when
  // triangles keep falling into the same quadrant, as identical ones do.
  if (depth <= 0 || length < state.leafLimit) {
    node->mCount = length;
    node->mFirst = start;
    node->mBounds.Reset();
    for (int32_t i = start; i < start + length; ++i) node->mBounds.Add(state.triangles[state.order[i]].mBounds);
    return;
  }
  const float midX = 0.5f * (cut.min.x + cut.max.x);
  const float midZ = 0.5f * (cut.min.z + cut.max.z);
  // (low x, low z), (low x, high z), (high x, high z), (high x, low z).
  const cBBox quadrants[4] = {{{cut.min.x, cut.min.y, cut.min.z}, {midX, cut.max.y, midZ}},
                              {{cut.min.x, cut.min.y, midZ}, {midX, cut.max.y, cut.max.z}},
                              {{midX, cut.min.y, midZ}, {cut.max.x, cut.max.y, cut.max.z}},
                              {{midX, cut.min.y, cut.min.z}, {cut.max.x, cut.max.y, midZ}}};
  // Each triangle to the quadrant that grows least (the first on ties).
  int32_t sizes[4] = {0, 0, 0, 0};
  // A triangle across a dividing line still goes to one quadrant only, so it sits in a single leaf
  // and is not tested twice by a query.
  for (int32_t i = start; i < start + length; ++i) {
    const cBBox& bounds = state.triangles[state.order[i]].mBounds;
    int32_t best = 0;
    float bestGrowth = Growth(quadrants[0], bounds);
    for (int32_t q = 1; q < 4; ++q) {
      const float g = Growth(quadrants[q], bounds);
      if (g < bestGrowth) {
        bestGrowth = g;
        best = q;
      }
    }
    state.quadrant[i] = best;
    ++sizes[best];
  }
  // The run becomes the quadrants' groups in quadrant order, each keeping
  // the order its triangles had.
  int32_t write = start;
  // For example, order 7, 3, 5, 9 with quadrants 2, 0, 2, 1 becomes 3, 9, 7, 5.
  for (int32_t q = 0; q < 4; ++q)
    for (int32_t i = start; i < start + length; ++i)
      if (state.quadrant[i] == q) state.buffer[write++] = state.order[i];
  for (int32_t i = start; i < start + length; ++i) state.order[i] = state.buffer[i];

  node->mBounds.Reset();
  int32_t offset = 0;
  for (int32_t q = 0; q < 4; ++q) {
    // Empty quadrants get no child, so every leaf below the root has a count above 0, which is
    // what IsLeaf looks at.
    if (sizes[q] == 0) continue;
    // A node's mFirst equals the start of its run at every level, from 0 at the root, so this is
    // the same place as start + offset below.
    TreeMeshNode* child = NewNode(node->mFirst + offset);
    if (child == nullptr) {
      state.failed = true;
      return;
    }
    // Linked before the recursion, so that a failure further down still leaves the child within
    // reach of DeleteTree.
    node->mpChildren[q] = child;
    Process(state, child, quadrants[q], start + offset, sizes[q], depth - 1);
    if (state.failed) return;
    // The bounds come from the children and not from the cut, so a triangle that overhangs its
    // quadrant is still found by a box query.
    node->mBounds.Add(child->mBounds);
    offset += sizes[q];
  }
}

// Only adds to and compares with the mesh's fields, so ComputeStatistics has to reset them first.
// The root counts as depth 0.
void Statistics(const TreeMeshNode* node, int32_t depth, CollisionTreeMesh& mesh) {
  ++mesh.mNodeCount;
  if (node->mCount > mesh.mLargestNodeTriangleCount) mesh.mLargestNodeTriangleCount = node->mCount;
  if (depth > mesh.mDepth) mesh.mDepth = depth;
  if (node->IsLeaf()) {
    const float extents[2] = {node->mBounds.max.x - node->mBounds.min.x, node->mBounds.max.z - node->mBounds.min.z};
    for (float e : extents) {
      if (e > mesh.mLargestLeafExtent) mesh.mLargestLeafExtent = e;
      if (e < mesh.mSmallestLeafExtent) mesh.mSmallestLeafExtent = e;
    }
  }
  for (const TreeMeshNode* child : node->mpChildren)
    if (child != nullptr) Statistics(child, depth + 1, mesh);
}

// Once the list holds kLeafListSize leaves, further ones are left out.
void CollectLeaves(const TreeMeshNode* node, const cBBox& box) {
  if (!box.Intersects(node->mBounds)) return;
  if (node->IsLeaf()) {
    if (gTreeLeafList.mCount < CollisionTreeMesh::kLeafListSize) gTreeLeafList.mLeaves[gTreeLeafList.mCount++] = node;
    return;
  }
  for (const TreeMeshNode* child : node->mpChildren)
    if (child != nullptr) CollectLeaves(child, box);
}

}  // namespace

CollisionTreeMesh::CollisionTreeMesh()
    : CollisionVolume(kVolumeTreeMesh),
      mpTriangles(nullptr),
      mTriangleCount(0),
      mpRoot(nullptr),
      mNodeCount(0),
      mbOwnsNodes(0),
      mSpareWord(0),
      mLargestNodeTriangleCount(0),
      mLargestLeafExtent(0.0f),
      mSmallestLeafExtent(0.0f),
      mDepth(0) {}

CollisionTreeMesh::~CollisionTreeMesh() { FreeNodes(); }

// Deletes nodes that Build made and merely lets go of an array adopted by SetData. The triangles
// are not freed in either case.
void CollisionTreeMesh::FreeNodes() {
  if (mbOwnsNodes != 0) DeleteTree(mpRoot);
  mpRoot = nullptr;
  mNodeCount = 0;
  mbOwnsNodes = 0;
}

// Reorders the caller's array in place, but only after the whole tree has been built; on failure
// the triangles keep their old order.
bool CollisionTreeMesh::Build(CollisionTriangle* triangles, int32_t count, int32_t depthLimit, int32_t leafLimit) {
  FreeNodes();
  mBounds.Reset();
  if (triangles == nullptr || count < 0) count = 0;
  if (depthLimit > kMaxDepth) depthLimit = kMaxDepth;
  mpTriangles = triangles;
  mTriangleCount = count;
  for (int32_t i = 0; i < count; ++i) mBounds.Add(triangles[i].mBounds);

  const size_t n = static_cast<size_t>(count);
  // One block serves as the order, quadrant and buffer arrays, n entries each. The extra entry
  // keeps the size above zero for an empty mesh.
  int32_t* work = new (std::nothrow) int32_t[3 * n + 1];
  CollisionTriangle* sorted = new (std::nothrow) CollisionTriangle[n + 1];
  TreeMeshNode* root = NewNode(0);
  BuildState state{triangles, work, work + n, work + 2 * n, leafLimit, false};
  if (work != nullptr && sorted != nullptr && root != nullptr) {
    for (int32_t i = 0; i < count; ++i) work[i] = i;
    Process(state, root, mBounds, 0, count, depthLimit);
  } else {
    state.failed = true;
  }
  if (!state.failed) {
    // Every leaf's triangles become consecutive at its first index.
    for (int32_t i = 0; i < count; ++i) sorted[i] = triangles[work[i]];
    // Goes through the sorted copy, since moving triangles directly would overwrite some that are
    // still to be read.
    for (int32_t i = 0; i < count; ++i) triangles[i] = sorted[i];
  }
  delete[] sorted;
  delete[] work;
  if (state.failed) {
    DeleteTree(root);
    mpTriangles = nullptr;
    mTriangleCount = 0;
    mBounds.Reset();
    DebugPrintf("No memory for the quadtree of %d triangles\n", static_cast<int>(count));
    return false;
  }
  mpRoot = root;
  mbOwnsNodes = 1;
  ComputeStatistics();
  return true;
}

// The nodes must already be linked, because queries follow the child pointers and not the indices.
// Ownership stays 0 after FreeNodes, so the array must outlive its use here.
void CollisionTreeMesh::SetData(CollisionTriangle* triangles, int32_t count, TreeMeshNode* nodes, int32_t nodeCount) {
  FreeNodes();
  if (triangles != nullptr) mpTriangles = triangles;
  mTriangleCount = count;
  mBounds.Reset();
  if (nodes == nullptr || nodeCount <= 0) return;
  mpRoot = &nodes[nodeCount - 1];
  mNodeCount = nodeCount;
  for (const TreeMeshNode* child : mpRoot->mpChildren)
    if (child != nullptr) mBounds.Add(child->mBounds);
}

// A root with two leaves writes the leaves to 0 and 1 and itself to 2, and returns 3.
int32_t CollisionTreeMesh::WriteNodes(TreeMeshNode* node, TreeMeshNode* array, int32_t capacity, int32_t nextIndex,
                                      bool freeNodes) {
  if (node == nullptr || nextIndex < 0) return nextIndex;
  for (int k = 0; k < 4; ++k) {
    TreeMeshNode* child = node->mpChildren[k];
    if (child == nullptr) {
      node->mChildIndices[k] = -1;
      continue;
    }
    nextIndex = WriteNodes(child, array, capacity, nextIndex, freeNodes);
    if (nextIndex < 0) return -1;
    node->mChildIndices[k] = nextIndex - 1;  // a subtree's own node comes last
    if (freeNodes) {
      delete child;
      // Cleared before the node itself is copied, so the array does not receive a pointer to freed
      // memory.
      node->mpChildren[k] = nullptr;
    }
  }
  if (nextIndex >= capacity) return -1;
  // Copied last, when all four child indices are known. Without freeNodes the copy still points at
  // the old children until LinkNodes is run.
  array[nextIndex] = *node;
  return nextIndex + 1;
}

namespace {

// Children are written before their parent, so a child's index lies below
// its parent's: indices at or above the limit are refused, and no walk can
// loop.
void LinkBelow(TreeMeshNode* node, TreeMeshNode* array, int32_t limit) {
  for (int k = 0; k < 4; ++k) {
    const int32_t index = node->mChildIndices[k];
    if (index >= 0 && index < limit) {
      node->mpChildren[k] = &array[index];
      LinkBelow(&array[index], array, index);
    } else {
      node->mpChildren[k] = nullptr;
    }
  }
}

}  // namespace

void CollisionTreeMesh::LinkNodes(TreeMeshNode* node, TreeMeshNode* array, int32_t count) {
  // A node that is not an element of the array may name any index in it; one that is may name only
  // those before its own.
  int32_t limit = count;
  for (int32_t i = 0; i < count; ++i)
    if (&array[i] == node) limit = i;
  LinkBelow(node, array, limit);
}

int32_t CollisionTreeMesh::GetLeavesInBox(const cBBox& box, const TreeMeshNode* const*& leaves) const {
  gTreeLeafList.mCount = 0;
  leaves = gTreeLeafList.mLeaves;
  if (mpRoot != nullptr) CollectLeaves(mpRoot, box);
  return gTreeLeafList.mCount;
}

int32_t CollisionTreeMesh::ComputeStatistics() {
  mNodeCount = 0;
  mLargestNodeTriangleCount = 0;
  mLargestLeafExtent = 0.0f;
  // Starts above any usual extent so that the first leaf replaces it; a tree without leaves keeps
  // this value.
  mSmallestLeafExtent = 9e30f;
  mDepth = 0;
  if (mpRoot != nullptr) Statistics(mpRoot, 0, *this);
  return mLargestNodeTriangleCount;
}

// Makes contacts between the spheres and the tree's triangles for the spheres' owner; without an
// owner there are none. After MoveTo the sphere bounds cover both placements, so leaves passed
// during the step are found too.
int32_t CollisionTreeMesh::CollideSphereSet(CollisionSphereSet& spheres, CollisionTreeMesh& tree) {
  cPhysicsBody* body = spheres.mpOwner;
  if (body == nullptr) return 0;
  const TreeMeshNode* const* leaves;
  const int32_t leafCount = tree.GetLeavesInBox(spheres.mBounds, leaves);
  int32_t made = 0;
  for (int32_t l = 0; l < leafCount; ++l) {
    const TreeMeshNode& leaf = *leaves[l];
    for (int32_t t = leaf.mFirst; t < leaf.mFirst + leaf.mCount; ++t) {
      const CollisionTriangle& triangle = tree.mpTriangles[t];
      // A leaf's box is the union of its triangles' boxes, so many of them can still lie clear of
      // the spheres; this drops those before the full test.
      if (triangle.mBounds.Intersects(spheres.mBounds))
        made += CollideSpheresWithStaticTriangle(spheres, *body, nullptr, triangle, true);
    }
  }
  return made;
}
