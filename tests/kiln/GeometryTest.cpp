// Geometry routines: closest points, sphere tests, oriented boxes, planes and
// the two-dimensional segment tests.
#include <cmath>

#include <gtest/gtest.h>

#include "Kiln/Geometry.h"
#include "Kiln/WorkingFrame.h"

namespace {

constexpr float kNear = 1e-5f;

void ExpectNear(const cVector3& a, const cVector3& b, float tolerance = kNear) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(GeometryClosestPoint, SegmentClampsPointButNotParameter) {
  const cVector3 a(0, 0, 0), b(2, 0, 0);
  // t is the unclamped position along the segment, 0 at a and 1 at b. The point 3, 1, 0 projects
  // to x = 3 on a segment of length 2, so t is 1.5 while the point returned is held at b.
  struct Case {
    cVector3 p;
    float t;
    cVector3 out;
  };
  const Case cases[] = {
      {{3, 1, 0}, 1.5f, {2, 0, 0}},
      {{-1, 1, 0}, -0.5f, {0, 0, 0}},
      {{0, 5, 0}, 0.0f, {0, 0, 0}},
      {{0.5f, -1, 0}, 0.25f, {0.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    cVector3 out;
    EXPECT_EQ(ClosestPointOnSegment(a, b, c.p, out), c.t);
    EXPECT_EQ(out, c.out);
    cVector3 rayOut;
    EXPECT_EQ(ClosestPointOnRaySegment({a, b - a}, c.p, rayOut), c.t);
    EXPECT_EQ(rayOut, c.out);
    cVector3 lineOut;
    EXPECT_EQ(ClosestPointOnLine(a, b, c.p, lineOut), c.t);
    EXPECT_EQ(lineOut, cVector3(c.p.x, 0, 0));  // the line does not clamp
    EXPECT_EQ(ClosestPointOnRayLine({a, b - a}, c.p, lineOut), c.t);
  }
}

TEST(GeometrySphere, SegmentIntersections) {
  const cSphere unit({0, 0, 0}, 1);
  cVector3 p1(99, 99, 99), p2(99, 99, 99);
  float t1 = 99, t2 = 99;

  // The second member of the ray is the whole way from start to end, so t runs from 0 to 1 over
  // the segment: from x = -2 with a direction of 4, the sphere is entered at 1/4 and left at 3/4.
  EXPECT_EQ(SphereSegmentIntersect(unit, {{-2, 0, 0}, {4, 0, 0}}, p1, p2, t1, t2), 2);
  EXPECT_EQ(t1, 0.25f);
  EXPECT_EQ(t2, 0.75f);
  EXPECT_EQ(p1, cVector3(-1, 0, 0));
  EXPECT_EQ(p2, cVector3(1, 0, 0));

  // From inside: the exit point, beyond the segment's end.
  EXPECT_EQ(SphereSegmentIntersect(unit, {{0, 0, 0}, {0.5f, 0, 0}}, p1, p2, t1, t2), 1);
  EXPECT_EQ(p1, cVector3(1, 0, 0));
  // The exit lies at x = 1, twice the segment's length of 0.5, so t2 is 2. It counts as a hit
  // although it is beyond the end, because the segment starts inside.
  EXPECT_EQ(t2, 2.0f);

  // Grazing.
  EXPECT_EQ(SphereSegmentIntersect(unit, {{0, 1, -1}, {0, 0, 2}}, p1, p2, t1, t2), 1);
  EXPECT_EQ(t1, 0.5f);
  EXPECT_EQ(p1, cVector3(0, 1, 0));

  // Enters but ends inside: one point.
  EXPECT_EQ(SphereSegmentIntersect(unit, {{-2, 0, 0}, {2, 0, 0}}, p1, p2, t1, t2), 1);
  EXPECT_EQ(p1, cVector3(-1, 0, 0));
  // Short of the sphere, beyond it, missing it, and a zero-length segment.
  EXPECT_EQ(SphereSegmentIntersect(unit, {{-3, 0, 0}, {1, 0, 0}}, p1, p2, t1, t2), 0);
  EXPECT_EQ(SphereSegmentIntersect(unit, {{2, 0, 0}, {1, 0, 0}}, p1, p2, t1, t2), 0);
  EXPECT_EQ(SphereSegmentIntersect(unit, {{-2, 2, 0}, {4, 0, 0}}, p1, p2, t1, t2), 0);
  EXPECT_EQ(SphereSegmentIntersect(unit, {{0, 0, 0}, {0, 0, 0}}, p1, p2, t1, t2), 0);

  EXPECT_TRUE(SphereHitsLine(unit, {{5, 0.5f, 0}, {1, 0, 0}}));  // the whole line counts
  // The line's distance from the centre is compared strictly: 0.5 is below the radius, while 1
  // equals it and is a miss. The segment test above does count such a touch.
  EXPECT_FALSE(SphereHitsLine(unit, {{5, 1, 0}, {1, 0, 0}}));    // touching does not
}

TEST(GeometrySphere, FrustumPlanesAndOrientedBox) {
  // A unit cube as six planes with outward normals.
  const cPlane cube[6] = {{{1, 0, 0}, -1},  {{-1, 0, 0}, -1}, {{0, 1, 0}, -1},
                          {{0, -1, 0}, -1}, {{0, 0, 1}, -1},  {{0, 0, -1}, -1}};
  EXPECT_TRUE(SphereInsidePlanes(cube, {{0, 0, 0}, 0.5f}));
  // A point's distance from a plane is n · p + d, negative inside the cube. Here it is 1.4 - 1 =
  // 0.4, less than the radius, so part of the sphere is inside; at 1.5 it is 0.5, equal to the
  // radius, and the sphere is out.
  EXPECT_TRUE(SphereInsidePlanes(cube, {{1.4f, 0, 0}, 0.5f}));   // straddling
  EXPECT_FALSE(SphereInsidePlanes(cube, {{1.5f, 0, 0}, 0.5f}));  // wholly outside, touching

  const cOBBox box({0, 0, 0}, cMatrix33::RotationZ(0.7853982f), {1, 1, 1});
  EXPECT_TRUE(SphereTouchesOBBox(box, {{0.5f, 0, 0}, 0.1f}));  // the sphere's point nearest the centre is inside
  EXPECT_TRUE(SphereTouchesOBBox(box, {{3, 0, 0}, 5}));        // the box's centre inside the sphere
  // The box is turned by 45 degrees, which puts a corner at about x = 1.414. This sphere reaches
  // down to 1.4 and overlaps it; the next one reaches down to 1.5 and does not.
  EXPECT_TRUE(SphereTouchesOBBox(box, {{1.9f, 0, 0}, 0.5f}));  // rotated corner reaches x = √2
  EXPECT_FALSE(SphereTouchesOBBox(box, {{2.0f, 0, 0}, 0.5f}));
}

TEST(GeometryOrientedBox, CornersBoundsAndContainment) {
  const cOBBox box = cOBBox::FromBBox({{0, 0, 0}, {2, 4, 6}});
  EXPECT_EQ(box.centre, cVector3(1, 2, 3));
  EXPECT_EQ(box.halfExtents, cVector3(1, 2, 3));
  cBBox bounds;
  box.GetBounds(bounds);
  EXPECT_EQ(bounds, cBBox({0, 0, 0}, {2, 4, 6}));

  const cVector3 expected[8] = {{-1, 2, -3},  {-1, 2, 3},  {1, 2, 3},  {1, 2, -3},
                                {-1, -2, -3}, {-1, -2, 3}, {1, -2, 3}, {1, -2, -3}};
  for (int i = 0; i < 8; ++i) {
    cVector3 local;
    box.GetLocalCorner(i, local);
    EXPECT_EQ(local, expected[i]) << i;
    cVector3 world;
    box.GetWorldCorner(i, world);
    EXPECT_EQ(world, expected[i] + box.centre);
  }
  cVector3 untouched(7, 7, 7);
  box.GetLocalCorner(8, untouched);
  box.GetWorldCorner(-1, untouched);
  EXPECT_EQ(untouched, cVector3(7, 7, 7));

  EXPECT_TRUE(box.ContainsPoint({2, 4, 6}));  // on a face (a corner here) is inside
  EXPECT_FALSE(box.ContainsPoint({2.01f, 4, 6}));

  const cOBBox small({1, 2, 3}, cMatrix33::RotationY(0.5f), {0.5f, 0.5f, 0.5f});
  EXPECT_TRUE(box.ContainsBox(small));
  const cOBBox straddling({2, 2, 3}, kMatrix33Identity, {0.5f, 0.5f, 0.5f});
  EXPECT_FALSE(box.ContainsBox(straddling));
  EXPECT_TRUE(box.ContainsAnyCorner(straddling));
  const cOBBox apart({10, 2, 3}, kMatrix33Identity, {0.5f, 0.5f, 0.5f});
  EXPECT_FALSE(box.ContainsAnyCorner(apart));

  // Rotated bounds go through the working frame and are left in it.
  const cOBBox turned({0, 0, 0}, cMatrix33::RotationZ(0.7853982f), {1, 1, 1});
  turned.GetBounds(bounds);
  EXPECT_NEAR(bounds.max.x, std::sqrt(2.0f), kNear);
  EXPECT_NEAR(bounds.min.y, -std::sqrt(2.0f), kNear);
  // The working frame is shared state that GetBounds overwrites and does not restore, so code that
  // needs its own rotation there has to set it again after the call.
  EXPECT_EQ(CurrentFrameRotation(), turned.orientation);
}

TEST(GeometryOrientedBox, ExpandAndMerge) {
  const cOBBox box({0, 0, 0}, kMatrix33Identity, {1, 1, 1});
  cOBBox grown;
  box.ExpandToPoint(grown, {3, 0.5f, -2});
  // From the old far faces to the point: x in [−1, 3], y unchanged, z in [−2, 1].
  EXPECT_EQ(grown.centre, cVector3(1, 0, -0.5f));
  EXPECT_EQ(grown.halfExtents, cVector3(2, 1, 1.5f));
  EXPECT_TRUE(grown.ContainsPoint({3, 0.5f, -2}));

  const cOBBox other({4, 0, 0}, cMatrix33::RotationY(0.3f), {1, 2, 1});
  cOBBox merged;
  cOBBox::Merge(box, other, merged);
  // The merged centre is the midpoint of the two centres, 0 and 4 here, not of the region they
  // cover.
  EXPECT_EQ(merged.centre, cVector3(2, 0, 0));
  EXPECT_TRUE(merged.ContainsBox(box));
  EXPECT_TRUE(merged.ContainsBox(other));
  EXPECT_TRUE(merged.orientation.IsOrthonormal());
  cOBBox inPlace = box;  // the output may be one of the inputs
  cOBBox::Merge(inPlace, other, inPlace);
  EXPECT_EQ(inPlace, merged);
}

TEST(GeometryOrientedBox, RayHits) {
  const cOBBox box({0, 0, 0}, kMatrix33Identity, {1, 1, 1});
  struct Case {
    const char* name;
    cVector3 origin, direction;
    float expected;
  };
  // The result is a fraction of the direction vector. "straight in" has 2 units to go to the face
  // at -1 out of 4, so 0.5; "too short" ends at -2, before the face; a ray that starts inside
  // gives 0.
  const Case cases[] = {
      {"straight in", {-3, 0, 0}, {4, 0, 0}, 0.5f},     {"from inside", {0.5f, 0, 0}, {4, 0, 0}, 0.0f},
      {"too short", {-3, 0, 0}, {1, 0, 0}, kNoHit},     {"passes by", {-3, 2, 0}, {6, 0, 0}, kNoHit},
      {"away from it", {-3, 0, 0}, {-4, 0, 0}, kNoHit}, {"through the top", {0.5f, 3, 0.5f}, {0, -4, 0}, 0.5f},
      {"diagonal", {-2, -2, 0}, {2, 2, 0}, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(RayHitsOBBox(box, c.origin, c.direction), c.expected, kNear);
  }
  const cOBBox turned({5, 0, 0}, cMatrix33::RotationZ(0.7853982f), {1, 1, 1});
  // The corner nearest the origin is at x = 5 - √2 on y = 0. The box's edges run at 45 degrees, so
  // at y = 0.3 the surface is 0.3 further on; dividing by the direction's length 10 gives the
  // fraction.
  EXPECT_NEAR(RayHitsOBBox(turned, {0, 0.3f, 0}, {10, 0, 0}), (5 + 0.3f - std::sqrt(2.0f)) / 10, kNear);
}

TEST(GeometryPlanes, FromPointsAndIntersections) {
  const cPlane plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(plane.normal, cVector3(0, 0, 1));
  EXPECT_EQ(plane.d, 0.0f);
  const cPlane raised({0, 0, 2}, {1, 0, 2}, {0, 1, 2});
  EXPECT_EQ(raised.d, -2.0f);
  const cPlane collinear({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
  EXPECT_EQ(collinear, cPlane({0, 0, 0}, 0));

  cVector3 point;
  EXPECT_TRUE(IntersectThreePlanes({{1, 0, 0}, -1}, {{0, 1, 0}, -2}, {{0, 0, 1}, -3}, point));
  EXPECT_EQ(point, cVector3(1, 2, 3));
  cVector3 untouched(7, 7, 7);
  EXPECT_FALSE(IntersectThreePlanes({{1, 0, 0}, -1}, {{1, 0, 0}, -2}, {{0, 0, 1}, -3}, untouched));
  // The third normal is the sum of the first two. No two of the planes are parallel, yet all three
  // meet in the line x = 1, y = 1, so there is no single point.
  EXPECT_FALSE(IntersectThreePlanes({{1, 0, 0}, -1}, {{0, 1, 0}, -1}, {{1, 1, 0}, -2}, untouched));  // a line
  EXPECT_FALSE(IntersectThreePlanes({{1, 0, 0}, NAN}, {{0, 1, 0}, -2}, {{0, 0, 1}, -3}, untouched));
  EXPECT_EQ(untouched, cVector3(7, 7, 7));
  // Tilted planes through a known point.
  const cVector3 target(0.5f, -2, 4);
  cPlane a, b, c;
  a.Set(cVector3(1, 1, 0) / std::sqrt(2.0f), target);
  b.Set(cVector3(0, 1, 1) / std::sqrt(2.0f), target);
  c.Set(cVector3(1, 0, 1) / std::sqrt(2.0f), target);
  EXPECT_TRUE(IntersectThreePlanes(a, b, c, point));
  ExpectNear(point, target, 1e-4f);

  // Planes as n · x = d: x = 1 and y = 2 meet in the line (1, 2, t).
  cRay line;
  // d has the opposite sign here: the three-plane routine above takes x = 1 as {{1, 0, 0}, -1},
  // this one as {{1, 0, 0}, 1}.
  EXPECT_TRUE(IntersectTwoPlanes({{1, 0, 0}, 1}, {{0, 1, 0}, 2}, line));
  EXPECT_EQ(line.origin, cVector3(1, 2, 0));
  EXPECT_EQ(line.direction, cVector3(0, 0, 1));
  EXPECT_FALSE(IntersectTwoPlanes({{1, 0, 0}, 1}, {{2, 0, 0}, 2}, line));
}

TEST(GeometryPlanes, SolverRankAndPermutations) {
  // A rank-2 system: the third row is the sum of the others.
  float matrix[9] = {1, 0, 0, 0, 1, 0, 1, 1, 0};
  float rhs[3] = {1, 2, 3};
  int rows[3], columns[3];
  float solution[3] = {9, 9, 9};
  EXPECT_EQ(SolveLinearSystem(matrix, 3, rhs, 0.0f, 0.0001f, rows, columns, solution), 2);
  EXPECT_EQ(solution[2], 0.0f);  // unknowns past the rank are 0
  float zero[4] = {0, 0, 0, 0};
  float zeroRhs[2] = {1, 1};
  EXPECT_EQ(SolveLinearSystem(zero, 2, zeroRhs, 0.0f, 0.0001f, rows, columns, solution), 0);
  float one[1] = {4};
  float oneRhs[1] = {2};
  EXPECT_EQ(SolveLinearSystem(one, 1, oneRhs, 0.0f, 0.0001f, rows, columns, solution), 1);
  EXPECT_EQ(solution[0], 0.5f);
}

TEST(Geometry2D, SegmentsAndRectangleEdges) {
  struct Case {
    const char* name;
    cVector2 p0, p1, q0, q1;
    bool expected;
  };
  // Touching counts as a hit, at an end point or in a T. Segments on the same line give false even
  // where they overlap, as from 1 to 2 in the fourth case, so a caller that cares about such an
  // overlap must check for it separately.
  const Case cases[] = {
      {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
      {"shared end point", {0, 0}, {1, 1}, {1, 1}, {2, 0}, true},
      {"T junction", {0, 0}, {2, 0}, {1, 0}, {1, 5}, true},
      {"collinear overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false},
      {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false},
      {"apart on x", {0, 0}, {1, 1}, {2, 0}, {3, 1}, false},
      {"near miss", {0, 0}, {1, 1}, {1.1f, 0}, {2, -1}, false},
      {"reversed directions", {2, 2}, {0, 0}, {2, 0}, {0, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SegmentsIntersect2D(c.p0, c.p1, c.q0, c.q1), c.expected);
  }

  const cVector2 c0(0, 0), c1(4, 2);
  // The test concerns the rectangle's outline: a segment wholly inside crosses no edge and gives
  // false, the same answer as one wholly outside.
  EXPECT_TRUE(RectEdgesHitSegment(c0, c1, {2, 1}, {2, 5}));         // out through the top
  EXPECT_TRUE(RectEdgesHitSegment(c0, c1, {-1, 1}, {5, 1}));        // across both sides
  EXPECT_FALSE(RectEdgesHitSegment(c0, c1, {1, 0.5f}, {3, 1.5f}));  // wholly inside
  EXPECT_FALSE(RectEdgesHitSegment(c0, c1, {5, 5}, {6, 6}));        // wholly outside
}

}  // namespace
