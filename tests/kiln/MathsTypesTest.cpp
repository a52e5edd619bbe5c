// The maths value types: layouts and the conventions the rest of the game
// relies on (row vectors, A × B applies A first, quaternion order, box rules).
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Kiln/Maths.h"
#include "Kiln/SinTable.h"
#include "Kiln/WorkingFrame.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// An absolute tolerance, so it suits small numbers: near 33, the largest coordinate in the rigid
// transform test, neighbouring floats are about 3.8e-6 apart, which leaves room for two or three
// rounding steps. Much larger coordinates would need a wider one.
constexpr float kNear = 1e-5f;

// Checks each component with a non-fatal EXPECT, so one run shows all the components that differ.
// A failure is reported at these lines and not at the caller's, which is why table loops add a
// SCOPED_TRACE.
void ExpectNear(const cVector3& a, const cVector3& b, float tolerance = kNear) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectNear(const cMatrix33& a, const cMatrix33& b, float tolerance = kNear) {
  for (int i = 0; i < 3; ++i) ExpectNear(a.row[i], b.row[i], tolerance);
}

// Copies the bytes out instead of casting the pointer, which would break the aliasing rules.
// Comparing bits pins a constant to one exact float.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Copies whole objects into float arrays, so the checks see the order in memory and not the member
// names. Reordering fields would leave most arithmetic tests passing but break code that reads
// these types as raw floats.
TEST(MathsLayout, FieldsInTheirStoredOrder) {
  const cQuat q(1, 2, 3, 4);
  float raw[4];
  std::memcpy(raw, &q, sizeof raw);
  EXPECT_EQ(raw[0], 1.0f);  // x, y, z, then the scalar
  EXPECT_EQ(raw[3], 4.0f);
  const cARGB c(0.1f, 0.2f, 0.3f, 0.4f);
  std::memcpy(raw, &c, sizeof raw);
  EXPECT_EQ(raw[0], 0.1f);  // r first, a last, whatever the name says
  EXPECT_EQ(raw[3], 0.4f);
  cMatrix43 m(kMatrix33Identity, {7, 8, 9});
  float m43[12];
  std::memcpy(m43, &m, sizeof m43);
  // Three floats to a row with no padding, so row 3 starts at 3 * 3 = 9.
  EXPECT_EQ(m43[9], 7.0f);  // row 3 is the translation
  EXPECT_EQ(Bits(kSinTableScale), 0x4422F983u);
}

// Each row: a vector, a rotation, the expected image.
struct RotationCase {
  const char* name;
  cVector3 v;
  cMatrix33 m;
  cVector3 expected;
};

// Three cases step through the axes in a cycle, x to y, y to z, z to x, so a flipped sign in a
// builder shows up. The quaternion case holds the sine and cosine of half the angle, pi / 4 for a
// quarter turn. The last case tells rows from columns: (0, 1, 0) picks out row 1, {4, 5, 6}, where
// a column convention would give {2, 5, 8}.
TEST(MathsConventions, RowVectorsTurnRightHanded) {
  const RotationCase cases[] = {
      {"x by Z", {1, 0, 0}, cMatrix33::RotationZ(kPi / 2), {0, 1, 0}},
      {"y by X", {0, 1, 0}, cMatrix33::RotationX(kPi / 2), {0, 0, 1}},
      {"z by Y", {0, 0, 1}, cMatrix33::RotationY(kPi / 2), {1, 0, 0}},
      {"axis-angle z", {1, 0, 0}, cMatrix33::FromAxisAngle({0, 0, 1}, kPi / 2), {0, 1, 0}},
      {"quat z", {1, 0, 0}, cMatrix33::FromQuat({0, 0, std::sin(kPi / 4), std::cos(kPi / 4)}), {0, 1, 0}},
      {"row i is the image of axis i", {0, 1, 0}, cMatrix33({1, 2, 3}, {4, 5, 6}, {7, 8, 9}), {4, 5, 6}},
  };
  for (const RotationCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(c.v * c.m, c.expected);
  }
}

