// The swept-sphere, indexed and disc triangle intersection routines.
#include "physics/collision/TriangleIntersection.h"

#include <cfloat>
#include <cmath>

#include "Kiln/Geometry.h"
#include "physics/collision/CollisionTriangle.h"

namespace {

// The six rim points the rim test found touching (relative to the disc centre).
struct RimPointList {
  // Matches the six steps of DiscRimContacts, which adds at most one point per step and so appends
  // without a bounds check. More steps need a larger capacity.
  static constexpr int32_t kCapacity = 6;
  cVector3 mPoints[kCapacity];
  int32_t mCount;
};
RimPointList gRimPointList;

cVector3 Unit(cVector3 v) {
  v.Normalise();
  return v;
}

}  // namespace

// With d0 = 3, d1 = 0 and radius 1 the sphere reaches the plane at t = 2/3. A start already closer
// than the radius gives a negative value and clamps to 0.
float SweepSpherePlane(float d0, float d1, float radius) {
  if (std::fabs(d0 - d1) < 1e-6f) return 0.0f;
  const float t = (d0 - radius) / (d0 - d1);
  return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// Solves for the time at which the centre is exactly radius away from the edge's line, then checks
// that the touch lies between the edge's ends. Taking the parts along u out of the motion and
// offset leaves a quadratic in the distance across the line. t and s are written on success alone.
uint32_t SweepSphereEdge(const cVector3& start, const cVector3& edge, const cVector3& previousCentre,
                         const cVector3& centre, float radius, float& t, float& s) {
  const float edgeSquared = edge.LengthSquared();
  if (!(edgeSquared > 0.0f)) return 0;  // a zero edge has no line
  const cVector3 u = edge / std::sqrt(edgeSquared);
  const cVector3 m = centre - previousCentre;
  const cVector3 e0 = previousCentre - start;
  const float mu = m.Dot(u);
  const float eu = e0.Dot(u);
  const float a = m.LengthSquared() - mu * mu;
  const float b = 2.0f * (e0.Dot(m) - eu * mu);
  const float c = e0.LengthSquared() - eu * eu - radius * radius;
  const float disc = b * b - 4.0f * a * c;
  if (!(disc > 0.0f)) return 0;
  // Gives b and the root the same sign, so they never cancel; the roots are then q / a and c / q.
  // Starting 3 away, moving 4 straight at the line with radius 1: a = 16, b = -24, c = 8, q = 16,
  // roots 1 and 0.5, and the touch is at 0.5.
  const float q = -(b + (b >= 0.0f ? 1.0f : -1.0f) * std::sqrt(disc)) / 2.0f;
  bool firstFar = false, secondFar = false;
  float r1, r2;
  // Below this the motion across the edge is shorter than 0.001 and the division would blow up, so
  // the root counts as infinitely far.
  if (std::fabs(a) < 1e-6f) {
    r1 = FLT_MAX;
    firstFar = true;
  } else {
    r1 = q / a;
  }
  if (std::fabs(q) < 1e-6f) {
    r2 = FLT_MAX;
    secondFar = true;
  } else {
    r2 = c / q;
  }
  // If the other root is below 1, the far one moves before the start. t1 is then negative, and t2
  // decides between a touch at 0 and none.
  if (firstFar && r2 < 1.0f) r1 = -FLT_MAX;
  if (secondFar && r1 < 1.0f) r2 = -FLT_MAX;
  const float t1 = r1 < r2 ? r1 : r2;
  const float t2 = r1 < r2 ? r2 : r1;
  float when;
  if (t1 < 0.0f) {
    if (t2 < 0.0f) return 0;
    when = 0.0f;  // the path starts within reach of the line
  } else if (t1 >= 1.0f) {
    return 0;
  } else {
    when = t1;
  }
  const cVector3 at = previousCentre + when * m;
  const float along = (at - start).Dot(edge) / edgeSquared;
  // The end is excluded, so a corner shared by two edges in sequence belongs to the one that
  // starts there.
  if (!(along >= 0.0f && along < 1.0f)) return 0;
  if ((at - (start + along * edge)).Length() > radius + 0.01f) return 0;
  t = when;
  s = along;
  return 1;
}

uint32_t SweepSpherePoint(const cVector3& previousCentre, const cVector3& motion, const cVector3& point, float radius,
                          float& t) {
  const cVector3 offset = previousCentre - point;
  const float a = motion.LengthSquared();
  const float b = 2.0f * motion.Dot(offset);
  const float disc = b * b - 4.0f * a * (offset.LengthSquared() - radius * radius);
  // Also rejects a sphere at rest: a and b are 0, so disc is 0 and the division by 2a is never
  // reached.
  if (!(disc > 0.0f)) return 0;
  // The smaller root is the entry: distance 5, motion 4 straight at the point and radius 2 give
  // 0.75. A touch outside the path is clamped yet still returns 1, so the caller has to judge t.
  const float when = (-b - std::sqrt(disc)) / (2.0f * a);
  t = when < 0.0f ? 0.0f : (when > 1.0f ? 1.0f : when);
  return 1;
}

// Tries the face, then the edges, then the corners, and returns at the first that accepts. The
// outputs are written just before a successful return, so a miss leaves them as they were.
uint32_t SweepSphereTriangle(const CollisionTriangle& triangle, const cVector3& previousCentre, const cVector3& centre,
                             float radius, float& penetrationDepth, float& planeDepth, cPlane& plane) {
  const cPlane& face = triangle.mFace;
  const cVector3 m = centre - previousCentre;
  const float d0 = face.Dot4(previousCentre);
  const float d1 = face.Dot4(centre);
  // The test is one-sided: the sphere must end no higher than radius above the face and start no
  // deeper than radius below it. With radius 1, a move from 3 to 0.5 goes on, while a start at -2
  // is dropped.
  if (!(d1 <= radius && d0 >= -radius)) return 0;

  // The face.
  const float tFace = SweepSpherePlane(d0, d1, radius);
  const cVector3 atFace = previousCentre + tFace * m;
  const cVector3 projected = atFace - face.Dot4(atFace) * face.normal;
  // Edge planes face outwards, so a point inside the triangle is at or below zero on all three.
  if (triangle.mEdges[0].Dot4(projected) <= 0.0f && triangle.mEdges[1].Dot4(projected) <= 0.0f &&
      triangle.mEdges[2].Dot4(projected) <= 0.0f) {
    plane = face;
    penetrationDepth = radius - d1;
    // Negative while the previous centre was still clear: moving from 3 to 0.5 with radius 1 gives
    // a penetration of 0.5 and a plane depth of -2.
    planeDepth = radius - d0;
    return 1;
  }

  // The corners, found again from the planes: corner 1 on edges 0 and 1,
  // corner 2 on edges 1 and 2, corner 0 on edges 2 and 0.
  cVector3 corner[3];
  if (!IntersectThreePlanes(face, triangle.mEdges[0], triangle.mEdges[1], corner[1]) ||
      !IntersectThreePlanes(face, triangle.mEdges[1], triangle.mEdges[2], corner[2]) ||
      !IntersectThreePlanes(face, triangle.mEdges[2], triangle.mEdges[0], corner[0]))
    return 0;

  // The edges 1 → 2, 2 → 0, 0 → 1; the earliest touch wins, the first on ties.
  const int edgeStart[3] = {1, 2, 0};
  const int edgeEnd[3] = {2, 0, 1};
  int winner = -1;
  float bestT = 0.0f, bestS = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const cVector3 start = corner[edgeStart[k]];
    const cVector3 edge = corner[edgeEnd[k]] - start;
    float t, s;
    if (SweepSphereEdge(start, edge, previousCentre, centre, radius, t, s) == 0) continue;
    if (winner < 0 || t < bestT) {
      winner = k;
      bestT = t;
      bestS = s;
    }
  }
  if (winner >= 0 && bestT < 1.0f) {
    const cVector3 start = corner[edgeStart[winner]];
    const cVector3 edgePoint = start + bestS * (corner[edgeEnd[winner]] - start);
    const cVector3 w = Unit((previousCentre + bestT * m) - edgePoint);
    // A sphere moving away from the edge point, or square to w, is not stopped here; the corners
    // are tried next.
    if (w.Dot(m) < 0.0f) {
      plane = cPlane(w, -w.Dot(edgePoint));
      const float depth = radius - (w.Dot(centre) - w.Dot(edgePoint));
      // The sphere may touch in mid-path and be clear again at the end, which would make the depth
      // negative.
      penetrationDepth = depth < 0.0f ? 0.0f : depth;
      planeDepth = radius - (w.Dot(previousCentre) - w.Dot(edgePoint));
      return 1;
    }
  }

  // The corners 1, 2, 0.
  const int cornerOrder[3] = {1, 2, 0};
  int best = -1;
  float bestCornerT = 0.0f;
  for (int k : cornerOrder) {
    float t;
    if (SweepSpherePoint(previousCentre, m, corner[k], radius, t) == 0) continue;
    if (best < 0 || t < bestCornerT) {
      best = k;
      bestCornerT = t;
    }
  }
  if (best >= 0 && bestCornerT < 1.0f) {
    const cVector3 w = Unit((previousCentre + bestCornerT * m) - corner[best]);
    // Also drops touches that lay behind the start: their time was clamped to 0, but the motion
    // leads away from the corner.
    if (w.Dot(m) < 0.0f) {
      plane = cPlane(w, -w.Dot(corner[best]));
      const float depth = radius - plane.Dot4(centre);
      penetrationDepth = depth < 0.0f ? 0.0f : depth;
      planeDepth = radius - plane.Dot4(previousCentre);
      return 1;
    }
  }
  return 0;
}

