// RowWriter: see RowWriter.h.
#include "RowWriter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kNameBytes = 32;
constexpr size_t kTextureNameBytes = 128;
constexpr size_t kBoxNameBytes = 64;
constexpr size_t kMagicBytes = 12;

void Vec(LevelBytes& out, const RowVec& v) {
  out.F32(v.x);
  out.F32(v.y);
  out.F32(v.z);
}

}  // namespace

RowMesh RowMesh::Quad(const RowVec& a, const RowVec& b, const RowVec& c, const RowVec& d, uint32_t colour,
                      uint32_t texture, uint32_t flags) {
  RowMesh mesh;
  mesh.flags = flags;
  mesh.textures = {texture, kNone, kNone};
  const RowVec corners[4] = {a, b, c, d};
  // Texture corners in the order a, b, c, d: u grows from a to d and v from a to b.
  const float uv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
  for (int i = 0; i < 4; ++i) {
    RowVertex v;
    v.position = corners[i];
    // The same pair is repeated for all three texture sets. The normal is not set here, so it
    // stays RowVertex's default of straight up, whichever way the quad faces.
    v.uv = {uv[i][0], uv[i][1], uv[i][0], uv[i][1], uv[i][0], uv[i][1]};
    v.colour = colour;
    mesh.vertices.push_back(v);
  }
  // Both triangles share the diagonal a to c and keep the winding of the corners given.
  mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
  return mesh;
}

RowPatch RowPatch::Mound(float x0, float z0, float x1, float z1, float y, float height, uint32_t colour, bool ridge) {
  RowPatch patch;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // Column i runs along x and row j along z. A mound raises points 5, 6, 9 and 10; a ridge
      // raises 4 to 11, its two ends included.
      const bool inner = i > 0 && i < 3 && (ridge || (j > 0 && j < 3));
      // Points lie at thirds of the span: x0 = 0 and x1 = 6 put the columns at 0, 2, 4 and 6.
      patch.points[4 * i + j] = {x0 + (x1 - x0) * float(i) / 3.0f, y + (inner ? height : 0.0f),
                                 z0 + (z1 - z0) * float(j) / 3.0f};
      patch.uv[2 * (4 * i + j)] = float(i) / 3.0f;
      patch.uv[2 * (4 * i + j) + 1] = float(j) / 3.0f;
    }
  patch.colours = {colour, colour, colour, colour};
  return patch;
}

// The triangle and vertex counts come from the lists, but the patch counts come from gridPatches
// and stripPatches even when shapes is filled. A caller who gives shapes must set the two so that
// their sum is shapes.size().
void RowMesh::Write(LevelBytes& out) const {
  out.U32(flags);
  for (uint32_t t : textures) out.U32(t);
  out.U32(uint32_t(triangles.size()));
  out.U32(uint32_t(vertices.size()));
  out.U32(gridPatches);
  out.U32(stripPatches);
  for (uint32_t a : animators) out.U32(a);
  for (const auto& t : triangles)
    for (uint32_t i : t) out.U32(i);
  for (const RowVertex& v : vertices) {
    Vec(out, v.position);
    Vec(out, v.normal);
    out.Floats(v.uv.data(), v.uv.size());
    out.U32(v.colour);
  }
  if (!shapes.empty()) {
    // Corner pairs first, then the rest, in the order the game reads them.
    static constexpr int kCornersFirstToGrid[16] = {0, 12, 15, 3, 4, 8, 1, 5, 9, 13, 2, 6, 10, 14, 7, 11};
    for (const RowPatch& patch : shapes) {
      out.U32(1);  // set 0 in grid form
      out.Zeros(8);
      // Positions go out by axis, all sixteen x, then y, then z, in grid order; only the texture
      // coordinates below are reordered.
      for (const RowVec& p : patch.points) out.F32(p.x);
      for (const RowVec& p : patch.points) out.F32(p.y);
      for (const RowVec& p : patch.points) out.F32(p.z);
      // Entry k is taken from the grid point the table names: k = 1 reads point 12, column 3 and
      // row 0, so uv[24] and uv[25].
      for (int k = 0; k < 16; ++k) {
        out.F32(patch.uv[2 * kCornersFirstToGrid[k]]);
        out.F32(patch.uv[2 * kCornersFirstToGrid[k] + 1]);
      }
      // The other two texture sets stay zero, each 16 pairs of floats or 128 bytes. This keeps a
      // shaped patch at 604 bytes, the same size as a flat one.
      out.Zeros(2 * 128);
      for (uint32_t c : patch.colours) out.U32(c);
    }
    // Given shapes replace the flat patches, so none are added after them.
    return;
  }
  // Flat patches over x and z 0..3, one unit apart in y each.
  for (uint32_t p = 0; p < gridPatches + stripPatches; ++p) {
    out.Zeros(12);
    // x steps fastest: point 6 of patch p gets x = 2, y = p, z = 1.
    for (int axis = 0; axis < 3; ++axis)
      for (int i = 0; i < 16; ++i) out.F32(axis == 0 ? float(i % 4) : axis == 1 ? float(p) : float(i / 4));
    // Three sets of 16 pairs, each pair being (0, 1).
    for (int i = 0; i < 96; ++i) out.F32(float(i % 2));
    for (int i = 0; i < 4; ++i) out.U32(0xFFFFFFFFu);
  }
}

