// Triangle intersection routines: a swept sphere against a triangle's face,
// edges and corners, a sphere against a triangle stored as indices into a
// normal table, and a wheel-like disc with a tyre against a triangle.
//
// Rules: each returns 1 with the contact plane and the two depths
// (penetration, and against the plane at the previous centre), or 0; none
// writes a contact record. The rim point list and the backside factor are
// single globals: main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cBBox.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cPlane.h"
#include "Kiln/cVector.h"

struct CollisionTriangle;

// A triangle whose four planes take their normals from a shared table.
struct IndexedTriangle {
  uint32_t mNormalIndex[4];  // face, then edges 0, 1, 2
  float mOffset[4];
  cBBox mBounds;
  uint32_t mSpare;
};
static_assert(sizeof(IndexedTriangle) == 60);

struct IndexedTriangleSet {
  const IndexedTriangle* mpTriangles;
  int32_t mTriangleCount;
  const cVector3* mpNormals;
  int32_t mNormalCount;
};

// t in [0, 1] at which a sphere moving from previousCentre reaches the plane
// (d0, d1 the plane values of the previous and current centre); 0 when they
// hardly differ.
float SweepSpherePlane(float d0, float d1, float radius);
// Time of first touch of the moving centre with the edge line (within radius)
// and the edge position s in [0, 1), or 0.
uint32_t SweepSphereEdge(const cVector3& start, const cVector3& edge, const cVector3& previousCentre,
                         const cVector3& centre, float radius, float& t, float& s);
// Time of first touch with a point, clamped to [0, 1], or 0.
uint32_t SweepSpherePoint(const cVector3& previousCentre, const cVector3& motion, const cVector3& point, float radius,
                          float& t);
uint32_t SweepSphereTriangle(const CollisionTriangle& triangle, const cVector3& previousCentre, const cVector3& centre,
                             float radius, float& penetrationDepth, float& planeDepth, cPlane& plane);
// The rules of CollisionTriangle::SphereContact on an indexed triangle; 0 for
// an index outside the set or its normal table.
uint32_t IndexedTriangleSphereContact(const IndexedTriangleSet& set, int32_t index, const cVector3& previousCentre,
                                      const cVector3& centre, float radius, float& penetrationDepth, float& planeDepth,
                                      cPlane& plane);
// A disc (frame rows: axle, then two axes spanning the disc) of radius
// discRadius with a tyre of tubeRadius on its rim: the rim point facing the
// triangle. The point is relative to the disc centre.
uint32_t DiscTriangleContact(const CollisionTriangle& triangle, const cMatrix33& frame, const cVector3& previousCentre,
                             const cVector3& centre, float discRadius, float tubeRadius, float& penetrationDepth,
                             float& planeDepth, cVector3& point, cPlane& plane);
// Six rim points at 60° steps; points is set to the touching ones (relative
// to the disc centre, in one list shared by every call), the deepest gives
// the depths and plane. Returns how many touched.
int32_t DiscRimContacts(const CollisionTriangle& triangle, const cMatrix33& frame, const cVector3& previousCentre,
                        const cVector3& centre, float discRadius, float tubeRadius, float& penetrationDepth,
                        float& planeDepth, const cVector3*& points, cPlane& plane);