uint32_t IndexedTriangleSphereContact(const IndexedTriangleSet& set, int32_t index, const cVector3& previousCentre,
                                      const cVector3& centre, float radius, float& penetrationDepth, float& planeDepth,
                                      cPlane& plane) {
  if (set.mpTriangles == nullptr || set.mpNormals == nullptr || index < 0 || index >= set.mTriangleCount) return 0;
  const IndexedTriangle& triangle = set.mpTriangles[index];
  cPlane planes[4];
  for (int k = 0; k < 4; ++k) {
    const uint32_t n = triangle.mNormalIndex[k];
    // Each index is checked before the normal table is read, so a bad one ends the test with no
    // output written.
    if (n >= static_cast<uint32_t>(set.mNormalCount)) return 0;
    planes[k] = cPlane(set.mpNormals[n], triangle.mOffset[k]);
  }
  return SphereContactWithPlanes(planes[0], planes + 1, triangle.mBounds, previousCentre, centre, radius,
                                 penetrationDepth, planeDepth, plane);
}

// Reduces the disc to one tube sphere at the rim point nearest the face. w lies in both the disc
// and the triangle's plane, and v, square to w within the disc, points most directly to or from
// the face. For an upright disc with axle x, rows y and z and normal y, w is z, v is y, and rim is
// discRadius straight down. If the disc lies parallel to the triangle, w stays zero and the sphere
// sits at the disc centre.
uint32_t DiscTriangleContact(const CollisionTriangle& triangle, const cMatrix33& frame, const cVector3& previousCentre,
                             const cVector3& centre, float discRadius, float tubeRadius, float& penetrationDepth,
                             float& planeDepth, cVector3& point, cPlane& plane) {
  if (!(tubeRadius > 0.0f)) return 0;  // the backside factor divides by it
  const cVector3& n = triangle.mFace.normal;
  const cVector3& axle = frame.row[0];
  const float k1 = frame.row[1].Dot(n);
  const float k2 = frame.row[2].Dot(n);
  cVector3 w{0.0f, 0.0f, 0.0f};
  if (std::fabs(k1) > 1e-6f)
    w = Unit(frame.row[2] - (k2 / k1) * frame.row[1]);
  else if (std::fabs(k2) > 1e-6f)
    w = Unit(frame.row[1] - (k1 / k2) * frame.row[2]);
  const cVector3 v = w.Cross(axle);
  const cVector3 rim = v.Dot(n) <= 0.0f ? discRadius * v : -(discRadius * v);

  SphereTriangleBacksideFactor = discRadius / tubeRadius;
  const uint32_t touched =
      triangle.SphereContact(previousCentre + rim, centre + rim, tubeRadius, penetrationDepth, planeDepth, plane);
  // The factor is a global, so it must be back at 1 before either return below, or later sphere
  // tests would use this disc's ratio.
  SphereTriangleBacksideFactor = 1.0f;
  if (touched == 0) return 0;
  point = rim - tubeRadius * plane.normal;
  return 1;
}