TEST(MathsConventions, ProductAppliesLeftFirst) {
  const cMatrix33 a = cMatrix33::RotationZ(kPi / 2);  // x -> y
  const cMatrix33 b = cMatrix33::RotationX(kPi / 2);  // y -> z
  const cVector3 v(1, 0, 0);
  ExpectNear(v * (a * b), (v * a) * b);
  // The check above holds for any associative product; this one fixes the order. The left factor
  // takes x to y, then the right takes y to z. The other way round, the X turn would leave x alone
  // and the result would be (0, 1, 0).
  ExpectNear(v * (a * b), {0, 0, 1});
  cMatrix33 c = a;
  c *= b;
  ExpectNear(c, a * b);
  c = a;
  // Puts the new factor on the left, so b is applied before what c already held. That is the
  // opposite side from *=, hence the reset of c to a first.
  c.PreMultiply(b);
  ExpectNear(c, b * a);
  // Transform is M × v: the inverse rotation for a rotation.
  ExpectNear(a.Transform({0, 1, 0}), {1, 0, 0});
}

TEST(MathsConventions, RigidTransformsAndFourByFour) {
  const cMatrix43 m(cMatrix33::RotationZ(kPi / 2), {10, 20, 30});
  const cVector3 p(1, 2, 3);
  // The rotation comes first and the translation is added after: (1, 2, 3) turns to (-2, 1, 3) and
  // lands on (8, 21, 33).
  ExpectNear(p * m, cVector3(-2, 1, 3) + cVector3(10, 20, 30));

  cMatrix43 inverse;
  m.GetInverse(inverse);
  ExpectNear((p * m) * inverse, p);

  cMatrix44 full;
  full.SetRotationTranslation(m.rotation, m.translation);
  // The fourth column is 0, 0, 0, 1. With w = 1 in a row vector, row 3 is added once, which is how
  // the translation gets in.
  EXPECT_EQ(full.row[3].w, 1.0f);
  EXPECT_EQ(full.row[0].w, 0.0f);
  ExpectNear(TransformPoint(p, full), p * m);
  const cVector4 row = cVector4(p, 1.0f) * full;
  ExpectNear(row.XYZ(), p * m);
  // The column forms run the other way round.
  const cVector4 column = full.GetTranspose() * cVector4(p, 1.0f);
  // Transposing a product reverses its factors, so the transposed matrix times a column gives the
  // same numbers as the row times the original.
  ExpectNear(column.XYZ(), p * m);
  ExpectNear(full.GetTranspose().TransformColumn(p).XYZ(), p * m);

  // (R1, t1) × M44 equals the 4 × 4 product.
  cMatrix44 other;
  other.SetRotationTranslation(cMatrix33::RotationY(0.3f), {1, -1, 2});
  const cMatrix44 product = m * other;
  const cMatrix44 expected = full * other;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(product.row[i].x, expected.row[i].x, kNear);
    EXPECT_NEAR(product.row[i].w, expected.row[i].w, kNear);
  }
  // R × (R2, t): rotations multiply, the right translation stays.
  const cMatrix43 left = cMatrix33::RotationX(0.5f) * m;
  ExpectNear(left.rotation, cMatrix33::RotationX(0.5f) * m.rotation);
  // The left rotation acts before m, so p becomes p * R * R2 + t and the translation is not
  // turned.
  ExpectNear(left.translation, m.translation);
  // (R, t) × M: every row, the translation too.
  const cMatrix43 right = m * cMatrix33::RotationX(0.5f);
  // Here the rotation acts after m: (p * R + t) * R2 expands to p * R * R2 + t * R2, so the
  // translation must turn as well.
  ExpectNear(right.translation, m.translation * cMatrix33::RotationX(0.5f));

  // PreTranslate applies a translation before the matrix; PreRotate a rotation.
  cMatrix44 moved = full;
  moved.PreTranslate({1, 1, 1});
  // The point moves to (2, 3, 4) before m turns and shifts it, giving (7, 22, 34). Adding the
  // offset after m would give (9, 22, 34).
  ExpectNear(TransformPoint(p, moved), (p + cVector3(1, 1, 1)) * m);
  cMatrix44 turned = full;
  turned.PreRotate(cMatrix33::RotationX(0.5f));
  ExpectNear(TransformPoint(p, turned), (p * cMatrix33::RotationX(0.5f)) * m);
  cMatrix44 after = full;
  after.MultiplyRotation(cMatrix33::RotationX(0.5f));
  // MultiplyRotation acts after the matrix, unlike PreRotate, so the translation row turns too
  // while its w stays 1.
  ExpectNear(after.row[3].XYZ(), m.translation * cMatrix33::RotationX(0.5f));
  EXPECT_EQ(after.row[3].w, 1.0f);
}

