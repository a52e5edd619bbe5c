// Rigid transform: a rotation (rows 0 to 2) and a translation (row 3). It maps
// a point p to p × R + t; as a 4 × 4 matrix its last column is (0, 0, 0, 1).
//
// Rules: GetInverse is valid for rigid transforms only (R orthonormal).
#pragma once

#include "Kiln/cMatrix33.h"
#include "Kiln/cMatrix44.h"

struct cMatrix43 {
  cMatrix33 rotation;
  cVector3 translation;

  cMatrix43() = default;
  constexpr cMatrix43(const cMatrix33& r, const cVector3& t) : rotation(r), translation(t) {}

  void SetIdentity() {
    rotation = kMatrix33Identity;
    translation = {0.0f, 0.0f, 0.0f};
  }
  // Rotation transposed, translation −(t × Rᵀ).
  void GetInverse(cMatrix43& out) const {
    out.rotation = rotation.GetTranspose();
    out.translation = -(translation * out.rotation);
  }

  friend constexpr bool operator==(const cMatrix43&, const cMatrix43&) = default;
};

// p × R + t.
constexpr cVector3 operator*(const cVector3& p, const cMatrix43& m) { return p * m.rotation + m.translation; }

// Rotation R1 × R2; the translation of the right-hand matrix is kept.
constexpr cMatrix43 operator*(const cMatrix33& r, const cMatrix43& m) { return {r * m.rotation, m.translation}; }

// Every row, the translation included, times m.
constexpr cMatrix43 operator*(const cMatrix43& a, const cMatrix33& m) { return {a.rotation * m, a.translation * m}; }

// a taken as a 4 × 4 matrix with last column (0, 0, 0, 1), times b.
constexpr cMatrix44 operator*(const cMatrix43& a, const cMatrix44& b) {
  return {cVector4(a.rotation.row[0], 0.0f) * b, cVector4(a.rotation.row[1], 0.0f) * b,
          cVector4(a.rotation.row[2], 0.0f) * b, cVector4(a.translation, 1.0f) * b};
}

static_assert(sizeof(cMatrix43) == 48);
