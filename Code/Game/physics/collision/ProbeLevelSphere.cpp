// ProbeLevelSphere.
#include "physics/collision/ProbeLevelSphere.h"

#include <cmath>

#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/LevelCollision.h"

namespace {

// Pushes a sphere out of the triangles it overlaps and turns the total push into one contact point
// and plane. The mesh query runs once, then the passes repeat over its leaves until one finds no
// contact or the limit is reached. The push from centre to working gives the normal.
constexpr int32_t kMaxPasses = 5;
constexpr float kMinPush = 0.001f;

}  // namespace

int32_t ProbeLevelSphere(cVector3& point, cPlane& plane, const cVector3& centre, float radius, int32_t horizontal) {
  cVector3 working = centre;
  point = working;
  const LevelCollision* level = GetLevelCollision();
  if (level == nullptr || level->mpSkin == nullptr || !(radius > 0.0f)) return 0;
  const CollisionTriMesh& skin = *level->mpSkin;

  // The sphere may drift up to one radius and still lie inside the queried box.
  const float reach = 2.0f * radius;
  const cBBox box({centre.x - reach, centre.y - reach, centre.z - reach},
                  {centre.x + reach, centre.y + reach, centre.z + reach});
  const BoxTreeNode* const* leaves;
  const int32_t leafCount = skin.GetLeavesInBox(box, leaves);

  bool touched = false;
  for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
    bool contact = false;
    for (int32_t l = 0; l < leafCount; ++l) {
      const BoxTreeNode& leaf = *leaves[l];
      for (int32_t t = leaf.mFirst; t < leaf.mFirst + leaf.mCount; ++t) {
        float depth, previousDepth;
        cPlane contactPlane;
        if (!skin.mpTriangles[t].SphereContact(working, working, radius, depth, previousDepth, contactPlane)) continue;
        // The normal is not rescaled: (0.6, 0.8, 0) with depth 0.5 pushes x by 0.3, and a level
        // floor pushes nothing.
        if (horizontal != 0) contactPlane.normal.y = 0.0f;
        working += contactPlane.normal * depth;
        contact = true;
      }
    }
    if (!contact) break;
    touched = true;
  }
  point = working;
  if (!touched) return 0;

  cVector3 n = working - centre;
  const float length = n.Length();
  // Guards the division below, for instance when opposing pushes cancel out.
  if (!(length >= kMinPush)) return 0;
  n *= 1.0f / length;
  point = working - n * radius;
  plane = cPlane(n, -n.Dot(point));
  return 1;
}
