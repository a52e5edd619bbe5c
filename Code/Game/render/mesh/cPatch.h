// Curved patches: bicubic Bezier patches tessellated once, when their mesh
// is built, into a grid of (L + 1) x (L + 1) vertices (a grid patch) or only
// its first and last rows (a strip patch, 2 x (L + 1) vertices), and the
// triangle-strip index patterns that draw them. L is the tessellation level
// (segments per side), 1 to 8.
//
// Rules:
// - Control point (row r, column c) of each coordinate array stands at index
//   4c + r; texture-coordinate grids are indexed the same way.
// - The Bernstein weights of every level are computed once, on first use
//   (any thread), into fixed storage.
// - Levels outside 1 to 8 are refused: tessellation writes nothing and
//   returns false, the index writers write nothing, the counts are 0.
// - Outputs are tessellated vertices written row by row, columns inside a
//   row; a strip patch writes row 0, then row L.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

constexpr int32_t kMinPatchLevel = 1;
constexpr int32_t kMaxPatchLevel = 8;

// For each level L, entry k holds the four cubic Bernstein weights of
// t = k / L.
struct PatchBlendTable {
  float mWeights[kMaxPatchLevel + 1][kMaxPatchLevel + 1][4];
  const float* Entry(int32_t level, int32_t k) const { return mWeights[level][k]; }
};

inline bool IsPatchLevel(int32_t level) { return level >= kMinPatchLevel && level <= kMaxPatchLevel; }

// Builds the tables once (later calls only return them); never fails.
bool BuildPatchBlendTables();
const PatchBlendTable& GetPatchBlendTable();

class cPatch {
 public:
  static constexpr int32_t kSetCount = 3;
  enum TexForm : uint8_t { kFormNone, kFormCorners, kFormGrid };

  void SetControlPoints(const float x[16], const float y[16], const float z[16]);
  // Points in the corner-first order of the file's texture coordinates:
  // the corners (row 0 column 0, row 0 column 3, row 3 column 3, row 3
  // column 0), then row 0 columns 1 and 2, rows 1 and 2 columns 0 to 3,
  // row 3 columns 1 and 2.
  void SetControlPointsCornersFirst(const cVector3 corners[4], const cVector3 further[12]);
  // The corner form when further is null, else the grid built from the
  // corners and the 12 further pairs (same order as above). Sets outside
  // 0 to 2 are ignored.
  void SetTexCoords(int32_t set, const cUV& c0, const cUV& c1, const cUV& c2, const cUV& c3, const cUV* further);
  void SetCornerColours(const uint32_t colours[4]);
  // keepGrid clear: the corner form taken from the grid's corners (the grid
  // is dropped); set: the corner form is dropped.
  void SetCornerTexCoords(int32_t set, bool keepGrid);
  void Release();

  TexForm GetTexForm(int32_t set) const { return set >= 0 && set < kSetCount ? mSets[set].mForm : kFormNone; }

  bool TessellatePositions(cVector3* positions, cVector3* normals, int32_t level, bool strip) const;
  bool TessellateColours(uint32_t* colours, int32_t level, bool strip) const;
  // A set without coordinates is reported and nothing is written.
  bool TessellateTexCoords(int32_t set, cUV* out, int32_t level, bool strip) const;

  cVector3 ColumnCurve(int32_t row, const float* columnWeights) const;

  float mX[16], mY[16], mZ[16];
  struct TexSet {
    TexForm mForm = kFormNone;
    cUV mCorners[4];
    float mU[16], mV[16];
  } mSets[kSetCount];
  uint32_t mColours[4] = {};
};

// Grid index (4c + r) of each pair of the corner-first order.
extern const uint8_t kCornersFirstToGrid[16];

uint32_t GridPatchIndexCount(int32_t level);
uint32_t StripPatchIndexCount(int32_t level);
uint32_t GridPatchVertexCount(int32_t level);
uint32_t StripPatchVertexCount(int32_t level);
// Write the pattern with every index offset by firstVertex; return the
// position after them.
uint16_t* WriteGridPatchIndices(uint16_t* out, uint32_t firstVertex, int32_t level);
uint16_t* WriteStripPatchIndices(uint16_t* out, uint32_t firstVertex, int32_t level);
