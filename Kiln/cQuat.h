// Rotation quaternion, stored x, y, z (the vector part) then s (the scalar).
//
// Rules:
// - A quaternion with x² + y² + z² + s² = 1 is a rotation; cMatrix33::FromQuat
//   and cQuat::FromMatrix convert between the two forms.
// - The product a × b is the Hamilton product (cQuat::Multiply).
// - Slerp and Lerp do not normalise their results.
#pragma once

#include "Kiln/cVector.h"

struct cMatrix33;

struct cQuat {
  float x, y, z, s;

  cQuat() = default;
  constexpr cQuat(float x_, float y_, float z_, float s_) : x(x_), y(y_), z(z_), s(s_) {}
  explicit cQuat(const cMatrix33& m) { *this = FromMatrix(m); }

  constexpr cVector3 Vector() const { return {x, y, z}; }
  constexpr float Dot(const cQuat& b) const { return x * b.x + y * b.y + z * b.z + s * b.s; }

  // Rotation matrix to quaternion; the inverse of cMatrix33::FromQuat for
  // unit quaternions.
  static cQuat FromMatrix(const cMatrix33& m);

  // Hamilton product of (u, s) and (w, t): (s w + t u + u × w, s t − u · w).
  static constexpr cQuat Multiply(const cQuat& a, const cQuat& b) {
    return {a.s * b.x + b.s * a.x + (a.y * b.z - a.z * b.y), a.s * b.y + b.s * a.y + (a.z * b.x - a.x * b.z),
            a.s * b.z + b.s * a.z + (a.x * b.y - a.y * b.x), a.s * b.s - (a.x * b.x + a.y * b.y + a.z * b.z)};
  }

  // Divides by the length without a zero test.
  void Normalise() {
    const float length = std::sqrt(Dot(*this));
    x /= length;
    y /= length;
    z /= length;
    s /= length;
  }
  // The same, leaving a zero quaternion unchanged.
  void NormaliseSafe() {
    const float length = std::sqrt(Dot(*this));
    if (length == 0.0f) return;
    x /= length;
    y /= length;
    z /= length;
    s /= length;
  }

  // Component-wise a + (b − a) t.
  static constexpr cQuat Lerp(const cQuat& a, const cQuat& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.s + (b.s - a.s) * t};
  }
  // Spherical interpolation along the shorter arc; falls back to Lerp where
  // the arc is too short to divide by its sine.
  static cQuat Slerp(const cQuat& a, const cQuat& b, float t);
  // Slerp without the sign flip to the shorter arc and without the c > 1 test.
  static cQuat SlerpDirect(const cQuat& a, const cQuat& b, float t);

  // Every component differs by less than 1e-6.
  bool IsEqual(const cQuat& b) const;

  friend constexpr cQuat operator*(const cQuat& a, const cQuat& b) { return Multiply(a, b); }
  friend constexpr bool operator==(const cQuat&, const cQuat&) = default;
};

// The vector as the pure quaternion (v, 0) times q.
constexpr cQuat operator*(const cVector3& v, const cQuat& q) { return cQuat::Multiply(cQuat(v.x, v.y, v.z, 0.0f), q); }

static_assert(sizeof(cQuat) == 16);
