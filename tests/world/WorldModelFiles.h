// Model, ink and point-set writers for the breakable-object tests and the
// fuzz target: files built byte by byte here, independent of the readers
// under test.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

namespace smasher_world {

using Bytes = std::vector<uint8_t>;
using Triangle = std::array<cVector3, 3>;

inline void PutBytes(Bytes& b, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  b.insert(b.end(), p, p + n);
}
inline void Put32(Bytes& b, uint32_t v) { PutBytes(b, &v, 4); }
inline void PutF(Bytes& b, float f) { PutBytes(b, &f, 4); }
inline void PutV(Bytes& b, const cVector3& v) {
  PutF(b, v.x);
  PutF(b, v.y);
  PutF(b, v.z);
}
inline void PutText(Bytes& b, const std::string& text, size_t field) {
  for (size_t i = 0; i < field; ++i) b.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

struct Locator {
  std::string mName;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cVector3 mSize{1.0f, 1.0f, 1.0f};
  cMatrix33 mAxes = kMatrix33Identity;
};

// A model file of one untextured mesh whose vertices are the corners of the
// box from min to max (so the model's bounds are that box), with the
// locators as its named boxes.
inline Bytes BoxModel(const cVector3& min, const cVector3& max, const std::vector<Locator>& locators = {}) {
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  Bytes b;
  PutText(b, std::string("ROM 1.28\0\0\0\0", 12), 12);
  for (uint32_t n : {0u, static_cast<uint32_t>(locators.size()), 0u, 0u, 0u, 1u}) Put32(b, n);
  Put32(b, kNone);
  Put32(b, kNone);
  PutF(b, -1.0f);
  PutV(b, min);
  PutV(b, max);
  for (const Locator& l : locators) {
    PutText(b, l.mName, 64);
    PutV(b, l.mPosition);
    PutV(b, l.mSize);
    for (const cVector3& row : l.mAxes.row) PutV(b, row);
  }
  // Mesh header: flags, three textures, group, 2 triangles, 0 patches, 0
  // strips, 8 vertices, three unread words, 0 seams.
  for (uint32_t w : {0u, kNone, kNone, kNone, kNone, 2u, 0u, 0u, 8u, 0u, 0u, 0u, 0u}) Put32(b, w);
  for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) Put32(b, i);
  for (uint32_t i = 0; i < 8; ++i) {
    PutV(b, {(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z});
    PutV(b, {0.0f, 1.0f, 0.0f});
    for (int k = 0; k < 6; ++k) PutF(b, 0.0f);
    Put32(b, 0xFFFFFFFFu);
    for (int k = 0; k < 4; ++k) Put32(b, kNone);
    for (int k = 0; k < 4; ++k) PutF(b, 0.0f);
  }
  return b;
}

inline Bytes Ink(const std::vector<Triangle>& triangles) {
  Bytes b;
  Put32(b, 0xCEFDAB);
  Put32(b, static_cast<uint32_t>(triangles.size()));
  for (const Triangle& t : triangles)
    for (const cVector3& c : t) PutV(b, c);
  return b;
}

// The twelve outward-facing triangles of a box.
inline std::vector<Triangle> BoxFaces(const cVector3& a, const cVector3& b) {
  auto p = [&](int i) { return cVector3((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z); };
  // Each face as four corners, counter-clockwise seen from outside.
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<Triangle> out;
  for (const auto& f : faces) {
    out.push_back({p(f[0]), p(f[1]), p(f[2])});
    out.push_back({p(f[0]), p(f[2]), p(f[3])});
  }
  return out;
}

// The eight corners of a box from min to max, corner i taking max on the
// axes of its bits (x 1, y 2, z 4).
inline std::vector<cVector3> Corners(const cVector3& min, const cVector3& max) {
  std::vector<cVector3> out;
  for (int i = 0; i < 8; ++i)
    out.emplace_back((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
  return out;
}

}  // namespace smasher_world
