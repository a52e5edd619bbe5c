// The static collision triangle: its face plane, three edge planes and
// bounds, stored ready for the tests so that they never need the corners.
//
// Rules:
// - 92 bytes, the same layout in memory and in the collision skin file
//   (little-endian 32-bit floats): face plane (n, d; n · p + d = 0, n to the
//   front), edge planes 0 (corners 0–1), 1 (1–2), 2 (2–0) with normals
//   pointing away from the triangle, bounds (corners' box grown by 0.03),
//   material word (bits 0–7 surface material, bits 8–15 surface bump).
// - A point lies over the triangle when its value against every edge plane
//   is ≤ 0.
// - A degenerate triangle has a zero face plane and empty bounds, so no box
//   query reaches it and no segment hits it.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cPlane.h"
#include "Kiln/cVector.h"

// The tolerance around a triangle within which spheres touch it.
inline constexpr float kTriangleSkin = 0.03f;

// How far behind a triangle's face a sphere's previous centre may lie, in
// radii: 1 except within one call of the disc test.
extern float SphereTriangleBacksideFactor;

struct CollisionTriangle {
  cPlane mFace;
  cPlane mEdges[3];
  cBBox mBounds;
  uint32_t mMaterial;

  uint32_t GetMaterialIndex() const { return mMaterial & 0xFFu; }
  uint32_t GetBumpIndex() const { return (mMaterial >> 8) & 0xFFu; }

  // Builds the planes and bounds from three corners (counter-clockwise seen
  // from the front); 0 for a degenerate triangle. The flags are ignored and
  // the material word is left for the creator.
  uint32_t Set(const cVector3& p0, const cVector3& p1, const cVector3& p2, uint32_t flags);
  // Moves a triangle from an object's frame into the world: normals × the
  // rotation, then d −= normal · point. A given rotation becomes the working
  // frame's; null uses the working frame's rotation. The bounds are emptied.
  void TransformPlanes(const cVector3& point, const cMatrix33* rotation);
  void Assign(const CollisionTriangle& other) { *this = other; }
  // Two-sided: 1 with t when the segment crosses the face plane over the
  // triangle (an edge value of 0 counts as over it).
  uint32_t SegmentHit(const cVector3& start, const cVector3& end, float& t) const;
  // The swept sphere test (previous and current centre, radius), with the
  // 0.03 skin: 1 with the contact plane and the two depths when it touches.
  uint32_t SphereContact(const cVector3& previousCentre, const cVector3& centre, float radius, float& penetrationDepth,
                         float& planeDepth, cPlane& plane) const;
  // Vertex i: the face plane met by edge planes i and i + 1 (mod 3), that is
  // corner i + 1. False when the planes do not meet in one point.
  bool GetVertex(int32_t i, cVector3& vertex) const;
};
static_assert(sizeof(CollisionTriangle) == 92);

// The rules of SphereContact on a face plane, three edge planes and bounds
// given apart (shared with the indexed triangle test).
uint32_t SphereContactWithPlanes(const cPlane& face, const cPlane edges[3], const cBBox& bounds,
                                 const cVector3& previousCentre, const cVector3& centre, float radius,
                                 float& penetrationDepth, float& planeDepth, cPlane& plane);
