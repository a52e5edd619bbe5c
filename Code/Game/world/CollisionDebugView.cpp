// The collision diagnostic pass over the Physical list.
#include "world/CollisionDebugView.h"

#include <cmath>

#include "Kiln/cBBox.h"
#include "core/shell/Shell.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/CollisionVolume.h"
#include "world/ObjectList.h"
#include "world/PhysicalEntity.h"

namespace {

// Draws the level skin's triangles around one focus entity and counts them. RenderPhysicalList
// looks for the focus in the Physical list, copies its collision volume's bounds and passes them
// to DrawSkinTriangles, which asks the mesh for the leaves in that box and hands the overlapping
// triangles to DrawTriangle. gHooks supplies the focus, the skin and the drawing calls, and
// gLastDrawn keeps the count of the latest pass.
constexpr float kLift = 0.02f;

CollisionDebugHooks gHooks{};
int32_t gLastDrawn = 0;

struct FocusSearch {
  Entity* mpFocus;
  PhysicalEntity* mpFound;
};

// Draws the triangle lifted off its face; false when it has no corners.
bool DrawTriangle(const CollisionTriangle& triangle) {
  cVector3 corners[3];
  for (int32_t i = 0; i < 3; ++i) {
    if (!triangle.GetVertex(i, corners[i])) return false;
  }
  const cVector3 centre = (corners[0] + corners[1] + corners[2]) * (1.0f / 3.0f);
  const cVector3 lift = triangle.mFace.normal * kLift;
  // The centre was taken before this step, so the lift does not affect the colour. A floor
  // triangle at y = 5 with normal (0, 1, 0) is drawn at y = 5.02.
  for (cVector3& corner : corners) corner += lift;
  gHooks.mpDrawTriangle(corners, PackedColour(1.0f, std::sin(centre.x), std::sin(centre.y), std::sin(centre.z)));
  return true;
}

int32_t DrawSkinTriangles(const CollisionTriMesh& skin, const cBBox& bounds) {
  int32_t drawn = 0;
  const BoxTreeNode* const* leaves = nullptr;
  const int32_t leafCount = skin.GetLeavesInBox(bounds, leaves);
  for (int32_t l = 0; l < leafCount; ++l) {
    const BoxTreeNode& leaf = *leaves[l];
    for (int32_t t = leaf.mFirst; t < leaf.mFirst + leaf.mCount; ++t) {
      if (t < 0 || t >= skin.mTriangleCount) break;
      const CollisionTriangle& triangle = skin.mpTriangles[t];
      // A leaf can reach into the box while some of its triangles lie outside, so each is tested
      // by its own bounds as well.
      if (triangle.mBounds.Intersects(bounds) && DrawTriangle(triangle)) ++drawn;
    }
  }
  return drawn;
}

}  // namespace

void SetCollisionDebugHooks(const CollisionDebugHooks* hooks) {
  gHooks = hooks != nullptr ? *hooks : CollisionDebugHooks{};
}
// The script's RenderCollisionInfo sets the same debug-switch word, so the
// view follows whichever set it last.
void SetRenderCollisionInfo(bool on) { GetDebugSwitches().mRenderCollisionInfo = on ? 1 : 0; }
bool GetRenderCollisionInfo() { return GetDebugSwitches().mRenderCollisionInfo != 0; }

int32_t GetCollisionTrianglesDrawn() { return gLastDrawn; }

int32_t ObjectList::RenderPhysicalList() {
  // Cleared before the early returns, so a pass that stops early reports 0 and not the previous
  // count.
  gLastDrawn = 0;
  if (!GetRenderCollisionInfo() || gHooks.mpGetFocusEntity == nullptr || gHooks.mpDrawTriangle == nullptr) return 0;
  FocusSearch search{gHooks.mpGetFocusEntity(), nullptr};
  if (search.mpFocus == nullptr) return 0;
  Visit(
      kPhysical,
      [](Entity* entity, void* context) {
        FocusSearch& s = *static_cast<FocusSearch*>(context);
        // The hook's pointer is only compared here; the cast is made on a Live member of the
        // Physical list that matches it.
        if (entity == s.mpFocus && entity->IsLive()) s.mpFound = static_cast<PhysicalEntity*>(entity);
      },
      &search);
  if (search.mpFound == nullptr || search.mpFound->mpCollisionVolume == nullptr) return 0;
  const cBBox bounds = search.mpFound->mpCollisionVolume->mBounds;
  const CollisionTriMesh* skin = gHooks.mpGetLevelSkin != nullptr ? gHooks.mpGetLevelSkin() : nullptr;
  // Begin and end run even without a skin, so the render states set up here are restored on both
  // paths.
  if (gHooks.mpBeginDraw != nullptr) gHooks.mpBeginDraw();
  const int32_t drawn = skin != nullptr ? DrawSkinTriangles(*skin, bounds) : 0;
  if (gHooks.mpEndDraw != nullptr) gHooks.mpEndDraw();
  gLastDrawn = drawn;
  return drawn;
}
