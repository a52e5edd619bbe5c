// Two-, three- and four-float vectors and the texture coordinate pair.
//
// Rules:
// - Plain records of 32-bit floats, copied member-wise; the default
//   constructor leaves the components uninitialised (write `cVector3 v{}` for
//   zeros), so arrays of them cost nothing to create.
// - Vectors are rows: they transform as vector times matrix (see cMatrix33.h).
// - Everything here is inline: these types are used on every hot path.
#pragma once

#include <cmath>

struct cVector2 {
  float x, y;

  cVector2() = default;
  constexpr cVector2(float x_, float y_) : x(x_), y(y_) {}

  friend constexpr cVector2 operator+(const cVector2& a, const cVector2& b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr cVector2 operator-(const cVector2& a, const cVector2& b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr cVector2 operator*(const cVector2& v, float s) { return {v.x * s, v.y * s}; }
  friend constexpr cVector2 operator*(float s, const cVector2& v) { return {v.x * s, v.y * s}; }
  friend constexpr bool operator==(const cVector2&, const cVector2&) = default;
};

struct cVector3 {
  float x, y, z;

  cVector3() = default;
  constexpr cVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  constexpr float Dot(const cVector3& b) const { return x * b.x + y * b.y + z * b.z; }
  // this × b (right-handed).
  constexpr cVector3 Cross(const cVector3& b) const {
    return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
  }
  // this = this × b; crossing a vector with itself gives zero.
  void CrossInPlace(const cVector3& b) { *this = Cross(b); }
  constexpr float LengthSquared() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(LengthSquared()); }
  // Scales to unit length; a vector of length exactly 0 is left unchanged.
  void Normalise() {
    const float length = Length();
    if (length != 0.0f) *this *= 1.0f / length;
  }

  cVector3& operator+=(const cVector3& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  cVector3& operator-=(const cVector3& b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
  }
  cVector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  // Division multiplies by the reciprocal, as the game does.
  cVector3& operator/=(float s) { return *this *= 1.0f / s; }

  friend constexpr cVector3 operator+(const cVector3& a, const cVector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
  }
  friend constexpr cVector3 operator-(const cVector3& a, const cVector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
  }
  friend constexpr cVector3 operator-(const cVector3& v) { return {0.0f - v.x, 0.0f - v.y, 0.0f - v.z}; }
  friend constexpr cVector3 operator*(const cVector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
  friend constexpr cVector3 operator*(float s, const cVector3& v) { return {v.x * s, v.y * s, v.z * s}; }
  friend constexpr cVector3 operator/(const cVector3& v, float s) { return v * (1.0f / s); }
  friend constexpr bool operator==(const cVector3&, const cVector3&) = default;
};

namespace Vector3 {
// Normalise without the zero test, for callers that know the length is not 0.
inline void Normalise(cVector3& v) { v *= 1.0f / v.Length(); }
}  // namespace Vector3

struct cVector4 {
  float x, y, z, w;

  cVector4() = default;
  constexpr cVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr cVector4(const cVector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

  constexpr cVector3 XYZ() const { return {x, y, z}; }
  constexpr float Dot(const cVector4& b) const { return x * b.x + y * b.y + z * b.z + w * b.w; }

  cVector4& operator+=(const cVector4& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    w += b.w;
    return *this;
  }
  cVector4& operator-=(const cVector4& b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    w -= b.w;
    return *this;
  }
  cVector4& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    w *= s;
    return *this;
  }

  friend constexpr cVector4 operator+(const cVector4& a, const cVector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
  }
  friend constexpr cVector4 operator-(const cVector4& a, const cVector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
  }
  friend constexpr cVector4 operator*(const cVector4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
  friend constexpr cVector4 operator*(float s, const cVector4& v) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
  friend constexpr bool operator==(const cVector4&, const cVector4&) = default;
};

// A texture coordinate pair.
struct cUV {
  float u, v;

  cUV() = default;
  constexpr cUV(float u_, float v_) : u(u_), v(v_) {}
  friend constexpr bool operator==(const cUV&, const cUV&) = default;
};

static_assert(sizeof(cVector2) == 8 && sizeof(cVector3) == 12 && sizeof(cVector4) == 16 && sizeof(cUV) == 8);
