// RowWriter: writes ".row" world files ("ROW 2.25"): the header, the
// tables (textures, mirrors, boxes, points, lights, instances, face-mes,
// projections, texture-animation names) and the node tree with its mesh
// records, for the tests, the benchmarks, the fuzz seeds and the content
// tool.
//
// Rules:
// - Records are written in the order they are added; the header's counts
//   are those of the added records unless a test overrides one.
// - The tree is written as given (Node and Mesh calls in depth-first order)
//   or built from a list of leaves (BuildTree): a balanced tree whose
//   spheres hold their children.
// - The writer only writes: bad files are made on purpose through the raw
//   calls and the overrides.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "LevelBytes.h"

struct RowVec {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct RowVertex {
  RowVec position;
  RowVec normal{0.0f, 1.0f, 0.0f};
  std::array<float, 6> uv{};  // three pairs
  uint32_t colour = 0xFFFFFFFFu;
};

// One curved patch: its 4 x 4 control points in grid order (column i, row j
// at 4i + j), the first texture set's coordinates on the same grid and its
// four corner colours.
struct RowPatch {
  std::array<RowVec, 16> points;
  std::array<float, 32> uv{};  // 16 pairs, grid order
  std::array<uint32_t, 4> colours{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

  // A mound over x0..x1, z0..z1 at height y whose four inner control points
  // rise by height, or with ridge set a ridge along z (the inner columns of
  // control points rise all along); its texture spans 0..1 across it.
  static RowPatch Mound(float x0, float z0, float x1, float z1, float y, float height, uint32_t colour, bool ridge);
};

// One world mesh record: its head, triangles, vertices and patches (the
// given shapes, strip patches first, or else flat ones of the counts).
struct RowMesh {
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  uint32_t flags = 0;
  std::array<uint32_t, 3> textures{0, kNone, kNone};
  std::vector<std::array<uint32_t, 3>> triangles;
  std::vector<RowVertex> vertices;
  uint32_t gridPatches = 0;
  uint32_t stripPatches = 0;
  std::array<uint32_t, 3> animators{kNone, kNone, kNone};
  std::vector<RowPatch> shapes;

  // Two triangles over the corners a, b, c, d (counter-clockwise from the
  // front), coloured and with corner texture coordinates 0..1.
  static RowMesh Quad(const RowVec& a, const RowVec& b, const RowVec& c, const RowVec& d, uint32_t colour,
                      uint32_t texture, uint32_t flags);
  // The record's bytes.
  void Write(LevelBytes& out) const;
};

class RowWriter {
 public:
  enum Section : int32_t {
    kTextures = 0,
    kMirrors,
    kBoxes,
    kPoints,
    kLights,
    kInstances,
    kFaceMes,
    kProjections,
    kTexAnimNames,
    kSectionCount
  };

  void SetMagic(const char* magic) { mMagic = magic; }
  void SetHeaderWord(uint32_t word) { mHeaderWord = word; }
  // A header count written in place of the records' count.
  void OverrideCount(Section section, uint32_t count);

  void AddTexture(const char* name, bool privateLoad, bool wrapU, bool wrapV, uint32_t word84, uint32_t word88);
  void AddMirror(const RowVec corners[4]);
  void AddBox(const char* name, const RowVec& centre, const RowVec& extents, const float orientation[9]);
  void AddPoint(const char* name, const RowVec& position);
  void AddLight(const char* name, uint32_t type, float range, const RowVec& position, const RowVec& direction,
                const RowVec& colour);
  void AddInstance(const char* name, const char* second, const RowVec& position, const RowVec& values,
                   const float orientation[9], uint32_t colour);
  void AddFaceMe(const char* name, const char* texture, const RowVec& position, const RowVec& axis, uint32_t anchor,
                 float width, float height, uint32_t colour);
  void AddProjection(const char* name, const RowVec& position, const RowVec& values, const float orientation[9]);
  void AddTexAnimName(const char* name);

  // Raw tree records, depth first.
  void Node(uint32_t meshCount, float radius, const RowVec& centre, const float bounds[6], bool first, bool second);
  void Mesh(const RowMesh& mesh) { mesh.Write(mTree); }
  // Bytes appended after the tree (or a cut record, for bad files).
  void RawTree(const void* data, size_t bytes) { mTree.Bytes(data, bytes); }

  // A balanced tree over the leaves (each a list of meshes), its spheres
  // and boxes from the meshes' vertices.
  void BuildTree(const std::vector<std::vector<RowMesh>>& leaves);

  LevelBytes Build() const;

 private:
  struct Bounds {
    float min[3], max[3];
  };
  Bounds WriteSubtree(const std::vector<std::vector<RowMesh>>& leaves, size_t first, size_t count);

  const char* mMagic = "ROW 2.25";
  uint32_t mHeaderWord = 0;
  uint32_t mCounts[kSectionCount] = {};
  bool mOverridden[kSectionCount] = {};
  uint32_t mOverrides[kSectionCount] = {};
  LevelBytes mSections[kSectionCount];
  LevelBytes mTree;
};
