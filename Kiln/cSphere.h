// Sphere: centre and radius.
#pragma once

#include "Kiln/cVector.h"

struct cSphere {
  cVector3 centre;
  float radius;

  cSphere() = default;
  constexpr cSphere(const cVector3& c, float r) : centre(c), radius(r) {}

  // Centres and radii added or subtracted; a scalar scales both.
  friend constexpr cSphere operator+(const cSphere& a, const cSphere& b) {
    return {a.centre + b.centre, a.radius + b.radius};
  }
  friend constexpr cSphere operator-(const cSphere& a, const cSphere& b) {
    return {a.centre - b.centre, a.radius - b.radius};
  }
  friend constexpr cSphere operator*(const cSphere& a, float s) { return {a.centre * s, a.radius * s}; }
  friend constexpr bool operator==(const cSphere&, const cSphere&) = default;
};

static_assert(sizeof(cSphere) == 16);
