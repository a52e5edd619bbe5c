// Axis-aligned box: minimum and maximum corner.
//
// Rules:
// - The empty box is +9e30 on every minimum and −9e30 on every maximum, so
//   that adding any point makes it that point.
// - The overlap tests are deliberately lopsided: per axis a.min < b.max
//   (strict) and b.min ≤ a.max, so two boxes touching with a's minimum on b's
//   maximum do not overlap while the other way round they do; a point is
//   inside when min < p ≤ max. The collision code relies on this.
#pragma once

#include "Kiln/cSphere.h"
#include "Kiln/cVector.h"

inline constexpr float kBBoxEmpty = 9e30f;

struct cBBox {
  cVector3 min;
  cVector3 max;

  cBBox() = default;
  constexpr cBBox(const cVector3& minimum, const cVector3& maximum) : min(minimum), max(maximum) {}

  void Reset() {
    min = {kBBoxEmpty, kBBoxEmpty, kBBoxEmpty};
    max = {-kBBoxEmpty, -kBBoxEmpty, -kBBoxEmpty};
  }
  void AddPoint(float x, float y, float z) {
    if (x < min.x) min.x = x;
    if (y < min.y) min.y = y;
    if (z < min.z) min.z = z;
    if (x > max.x) max.x = x;
    if (y > max.y) max.y = y;
    if (z > max.z) max.z = z;
  }
  void AddPoint(const cVector3& p) { AddPoint(p.x, p.y, p.z); }
  // Per-axis union: an empty b (min above max) changes nothing.
  void Add(const cBBox& b) {
    if (b.min.x < min.x) min.x = b.min.x;
    if (b.min.y < min.y) min.y = b.min.y;
    if (b.min.z < min.z) min.z = b.min.z;
    if (b.max.x > max.x) max.x = b.max.x;
    if (b.max.y > max.y) max.y = b.max.y;
    if (b.max.z > max.z) max.z = b.max.z;
  }
  // Grows to contain centre − r and centre + r on every axis.
  void AddSphere(const cSphere& s) {
    AddPoint(s.centre.x - s.radius, s.centre.y - s.radius, s.centre.z - s.radius);
    AddPoint(s.centre.x + s.radius, s.centre.y + s.radius, s.centre.z + s.radius);
  }

  constexpr cVector3 GetCentre() const { return (min + max) * 0.5f; }
  constexpr float GetMaxExtent() const {
    const cVector3 size = max - min;
    const float xy = size.x > size.y ? size.x : size.y;
    return xy > size.z ? xy : size.z;
  }

  // True when on every axis min < b.max and b.min ≤ max (axes x, z, y).
  constexpr bool Intersects(const cBBox& b) const {
    return min.x < b.max.x && b.min.x <= max.x && min.z < b.max.z && b.min.z <= max.z && min.y < b.max.y &&
           b.min.y <= max.y;
  }
  // The sphere's bounding box by the rule of Intersects: per axis
  // min < c + r and c − r ≤ max.
  constexpr bool IntersectsSphere(const cVector3& c, float r) const {
    return Intersects(cBBox({c.x - r, c.y - r, c.z - r}, {c.x + r, c.y + r, c.z + r}));
  }

  friend constexpr bool operator==(const cBBox&, const cBBox&) = default;
};

// True when on every axis box.min < p ≤ box.max (axes x, z, y).
constexpr bool IsPointInsideBox(const cVector3& p, const cBBox& box) {
  return box.min.x < p.x && p.x <= box.max.x && box.min.z < p.z && p.z <= box.max.z && box.min.y < p.y &&
         p.y <= box.max.y;
}

static_assert(sizeof(cBBox) == 24);