TEST(MathsVector, OperationsAndZeroLength) {
  const cVector3 a(1, 2, 3), b(4, 5, 6);
  EXPECT_EQ(a.Dot(b), 32.0f);
  EXPECT_EQ(a.Cross(b), cVector3(-3, 6, -3));
  cVector3 c = a;
  c.CrossInPlace(c);
  EXPECT_EQ(c, cVector3(0, 0, 0));
  EXPECT_EQ(-cVector3(1, 0, -2), cVector3(-1, 0, 2));
  EXPECT_EQ(a / 2.0f, cVector3(0.5f, 1.0f, 1.5f));
  cVector3 zero(0, 0, 0);
  zero.Normalise();
  EXPECT_EQ(zero, cVector3(0, 0, 0));  // left unchanged, not NaN
  cVector3 n(3, 0, 4);
  n.Normalise();
  ExpectNear(n, {0.6f, 0, 0.8f});
  Vector3::Normalise(n);
  EXPECT_NEAR(n.Length(), 1.0f, kNear);
}

TEST(MathsMatrix33, InversionOrthonormalityAndBuilders) {
  EXPECT_EQ(cMatrix33::FromXYAngles(0, 0), kMatrix33Identity);  // exactly
  ExpectNear(cMatrix33::FromXYAngles(0.3f, -0.7f), cMatrix33::RotationX(0.3f) * cMatrix33::RotationY(-0.7f));

  cMatrix33 singular({1, 2, 3}, {0, 0, 0}, {4, 5, 6});
  // A zero row makes the determinant zero. Invert then returns false and sets the matrix to
  // identity, so the old contents are lost and a caller that needs them must keep a copy.
  EXPECT_FALSE(singular.Invert());
  EXPECT_EQ(singular, kMatrix33Identity);

  // Dividing (1, 2, 2) by its length, 3, gives a unit axis. For a pure rotation the inverse is the
  // transpose, which gives an independent value to compare with.
  const cMatrix33 rotation = cMatrix33::FromAxisAngle(cVector3(1, 2, 2) / 3.0f, 1.1f);
  cMatrix33 inverse;
  EXPECT_TRUE(rotation.GetInverse(inverse));
  ExpectNear(inverse, rotation.GetTranspose());

  // The determinant is 18 and the rows are not perpendicular, so a transpose would not pass for
  // the inverse here.
  cMatrix33 general({2, 1, 0}, {1, 3, 1}, {0, 1, 4});
  cMatrix33 generalInverse;
  ASSERT_TRUE(general.GetInverse(generalInverse));
  ExpectNear(general * generalInverse, kMatrix33Identity);

  EXPECT_TRUE(kMatrix33Identity.IsOrthonormal());
  EXPECT_TRUE(cMatrix33::RotationZ(kPi).IsOrthonormal());
  // Both of the first two rows have length 1, but their dot product is -0.5, so this fails on the
  // angle. The next matrix has perpendicular rows and fails on length alone.
  EXPECT_FALSE(cMatrix33({1, 0, 0}, {-0.5f, 0.866025f, 0}, {0, 0, 1}).IsOrthonormal());
  EXPECT_FALSE(cMatrix33({1, 0, 0}, {0, 1.01f, 0}, {0, 0, 1}).IsOrthonormal());

  const cMatrix33 look = cMatrix33::LookAt({0, 0, 0}, {0, 0, 5});
  ExpectNear(look, kMatrix33Identity);
  EXPECT_EQ(cMatrix33::LookAlong({0, 0, 1e-7f}, 0, 1, 0), kMatrix33Identity);
  // 7 is neither of the values LookAtYUp writes, so it shows whether the flag was touched.
  int flag = 7;
  const cMatrix33 yUp = cMatrix33::LookAtYUp({1, 1, 1}, {4, 1, 1}, &flag);
  EXPECT_EQ(flag, 1);
  ExpectNear(yUp.row[2], {1, 0, 0});
  // Row 2 is the viewing direction, (3, 0, 0) normalised. Row 0 is up cross forward: (0, 1, 0) x
  // (1, 0, 0) = (0, 0, -1).
  ExpectNear(yUp.row[0], {0, 0, -1});
  ExpectNear(yUp.row[1], {0, 1, 0});
  // Looking straight up makes the direction parallel to the up axis, so their cross product gives
  // no sideways axis. The flag reports this with 0.
  cMatrix33::LookAtYUp({0, 0, 0}, {0, 3, 0}, &flag);
  EXPECT_EQ(flag, 0);
  flag = 7;
  EXPECT_EQ(cMatrix33::LookAtYUp({0, 0, 0}, {0, 0, 0}, &flag), kMatrix33Identity);
  EXPECT_EQ(flag, 7);  // too short: the flag is left alone
  ExpectNear(BasisFromDirection({0, 0, 2}, {0, 1, 0}), kMatrix33Identity);

  EXPECT_EQ(Matrix3::Scaled(kMatrix33Identity, 2).row[1], cVector3(0, 2, 0));
  cMatrix33 halved = kMatrix33Identity;
  halved.Divide(2);
  EXPECT_EQ(halved.row[2], cVector3(0, 0, 0.5f));
}

