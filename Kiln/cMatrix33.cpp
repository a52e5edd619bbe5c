// cMatrix33: inversion, the orthonormality test and the rotation builders.
#include "Kiln/cMatrix33.h"

#include "Kiln/MatrixInvert.h"

namespace {
// The float 1e-6 (bits 0x358637BD).
constexpr float kOrthonormalTolerance = 1e-6f;
// Shorter directions are treated as having no direction, which avoids dividing by a length near
// zero.
constexpr float kShortestDirection = 1e-6f;
// Compared with the y of a unit direction; 0.9999 is about 0.8 degrees from vertical.
constexpr float kVerticalLimit = 0.9999f;
}  // namespace

bool cMatrix33::Invert() {
  // Elimination runs on a copy, and the rows are replaced only once its outcome is known.
  float m[3][3] = {{row[0].x, row[0].y, row[0].z}, {row[1].x, row[1].y, row[1].z}, {row[2].x, row[2].y, row[2].z}};
  if (!KilnDetail::GaussJordanInvert<3>(m)) {
    SetIdentity();
    return false;
  }
  for (int i = 0; i < 3; ++i) row[i] = {m[i][0], m[i][1], m[i][2]};
  return true;
}

bool cMatrix33::IsOrthonormal() const {
  for (int i = 0; i < 3; ++i) {
    // Written as a negated comparison so that a NaN row fails the test.
    if (!(std::fabs(row[i].Dot(row[i]) - 1.0f) < kOrthonormalTolerance)) return false;
    // The wrap-around index pairs rows 0 and 1, 1 and 2, then 2 and 0, which covers each pair
    // once.
    if (!(std::fabs(row[i].Dot(row[(i + 1) % 3])) <= kOrthonormalTolerance)) return false;
  }
  return true;
}

// The axis must have unit length, or the result is not a rotation. A quarter turn about z has c =
// 0, s = 1 and t = 1, giving rows (0, 1, 0), (-1, 0, 0) and (0, 0, 1) up to rounding.
cMatrix33 cMatrix33::FromAxisAngle(const cVector3& a, float radians) {
  const float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
  return {{a.x * a.x * t + c, a.x * a.y * t + s * a.z, a.x * a.z * t - s * a.y},
          {a.x * a.y * t - s * a.z, a.y * a.y * t + c, a.y * a.z * t + s * a.x},
          {a.x * a.z * t + s * a.y, a.y * a.z * t - s * a.x, a.z * a.z * t + c}};
}

cMatrix33 cMatrix33::RotationX(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {{1.0f, 0.0f, 0.0f}, {0.0f, c, s}, {0.0f, -s, c}};
}

cMatrix33 cMatrix33::RotationY(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {{c, 0.0f, -s}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c}};
}

cMatrix33 cMatrix33::RotationZ(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}};
}

cMatrix33 cMatrix33::FromXYAngles(float a, float b) {
  // Exactly 0 skips the evaluation so that (0, 0) is the identity bit for bit.
  const float sa = a == 0.0f ? 0.0f : std::sin(a), ca = a == 0.0f ? 1.0f : std::cos(a);
  const float sb = b == 0.0f ? 0.0f : std::sin(b), cb = b == 0.0f ? 1.0f : std::cos(b);
  // The product is written out: a = 0 leaves RotationY(b), and b = 0 leaves RotationX(a).
  return {{cb, 0.0f, -sb}, {sa * sb, ca, sa * cb}, {ca * sb, -sa, ca * cb}};
}

cMatrix33 cMatrix33::LookAlong(const cVector3& direction, float upX, float upY, float upZ) {
  const float length = direction.Length();
  if (length < kShortestDirection) return kMatrix33Identity;
  cMatrix33 m;
  m.row[2] = direction / length;
  // The up vector must not be parallel to the direction, since the cross product is then zero.
  // Otherwise its length varies with the angle between them, hence the normalising; row 1 needs
  // none, being the product of two perpendicular unit vectors.
  m.row[0] = cVector3(upX, upY, upZ).Cross(m.row[2]);
  m.row[0].Normalise();
  m.row[1] = m.row[2].Cross(m.row[0]);
  return m;
}

cMatrix33 cMatrix33::LookAt(const cVector3& from, const cVector3& to) { return LookAlong(to - from, 0.0f, 1.0f, 0.0f); }

cMatrix33 cMatrix33::LookAtYUp(const cVector3& from, const cVector3& to, int* flag) {
  cVector3 d = to - from;
  const float length = d.Length();
  if (length < kShortestDirection) return kMatrix33Identity;
  d /= length;
  cMatrix33 m;
  if (std::fabs(d.y) < kVerticalLimit) {
    if (flag) *flag = 1;
    m.row[0] = cVector3(d.z, 0.0f, -d.x);  // (0, 1, 0) × d
    m.row[0].Normalise();
    m.row[1] = d.Cross(m.row[0]);
  } else {
    // Near vertical, the cross product with world y is too short to give a dependable side axis.
    // The zero rows make this no rotation, so callers must check the flag before using it as one.
    if (flag) *flag = 0;
    m.row[0] = {0.0f, 0.0f, 0.0f};
    m.row[1] = {0.0f, 0.0f, 0.0f};
  }
  m.row[2] = d;
  return m;
}

cMatrix33 BasisFromDirection(const cVector3& direction, const cVector3& up) {
  cMatrix33 m;
  // The direction is normalised before the cross products, so that row 1 comes out with unit
  // length.
  m.row[2] = direction;
  Vector3::Normalise(m.row[2]);
  m.row[0] = up.Cross(m.row[2]);
  Vector3::Normalise(m.row[0]);
  m.row[1] = m.row[2].Cross(m.row[0]);
  return m;
}
