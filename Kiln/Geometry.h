// Geometric queries on the maths value types: closest points on lines and
// segments, sphere tests, oriented-box ray test, plane intersections with the
// small linear solver behind them, and two-dimensional segment tests.
//
// Rules:
// - A segment is a to b, or a cRay o to o + d; a line is o + t·d for all t.
// - The closest-point routines return the unclamped line parameter t.
// - Nothing here allocates or keeps state: the three-plane solver works on
//   the caller's stack, so every routine may run on any thread.
// - Degenerate input is answered by the results (a zero-length segment gives
//   non-finite parameters from the closest-point routines, parallel planes give
//   false); callers pass proper segments.
#pragma once

#include "Kiln/cOBBox.h"
#include "Kiln/cPlane.h"
#include "Kiln/cSphere.h"
#include "Kiln/cVector.h"

// Origin and direction, six floats.
struct cRay {
  cVector3 origin;
  cVector3 direction;
};

// "No hit" of RayHitsOBBox.
inline constexpr float kNoHit = 9e30f;

float ClosestPointOnLine(const cVector3& a, const cVector3& b, const cVector3& p, cVector3& out);
float ClosestPointOnRayLine(const cRay& ray, const cVector3& p, cVector3& out);
// out is clamped to the segment; the returned t is not.
float ClosestPointOnSegment(const cVector3& a, const cVector3& b, const cVector3& p, cVector3& out);
float ClosestPointOnRaySegment(const cRay& ray, const cVector3& p, cVector3& out);

// The whole line through the ray against the sphere, the direction taken as
// unit length; touching does not count.
bool SphereHitsLine(const cSphere& sphere, const cRay& ray);
// 0, 1 or 2 points where the segment o to o + d meets the sphere's surface;
// with one point from inside the sphere, it is the exit point. t1 and t2 are
// written whenever the line meets the sphere; a zero-length segment gives 0.
int SphereSegmentIntersect(const cSphere& sphere, const cRay& ray, cVector3& point1, cVector3& point2, float& t1,
                           float& t2);
// False when the sphere lies wholly on the positive side of one of the six
// planes (outward normals): a frustum test.
bool SphereInsidePlanes(const cPlane planes[6], const cSphere& sphere);
bool SphereTouchesOBBox(const cOBBox& box, const cSphere& sphere);

// Parameter along the segment origin to origin + direction where it enters
// the box: 0 when the origin is inside, kNoHit when it does not reach the box.
float RayHitsOBBox(const cOBBox& box, const cVector3& origin, const cVector3& direction);

// This routine takes each plane as normal · x = d (d with the opposite sign to
// cPlane's convention). On success the line is written as point then
// direction (normal a × normal b); false for parallel planes.
bool IntersectTwoPlanes(const cPlane& a, const cPlane& b, cRay& line);
// The one point common to the three planes; false when they do not meet in
// exactly one point (pivot tolerance 0.0001).
bool IntersectThreePlanes(const cPlane& a, const cPlane& b, const cPlane& c, cVector3& point);

// Gaussian elimination with pivot search on the n × n row-major matrix and the
// right-hand side, both changed in place; the pivot row is the one with the
// largest right-hand side. rowPermutation and columnPermutation hold n ints,
// solution n floats (unknowns past the rank are 0). Returns the rank found.
int SolveLinearSystem(float* matrix, int n, float* rightHandSide, float rightHandTolerance, float pivotTolerance,
                      int* rowPermutation, int* columnPermutation, float* solution);

// True when the segments p0–p1 and q0–q1 meet (end points count; collinear
// segments do not).
bool SegmentsIntersect2D(const cVector2& p0, const cVector2& p1, const cVector2& q0, const cVector2& q1);
// True when the segment a–b crosses an edge of the rectangle with corners
// (x0, y0) and (x1, y1); edges tested y1, y0, x0, x1. A segment wholly inside
// gives false.
bool RectEdgesHitSegment(const cVector2& corner0, const cVector2& corner1, const cVector2& a, const cVector2& b);
