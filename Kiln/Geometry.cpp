// Geometric queries; see Geometry.h for the conventions.
#include "Kiln/Geometry.h"

#include <cmath>
#include <utility>

namespace {

constexpr float kFaceCrossingEpsilon = 1e-6f;
// Compared with a determinant that, for unit normals, is the squared sine of the angle between the
// planes, so planes within about 0.001 radians count as parallel.
constexpr float kParallelPlanesLimit = 1e-6f;
// Zero keeps the solver's right-hand-side test from ever stopping it: planes through the origin
// have zeros there and can still meet in one point.
constexpr float kThreePlanesRightHandTolerance = 0.0f;
constexpr float kThreePlanesPivotTolerance = 0.0001f;

float Axis(const cVector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// Projects p - a onto d, measured in lengths of d: with a at the origin, d = (4, 0, 0) and p = (1,
// 3, 0) the result is 4 / 16 = 0.25.
float LineParameter(const cVector3& a, const cVector3& d, const cVector3& p) { return (p - a).Dot(d) / d.Dot(d); }

}  // namespace

float ClosestPointOnLine(const cVector3& a, const cVector3& b, const cVector3& p, cVector3& out) {
  const cVector3 d = b - a;
  const float t = LineParameter(a, d, p);
  out = a + d * t;
  return t;
}

float ClosestPointOnRayLine(const cRay& ray, const cVector3& p, cVector3& out) {
  const float t = LineParameter(ray.origin, ray.direction, p);
  out = ray.origin + ray.direction * t;
  return t;
}

float ClosestPointOnSegment(const cVector3& a, const cVector3& b, const cVector3& p, cVector3& out) {
  const cVector3 d = b - a;
  const float t = LineParameter(a, d, p);
  if (t <= 0.0f)
    out = a;
  else if (t >= 1.0f)
    out = b;
  else
    out = a + d * t;
  return t;
}

float ClosestPointOnRaySegment(const cRay& ray, const cVector3& p, cVector3& out) {
  const float t = LineParameter(ray.origin, ray.direction, p);
  if (t <= 0.0f)
    out = ray.origin;
  else if (t >= 1.0f)
    out = ray.origin + ray.direction;
  else
    out = ray.origin + ray.direction * t;
  return t;
}

bool SphereHitsLine(const cSphere& sphere, const cRay& ray) {
  const cVector3 offset = ray.origin - sphere.centre;
  const float b = 2.0f * offset.Dot(ray.direction);
  const float c = offset.LengthSquared() - sphere.radius * sphere.radius;
  return b * b - 4.0f * c > 0.0f;
}

int SphereSegmentIntersect(const cSphere& sphere, const cRay& ray, cVector3& point1, cVector3& point2, float& t1,
                           float& t2) {
  const cVector3& o = ray.origin;
  const cVector3& d = ray.direction;
  const float a = d.Dot(d);
  // A zero-length segment would divide by zero below.
  if (a == 0.0f) return 0;
  const cVector3 offset = o - sphere.centre;
  // Half the usual linear coefficient, so the factors 4 and 2 drop out of the discriminant and the
  // roots.
  const float b = offset.Dot(d);
  const float k = offset.LengthSquared() - sphere.radius * sphere.radius;
  const float discriminant = b * b - a * k;
  if (discriminant < 0.0f) return 0;
  if (discriminant > 0.0f) {
    const float s = std::sqrt(discriminant);
    t1 = (-b - s) / a;
    t2 = (s - b) / a;
    if (t1 > 1.0f || t2 < 0.0f) return 0;
    if (t1 >= 0.0f) {
      point1 = o + d * t1;
      if (t2 <= 1.0f) {
        point2 = o + d * t2;
        return 2;
      }
      return 1;
    }
    // Starts inside: the exit point, also when the whole segment is inside.
    point1 = o + d * t2;
    return 1;
  }
  // Grazing: discriminant is not negative nor positive (NaN ends up here too
  // and is refused by the range test).
  const float t = -b / a;
  t1 = t;
  if (!(t >= 0.0f && t <= 1.0f)) return 0;
  point1 = o + d * t;
  return 1;
}

// Needs unit normals, since the plane value is compared with the radius. A sphere that straddles a
// plane passes, and so can one outside near a corner, where no single plane excludes it.
bool SphereInsidePlanes(const cPlane planes[6], const cSphere& sphere) {
  for (int i = 0; i < 6; ++i)
    if (planes[i].Dot4(sphere.centre) >= sphere.radius) return false;
  return true;
}

bool SphereTouchesOBBox(const cOBBox& box, const cSphere& sphere) {
  const cVector3 toBox = box.centre - sphere.centre;
  const float distanceSquared = toBox.LengthSquared();
  // The box's centre is inside the sphere. This also catches coinciding centres before the
  // division below, where the distance would be zero.
  if (distanceSquared <= sphere.radius * sphere.radius) return true;
  // The single point tested is where the line towards the box's centre leaves the sphere: radius 1
  // at the origin and a box at (3, 0, 0) give (1, 0, 0).
  const cVector3 nearest = sphere.centre + toBox * (sphere.radius / std::sqrt(distanceSquared));
  return box.ContainsPoint(nearest);
}

float RayHitsOBBox(const cOBBox& box, const cVector3& origin, const cVector3& direction) {
  if (box.ContainsPoint(origin)) return 0.0f;
  const cVector3 start = origin - box.centre;
  const cVector3 end = start + direction;
  for (int i = 0; i < 3; ++i) {
    const cVector3& axis = box.orientation.row[i];
    const float h = Axis(box.halfExtents, i);
    // The face the ray enters through.
    const cVector3 normal = axis.Dot(direction) > 0.0f ? -axis : axis;
    // Signed distances of both ends from that face. The normal opposes the direction, so a
    // crossing runs from s0 >= 0 to s1 < 0; s0 = 3 and s1 = -1 give t = 3 / 4 = 0.75.
    const float s0 = normal.Dot(start) - h;
    const float s1 = normal.Dot(end) - h;
    if ((s0 >= 0.0f) == (s1 >= 0.0f) || !(std::fabs(s0 - s1) >= kFaceCrossingEpsilon)) continue;
    const float t = s0 / (s0 - s1);
    if (!(t >= 0.0f)) continue;
    const cVector3 hit = start + direction * t;
    bool onFace = true;
    for (int j = 0; j < 3; ++j) {
      if (j == i) continue;
      // Reaching the face's plane is not enough: the point must also lie within the box along the
      // two other axes. The negated comparison makes NaN a miss.
      if (!(std::fabs(hit.Dot(box.orientation.row[j])) < Axis(box.halfExtents, j) + kFaceCrossingEpsilon))
        onFace = false;
    }
    if (onFace) return t <= 1.0f ? t : kNoHit;
  }
  return kNoHit;
}

bool IntersectTwoPlanes(const cPlane& a, const cPlane& b, cRay& line) {
  const float aa = a.normal.Dot(a.normal);
  const float bb = b.normal.Dot(b.normal);
  const float ab = a.normal.Dot(b.normal);
  const float determinant = aa * bb - ab * ab;
  if (!(std::fabs(determinant) >= kParallelPlanesLimit)) return false;
  // Solves for the point as ca · a.normal + cb · b.normal, which is the point of the line nearest
  // the origin. Normals (1, 0, 0) and (0, 1, 0) with d of 2 and 3 give (2, 3, 0).
  const float ca = (bb * a.d - ab * b.d) / determinant;
  const float cb = (aa * b.d - ab * a.d) / determinant;
  line.origin = a.normal * ca + b.normal * cb;
  line.direction = a.normal.Cross(b.normal);
  return true;
}

bool IntersectThreePlanes(const cPlane& a, const cPlane& b, const cPlane& c, cVector3& point) {
  const cPlane* planes[3] = {&a, &b, &c};
  float matrix[9];
  float rightHandSide[3];
  for (int i = 0; i < 3; ++i) {
    matrix[i * 3 + 0] = planes[i]->normal.x;
    matrix[i * 3 + 1] = planes[i]->normal.y;
    matrix[i * 3 + 2] = planes[i]->normal.z;
    rightHandSide[i] = -planes[i]->d;
  }
  int rowPermutation[3];
  int columnPermutation[3];
  float solution[3];
  const int rank = SolveLinearSystem(matrix, 3, rightHandSide, kThreePlanesRightHandTolerance,
                                     kThreePlanesPivotTolerance, rowPermutation, columnPermutation, solution);
  if (rank < 3) return false;
  const cVector3 found(solution[0], solution[1], solution[2]);
  // Non-finite plane data would otherwise come back as a "point".
  if (!std::isfinite(found.x) || !std::isfinite(found.y) || !std::isfinite(found.z)) return false;
  point = found;
  return true;
}

int SolveLinearSystem(float* matrix, int n, float* rhs, float rightHandTolerance, float pivotTolerance,
                      int* rowPermutation, int* columnPermutation, float* solution) {
  if (n <= 0) return 0;
  auto at = [matrix, n](int row, int column) -> float& { return matrix[row * n + column]; };
  for (int i = 0; i < n; ++i) {
    rowPermutation[i] = i;
    columnPermutation[i] = i;
  }

  int k = 0;
  for (; k < n; ++k) {
    // The row is chosen by the right-hand side, not by the matrix, so its remaining coefficients
    // may all be tiny; the full search further down covers that case.
    int pivotRow = k;
    float largest = std::fabs(rhs[k]);
    for (int r = k + 1; r < n; ++r) {
      if (std::fabs(rhs[r]) > largest) {
        largest = std::fabs(rhs[r]);
        pivotRow = r;
      }
    }
    if (largest < rightHandTolerance) break;

    int pivotColumn = k;
    float pivot = std::fabs(at(pivotRow, k));
    for (int c = k + 1; c < n; ++c) {
      if (std::fabs(at(pivotRow, c)) > pivot) {
        pivot = std::fabs(at(pivotRow, c));
        pivotColumn = c;
      }
    }
    // Falls back to the largest entry among the rows and columns not yet eliminated; if even that
    // is below the tolerance, the rank stays at k.
    if (pivot < pivotTolerance) {
      pivotRow = k;
      pivotColumn = k;
      pivot = std::fabs(at(k, k));
      for (int r = k; r < n; ++r) {
        for (int c = k; c < n; ++c) {
          if (std::fabs(at(r, c)) > pivot) {
            pivot = std::fabs(at(r, c));
            pivotRow = r;
            pivotColumn = c;
          }
        }
      }
      if (pivot < pivotTolerance) break;
    }

    if (pivotRow != k) {
      for (int c = 0; c < n; ++c) std::swap(at(k, c), at(pivotRow, c));
      std::swap(rhs[k], rhs[pivotRow]);
      std::swap(rowPermutation[k], rowPermutation[pivotRow]);
    }
    if (pivotColumn != k) {
      // Whole columns, finished rows included, because back substitution reads those rows too;
      // columnPermutation remembers which unknown moved.
      for (int r = 0; r < n; ++r) std::swap(at(r, k), at(r, pivotColumn));
      std::swap(columnPermutation[k], columnPermutation[pivotColumn]);
    }

    for (int i = k + 1; i < n; ++i) {
      const float multiplier = -at(i, k) / at(k, k);
      // The multiplier is kept where the entry became zero. Back substitution reads only the
      // diagonal and the entries above it, so the solution does not depend on this value.
      at(i, k) = multiplier;
      for (int j = k + 1; j < n; ++j) at(i, j) += at(k, j) * multiplier;
      rhs[i] += rhs[k] * multiplier;
    }
  }

  int rank = k;
  if (rank > 0 && std::fabs(rhs[rank - 1]) < rightHandTolerance) --rank;
  for (int i = 0; i < n; ++i) solution[i] = 0.0f;
  if (rank == 0) return 0;

  // Back substitution; the unknowns (in pivot order) replace the right-hand side.
  for (int i = rank - 1; i >= 1; --i) {
    const float y = rhs[i] / at(i, i);
    rhs[i] = y;
    // Takes the solved unknown out of every row above, so each row is left with only its own
    // unknown when its turn comes.
    for (int j = 0; j < i; ++j) rhs[j] -= y * at(j, i);
  }
  rhs[0] = rhs[0] / at(0, 0);
  // Undoes the column swaps: with columnPermutation {2, 0, 1}, rhs[0] is the value of unknown 2.
  for (int i = 0; i < rank; ++i) solution[columnPermutation[i]] = rhs[i];
  return rank;
}

bool SegmentsIntersect2D(const cVector2& p0, const cVector2& p1, const cVector2& q0, const cVector2& q1) {
  // Bounding intervals first, on x then on y.
  const float ax = p1.x - p0.x;
  const float bx = q0.x - q1.x;
  const float pLowX = ax < 0.0f ? p1.x : p0.x;
  const float pHighX = ax < 0.0f ? p0.x : p1.x;
  if (bx > 0.0f) {
    if (pHighX < q1.x || q0.x < pLowX) return false;
  } else {
    if (pHighX < q0.x || q1.x < pLowX) return false;
  }
  const float ay = p1.y - p0.y;
  const float by = q0.y - q1.y;
  const float pLowY = ay < 0.0f ? p1.y : p0.y;
  const float pHighY = ay < 0.0f ? p0.y : p1.y;
  if (by > 0.0f) {
    if (pHighY < q1.y || q0.y < pLowY) return false;
  } else {
    if (pHighY < q0.y || q1.y < pLowY) return false;
  }

  const float cx = p0.x - q0.x;
  const float cy = p0.y - q0.y;
  // d / f is the position along p and e / f the one along q, compared without dividing. For (0,
  // 0)–(2, 2) and (0, 2)–(2, 0), f = -8 and d = e = -4, so they cross halfway, at (1, 1).
  const float f = ay * bx - ax * by;
  const float d = by * cx - bx * cy;
  const float e = ax * cy - ay * cx;
  // d and e must both lie in the closed interval between 0 and f.
  if (f > 0.0f) {
    if (d < 0.0f || d > f || e < 0.0f || e > f) return false;
  } else {
    if (d > 0.0f || d < f || e > 0.0f || e < f) return false;
  }
  // Parallel segments have f = 0; collinear ones that overlap pass the tests above with d = e = 0
  // and are refused here.
  return f != 0.0f;
}

// A segment lying along an edge is collinear with it, so it counts only if it reaches one of the
// neighbouring edges.
bool RectEdgesHitSegment(const cVector2& corner0, const cVector2& corner1, const cVector2& a, const cVector2& b) {
  const float x0 = corner0.x, y0 = corner0.y, x1 = corner1.x, y1 = corner1.y;
  return SegmentsIntersect2D(a, b, {x0, y1}, {x1, y1}) || SegmentsIntersect2D(a, b, {x0, y0}, {x1, y0}) ||
         SegmentsIntersect2D(a, b, {x0, y0}, {x0, y1}) || SegmentsIntersect2D(a, b, {x1, y0}, {x1, y1});
}
