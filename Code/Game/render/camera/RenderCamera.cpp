// RenderCamera's inspector page and checks, Frustum, and the view-octant test.
#include "render/camera/RenderCamera.h"

#include <cmath>

#include "core/serial/Serial.h"

namespace {

// Checks camera records, offers their fog fields to an inspector page, and turns a camera into
// planes that spheres are tested against. Build copies the planes and distances out of the camera,
// so the sphere tests see none of its later changes until Build runs again. The page hooks are
// shared by all cameras and start null. ClassifyPointInViewQuadrant stands apart and works from
// its arguments alone.
DebugPageShowHook gShowPage = nullptr;
DebugPageCloseHook gClosePage = nullptr;

// The page hands back the pointer that RegisterSettings gave it, so the cast holds only for a
// RenderCamera.
bool ReadFog(void* object, cSerialiser* serialiser) {
  return static_cast<RenderCamera*>(object)->SerialiseFog(serialiser);
}

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const cRect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

}  // namespace

// The close hook is looked up when a page closes, so a page opened through one pair is closed
// through whichever pair is installed by then.
void SetDebugPageHooks(DebugPageShowHook show, DebugPageCloseHook close) {
  gShowPage = show;
  gClosePage = close;
}

int32_t RenderCamera::RegisterSettings() {
  if (mInspector) return 1;
  if (!gShowPage) return 0;
  const int32_t result = gShowPage(this, ReadFog, "RenderCamera");
  mInspector = 1;
  return result;
}

// The page is known by the record's address, so this must run on the same object that opened it.
void RenderCamera::UnregisterSettings() {
  if (!mInspector) return;
  if (gClosePage) gClosePage(this);
  mInspector = 0;
}

bool RenderCamera::SerialiseFog(cSerialiser* s) {
  if (!s) return false;
  // The largest finite float: the range shuts out no finite value.
  constexpr float kLimit = 3.4028235e38f;
  bool ok = s->Serialise("FogStart", &mFogStart, -kLimit, kLimit);
  // The call stands before "&& ok" so that a failed field does not keep the later ones from being
  // serialised.
  ok = s->Serialise("FogEnd", &mFogEnd, -kLimit, kLimit) && ok;
  ok = s->Serialise("FogMin", &mFogMin, -kLimit, kLimit) && ok;
  ok = s->Serialise("FogMax", &mFogMax, -kLimit, kLimit) && ok;
  ok = s->Serialise("FogDensity", &mFogDensity, -kLimit, kLimit) && ok;
  ok = s->Serialise("Fog", &mFog, INT32_MIN, INT32_MAX) && ok;
  return SerialiseColourRGBA(&mFogColour, s, "FogColour") && ok;
}

// Gives the first reason found. The finite checks come first, so the comparisons after them work
// on real numbers.
const char* RenderCamera::CheckUsable() const {
  const float scalars[] = {mFocalLength, mNear,        mFar,         mWindowWidth, mWindowHeight,
                           mSizeFactor,  mFogStart,    mFogEnd,      mFogMin,      mFogMax,
                           mFogDensity,  mFogColour.r, mFogColour.g, mFogColour.b, mFogColour.a};
  for (float v : scalars)
    if (!std::isfinite(v)) return "a field is not finite";
  if (!Finite(mOuterRect) || !Finite(mInnerRect) || !Finite(mEye) || !Finite(mRotation.row[0]) ||
      !Finite(mRotation.row[1]) || !Finite(mRotation.row[2]))
    return "a field is not finite";
  // Equal distances fail too: near 0.5 with far 0.5 is refused.
  if (!(mFar > mNear)) return "the far distance is not beyond the near distance";
  if (mFocalLength == 0.0f) return "the focal length is zero";
  if (mWindowWidth == 0.0f || mWindowHeight == 0.0f) return "the view window has no size";
  return nullptr;
}

// ---- Frustum -----------------------------------------------------------------------------------

