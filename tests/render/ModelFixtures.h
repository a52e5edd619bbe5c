// Writers of model files (".rom"), ink files and "BAS 1.02" skeletons for
// the model tests, built byte by byte here from plain descriptions,
// independent of the readers under test.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/render/RenderTestSupport.h"

namespace rendertest {

// Turns plain descriptions into the exact bytes of model, ink and skeleton files. A test fills in
// a spec, or takes a ready mesh or patch from one of the shape helpers, changes what it needs and
// hands it to a builder, which appends the fields in file order to one byte vector. The builders
// check nothing, so a spec may hold indices, names or a magic that do not fit together. Field
// order and widths live only in the builders, not in the structs.
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// Goes through the float's bits so that Put32 fixes the byte order: 1.0f is 0x3F800000 and is
// stored as 00 00 80 3F.
inline void PutF(Bytes& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(b, v);
}
// Fills exactly `field` bytes: short text is padded with zeros, long text is cut and then has no
// closing zero.
inline void PutText(Bytes& b, const std::string& text, size_t field) {
  for (size_t i = 0; i < field; ++i) b.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

struct V3 {
  float x, y, z;
};

// Takes 84 bytes in the file: 24 for position and normal, 24 for three uv pairs, 4 for the colour,
// 16 each for bones and weights.
struct RomVertexSpec {
  V3 position{0, 0, 0};
  V3 normal{0, 1, 0};
  std::array<std::pair<float, float>, 3> uv{};
  uint32_t colour = 0xFFFFFFFFu;
  std::array<uint32_t, 4> bones{kNoIndex, kNoIndex, kNoIndex, kNoIndex};
  std::array<float, 4> weights{};
};

struct RomPatchSpec {
  std::array<uint32_t, 3> grid{};
  std::array<float, 16> x{}, y{}, z{};
  std::array<std::array<std::pair<float, float>, 16>, 3> uv{};
  std::array<uint32_t, 4> colours{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
};

struct RomMeshSpec {
  uint32_t flags = 0;
  std::array<uint32_t, 3> textures{0, kNoIndex, kNoIndex};
  int32_t group = -1;
  std::vector<std::array<uint32_t, 3>> triangles;
  std::vector<RomPatchSpec> patches;
  std::vector<uint16_t> strips;
  std::vector<RomVertexSpec> vertices;
  std::vector<uint32_t> seams;
};

struct RomTextureSpec {
  std::string name;
  uint8_t isPrivate = 0, wrapU = 1, wrapV = 1;
  uint32_t blendMode = 0, blendEnable = 0;
};

struct RomFaceMeSpec {
  std::string texture;
  V3 position{0, 0, 0}, direction{0, 1, 0};
  uint32_t offset = 0, parameter = 0;
  float size = 1.0f;
  uint32_t colour = 0xFFFFFFFFu;
};

struct RomSpec {
  // The length 12 keeps the four zeros in the string; without it the string would end after "ROM
  // 1.28".
  std::string magic = std::string("ROM 1.28\0\0\0\0", 12);
  std::vector<RomTextureSpec> textures;
  std::vector<std::string> boxes;
  std::vector<std::string> points;
  std::vector<RomFaceMeSpec> faceMes;
  // Only a number of records; their 32 bytes each are filler made by BuildRom.
  uint32_t reserved = 0;
  std::vector<RomMeshSpec> meshes;
  uint32_t lowest = kNoIndex, highest = kNoIndex;
  float step = -1.0f;
};

inline Bytes BuildRom(const RomSpec& spec) {
  Bytes b;
  PutText(b, spec.magic, 12);
  // The counts stand in the same order as the blocks written below, so a new block needs its place
  // in both. The whole header is 72 bytes.
  for (size_t n : {spec.textures.size(), spec.boxes.size(), spec.points.size(), spec.faceMes.size(),
                   size_t(spec.reserved), spec.meshes.size()})
    Put32(b, uint32_t(n));
  Put32(b, spec.lowest);
  Put32(b, spec.highest);
  PutF(b, spec.step);
  for (float f : {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f}) PutF(b, f);
  for (const RomTextureSpec& t : spec.textures) {
    // 129 name bytes and three single bytes make 132, so the two words after them stay on a
    // multiple of four and a record is 140 bytes.
    PutText(b, t.name, 129);
    b.push_back(t.isPrivate);
    b.push_back(t.wrapU);
    b.push_back(t.wrapV);
    Put32(b, t.blendMode);
    Put32(b, t.blendEnable);
  }
  for (const std::string& name : spec.boxes) {
    PutText(b, name, 64);
    // The values 0 to 14 all differ, so a float read from the wrong place shows.
    for (int i = 0; i < 15; ++i) PutF(b, float(i));
  }
  for (const std::string& name : spec.points) {
    PutText(b, name, 32);
    for (float f : {1.0f, 2.0f, 3.0f}) PutF(b, f);
  }
  for (const RomFaceMeSpec& f : spec.faceMes) {
    PutText(b, "", 32);
    PutText(b, f.texture, 32);
    for (float v : {f.position.x, f.position.y, f.position.z, f.direction.x, f.direction.y, f.direction.z}) PutF(b, v);
    Put32(b, f.offset);
    Put32(b, f.parameter);
    PutF(b, f.size);
    Put32(b, f.colour);
  }
  b.insert(b.end(), size_t(spec.reserved) * 32, 0xEE);
  for (const RomMeshSpec& m : spec.meshes) {
    Put32(b, m.flags);
    for (uint32_t t : m.textures) Put32(b, t);
    Put32(b, uint32_t(m.group));
    // These counts follow the order of the mesh's data; the seams come last there too, but their
    // count sits behind three filler words.
    for (size_t n : {m.triangles.size(), m.patches.size(), m.strips.size(), m.vertices.size()}) Put32(b, uint32_t(n));
    for (int i = 0; i < 3; ++i) Put32(b, 0xAAAAAAAAu);
    Put32(b, uint32_t(m.seams.size()));
    for (const auto& t : m.triangles)
      for (uint32_t i : t) Put32(b, i);
    for (const RomPatchSpec& p : m.patches) {
      for (uint32_t g : p.grid) Put32(b, g);
      // Coordinates are not interleaved: sixteen x, then sixteen y, then sixteen z.
      for (const auto* a : {&p.x, &p.y, &p.z})
        for (float f : *a) PutF(b, f);
      Put32(b, 0);
      for (const auto& layer : p.uv)
        for (auto [u, v] : layer) {
          PutF(b, u);
          PutF(b, v);
        }
      for (uint32_t c : p.colours) Put32(b, c);
      for (int i = 0; i < 16; ++i) Put32(b, kNoIndex);
    }
    // Strip indices are held in 16 bits but each takes four bytes in the file.
    for (uint16_t s : m.strips) Put32(b, s);
    for (const RomVertexSpec& v : m.vertices) {
      for (float f : {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z}) PutF(b, f);
      for (auto [u, w] : v.uv) {
        PutF(b, u);
        PutF(b, w);
      }
      Put32(b, v.colour);
      for (uint32_t bone : v.bones) Put32(b, bone);
      for (float w : v.weights) PutF(b, w);
    }
    for (uint32_t s : m.seams) Put32(b, s);
  }
  return b;
}

// A flat patch: control point (row r, column c) at (c, 0, r) + offset.
inline RomPatchSpec FlatPatch(float dx = 0.0f) {
  RomPatchSpec p;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      // Columns are contiguous: c = 1, r = 2 lands at index 6 with x = 1 + dx and z = 2. The grid
      // and uv stay zero unless the caller sets them.
      p.x[4 * c + r] = float(c) + dx;
      p.y[4 * c + r] = 0.0f;
      p.z[4 * c + r] = float(r);
    }
  return p;
}

// A quad facing the camera (which looks along +z) in the plane z = cz, its
// front towards -z: clockwise on screen, as counter-clockwise culling keeps;
// flags 0 opaque, rom::kMeshAlpha blended.
inline RomMeshSpec FacingQuad(float cx, float cy, float cz, float half, uint32_t flags = 0,
                              uint32_t colour = 0xFFFFFFFFu) {
  RomMeshSpec m;
  m.flags = flags;
  m.textures = {0, kNoIndex, kNoIndex};
  // Bit 0 of a corner's index means right and bit 1 means up, so 0, 2, 1 runs bottom left, top
  // left, bottom right. Reordering either triple turns that triangle's face away.
  m.triangles = {{0, 2, 1}, {1, 2, 3}};
  for (uint32_t i = 0; i < 4; ++i) {
    RomVertexSpec v;
    v.position = {cx + ((i & 1) ? half : -half), cy + ((i & 2) ? half : -half), cz};
    v.normal = {0, 0, -1};
    v.uv[0] = {float(i & 1), float(i >> 1)};
    v.colour = colour;
    m.vertices.push_back(v);
  }
  return m;
}

// A quad of two triangles in the x-z plane, vertex i at (i & 1, 0, i >> 1).
inline RomMeshSpec QuadMesh(uint32_t texture = 0) {
  RomMeshSpec m;
  m.textures = {texture, kNoIndex, kNoIndex};
  m.triangles = {{0, 1, 2}, {2, 1, 3}};
  for (uint32_t i = 0; i < 4; ++i) {
    RomVertexSpec v;
    v.position = {float(i & 1), 0.0f, float(i >> 1)};
    v.uv[0] = {float(i & 1), float(i >> 1)};
    // Gives each vertex its own grey, from 0xFF000000 for vertex 0 to 0xFF303030 for vertex 3, so
    // mixed-up vertices can be told apart.
    v.colour = 0xFF000000u | (i * 0x101010u);
    m.vertices.push_back(v);
  }
  return m;
}

inline Bytes BuildInk(uint32_t magic, const std::vector<std::array<V3, 3>>& triangles, uint32_t count = kNoIndex) {
  Bytes b;
  Put32(b, magic);
  // kNoIndex means the true number of triangles; another value is written as it is, so the header
  // can disagree with the data.
  Put32(b, count == kNoIndex ? uint32_t(triangles.size()) : count);
  for (const auto& t : triangles)
    for (const V3& c : t)
      for (float f : {c.x, c.y, c.z}) PutF(b, f);
  return b;
}

struct BasBoneSpec {
  V3 position;
  std::array<float, 4> rotation;  // x, y, z, w
  uint32_t children;
};

// A file of n bones is 16 + 32n bytes: magic and count, then 12 for position, 16 for rotation and
// 4 for children per bone.
inline Bytes BuildBas(const std::vector<BasBoneSpec>& bones, const char* magic = "BAS 1.02") {
  Bytes b;
  PutText(b, magic, 12);
  Put32(b, uint32_t(bones.size()));
  for (const BasBoneSpec& bone : bones) {
    for (float f : {bone.position.x, bone.position.y, bone.position.z}) PutF(b, f);
    for (float f : bone.rotation) PutF(b, f);
    Put32(b, bone.children);
  }
  return b;
}

}  // namespace rendertest