TEST(MathsMatrix44, InversionAndSingular) {
  cMatrix44 m;
  m.SetRotationTranslation(cMatrix33::RotationY(0.4f), {3, -2, 5});
  cMatrix44 inverse;
  ASSERT_TRUE(m.GetInverse(inverse));
  const cMatrix44 product = m * inverse;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(product.row[i].x, kMatrix44Identity.row[i].x, kNear);
    EXPECT_NEAR(product.row[i].y, kMatrix44Identity.row[i].y, kNear);
    EXPECT_NEAR(product.row[i].z, kMatrix44Identity.row[i].z, kNear);
    EXPECT_NEAR(product.row[i].w, kMatrix44Identity.row[i].w, kNear);
  }
  cMatrix44 singular = kMatrix44Identity;
  singular.row[2] = {0, 0, 0, 0};
  // The same rule as for the 3 × 3 matrix: false, and the contents replaced by identity.
  EXPECT_FALSE(singular.Invert());
  EXPECT_EQ(singular, kMatrix44Identity);
}

TEST(MathsQuat, ConversionsProductAndInterpolation) {
  const cQuat z90(0, 0, std::sin(kPi / 4), std::cos(kPi / 4));
  ExpectNear(cMatrix33::FromQuat(z90), cMatrix33::RotationZ(kPi / 2));
  EXPECT_TRUE(cQuat::FromMatrix(cMatrix33::RotationZ(kPi / 2)).IsEqual(z90));

  // Every branch of FromMatrix (trace, and each largest diagonal) round-trips.
  const cMatrix33 rotations[] = {cMatrix33::RotationX(3.0f), cMatrix33::RotationY(3.0f), cMatrix33::RotationZ(3.0f),
                                 cMatrix33::FromAxisAngle(cVector3(2, 1, 2) / 3, 2.5f)};
  // A turn of 3 radians has a trace of 1 + 2cos 3, about -0.98, so the trace cannot be used and
  // the axis of the turn has the largest diagonal element. Matrices are compared because q and -q
  // give the same one.
  for (const cMatrix33& r : rotations) ExpectNear(cMatrix33(cQuat(r)), r);

  // Hamilton product composes rotations in the same order as matrices.
  const cQuat x90(std::sin(kPi / 4), 0, 0, std::cos(kPi / 4));
  // The factors stand in opposite orders on the two sides. Matrices apply the left factor first,
  // so the quaternion product x90 * z90 turns by z90 first and x90 second.
  ExpectNear(cMatrix33::FromQuat(x90 * z90), cMatrix33::FromQuat(z90) * cMatrix33::FromQuat(x90));
  // v × q is the pure quaternion product.
  const cQuat vq = cVector3(1, 0, 0) * z90;
  // With v as (1, 0, 0) and scalar 0, the scalar part is minus the dot product of v with the z
  // axis part, which is 0, and x is v.x times the cosine.
  EXPECT_NEAR(vq.s, 0.0f, kNear);
  EXPECT_NEAR(vq.x, std::cos(kPi / 4), kNear);

  EXPECT_TRUE(cQuat::Slerp(z90, x90, 0).IsEqual(z90));
  EXPECT_TRUE(cQuat::Slerp(z90, x90, 1).IsEqual(x90));
  // The same rotation with all signs flipped. Its dot product with z90 is -0.5 where x90 gives
  // 0.5, and that negative sign is what makes Slerp negate its second end.
  const cQuat minusX(-x90.x, -x90.y, -x90.z, -x90.s);
  EXPECT_TRUE(cQuat::Slerp(z90, minusX, 1).IsEqual(x90));  // shorter arc: −b
  const cQuat minusZ(-z90.x, -z90.y, -z90.z, -z90.s);
  // Once the second end is negated the two coincide and the angle between them is 0. Dividing by
  // its sine would give NaN, so this case needs its own path.
  EXPECT_TRUE(cQuat::Slerp(z90, minusZ, 0.3f).IsEqual(z90));  // q and −q give q
  const cQuat half = cQuat::Slerp(cQuat(0, 0, 0, 1), z90, 0.5f);
  ExpectNear(cMatrix33::FromQuat(half), cMatrix33::RotationZ(kPi / 4));
  EXPECT_TRUE(cQuat::SlerpDirect(z90, minusX, 1).IsEqual(minusX));  // no flip

  cQuat zero(0, 0, 0, 0);
  zero.NormaliseSafe();
  EXPECT_EQ(zero, cQuat(0, 0, 0, 0));
  cQuat scaled(0, 0, 0, 2);
  scaled.Normalise();
  EXPECT_EQ(scaled, cQuat(0, 0, 0, 1));
  // A difference of 2e-6 in one component already counts as unequal, so IsEqual is stricter than
  // the kNear checks.
  EXPECT_FALSE(cQuat(0, 0, 0, 1).IsEqual(cQuat(0, 0, 2e-6f, 1)));
}

