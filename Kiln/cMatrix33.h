// 3 × 3 rotation matrix: three rows, row i being the image of basis vector i.
//
// Rules:
// - Vectors are rows: r = v × M, r[j] = Σ v[i] · M[i][j].
// - A product A × B applies A first: v × (A × B) = (v × A) × B.
// - Transform is the other product, M × v (rows dotted with v): for a
//   rotation it is the inverse rotation.
// - Rotations are right-handed in the row convention (RotationZ of a positive
//   angle turns x towards y); angles are radians, sine and cosine come from the
//   processor at full precision, never from the sine table.
// - A singular matrix inverts to the identity (Invert returns false then).
#pragma once

#include "Kiln/cQuat.h"
#include "Kiln/cVector.h"

struct cMatrix33 {
  cVector3 row[3];

  cMatrix33() = default;
  constexpr cMatrix33(const cVector3& r0, const cVector3& r1, const cVector3& r2) : row{r0, r1, r2} {}
  explicit cMatrix33(const cQuat& q) { *this = FromQuat(q); }
  cMatrix33(const cVector3& unitAxis, float radians) { *this = FromAxisAngle(unitAxis, radians); }

  cVector3& operator[](int i) { return row[i]; }
  const cVector3& operator[](int i) const { return row[i]; }

  void SetIdentity();

  cMatrix33& operator*=(const cMatrix33& m);
  // this = m × this.
  void PreMultiply(const cMatrix33& m);
  // Every row times s.
  void Scale(float s) {
    row[0] *= s;
    row[1] *= s;
    row[2] *= s;
  }
  // Every row times the reciprocal of s.
  void Divide(float s) { Scale(1.0f / s); }

  // M × v with v a column.
  constexpr cVector3 Transform(const cVector3& v) const { return {row[0].Dot(v), row[1].Dot(v), row[2].Dot(v)}; }

  constexpr cMatrix33 GetTranspose() const {
    return {{row[0].x, row[1].x, row[2].x}, {row[0].y, row[1].y, row[2].y}, {row[0].z, row[1].z, row[2].z}};
  }
  // Gauss–Jordan with partial pivoting and no tolerance; a zero pivot makes
  // the matrix the identity and returns false.
  bool Invert();
  bool GetInverse(cMatrix33& out) const {
    out = *this;
    return out.Invert();
  }

  // Every row of unit length and at right angles to the next one, within 1e-6.
  bool IsOrthonormal() const;

  // Rotation builders.
  static cMatrix33 FromQuat(const cQuat& q);
  static cMatrix33 FromAxisAngle(const cVector3& unitAxis, float radians);
  static cMatrix33 RotationX(float radians);
  static cMatrix33 RotationY(float radians);
  static cMatrix33 RotationZ(float radians);
  // RotationX(a) × RotationY(b); an angle of exactly 0 takes sine 0, cosine 1.
  static cMatrix33 FromXYAngles(float radiansX, float radiansY);
  // Row 2 the normalised direction, row 0 normalise(up × row 2), row 1
  // row 2 × row 0; a direction shorter than 1e-6 gives the identity.
  static cMatrix33 LookAlong(const cVector3& direction, float upX, float upY, float upZ);
  static cMatrix33 LookAt(const cVector3& from, const cVector3& to);
  // Basis with world y as up. Sets *flag to 1 when rows 0 and 1 are valid and
  // to 0 when the direction is within 0.9999 of vertical (rows 0 and 1 are
  // then zero); a direction shorter than 1e-6 gives the identity and leaves
  // the flag alone.
  static cMatrix33 LookAtYUp(const cVector3& from, const cVector3& to, int* flag);

  friend constexpr bool operator==(const cMatrix33&, const cMatrix33&) = default;
};

inline constexpr cMatrix33 kMatrix33Identity{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

// Row vector times matrix.
constexpr cVector3 operator*(const cVector3& v, const cMatrix33& m) {
  return {v.x * m.row[0].x + v.y * m.row[1].x + v.z * m.row[2].x,
          v.x * m.row[0].y + v.y * m.row[1].y + v.z * m.row[2].y,
          v.x * m.row[0].z + v.y * m.row[1].z + v.z * m.row[2].z};
}
inline void Multiply(const cVector3& v, const cMatrix33& m, cVector3& out) { out = v * m; }

// A × B: row i of the result is row i of A times B, so A applies first.
constexpr cMatrix33 operator*(const cMatrix33& a, const cMatrix33& b) {
  return {a.row[0] * b, a.row[1] * b, a.row[2] * b};
}

inline void cMatrix33::SetIdentity() { *this = kMatrix33Identity; }
inline cMatrix33& cMatrix33::operator*=(const cMatrix33& m) { return *this = *this * m; }
inline void cMatrix33::PreMultiply(const cMatrix33& m) { *this = m * *this; }

inline cMatrix33 cMatrix33::FromQuat(const cQuat& q) {
  const float x = q.x, y = q.y, z = q.z, s = q.s;
  return {{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * s), 2.0f * (x * z - y * s)},
          {2.0f * (x * y - z * s), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * s)},
          {2.0f * (x * z + y * s), 2.0f * (y * z - x * s), 1.0f - 2.0f * (x * x + y * y)}};
}

// Row 2 the normalised direction, row 0 normalise(up × row 2), row 1
// row 2 × row 0, without any test (callers never pass a direction parallel to up).
cMatrix33 BasisFromDirection(const cVector3& direction, const cVector3& up);

namespace Matrix3 {
inline cMatrix33 Scaled(const cMatrix33& m, float s) {
  cMatrix33 out = m;
  out.Scale(s);
  return out;
}
inline void Transpose(const cMatrix33& m, cMatrix33& out) { out = m.GetTranspose(); }
}  // namespace Matrix3

static_assert(sizeof(cMatrix33) == 36);
