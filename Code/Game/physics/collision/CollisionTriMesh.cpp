// CollisionTriMesh: the box tree build, its queries, the ray cast and the
// collision skin reader.
#include "physics/collision/CollisionTriMesh.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"

// Holds static triangles under a tree of boxes with up to four children a node, either built by
// Create or read in place from a block by SetSkinData. Create sorts the caller's triangles so that
// a leaf covers one consecutive run. Box, plane and ray queries walk down from node 0 by child
// index; the first two fill one list shared by all meshes, so a result holds until the next such
// query. Nodes are deleted only if Create made them, while triangles and skin blocks stay the
// caller's and must outlive their use here.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the collision skin is read in place as little-endian");

namespace {

// The query box sits beside the results so that CollectInBox can recurse with nothing but a node
// index.
struct LeafList {
  const BoxTreeNode* mLeaves[CollisionTriMesh::kLeafListSize];
  int32_t mCount;
  cBBox mQueryBox;
};
LeafList gLeafList;

// y when its extent exceeds x's, z when it exceeds both others, else x.
int32_t LongestAxis(const cBBox& box) {
  const cVector3 size = box.max - box.min;
  if (size.z > size.x && size.z > size.y) return 2;
  if (size.y > size.x) return 1;
  return 0;
}

// An empty run gives the reset box.
cBBox RunBounds(const CollisionTriangle* triangles, int32_t first, int32_t count) {
  cBBox bounds;
  bounds.Reset();
  for (int32_t i = first; i < first + count; ++i) bounds.Add(triangles[i].mBounds);
  return bounds;
}

// Returns twice the centre: a box from 2 to 4 gives 6. The values are only compared with each
// other, so the halving is left out.
float Centre(const CollisionTriangle& t, int32_t axis) {
  switch (axis) {
    case 1: return t.mBounds.min.y + t.mBounds.max.y;
    case 2: return t.mBounds.min.z + t.mBounds.max.z;
    default: return t.mBounds.min.x + t.mBounds.max.x;
  }
}

// Shell sort over whole records by decreasing centre; gaps 1, 4, 13, 40, …
// starting at the first above n / 9.
void ShellSortTriangles(CollisionTriangle* triangles, int32_t count, int32_t axis) {
  int32_t gap = 1;
  while (gap <= count / 9) gap = 3 * gap + 1;
  // Integer division walks the same gaps back down: 40, 13, 4, 1, then 0 ends the loop. For 100
  // triangles the first gap is 13, the first above 11.
  for (; gap > 0; gap /= 3) {
    for (int32_t i = gap; i < count; ++i) {
      // A copy is needed because the shifting below overwrites this slot.
      const CollisionTriangle moving = triangles[i];
      const float centre = Centre(moving, axis);
      int32_t j = i;
      // The strict comparison stops at equal centres, so ties cause no moves.
      while (j >= gap && Centre(triangles[j - gap], axis) < centre) {
        triangles[j] = triangles[j - gap];
        j -= gap;
      }
      triangles[j] = moving;
    }
  }
}

bool AllFinite(const float* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

}  // namespace

CollisionTriMesh::CollisionTriMesh()
    : CollisionVolume(kVolumeTriMesh),
      mpTriangles(nullptr),
      mTriangleCount(0),
      mpNodes(nullptr),
      mNodeCount(0),
      mbOwnsNodes(0),
      mpHitTriangle(nullptr) {}

CollisionTriMesh::~CollisionTriMesh() { Clear(); }

// SetData, SetSkinData and Create all call this first, so a load or build that fails leaves an
// empty mesh and not the old one.
void CollisionTriMesh::Clear() {
  if (mbOwnsNodes != 0) delete[] mpNodes;
  mpTriangles = nullptr;
  mTriangleCount = 0;
  mpNodes = nullptr;
  mNodeCount = 0;
  mbOwnsNodes = 0;
  mpHitTriangle = nullptr;
  mBounds.Reset();
}

// Does nothing: the mesh is static, and its triangles and nodes are held as const data that may
// lie in a caller's block.
void CollisionTriMesh::Translate(const cVector3&) {}

// Takes the arrays as they are, without checks or copies. Node 0 is the root, so its box serves as
// the bounds of the mesh, and ownership stays 0 after Clear.
uint32_t CollisionTriMesh::SetData(const CollisionTriangle* triangles, int32_t triangleCount, const BoxTreeNode* nodes,
                                   int32_t nodeCount) {
  Clear();
  mpTriangles = triangles;
  mTriangleCount = triangleCount;
  mpNodes = nodeCount > 0 ? nodes : nullptr;
  mNodeCount = nodeCount > 0 ? nodeCount : 0;
  if (mpNodes != nullptr) mBounds = mpNodes[0].mBounds;
  return 1;
}

// The block holds a triangle count, the triangles, a node count and the nodes. Everything is
// checked before SetData adopts it, since the queries later use the indices without range checks.
bool CollisionTriMesh::SetSkinData(const void* block, size_t bytes) {
  Clear();
  const uint8_t* data = static_cast<const uint8_t*>(block);
  if (data == nullptr || bytes < 8) {
    DebugPrintf("Collision skin is too short (%zu bytes)\n", bytes);
    return false;
  }
  // Floats and integers are read straight from the block, so it has to meet their alignment.
  if (reinterpret_cast<uintptr_t>(data) % 4 != 0) {
    DebugPrintf("Collision skin block is not 4-byte aligned\n");
    return false;
  }
  uint32_t triangleCount;
  std::memcpy(&triangleCount, data, 4);
  // Dividing the bytes at hand, instead of multiplying the claimed count, keeps a huge count from
  // overflowing. The 8 bytes set aside are the two counts, so the node count read next lies inside
  // the block.
  if (triangleCount > (bytes - 8) / kSkinTriangleBytes || triangleCount > INT32_MAX) {
    DebugPrintf("Collision skin claims %u triangles in %zu bytes\n", triangleCount, bytes);
    return false;
  }
  const size_t nodeCountAt = 4 + kSkinTriangleBytes * triangleCount;
  uint32_t nodeCount;
  std::memcpy(&nodeCount, data + nodeCountAt, 4);
  const size_t nodeBytes = bytes - nodeCountAt - 4;
  // The nodes must fill the rest of the block exactly; bytes left over are refused as well.
  if (nodeCount > nodeBytes / kSkinNodeBytes || nodeCount > INT32_MAX ||
      nodeBytes != kSkinNodeBytes * static_cast<size_t>(nodeCount)) {
    DebugPrintf("Collision skin claims %u nodes in %zu bytes\n", nodeCount, nodeBytes);
    return false;
  }

  const auto* triangles = reinterpret_cast<const CollisionTriangle*>(data + 4);
  for (uint32_t i = 0; i < triangleCount; ++i) {
    // A NaN makes every ordered comparison false, so it would upset box and hit tests without any
    // sign.
    if (!AllFinite(reinterpret_cast<const float*>(&triangles[i]), 22)) {
      DebugPrintf("Collision skin triangle %u has a non-finite value\n", i);
      return false;
    }
  }

  const auto* nodes = reinterpret_cast<const BoxTreeNode*>(data + nodeCountAt + 4);
  // Per node: 0 while unreachable from the root, else its depth (root 1);
  // bit 7 marks a node that already has a parent.
  uint8_t* marks = nullptr;
  if (nodeCount > 0) {
    // The empty parentheses zero the array, which marks every node as unreachable to begin with.
    marks = new (std::nothrow) uint8_t[nodeCount]();
    if (marks == nullptr) {
      DebugPrintf("Collision skin: no memory to check %u nodes\n", nodeCount);
      return false;
    }
    marks[0] = 1;
  }
  constexpr uint8_t kHasParent = 0x80;
  const char* fault = nullptr;
  uint32_t faultNode = 0;
  // One forward pass is enough: children come after their parent, so a node's depth is settled
  // before the loop gets to it.
  for (uint32_t i = 0; i < nodeCount && fault == nullptr; ++i) {
    const BoxTreeNode& node = nodes[i];
    faultNode = i;
    if (!AllFinite(&node.mBounds.min.x, 6)) {
      fault = "has a non-finite bound";
    } else if (node.mCount < 0) {
      fault = "has a negative triangle count";
    } else if (node.mCount > 0) {
      // Added in 64 bits, since a first index near INT32_MAX plus the count would overflow 32.
      if (node.mFirst < 0 || static_cast<int64_t>(node.mFirst) + node.mCount > static_cast<int64_t>(triangleCount))
        fault = "holds triangles past the end";
      for (int32_t child : node.mChildren)
        if (child != -1) fault = "is a leaf with children";
    } else {
      const uint8_t depth = marks[i] & 0x7F;
      for (int32_t child : node.mChildren) {
        if (child == -1) continue;
        // Children always come after their parent, so the tree has no cycle.
        if (child <= static_cast<int32_t>(i) || child >= static_cast<int32_t>(nodeCount)) {
          fault = "has a child index out of range";
          break;
        }
        // With a single parent for each node a walk meets it at most once, which bounds the cost
        // of a query by the node count.
        if ((marks[child] & kHasParent) != 0) {
          fault = "shares a child with another node";
          break;
        }
        // Children of an unreachable node stay at 0 and do not count towards the depth limit, as
        // no walk from the root enters them.
        const uint8_t childDepth = depth == 0 ? 0 : static_cast<uint8_t>(depth + 1);
        if (childDepth > kMaxSkinTreeDepth) {
          fault = "is too deep";
          break;
        }
        // A child of the root, for example, gets 0x80 | 2 = 0x82.
        marks[child] = static_cast<uint8_t>(kHasParent | childDepth);
      }
    }
  }
  // Freed before the fault is looked at, so both ways out release it.
  delete[] marks;
  if (fault != nullptr) {
    DebugPrintf("Collision skin node %u %s\n", faultNode, fault);
    return false;
  }
  SetData(triangles, static_cast<int32_t>(triangleCount), nodes, static_cast<int32_t>(nodeCount));
  return true;
}

// Repeats the split of BuildNode without the triangles. With 10 triangles and leaf size 2 the
// parts are 2, 2, 3 and 3; each 3 splits again into 0, 1, 1 and 1, which makes 5 nodes, so the
// total is 1 + 1 + 1 + 5 + 5 = 13. A change to either split must be made in both.
int32_t CollisionTriMesh::CountNodes(int32_t triangleCount, int32_t leafSize) {
  if (leafSize < 1) leafSize = 1;
  if (triangleCount <= leafSize) return 1;
  int32_t nodes = 1;
  int32_t used = 0;
  for (int32_t k = 4; k >= 1; --k) {
    const int32_t part = (triangleCount - used) / k;
    nodes += CountNodes(part, leafSize);
    used += part;
  }
  return nodes;
}

void CollisionTriMesh::SortTriangles(CollisionTriangle* triangles, int32_t count, int32_t axis) {
  ShellSortTriangles(triangles, count, axis);
}

// Sorts the run along its longest axis and halves it, then sorts each half along its own longest
// axis and halves that, which gives four parts. Only triangles inside the run are moved, so the
// runs of other nodes and this node's box stay right.
void CollisionTriMesh::BuildNode(CollisionTriangle* triangles, BoxTreeNode* nodes, int32_t nodeIndex, int32_t first,
                                 int32_t count, int32_t leafSize, int32_t& counter, int32_t capacity) {
  BoxTreeNode& node = nodes[nodeIndex];
  node.mBounds = RunBounds(triangles, first, count);
  for (int32_t& child : node.mChildren) child = -1;
  // An empty part ends here too, as a node with count 0 and no children.
  if (count <= leafSize) {
    node.mCount = count;
    node.mFirst = first;
    return;
  }
  node.mCount = 0;
  node.mFirst = -1;
  SortTriangles(triangles + first, count, LongestAxis(node.mBounds));
  const int32_t halfCount[2] = {count / 2, count - count / 2};
  const int32_t halfFirst[2] = {first, first + count / 2};
  int32_t slot = 0;
  for (int32_t h = 0; h < 2; ++h) {
    const int32_t hs = halfFirst[h];
    const int32_t hn = halfCount[h];
    SortTriangles(triangles + hs, hn, LongestAxis(RunBounds(triangles, hs, hn)));
    const int32_t lower = hn / 2;
    const int32_t partFirst[2] = {hs, hs + lower};
    const int32_t partCount[2] = {lower, hn - lower};
    for (int32_t p = 0; p < 2; ++p) {
      // The index is taken before the recursion, so children come after their parent, the same
      // order that SetSkinData demands. A child's whole subtree lies between it and its next
      // sibling.
      const int32_t child = ++counter;
      if (child >= capacity) return;  // cannot happen: CountNodes matches the build
      node.mChildren[slot++] = child;
      BuildNode(triangles, nodes, child, partFirst[p], partCount[p], leafSize, counter, capacity);
    }
  }
}

// Reorders the caller's triangles in place and keeps a pointer to them. Returns 0, with the mesh
// empty, when the nodes cannot be allocated.
uint32_t CollisionTriMesh::Create(CollisionTriangle* triangles, int32_t triangleCount, int32_t leafSize) {
  Clear();
  if (leafSize < 1) leafSize = 1;  // 0 would split a single triangle for ever
  if (triangleCount < 0) triangleCount = 0;
  // Knowing the exact number allows one allocation, so node references stay valid during the
  // recursion. It is at least 1, so node 0 exists even without triangles.
  const int32_t capacity = CountNodes(triangleCount, leafSize);
  BoxTreeNode* nodes = new (std::nothrow) BoxTreeNode[static_cast<size_t>(capacity)];
  if (nodes == nullptr) {
    DebugPrintf("No memory for the box tree of %d triangles\n", static_cast<int>(triangleCount));
    return 0;
  }
  // The last index handed out; the root has 0, so its first child gets 1.
  int32_t counter = 0;
  BuildNode(triangles, nodes, 0, 0, triangleCount, leafSize, counter, capacity);
  mpTriangles = triangles;
  mTriangleCount = triangleCount;
  mpNodes = nodes;
  mNodeCount = capacity;
  mbOwnsNodes = 1;
  mBounds = nodes[0].mBounds;
  return 1;
}

uint32_t CollisionTriMesh::CheckNormals() const {
  for (int32_t i = 0; i < mTriangleCount; ++i) {
    const float length = mpTriangles[i].mFace.normal.Length();
    // Negated so that a NaN length fails as well. A mesh without triangles passes.
    if (!(length >= 0.8f && length <= 1.2f)) return 0;
  }
  return 1;
}

// Expects that the node's own box has already met the query box. The leaf case here serves a root
// that is itself a leaf, because leaf children are added by the loop below.
void CollisionTriMesh::CollectInBox(int32_t nodeIndex) const {
  const BoxTreeNode& node = mpNodes[nodeIndex];
  if (node.IsLeaf()) {
    if (gLeafList.mCount < kLeafListSize) gLeafList.mLeaves[gLeafList.mCount++] = &node;
    return;
  }
  for (int32_t childIndex : node.mChildren) {
    if (childIndex < 0) continue;
    const BoxTreeNode& child = mpNodes[childIndex];
    // A full list also ends the descent, as nothing more could be stored.
    if (!gLeafList.mQueryBox.Intersects(child.mBounds) || gLeafList.mCount >= kLeafListSize) continue;
    if (child.IsLeaf())
      gLeafList.mLeaves[gLeafList.mCount++] = &child;
    else
      CollectInBox(childIndex);
  }
}

int32_t CollisionTriMesh::GetLeavesInBox(const cBBox& box, const BoxTreeNode* const*& leaves) const {
  gLeafList.mQueryBox = box;
  gLeafList.mCount = 0;
  leaves = gLeafList.mLeaves;
  // The root's test is made here because CollectInBox tests children only. The list is already
  // reset, so the caller gets a valid pointer with the count of 0.
  if (mpNodes == nullptr || !box.Intersects(mpNodes[0].mBounds)) return 0;
  CollectInBox(0);
  return gLeafList.mCount;
}

void CollisionTriMesh::CollectInPlanes(int32_t nodeIndex, const cPlane* planes, int32_t planeCount) const {
  const BoxTreeNode& node = mpNodes[nodeIndex];
  const cVector3 centre = node.mBounds.GetCentre();
  // Just over √3 / 2, half the diagonal of a unit cube. Scaled by the largest extent it gives a
  // sphere around the whole box, so the test may keep a node that lies outside but does not drop
  // one that reaches in.
  const float radius = 0.86605f * node.mBounds.GetMaxExtent();
  // The positive side of a plane is outside, and one plane with the sphere wholly beyond it rules
  // the node out. The comparison with a radius needs normals of unit length.
  for (int32_t i = 0; i < planeCount; ++i)
    if (planes[i].Dot4(centre) > radius) return;
  if (node.IsLeaf()) {
    if (gLeafList.mCount < kLeafListSize) gLeafList.mLeaves[gLeafList.mCount++] = &node;
    return;
  }
  for (int32_t childIndex : node.mChildren)
    if (childIndex >= 0) CollectInPlanes(childIndex, planes, planeCount);
}

// With no planes nothing is ruled out, and the leaves are returned up to the list's size.
int32_t CollisionTriMesh::GetLeavesInPlanes(const cPlane* planes, int32_t planeCount,
                                            const BoxTreeNode* const*& leaves) const {
  gLeafList.mCount = 0;
  leaves = gLeafList.mLeaves;
  if (mpNodes == nullptr) return 0;
  CollectInPlanes(0, planes, planeCount);
  return gLeafList.mCount;
}

// Visits children in stored order and not by distance. The reference best carries the nearest hit
// through the whole walk, while the segment box keeps its full size.
void CollisionTriMesh::RayCastNode(int32_t nodeIndex, const cBBox& segmentBox, const cVector3& start,
                                   const cVector3& end, const uint32_t* excluded, int32_t excludedCount, float& best) {
  const BoxTreeNode& node = mpNodes[nodeIndex];
  if (!segmentBox.Intersects(node.mBounds)) return;
  if (node.IsLeaf()) {
    for (int32_t i = node.mFirst; i < node.mFirst + node.mCount; ++i) {
      const CollisionTriangle& triangle = mpTriangles[i];
      bool skip = false;
      for (int32_t e = 0; e < excludedCount; ++e)
        if (excluded[e] == triangle.GetMaterialIndex()) skip = true;
      if (skip) continue;
      float t;
      // A hit at an equal parameter does not replace the earlier one. The parameter and the
      // triangle change together, so they describe the same hit.
      if (triangle.SegmentHit(start, end, t) != 0 && t < best) {
        best = t;
        mpHitTriangle = &triangle;
      }
    }
    return;
  }
  for (int32_t childIndex : node.mChildren)
    if (childIndex >= 0) RayCastNode(childIndex, segmentBox, start, end, excluded, excludedCount, best);
}

float CollisionTriMesh::RayCast(const cVector3& start, const cVector3& delta, const uint32_t* excludedMaterials,
                                int32_t excludedCount) {
  const cVector3 end = start + delta;
  cBBox segmentBox;
  segmentBox.Reset();
  // Adding both ends point by point gives a proper box whatever the signs of delta.
  segmentBox.AddPoint(start);
  segmentBox.AddPoint(end);
  float best = kRayMiss;
  // Cleared first, so that after a miss no triangle from an earlier cast is left.
  mpHitTriangle = nullptr;
  // A null list counts as empty whatever count came with it, so the leaf loop does not read
  // through it.
  if (excludedMaterials == nullptr) excludedCount = 0;
  if (mpNodes != nullptr) RayCastNode(0, segmentBox, start, end, excludedMaterials, excludedCount, best);
  return best;
}