int32_t DiscRimContacts(const CollisionTriangle& triangle, const cMatrix33& frame, const cVector3& previousCentre,
                        const cVector3& centre, float discRadius, float tubeRadius, float& penetrationDepth,
                        float& planeDepth, const cVector3*& points, cPlane& plane) {
  static const float kCos[6] = {1.0f,
                                std::cos(1.0471976f),
                                std::cos(2.0943951f),
                                std::cos(3.1415927f),
                                std::cos(4.1887902f),
                                std::cos(5.2359878f)};
  static const float kSin[6] = {0.0f,
                                std::sin(1.0471976f),
                                std::sin(2.0943951f),
                                std::sin(3.1415927f),
                                std::sin(4.1887902f),
                                std::sin(5.2359878f)};
  // Restarts the shared list, so points from an earlier call are overwritten; use them before
  // calling again.
  gRimPointList.mCount = 0;
  float bestDepth = -100000.0f;
  float bestPlaneDepth = -100000.0f;
  for (int i = 0; i < 6; ++i) {
    const cVector3 rim = discRadius * (kCos[i] * frame.row[1] + kSin[i] * frame.row[2]);
    float depth, previousDepth;
    cPlane touched;
    if (triangle.SphereContact(previousCentre + rim, centre + rim, tubeRadius, depth, previousDepth, touched) == 0)
      continue;
    gRimPointList.mPoints[gRimPointList.mCount++] = rim - tubeRadius * touched.normal;
    // On equal depths the earlier rim step keeps the plane. If nothing touches, plane stays
    // unwritten and both depths come back as -100000, so check the returned count first.
    if (depth > bestDepth) {
      bestDepth = depth;
      bestPlaneDepth = previousDepth;
      plane = touched;
    }
  }
  penetrationDepth = bestDepth;
  planeDepth = bestPlaneDepth;
  points = gRimPointList.mPoints;
  return gRimPointList.mCount;
}
