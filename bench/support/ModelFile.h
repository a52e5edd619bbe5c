// Small model files ("ROM 1.28") for the benchmarks: one untextured mesh of
// triangles whose vertices carry a position, a normal and a colour, and the
// little-endian writers the benchmarks' other files use too.
//
// Rules: the mesh's bounds are the box from -1 to 1 whatever it holds; the
// indices come in threes, one triangle each.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace benchmodel {

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kNone = 0xFFFFFFFFu;

inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void PutF(Bytes& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(b, v);
}

struct Vertex {
  float position[3];
  float normal[3];
  uint32_t colour;
};

// meshFlags: the mesh's flag word (4: blended).
inline Bytes UntexturedMesh(const std::vector<uint32_t>& indices, const std::vector<Vertex>& vertices,
                            uint32_t meshFlags = 0) {
  // Built from the magic: a range insert into an empty vector trips a false
  // overflow warning of the optimiser.
  const char magic[12] = "ROM 1.28";
  Bytes b(magic, magic + 12);
  for (uint32_t n : {0u, 0u, 0u, 0u, 0u, 1u}) Put32(b, n);
  Put32(b, kNone);
  Put32(b, kNone);
  PutF(b, -1.0f);
  for (float f : {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f}) PutF(b, f);
  Put32(b, meshFlags);
  for (int i = 0; i < 3; ++i) Put32(b, kNone);
  Put32(b, kNone);  // group -1
  for (uint32_t n : {uint32_t(indices.size() / 3), 0u, 0u, uint32_t(vertices.size()), 0u, 0u, 0u, 0u}) Put32(b, n);
  for (uint32_t i : indices) Put32(b, i);
  for (const Vertex& v : vertices) {
    for (float f : v.position) PutF(b, f);
    for (float f : v.normal) PutF(b, f);
    for (int k = 0; k < 6; ++k) PutF(b, 0.0f);
    Put32(b, v.colour);
    for (int k = 0; k < 4; ++k) Put32(b, kNone);
    for (int k = 0; k < 4; ++k) PutF(b, 0.0f);
  }
  return b;
}

}  // namespace benchmodel