void RowWriter::OverrideCount(Section section, uint32_t count) {
  // A flag marks the override, so a count of 0 can be forced too. The section's records are still
  // written.
  mOverridden[section] = true;
  mOverrides[section] = count;
}

// The name and the four bytes after it fill 132 bytes, which puts the two words at offsets 0x84
// and 0x88 of a 140-byte record.
void RowWriter::AddTexture(const char* name, bool privateLoad, bool wrapU, bool wrapV, uint32_t word84,
                           uint32_t word88) {
  LevelBytes& out = mSections[kTextures];
  out.Name(name, kTextureNameBytes);
  out.U8(0);
  out.U8(privateLoad ? 1 : 0);
  out.U8(wrapU ? 1 : 0);
  out.U8(wrapV ? 1 : 0);
  out.U32(word84);
  out.U32(word88);
  ++mCounts[kTextures];
}

// The array parameter is really a pointer, so the caller must supply four corners; the record is
// 68 bytes.
void RowWriter::AddMirror(const RowVec corners[4]) {
  LevelBytes& out = mSections[kMirrors];
  out.Zeros(20);
  for (int i = 0; i < 4; ++i) Vec(out, corners[i]);
  ++mCounts[kMirrors];
}

// Nine floats are read from orientation, giving a 124-byte record.
void RowWriter::AddBox(const char* name, const RowVec& centre, const RowVec& extents, const float orientation[9]) {
  LevelBytes& out = mSections[kBoxes];
  out.Name(name, kBoxNameBytes);
  Vec(out, centre);
  Vec(out, extents);
  out.Floats(orientation, 9);
  ++mCounts[kBoxes];
}

void RowWriter::AddPoint(const char* name, const RowVec& position) {
  LevelBytes& out = mSections[kPoints];
  out.Name(name, kNameBytes);
  Vec(out, position);
  ++mCounts[kPoints];
}

void RowWriter::AddLight(const char* name, uint32_t type, float range, const RowVec& position, const RowVec& direction,
                         const RowVec& colour) {
  LevelBytes& out = mSections[kLights];
  out.Name(name, kNameBytes);
  out.U32(type);
  out.F32(range);
  Vec(out, position);
  Vec(out, direction);
  Vec(out, colour);
  ++mCounts[kLights];
}

// Both names are cut at 31 characters. The record is 128 bytes: 64 of names, 24 of vectors, 36 of
// orientation and 4 of colour.
void RowWriter::AddInstance(const char* name, const char* second, const RowVec& position, const RowVec& values,
                            const float orientation[9], uint32_t colour) {
  LevelBytes& out = mSections[kInstances];
  out.Name(name, kNameBytes);
  out.Name(second, kNameBytes);
  Vec(out, position);
  Vec(out, values);
  out.Floats(orientation, 9);
  out.U32(colour);
  ++mCounts[kInstances];
}

void RowWriter::AddFaceMe(const char* name, const char* texture, const RowVec& position, const RowVec& axis,
                          uint32_t anchor, float width, float height, uint32_t colour) {
  LevelBytes& out = mSections[kFaceMes];
  out.Name(name, kNameBytes);
  out.Name(texture, kNameBytes);
  Vec(out, position);
  Vec(out, axis);
  out.U32(anchor);
  out.F32(width);
  out.F32(height);
  out.U32(colour);
  ++mCounts[kFaceMes];
}