TEST(MathsColour, PackAndUnpack) {
  cARGB c;
  c.SetFromPacked(0x80FF0000);
  // The expected value repeats the scale as a product, so the comparison can be exact. The packed
  // word holds alpha in the top byte, then red, green and blue.
  EXPECT_EQ(c.r, 255 * 0.003921569f);
  EXPECT_EQ(c.g, 0.0f);
  EXPECT_EQ(c.b, 0.0f);
  EXPECT_EQ(c.a, 128 * 0.003921569f);

  // Alpha comes first here, matching the arguments of PackedColour and not the r, g, b, a order of
  // cARGB in memory.
  struct Case {
    float a, r, g, b;
    uint32_t expected;
  };
  const Case cases[] = {
      {1, 1, 0.5f, 0, 0xFFFF7F00},   // 127.5 truncates to 127
      {1.2f, 0, 0, 0, 0xFF000000},   // capped at 255
      {0, -0.1f, 0, 0, 0x00E70000},  // −25 wraps
      {0, 0, 0, NAN, 0x00000000},    // NaN packs as 0 instead of undefined behaviour
  };
  // The cap works at the top alone. 1.2 * 255 = 306 becomes 255, but -0.1 * 255 = -25.5 truncates
  // to -25 and keeps its low byte, 256 - 25 = 231 or 0xE7.
  for (const Case& k : cases) EXPECT_EQ(uint32_t(PackedColour(k.a, k.r, k.g, k.b)), k.expected);
}

