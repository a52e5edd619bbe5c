// 4 × 4 matrix of four cVector4 rows; with a rotation R and translation t it
// holds rows (R0, 0), (R1, 0), (R2, 0), (t, 1).
//
// Rules:
// - Row vectors: v × M; a product A × B applies A first.
// - TransformPoint ignores the w column; TransformColumn and M × v treat the
//   vector as a column (rows dotted with it).
// - A singular matrix inverts to the identity (Invert returns false then).
#pragma once

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

struct cMatrix44 {
  cVector4 row[4];

  cMatrix44() = default;
  constexpr cMatrix44(const cVector4& r0, const cVector4& r1, const cVector4& r2, const cVector4& r3)
      : row{r0, r1, r2, r3} {}

  cVector4& operator[](int i) { return row[i]; }
  const cVector4& operator[](int i) const { return row[i]; }

  void SetIdentity();
  void SetRotationTranslation(const cMatrix33& r, const cVector3& t) {
    row[0] = {r.row[0], 0.0f};
    row[1] = {r.row[1], 0.0f};
    row[2] = {r.row[2], 0.0f};
    row[3] = {t, 1.0f};
  }

  // M × (p, 1) with p a column: row i's first three components dotted with p
  // plus its fourth.
  constexpr cVector4 TransformColumn(const cVector3& p) const {
    return {row[0].XYZ().Dot(p) + row[0].w, row[1].XYZ().Dot(p) + row[1].w, row[2].XYZ().Dot(p) + row[2].w,
            row[3].XYZ().Dot(p) + row[3].w};
  }

  // Each row's first three components times m; fourth components kept.
  void MultiplyRotation(const cMatrix33& m) {
    for (cVector4& r : row) r = {r.XYZ() * m, r.w};
  }
  // The upper-left 3 × 3 block replaced by m × block.
  void PreRotate(const cMatrix33& m);
  // A translation applied before the matrix: row 3 += v.x row 0 + v.y row 1 + v.z row 2.
  void PreTranslate(const cVector3& v) { row[3] += row[0] * v.x + row[1] * v.y + row[2] * v.z; }

  constexpr cMatrix44 GetTranspose() const {
    return {{row[0].x, row[1].x, row[2].x, row[3].x},
            {row[0].y, row[1].y, row[2].y, row[3].y},
            {row[0].z, row[1].z, row[2].z, row[3].z},
            {row[0].w, row[1].w, row[2].w, row[3].w}};
  }
  bool Invert();
  bool GetInverse(cMatrix44& out) const {
    out = *this;
    return out.Invert();
  }

  friend constexpr bool operator==(const cMatrix44&, const cMatrix44&) = default;
};

inline constexpr cMatrix44 kMatrix44Identity{
    {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

inline void cMatrix44::SetIdentity() { *this = kMatrix44Identity; }

// Row vector times matrix.
constexpr cVector4 operator*(const cVector4& v, const cMatrix44& m) {
  return m.row[0] * v.x + m.row[1] * v.y + m.row[2] * v.z + m.row[3] * v.w;
}
// Matrix times column vector.
constexpr cVector4 operator*(const cMatrix44& m, const cVector4& v) {
  return {m.row[0].Dot(v), m.row[1].Dot(v), m.row[2].Dot(v), m.row[3].Dot(v)};
}
constexpr cMatrix44 operator*(const cMatrix44& a, const cMatrix44& b) {
  return {a.row[0] * b, a.row[1] * b, a.row[2] * b, a.row[3] * b};
}

// The point times the matrix: p × (rows 0 to 2) + row 3, the w column ignored.
constexpr cVector3 TransformPoint(const cVector3& p, const cMatrix44& m) {
  return m.row[0].XYZ() * p.x + m.row[1].XYZ() * p.y + m.row[2].XYZ() * p.z + m.row[3].XYZ();
}

inline void Transpose(const cMatrix44& m, cMatrix44& out) { out = m.GetTranspose(); }

static_assert(sizeof(cMatrix44) == 64);