void Frustum::Build(const RenderCamera& camera, uint32_t flags) {
  mNear = camera.mNear;
  mFar = camera.mFar;
  const cVector3& eye = camera.mEye;
  const cVector3& right = camera.mRotation.row[0];
  const cVector3& up = camera.mRotation.row[1];
  const cVector3& forward = camera.mRotation.row[2];
  // The constant puts the zero at the eye: with the eye at z 10 looking along +z, a point at z 15
  // has depth 5.
  mViewPlane = cPlane(forward, -eye.Dot(forward));

  const cRect& inner = camera.mInnerRect;
  // Window fractions become offsets from the view axis. The default window, 1 by 0.75, gives x
  // from -0.5 to 0.5 and y from -0.375 to 0.375.
  float x0 = (inner.x - 0.5f) * camera.mWindowWidth;
  float x1 = (inner.x + inner.w - 0.5f) * camera.mWindowWidth;
  const float y0 = (inner.y - 0.5f) * camera.mWindowHeight;
  const float y1 = (inner.y + inner.h - 0.5f) * camera.mWindowHeight;
  // A reflected rotation turns every cross product round; swapping the
  // window's sides turns the planes back.
  if (flags & 1) {
    const float t = x0;
    x0 = x1;
    x1 = t;
  }
  const cVector3 ahead = forward * camera.mFocalLength;
  // Corners relative to the eye: top-left, top-right, bottom-left, bottom-right.
  const cVector3 corner[4] = {right * x0 + up * y1 + ahead, right * x1 + up * y1 + ahead, right * x0 + up * y0 + ahead,
                              right * x1 + up * y0 + ahead};
  // Neighbours round the window: top, right, bottom, left.
  static constexpr int kPairs[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
  for (int i = 0; i < 4; ++i) {
    // Two corner rays span a side plane through the eye. Unit length makes its value a distance
    // that can be compared with a radius; the order of the pair makes it point outwards.
    cVector3 n = corner[kPairs[i][0]].Cross(corner[kPairs[i][1]]);
    n.Normalise();
    mSides[i] = cPlane(n, -n.Dot(eye));
  }
  mBuilt = 1;
  mExtended = 0;
}

int32_t Frustum::TestSphere(const cVector3& c, float r, float* out) const {
  const float depth = mViewPlane.Dot4(c);
  if (out) *out = depth;
  // With far 100 and radius 2, a centre at depth 102 is already outside.
  if (depth + r < mNear || depth - r >= mFar) return kFrustumOutside;
  bool inside = true;
  for (const cPlane& side : mSides) {
    const float v = side.Dot4(c);
    if (v >= r) return kFrustumOutside;
    // No early return here, because a later side may still put the sphere outside.
    inside = inside && v <= -r;
  }
  // Crossing near wins over crossing a side, so callers learn of it even when both happen.
  if (depth - r < mNear) return kFrustumCrossingNear;
  return inside && depth + r < mFar ? kFrustumInside : kFrustumCrossing;
}

// Differs from TestSphere in one step: a sphere that crosses a side still counts as inside when it
// lies wholly within the mFurther planes.
int32_t Frustum::TestSphereExtended(const cVector3& c, float r, float* out) const {
  const float depth = mViewPlane.Dot4(c);
  if (out) *out = depth;
  if (depth + r < mNear || depth - r >= mFar) return kFrustumOutside;
  bool inside = true;
  for (const cPlane& side : mSides) {
    const float v = side.Dot4(c);
    if (v >= r) return kFrustumOutside;
    inside = inside && v <= -r;
  }
  if (depth - r < mNear) return kFrustumCrossingNear;
  if (!inside) {
    inside = true;
    for (const cPlane& further : mFurther) inside = inside && further.Dot4(c) <= -r;
  }
  return inside && depth + r < mFar ? kFrustumInside : kFrustumCrossing;
}

namespace Renderer {

uint32_t ClassifyPointInViewQuadrant(const cVector3& p, const cVector3& origin, const float* m) {
  const cVector3 d = p - origin;
  const float a = d.x * m[0] + d.y * m[1] + d.z * m[2];
  const float b = d.x * m[3] + d.y * m[4] + d.z * m[5];
  const float c = d.x * m[6] + d.y * m[7] + d.z * m[8];
  // Zero counts as not right, not behind and not below, so the origin itself gives bit 0. A point
  // right, behind and below gives 1 + 2 + 4 = 7, returned as 128.
  const uint32_t k = (a > 0.0f ? 1u : 0u) + (c < 0.0f ? 2u : 0u) + (b < 0.0f ? 4u : 0u);
  return 1u << k;
}

}  // namespace Renderer
