// Water volumes.
#include "render/world/WaterVolume.h"

#include <cmath>

// The surface plane runs through the top face: centre y 10 and height 4 with an upright axis give
// d = -10 - 2 = -12, so a point at y 15 is 3 above the water. The two side planes run through the
// centre, so their values are signed offsets from the middle.
void WaterVolume::SetFromBox(const WaterBox& box) {
  mSurfaceCentre = cVector3(box.mCentre.x, box.mCentre.y + box.mSizeY * 0.5f, box.mCentre.z);
  mAxisX = box.mAxisX;
  mAxisY = box.mAxisY;
  mAxisZ = box.mAxisZ;
  mSurface = cPlane(box.mAxisY, -box.mAxisY.Dot(box.mCentre) - box.mSizeY * 0.5f);
  mSideX = cPlane(box.mAxisX, -box.mAxisX.Dot(box.mCentre));
  mSideZ = cPlane(box.mAxisZ, -box.mAxisZ.Dot(box.mCentre));
  mHalfExtentX = box.mSizeX * 0.5f;
  mHalfExtentZ = box.mSizeZ * 0.5f;
}

int32_t WaterVolume::TestSphere(const float sphere[4], float level, float* outHeight) const {
  const cVector3 p(sphere[0], sphere[1], sphere[2]);
  const float r = sphere[3];
  // Negated less-than, so a NaN coordinate also ends as kOutside, as does a sphere that only
  // touches the edge.
  if (!(std::fabs(mAxisX.Dot(p) + mSideX.d) - r < mHalfExtentX)) return kOutside;
  if (!(std::fabs(mAxisZ.Dot(p) + mSideZ.d) - r < mHalfExtentZ)) return kOutside;
  // Only the point's y, not the full distance to the plane.
  const float height = mSurface.d + p.y;
  if (outHeight) *outHeight = height;
  return height <= level ? kAtOrBelowLevel : kAboveLevel;
}