void RowWriter::AddProjection(const char* name, const RowVec& position, const RowVec& values,
                              const float orientation[9]) {
  LevelBytes& out = mSections[kProjections];
  out.Name(name, kNameBytes);
  Vec(out, position);
  Vec(out, values);
  out.Floats(orientation, 9);
  out.U32(0);
  ++mCounts[kProjections];
}

void RowWriter::AddTexAnimName(const char* name) {
  mSections[kTexAnimNames].Name(name, kNameBytes);
  ++mCounts[kTexAnimNames];
}

// The two flag bytes are followed by two zeros, which round the node to 48 bytes.
void RowWriter::Node(uint32_t meshCount, float radius, const RowVec& centre, const float bounds[6], bool first,
                     bool second) {
  mTree.U32(meshCount);
  mTree.F32(radius);
  Vec(mTree, centre);
  mTree.Floats(bounds, 6);
  mTree.U8(first ? 1 : 0);
  mTree.U8(second ? 1 : 0);
  mTree.Zeros(2);
}

// Writes leaves first to first + count - 1 as a subtree, each node ahead of its meshes or
// children. count must be at least 1: zero would halve to zero and recurse without end.
RowWriter::Bounds RowWriter::WriteSubtree(const std::vector<std::vector<RowMesh>>& leaves, size_t first, size_t count) {
  // The box starts inside out, so the first point sets both its minimum and its maximum.
  Bounds b{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
  for (size_t l = first; l < first + count; ++l)
    for (const RowMesh& mesh : leaves[l]) {
      std::vector<RowVec> points;
      for (const RowVertex& v : mesh.vertices) points.push_back(v.position);
      for (const RowPatch& patch : mesh.shapes) points.insert(points.end(), patch.points.begin(), patch.points.end());
      for (const RowVec& v : points) {
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
          b.min[k] = std::min(b.min[k], p[k]);
          b.max[k] = std::max(b.max[k], p[k]);
        }
      }
    }
  // With no points the box is still inside out; it becomes a zero box at the origin, with radius
  // 0.
  if (b.min[0] > b.max[0]) b = Bounds{{0, 0, 0}, {0, 0, 0}};
  const RowVec centre{0.5f * (b.min[0] + b.max[0]), 0.5f * (b.min[1] + b.max[1]), 0.5f * (b.min[2] + b.max[2])};
  // The radius reaches from the centre to a box corner, so the sphere holds the whole box. A box
  // from 0, 0, 0 to 2, 4, 4 has its centre at 1, 2, 2 and radius 3.
  const float dx = b.max[0] - centre.x, dy = b.max[1] - centre.y, dz = b.max[2] - centre.z;
  const float radius = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float bounds[6] = {b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2]};
  if (count == 1) {
    Node(uint32_t(leaves[first].size()), radius, centre, bounds, false, false);
    for (const RowMesh& mesh : leaves[first]) Mesh(mesh);
    return b;
  }
  // An inner node holds no meshes and sets both child flags. It goes out before its children, so
  // its bounds come from the scan above and not from their results.
  Node(0, radius, centre, bounds, true, true);
  // An odd count gives the second child the extra leaf: 5 splits into 2 and 3, and 3 into 1 and 2.
  const size_t half = count / 2;
  WriteSubtree(leaves, first, half);
  WriteSubtree(leaves, first + half, count - half);
  return b;
}

void RowWriter::BuildTree(const std::vector<std::vector<RowMesh>>& leaves) {
  // An empty list still writes one node, without meshes or children, as WriteSubtree needs at
  // least one leaf.
  if (leaves.empty()) {
    const float bounds[6] = {};
    Node(0, 0.0f, {}, bounds, false, false);
    return;
  }
  WriteSubtree(leaves, 0, leaves.size());
}

LevelBytes RowWriter::Build() const {
  LevelBytes out;
  // SetMagic keeps only the pointer, so the caller's string must live until Build has run.
  out.Name(mMagic, kMagicBytes);
  out.U32(mHeaderWord);
  for (int s = 0; s < kSectionCount; ++s) out.U32(mOverridden[s] ? mOverrides[s] : mCounts[s]);
  out.U32(0);
  // Tables follow in Section order, the same order as the counts above, so a new section takes its
  // place in both through the enum.
  for (const LevelBytes& section : mSections) out.Bytes(section.Data(), section.Size());
  out.Bytes(mTree.Data(), mTree.Size());
  return out;
}
