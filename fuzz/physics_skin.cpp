// Fuzzes the collision skin reader: the input is a whole skin file. A block
// the reader accepts is then queried (boxes, rays and sphere contacts), so
// any count or index it failed to check trips the sanitizer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/support/QuietLog.h"
#include "physics/collision/CollisionTriMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Copied into a block exactly as large as the file (4-byte aligned, as the
  // loader's blocks are).
  std::vector<uint32_t> words((size + 3) / 4);
  if (size > 0) std::memcpy(words.data(), data, size);
  QuietLog quiet;
  CollisionTriMesh skin;
  if (!skin.SetSkinData(words.data(), size)) {
    if (skin.mTriangleCount != 0 || skin.mpNodes != nullptr) abort();
    return 0;
  }
  skin.CheckNormals();
  const cBBox boxes[3] = {cBBox({-1, -1, -1}, {1, 1, 1}), cBBox({-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}),
                          skin.mBounds};
  for (const cBBox& box : boxes) {
    const BoxTreeNode* const* leaves;
    const int32_t count = skin.GetLeavesInBox(box, leaves);
    for (int32_t l = 0; l < count; ++l) {
      for (int32_t t = leaves[l]->mFirst; t < leaves[l]->mFirst + leaves[l]->mCount; ++t) {
        float depth, planeDepth;
        cPlane plane;
        skin.mpTriangles[t].SphereContact({0, 1, 0}, {0, 0, 0}, 0.5f, depth, planeDepth, plane);
      }
    }
  }
  const uint32_t excluded[1] = {3};
  skin.RayCast({0, 100, 0}, {0, -200, 0}, excluded, 1);
  skin.RayCast(skin.mBounds.min, skin.mBounds.max - skin.mBounds.min, nullptr, 0);
  const cPlane plane({0, 1, 0}, 0);
  const BoxTreeNode* const* leaves;
  skin.GetLeavesInPlanes(&plane, 1, leaves);
  return 0;
}
