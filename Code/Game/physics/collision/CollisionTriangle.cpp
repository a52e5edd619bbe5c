// CollisionTriangle: building, moving, the segment test and the swept sphere
// test.
#include "physics/collision/CollisionTriangle.h"

#include <cmath>

#include "Kiln/Geometry.h"
#include "Kiln/WorkingFrame.h"

// Reduces a triangle to planes and a box, and answers segment and sphere tests from them. Set
// fills both; TransformPlanes carries the planes into the world but empties the bounds. SegmentHit
// and GetVertex never read the bounds, whereas the edge case of SphereContactWithPlanes rejects a
// triangle whose bounds are empty.
float SphereTriangleBacksideFactor = 1.0f;

uint32_t CollisionTriangle::Set(const cVector3& p0, const cVector3& p1, const cVector3& p2, uint32_t) {
  mBounds.Reset();
  mFace = cPlane(p0, p1, p2);
  const cVector3& n = mFace.normal;
  // The edge planes are not written on this path, so they must not be used after a 0.
  if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) return 0;
  mEdges[0] = cPlane(p0, p1, p1 + n);
  mEdges[1] = cPlane(p1, p2, p2 + n);
  mEdges[2] = cPlane(p2, p0, p0 + n);
  const cVector3 skin(kTriangleSkin, kTriangleSkin, kTriangleSkin);
  const cVector3* corners[3] = {&p0, &p1, &p2};
  // A triangle flat in y = 0 gets bounds from −0.03 to 0.03 there; without that margin the strict
  // bounds test on sphere contacts could never pass.
  for (const cVector3* p : corners) {
    mBounds.AddPoint(*p - skin);
    mBounds.AddPoint(*p + skin);
  }
  return 1;
}

void CollisionTriangle::TransformPlanes(const cVector3& point, const cMatrix33* rotation) {
  if (rotation != nullptr) SetCurrentFrameRotation(*rotation);
  const cMatrix33& r = CurrentFrameRotation();
  mFace.Transform(r, point);
  for (cPlane& edge : mEdges) edge.Transform(r, point);
  mBounds.Reset();
}

uint32_t CollisionTriangle::SegmentHit(const cVector3& start, const cVector3& end, float& t) const {
  const float d0 = mFace.Dot4(start);
  const float d1 = mFace.Dot4(end);
  // Zero counts as the front: d0 = −2, d1 = 0 goes on with s = 1, but d0 = 2, d1 = 0 is a miss.
  if ((d0 < 0.0f) == (d1 < 0.0f)) return 0;
  if (std::fabs(d1 - d0) < 1e-6f) return 0;
  const float s = d0 / (d0 - d1);
  // Written before the edge tests, so it means nothing when the result is 0.
  t = s;
  const cVector3 q = start + (end - start) * s;
  for (const cPlane& edge : mEdges)
    if (edge.Dot4(q) > 0.0f) return 0;
  return 1;
}

uint32_t SphereContactWithPlanes(const cPlane& face, const cPlane edges[3], const cBBox& bounds,
                                 const cVector3& previousCentre, const cVector3& centre, float radius,
                                 float& penetrationDepth, float& planeDepth, cPlane& plane) {
  const float e = face.Dot4(centre);
  // e has no lower limit here, so a sphere that passed through the face in one step can still
  // touch.
  if (e > radius + kTriangleSkin) return 0;
  const float previous = face.Dot4(previousCentre);
  // Came from too far behind the face.
  if (previous < -(SphereTriangleBacksideFactor * radius) - kTriangleSkin) return 0;

  int outside = -1;
  float outsideValue = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const float v = edges[k].Dot4(centre);
    if (v > radius + kTriangleSkin) return 0;
    if (v > 0.0f) {
      if (outside >= 0) return 0;  // beyond two edges: a corner region
      outside = k;
      outsideValue = v;
    }
  }

  if (outside < 0) {
    // Within the skin the depth is clamped: radius 0.5 and e = 0.52 give 0, not −0.02. planeDepth
    // may still be negative.
    const float depth = radius - e;
    penetrationDepth = depth < 0.0f ? 0.0f : depth;
    planeDepth = radius - previous;
    plane = face;
    return 1;
  }

  // Offset of the centre from the nearest point on the edge line.
  const cVector3 n = e * face.normal + outsideValue * edges[outside].normal;
  const float length = n.Length();
  if (length > radius) return 0;
  const cVector3 q = centre - n;
  if (!(bounds.min.x < q.x && q.x < bounds.max.x && bounds.min.y < q.y && q.y < bounds.max.y && bounds.min.z < q.z &&
        q.z < bounds.max.z))
    return 0;
  // The other two edge planes cut the line down to the edge itself.
  for (int k = 0; k < 3; ++k)
    if (k != outside && edges[k].Dot4(q) > 0.0f) return 0;
  penetrationDepth = radius - length;
  planeDepth = radius - previous;
  if (length > 1e-6f) {
    const cVector3 unit = n / length;
    plane = cPlane(unit, -unit.Dot(q));
  } else {
    plane = face;
  }
  return 1;
}

uint32_t CollisionTriangle::SphereContact(const cVector3& previousCentre, const cVector3& centre, float radius,
                                          float& penetrationDepth, float& planeDepth, cPlane& plane) const {
  return SphereContactWithPlanes(mFace, mEdges, mBounds, previousCentre, centre, radius, penetrationDepth, planeDepth,
                                 plane);
}

bool CollisionTriangle::GetVertex(int32_t i, cVector3& vertex) const {
  if (i < 0 || i > 2) return false;
  return IntersectThreePlanes(mFace, mEdges[i], mEdges[(i + 1) % 3], vertex);
}