TEST(MathsBox, EmptyBoxAndGrowth) {
  cBBox box;
  // An empty box is inside out, with a huge minimum and a hugely negative maximum, so the first
  // point added becomes both corners without a special case.
  box.Reset();
  EXPECT_EQ(box.min, cVector3(9e30f, 9e30f, 9e30f));
  EXPECT_EQ(box.max, cVector3(-9e30f, -9e30f, -9e30f));
  box.AddPoint(cVector3(1, -2, 3));
  EXPECT_EQ(box.min, cVector3(1, -2, 3));
  EXPECT_EQ(box.max, cVector3(1, -2, 3));
  // Grows by centre ± radius on each axis. The minimum y stays at -2 because the sphere reaches
  // down to -1.
  box.AddSphere(cSphere({0, 0, 0}, 1));
  EXPECT_EQ(box.min, cVector3(-1, -2, -1));
  EXPECT_EQ(box.max, cVector3(1, 1, 3));
  cBBox other({5, 5, 5}, {6, 6, 6});
  box.Add(other);
  EXPECT_EQ(box.max, cVector3(6, 6, 6));
  // An empty box added changes nothing, and added to an empty box gives empty.
  cBBox empty;
  empty.Reset();
  box.Add(empty);
  EXPECT_EQ(box.min, cVector3(-1, -2, -1));
  EXPECT_EQ(box.max, cVector3(6, 6, 6));
  cBBox stillEmpty = empty;
  stillEmpty.Add(empty);
  EXPECT_EQ(stillEmpty, empty);
  EXPECT_EQ(cBBox({0, 0, 0}, {1, 3, 2}).GetMaxExtent(), 3.0f);
  EXPECT_EQ(cBBox({0, 0, 0}, {2, 4, 6}).GetCentre(), cVector3(1, 2, 3));
}

