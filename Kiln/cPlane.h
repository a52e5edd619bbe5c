// Plane of the points x with normal · x + d = 0. For a unit normal,
// normal · x + d is the signed distance, positive on the side the normal
// points to.
#pragma once

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

struct cPlane {
  cVector3 normal;
  float d;

  cPlane() = default;
  constexpr cPlane(const cVector3& n, float d_) : normal(n), d(d_) {}
  // Through three points: n = (p0 − p1) × (p0 − p2), normalised; three points
  // that span no plane (|n| < 1e-6) give all four components 0.
  cPlane(const cVector3& p0, const cVector3& p1, const cVector3& p2);

  // The normal unchanged, d = −(normal · point).
  void Set(const cVector3& n, const cVector3& point) {
    normal = n;
    d = -n.Dot(point);
  }
  // normal · p + d.
  constexpr float Dot4(const cVector3& p) const { return normal.Dot(p) + d; }
  // Moves the plane by the rigid transform p × R + t.
  void Transform(const cMatrix33& r, const cVector3& t) {
    normal = normal * r;
    d -= normal.Dot(t);
  }

  friend constexpr bool operator==(const cPlane&, const cPlane&) = default;
};

static_assert(sizeof(cPlane) == 16);
