// cQuat: conversion from a rotation matrix, spherical interpolation, comparison.
#include "Kiln/cQuat.h"

#include "Kiln/cMatrix33.h"

namespace {

constexpr float kSlerpSmallestSine = 1e-5f;
constexpr float kEqualTolerance = 1e-6f;

float Element(const cMatrix33& m, int i, int j) {
  const cVector3& r = m.row[i];
  return j == 0 ? r.x : j == 1 ? r.y : r.z;
}

float& Component(cQuat& q, int i) { return i == 0 ? q.x : i == 1 ? q.y : q.z; }

// The weights are 1 and 0 at t = 0 and swap by t = 1; halfway along a right angle both are 0.7071.
// Callers rule out a tiny sine first, as it divides both.
cQuat Weighted(const cQuat& a, const cQuat& b, float theta, float sine, float t) {
  const float wa = std::sin((1.0f - t) * theta) / sine;
  const float wb = std::sin(t * theta) / sine;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.s * wa + b.s * wb};
}

}  // namespace

cQuat cQuat::FromMatrix(const cMatrix33& m) {
  cQuat q;
  const float trace = Element(m, 0, 0) + Element(m, 1, 1) + Element(m, 2, 2);
  if (trace > 0.0f) {
    // For a rotation trace + 1 is 4s², so r is 2s: the identity has trace 3, giving r = 2 and s =
    // 1.
    const float r = std::sqrt(trace + 1.0f);
    const float k = 0.5f / r;
    q.s = r / 2.0f;
    q.x = (Element(m, 1, 2) - Element(m, 2, 1)) * k;
    q.y = (Element(m, 2, 0) - Element(m, 0, 2)) * k;
    q.z = (Element(m, 0, 1) - Element(m, 1, 0)) * k;
    return q;
  }
  // Here s may be close to 0, a poor divisor, so the largest diagonal element picks the x, y or z
  // to take the root for. A half turn about x, diagonal (1, −1, −1), gives i = 0, r = 2 and x = 1.
  int i = Element(m, 1, 1) > Element(m, 0, 0) ? 1 : 0;
  if (Element(m, 2, 2) > Element(m, i, i)) i = 2;
  const int j = (i + 1) % 3;
  const int k = (j + 1) % 3;
  const float r = std::sqrt(Element(m, i, i) - (Element(m, k, k) + Element(m, j, j)) + 1.0f);
  const float f = r == 0.0f ? 0.0f : 0.5f / r;
  Component(q, i) = r / 2.0f;
  q.s = (Element(m, j, k) - Element(m, k, j)) * f;
  Component(q, j) = (Element(m, i, j) + Element(m, j, i)) * f;
  Component(q, k) = (Element(m, i, k) + Element(m, k, i)) * f;
  return q;
}

cQuat cQuat::Slerp(const cQuat& a, const cQuat& b, float t) {
  cQuat to = b;
  float c = a.Dot(b);
  // q and −q are the same rotation, so negating b turns the long way round into the short one.
  if (c < 0.0f) {
    c = -c;
    to = {-b.x, -b.y, -b.z, -b.s};
  } else if (c > 1.0f) {
    return Lerp(a, b, t);
  }
  const float theta = std::acos(c);
  const float sine = std::sin(theta);
  // A NaN sine fails this test as well: a negated dot that rounding left above 1 has no acos and
  // so ends in Lerp.
  if (sine >= kSlerpSmallestSine) return Weighted(a, to, theta, sine, t);
  return Lerp(a, to, t);
}

cQuat cQuat::SlerpDirect(const cQuat& a, const cQuat& b, float t) {
  const float theta = std::acos(a.Dot(b));
  const float sine = std::sin(theta);
  if (sine >= kSlerpSmallestSine) return Weighted(a, b, theta, sine, t);
  return Lerp(a, b, t);
}

bool cQuat::IsEqual(const cQuat& b) const {
  return std::fabs(x - b.x) < kEqualTolerance && std::fabs(y - b.y) < kEqualTolerance &&
         std::fabs(z - b.z) < kEqualTolerance && std::fabs(s - b.s) < kEqualTolerance;
}