// The per-axis rule a.min < b.max (strict) and b.min ≤ a.max, on each axis in turn.
TEST(MathsBox, OverlapRuleIsLopsided) {
  const cBBox unit({0, 0, 0}, {1, 1, 1});
  struct Case {
    const char* name;
    cBBox b;
    bool expected;
  };
  const Case cases[] = {
      {"b above on x touching", {{1, 0, 0}, {2, 1, 1}}, true},    // b.min = a.max
      {"b below on x touching", {{-1, 0, 0}, {0, 1, 1}}, false},  // a.min = b.max
      {"b above on y touching", {{0, 1, 0}, {1, 2, 1}}, true},
      {"b below on y touching", {{0, -1, 0}, {1, 0, 1}}, false},
      {"b above on z touching", {{0, 0, 1}, {1, 1, 2}}, true},
      {"b below on z touching", {{0, 0, -1}, {1, 1, 0}}, false},
      {"apart", {{2, 0, 0}, {3, 1, 1}}, false},
      {"inside", {{0.2f, 0.2f, 0.2f}, {0.5f, 0.5f, 0.5f}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unit.Intersects(c.b), c.expected);
  }
  // The same two boxes in swapped order give opposite answers. Here 0 < 2 and 1 <= 1 hold; below,
  // 1 < 1 fails. Callers cannot exchange the operands freely.
  EXPECT_TRUE(cBBox({0, 0, 0}, {1, 1, 1}).Intersects(cBBox({1, 1, 1}, {2, 2, 2})));
  EXPECT_FALSE(cBBox({1, 1, 1}, {2, 2, 2}).Intersects(cBBox({0, 0, 0}, {1, 1, 1})));

  // Sphere: box.min < c + r and c − r ≤ box.max.
  EXPECT_FALSE(unit.IntersectsSphere({-1, 0.5f, 0.5f}, 1));  // c + r on the minimum face
  EXPECT_TRUE(unit.IntersectsSphere({2, 0.5f, 0.5f}, 1));    // c − r on the maximum face

  struct PointCase {
    cVector3 p;
    bool expected;
  };
  // The minimum faces are outside and the maximum faces inside, so where two boxes share a face, a
  // point on it belongs to one of them and is not counted twice.
  const PointCase points[] = {
      {{0.5f, 0.5f, 0.5f}, true}, {{0, 0.5f, 0.5f}, false}, {{1, 0.5f, 0.5f}, true},
      {{0.5f, 0, 0.5f}, false},   {{0.5f, 1, 0.5f}, true},  {{0.5f, 0.5f, 0}, false},
      {{0.5f, 0.5f, 1}, true},    {{1, 1, 1}, true},        {{1.1f, 0.5f, 0.5f}, false},
  };
  for (const PointCase& c : points) EXPECT_EQ(IsPointInsideBox(c.p, unit), c.expected) << c.p.x << c.p.y << c.p.z;
}

TEST(MathsPlaneSphere, PlaneOperations) {
  cPlane plane;
  plane.Set({0, 1, 0}, {5, 2, 7});
  // d is minus the dot product of the normal and the given point, here -(1 * 2).
  EXPECT_EQ(plane.d, -2.0f);
  EXPECT_EQ(plane.Dot4({0, 5, 0}), 3.0f);  // positive on the normal's side
  // Move the plane y = 2 by a rotation of x→y and a lift of 10 in y.
  plane.Transform(cMatrix33::RotationZ(kPi / 2), {0, 10, 0});
  // The normal turns but is not translated. The point (5, 2, 7) goes to (-2, 15, 7), so the plane
  // becomes x = -2. The lift runs along the plane and does not shift it.
  ExpectNear(plane.normal, {-1, 0, 0});
  const cVector3 onPlane = cVector3(3, 2, 0) * cMatrix33::RotationZ(kPi / 2) + cVector3(0, 10, 0);
  EXPECT_NEAR(plane.Dot4(onPlane), 0.0f, kNear);

  const cSphere a({1, 2, 3}, 4), b({1, 1, 1}, 1);
  // The sphere operators work on the stored numbers: centres add and radii subtract or scale. The
  // sum is not a sphere enclosing both.
  EXPECT_EQ((a + b).centre, cVector3(2, 3, 4));
  EXPECT_EQ((a - b).radius, 3.0f);
  EXPECT_EQ((a * 2).radius, 8.0f);
}

TEST(MathsScalar, ClampAndWrap) {
  EXPECT_EQ(Absf(-2.5f), 2.5f);
  EXPECT_EQ(ClampFloat(5, 10, 0), 10.0f);  // minimum tested first
  EXPECT_EQ(ClampFloat(5, 0, 3), 3.0f);
  EXPECT_EQ(ClampFloat(-1, 0, 3), 0.0f);

  struct Case {
    float value, minimum, maximum, expected;
  };
  const Case cases[] = {
      {370, 0, 360, 10},     {-10, 0, 360, 350},    {360, 0, 360, 0},
      {0, 0, 360, 0},        {-0.25f, 0, 1, 0.75f}, {7.5f, -kPi, kPi, 7.5f - 2 * kPi},
      {1e10f, 0, 1, 0},       // steps too small to move the value
      {-1e30f, 0, 360, 240},  // wraps by fmod (the float is −1.0000000150474662e30), no hang
      {5, 3, 3, 3},           // empty range ends at the minimum
      {5, 4, 2, 4},           // reversed range too
  };
  for (const Case& c : cases) {
    const float wrapped = WrapToRange(c.value, c.minimum, c.maximum);
    // The range is half open, so 360 becomes 0. At 1e10 neighbouring floats are 1024 apart, and
    // subtracting a range of 1 would never change the value.
    EXPECT_NEAR(wrapped, c.expected, 1e-4f) << c.value << " in [" << c.minimum << ", " << c.maximum << ")";
  }
  EXPECT_TRUE(std::isinf(WrapToRange(INFINITY, 0, 360)));  // left alone, and returns
  EXPECT_TRUE(std::isnan(WrapToRange(NAN, 0, 360)));
  // Steps across several turns on both sides of the range, checking that the lower bound may be
  // reached and the upper may not.
  for (float v = -1000.0f; v < 1000.0f; v += 37.3f) {
    const float w = WrapToRange(v, -180, 180);
    EXPECT_GE(w, -180.0f);
    EXPECT_LT(w, 180.0f);
  }
}

// The frame is shared state: the setters store it and the later calls read it, so the order of
// lines matters. It stays set when the test ends, and any other test using it should set its own
// first.
TEST(MathsWorkingFrame, TransformsWithTheFrame) {
  SetCurrentFrame(cMatrix33::RotationZ(kPi / 2), {1, 2, 3});
  ExpectNear(TransformByCurrentFrame({1, 0, 0}), {1, 3, 3});
  // Leaves the translation out, as a direction needs; the same input through
  // TransformByCurrentFrame gave (1, 3, 3).
  ExpectNear(RotateByCurrentFrame({1, 0, 0}), {0, 1, 0});
  SetCurrentFrameRotation(kMatrix33Identity);
  // Replacing the rotation keeps the stored translation: (1, 0, 0) + (1, 2, 3) = (2, 2, 3).
  ExpectNear(TransformByCurrentFrame({1, 0, 0}), {2, 2, 3});
  ExpectNear(MultiplyByCurrentFrame(cMatrix33::RotationX(1)), cMatrix33::RotationX(1));
}

}  // namespace
