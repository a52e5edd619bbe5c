// Patch tessellation and index patterns.
#include "render/mesh/cPatch.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "render/device/Device.h"

namespace {

// Steps shorter than this along an edge mark the edge as collapsed.
constexpr float kCollapsedStep = 0.001f;

// Entry k of a level is taken at t = k / level, and its four weights sum to 1. For level 2, k = 1,
// t is 0.5 and the weights are 0.125, 0.375, 0.375, 0.125. At k = 0 and k = level they are exactly
// 1, 0, 0, 0 and 0, 0, 0, 1, so the tessellated corners fall on the corner control points. Slots
// no level uses, such as all of level 0, stay 0.
PatchBlendTable MakeBlendTable() {
  PatchBlendTable table{};
  for (int32_t level = kMinPatchLevel; level <= kMaxPatchLevel; ++level) {
    for (int32_t k = 0; k <= level; ++k) {
      const float t = float(k) / float(level), u = 1.0f - t;
      float* w = table.mWeights[level][k];
      w[0] = u * u * u;
      w[1] = 3.0f * t * u * u;
      w[2] = 3.0f * t * t * u;
      w[3] = t * t * t;
    }
  }
  return table;
}

// Point of the 4 x 4 grid g at the row weights bt and column weights bs:
// sum over column i and row j of g[4i + j] bs[i] bt[j].
float Evaluate(const float g[16], const float* bs, const float* bt) {
  float sum = 0.0f;
  for (int32_t i = 0; i < 4; ++i) {
    const float row = g[4 * i] * bt[0] + g[4 * i + 1] * bt[1] + g[4 * i + 2] * bt[2] + g[4 * i + 3] * bt[3];
    sum += row * bs[i];
  }
  return sum;
}

// Row index in the tessellated grid of stored row i.
int32_t RowOf(int32_t i, int32_t level, bool strip) { return strip ? (i ? level : 0) : i; }

// Vertices are numbered row by row, level + 1 to a row: with first 10 and level 2, row 1 column 2
// is 10 + 3 + 2 = 15. The result is cut to 16 bits, so the caller must keep the block's last
// vertex within 65535.
uint16_t Vertex(uint32_t first, int32_t level, int32_t r, int32_t c) {
  return uint16_t(first + uint32_t(r * (level + 1) + c));
}

}  // namespace

// Each of 0 to 15 stands here once, so a loop through the table fills the whole grid. The first
// four entries are the corners, which SetCornerTexCoords relies on.
const uint8_t kCornersFirstToGrid[16] = {0, 12, 15, 3, 4, 8, 1, 5, 9, 13, 2, 6, 10, 14, 7, 11};

const PatchBlendTable& GetPatchBlendTable() {
  // A local static is initialised once even when several threads arrive together; the others wait
  // for the finished table.
  static const PatchBlendTable table = MakeBlendTable();
  return table;
}

bool BuildPatchBlendTables() {
  // Calling this at start-up moves the cost of building the table out of the first tessellation.
  GetPatchBlendTable();
  return true;
}

// Control row j at the column weights bs: sum over column i of g[4i + j] bs[i].
cVector3 cPatch::ColumnCurve(int32_t j, const float* bs) const {
  // Steps of 4 walk along the columns of one control row, the opposite direction to the row sums
  // in TessellatePositions.
  return {mX[j] * bs[0] + mX[4 + j] * bs[1] + mX[8 + j] * bs[2] + mX[12 + j] * bs[3],
          mY[j] * bs[0] + mY[4 + j] * bs[1] + mY[8 + j] * bs[2] + mY[12 + j] * bs[3],
          mZ[j] * bs[0] + mZ[4 + j] * bs[1] + mZ[8 + j] * bs[2] + mZ[12 + j] * bs[3]};
}

void cPatch::SetControlPoints(const float x[16], const float y[16], const float z[16]) {
  std::memcpy(mX, x, sizeof mX);
  std::memcpy(mY, y, sizeof mY);
  std::memcpy(mZ, z, sizeof mZ);
}

void cPatch::SetControlPointsCornersFirst(const cVector3 corners[4], const cVector3 further[12]) {
  for (int32_t i = 0; i < 16; ++i) {
    // The first four points come from corners and the rest from further, shifted by 4: i = 6 reads
    // further[2] and lands at grid index 1, which is row 1, column 0.
    const cVector3& p = i < 4 ? corners[i] : further[i - 4];
    const uint8_t g = kCornersFirstToGrid[i];
    mX[g] = p.x;
    mY[g] = p.y;
    mZ[g] = p.z;
  }
}

void cPatch::SetTexCoords(int32_t set, const cUV& c0, const cUV& c1, const cUV& c2, const cUV& c3, const cUV* further) {
  if (set < 0 || set >= kSetCount) return;
  TexSet& s = mSets[set];
  const cUV corners[4] = {c0, c1, c2, c3};
  // Only the form tells which arrays are valid. The corner form leaves old values in mU and mV,
  // and the grid form leaves old values in mCorners, so readers must check mForm first.
  if (!further) {
    s.mForm = kFormCorners;
    std::memcpy(s.mCorners, corners, sizeof corners);
    return;
  }
  s.mForm = kFormGrid;
  for (int32_t i = 0; i < 16; ++i) {
    const cUV& p = i < 4 ? corners[i] : further[i - 4];
    s.mU[kCornersFirstToGrid[i]] = p.u;
    s.mV[kCornersFirstToGrid[i]] = p.v;
  }
}

// The colours go round the patch: row 0 column 0, row 0 last column, last row last column, last
// row column 0. TessellateColours blends 0 with 3 and 1 with 2 on that basis.
void cPatch::SetCornerColours(const uint32_t colours[4]) { std::memcpy(mColours, colours, sizeof mColours); }

void cPatch::SetCornerTexCoords(int32_t set, bool keepGrid) {
  if (set < 0 || set >= kSetCount) return;
  TexSet& s = mSets[set];
  if (keepGrid) {
    // A set that has only corners ends up with no coordinates at all here; a grid set is left as
    // it is.
    if (s.mForm == kFormCorners) s.mForm = kFormNone;
    return;
  }
  // Only a grid has corners to extract; an empty set stays empty and a corner set is already in
  // the wanted form.
  if (s.mForm != kFormGrid) return;
  for (int32_t i = 0; i < 4; ++i) s.mCorners[i] = cUV(s.mU[kCornersFirstToGrid[i]], s.mV[kCornersFirstToGrid[i]]);
  s.mForm = kFormCorners;
}

void cPatch::Release() {
  // Only the texture sets are dropped. Control points and colours stay, so positions can still be
  // tessellated afterwards.
  for (TexSet& s : mSets) s.mForm = kFormNone;
}

bool cPatch::TessellatePositions(cVector3* positions, cVector3* normals, int32_t level, bool strip) const {
  // This must come before anything else: the level indexes the blend table and the two tangent
  // arrays, which hold kMaxPatchLevel + 1 entries.
  if (!IsPatchLevel(level)) return false;
  const PatchBlendTable& blend = GetPatchBlendTable();
  const int32_t rows = strip ? 2 : level + 1, cols = level + 1, last = rows - 1;
  auto at = [&](int32_t i, int32_t c) -> cVector3& { return positions[i * cols + c]; };
  cVector3 startTangent[kMaxPatchLevel + 1], endTangent[kMaxPatchLevel + 1];

  // The first pass writes all positions before any normal is computed, because a normal reads the
  // rows before and after its own. Each row first reduces the 4 x 4 grid to the four control
  // points of one cubic across the columns, then samples that cubic.
  for (int32_t i = 0; i < rows; ++i) {
    const float* bt = blend.Entry(level, RowOf(i, level, strip));
    cVector3 r[4];
    for (int32_t col = 0; col < 4; ++col) {
      const int32_t g = 4 * col;
      r[col] = {mX[g] * bt[0] + mX[g + 1] * bt[1] + mX[g + 2] * bt[2] + mX[g + 3] * bt[3],
                mY[g] * bt[0] + mY[g + 1] * bt[1] + mY[g + 2] * bt[2] + mY[g + 3] * bt[3],
                mZ[g] * bt[0] + mZ[g + 1] * bt[1] + mZ[g + 2] * bt[2] + mZ[g + 3] * bt[3]};
    }
    at(i, 0) = r[0];
    at(i, level) = r[3];
    for (int32_t c = 1; c < level; ++c) {
      const float* bs = blend.Entry(level, c);
      at(i, c) = r[0] * bs[0] + r[1] * bs[1] + r[2] * bs[2] + r[3] * bs[3];
    }
    // The true end derivatives are three times these differences; the factor is left out because
    // the normals are scaled to unit length.
    startTangent[i] = r[1] - r[0];
    endTangent[i] = r[3] - r[2];
  }

  // A row counts as collapsed only if each of its steps is short; one longer step is enough to
  // keep the ordinary tangents.
  auto collapsedRow = [&](int32_t i) {
    for (int32_t c = 0; c < level; ++c)
      if ((at(i, c + 1) - at(i, c)).Length() >= kCollapsedStep) return false;
    return true;
  };
  auto collapsedColumn = [&](int32_t c) {
    for (int32_t i = 0; i < last; ++i)
      if ((at(i + 1, c) - at(i, c)).Length() >= kCollapsedStep) return false;
    return true;
  };
  const bool row0 = collapsedRow(0), rowL = collapsedRow(last);
  const bool col0 = collapsedColumn(0), colL = collapsedColumn(level);
  // The stored rows next to the first and the last.
  const int32_t afterFirst = 1, beforeLast = last - 1;

  for (int32_t i = 0; i < rows; ++i) {
    const int32_t r = RowOf(i, level, strip);
    for (int32_t c = 0; c <= level; ++c) {
      cVector3 du, dv;
      // On a collapsed edge the difference along the edge is almost zero and gives no usable
      // normal. The two sides running away from the edge are used instead, so all vertices of that
      // edge share one normal. The order of the differences keeps du x dv on the same side as in
      // the ordinary case. Rows are tested before columns, which decides the corners.
      if (i == 0 && row0) {
        du = at(afterFirst, level) - at(0, level);
        dv = at(afterFirst, 0) - at(0, 0);
      } else if (i == last && rowL) {
        du = at(beforeLast, 0) - at(last, 0);
        dv = at(beforeLast, level) - at(last, level);
      } else if (c == 0 && col0) {
        du = at(0, 1) - at(0, 0);
        dv = at(last, 1) - at(last, 0);
      } else if (c == level && colL) {
        du = at(last, level - 1) - at(last, level);
        dv = at(0, level - 1) - at(0, level);
      } else {
        // End columns lack a neighbour on one side and use the saved tangents; inner columns use
        // the difference of both neighbours.
        du = c == 0 ? startTangent[i] : c == level ? endTangent[i] : at(i, c + 1) - at(i, c - 1);
        // A strip patch stores only rows 0 and level, so it never comes here, and rows i - 1 and i
        // + 1 exist whenever this runs.
        if (r != 0 && r != level) {
          dv = at(i + 1, c) - at(i - 1, c);
        } else {
          // Row 0 leans on control rows 0 and 1, row L on rows 2 and 3.
          const float* bs = blend.Entry(level, c);
          const int32_t a = r == 0 ? 0 : 2;
          dv = ColumnCurve(a + 1, bs) - ColumnCurve(a, bs);
        }
      }
      cVector3 n = du.Cross(dv);
      const float length = n.Length();
      // Parallel or zero tangents give a zero cross product; straight up is stored instead of
      // dividing by zero.
      normals[i * cols + c] = length == 0.0f ? cVector3(0.0f, 1.0f, 0.0f) : n * (1.0f / length);
    }
  }
  return true;
}

bool cPatch::TessellateColours(uint32_t* colours, int32_t level, bool strip) const {
  if (!IsPatchLevel(level)) return false;
  const int32_t rows = strip ? 2 : level + 1, cols = level + 1;
  for (int32_t i = 0; i < rows; ++i) {
    // Blending is done in whole numbers with weights from 0 to 256: at level 8, row 3 gives 96.
    // The last row gives exactly 256, so it takes the far corners' colours unmixed.
    const uint32_t t = uint32_t(256 * RowOf(i, level, strip) / level);
    uint32_t start[4], end[4];
    for (int32_t ch = 0; ch < 4; ++ch) {
      const int32_t shift = 8 * ch;  // B, G, R, A
      const uint32_t a = (mColours[0] >> shift) & 255, b = (mColours[1] >> shift) & 255;
      const uint32_t c = (mColours[2] >> shift) & 255, d = (mColours[3] >> shift) & 255;
      start[ch] = a * (256 - t) + d * t;
      end[ch] = b * (256 - t) + c * t;
    }
    for (int32_t c = 0; c <= level; ++c) {
      uint32_t channel[4];
      for (int32_t ch = 0; ch < 4; ++ch) {
        uint32_t v;
        if (c == 0) {
          v = start[ch] / 256;
        } else if (c == level) {
          v = end[ch] / 256;
        } else {
          const uint32_t s = uint32_t(256 * c / level);
          // Both blends have multiplied by 256, hence the division by 65536. With 100 and 201 at
          // the ends of row 0 and s = 128 the result is 150.5, cut to 150. The largest sum, 255 *
          // 65536, fits in 32 bits.
          v = (end[ch] * s + start[ch] * (256 - s)) / 65536;
        }
        channel[ch] = v > 255 ? 255 : v;
      }
      PackColour(&colours[i * cols + c], channel[3], channel[2], channel[1], channel[0]);
    }
  }
  return true;
}

bool cPatch::TessellateTexCoords(int32_t set, cUV* out, int32_t level, bool strip) const {
  if (!IsPatchLevel(level)) return false;
  // A set number out of range also comes back as kFormNone, so it takes the same message and
  // return as an empty set.
  const TexForm form = GetTexForm(set);
  if (form == kFormNone) {
    DebugPrintf("Attempt to tesselate non existant patch UV's!\n");
    return false;
  }
  const TexSet& s = mSets[set];
  const PatchBlendTable& blend = GetPatchBlendTable();
  const int32_t rows = strip ? 2 : level + 1, cols = level + 1;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t r = RowOf(i, level, strip);
    for (int32_t c = 0; c <= level; ++c) {
      cUV& uv = out[i * cols + c];
      if (form == kFormGrid) {
        const float* bt = blend.Entry(level, r);
        const float* bs = blend.Entry(level, c);
        uv = cUV(Evaluate(s.mU, bs, bt), Evaluate(s.mV, bs, bt));
      } else {
        // The corner form is bilinear: first down the two side edges (corners 0 to 3 and 1 to 2),
        // then across between them.
        const float t = float(r) / float(level), u = float(c) / float(level);
        const cUV start((1.0f - t) * s.mCorners[0].u + t * s.mCorners[3].u,
                        (1.0f - t) * s.mCorners[0].v + t * s.mCorners[3].v);
        const cUV end((1.0f - t) * s.mCorners[1].u + t * s.mCorners[2].u,
                      (1.0f - t) * s.mCorners[1].v + t * s.mCorners[2].v);
        uv = cUV((1.0f - u) * start.u + u * end.u, (1.0f - u) * start.v + u * end.v);
      }
    }
  }
  return true;
}

uint32_t GridPatchIndexCount(int32_t level) {
  if (!IsPatchLevel(level)) return 0;
  // Must equal what WriteGridPatchIndices writes: one leading index, then 2 * (level + 1) + 2 for
  // each row of cells. Level 2 gives 1 + 2 * 8 = 17.
  return uint32_t(((level + 1) * level + (level + 1) / 2 + level / 2) * 2 + 1);
}

uint32_t StripPatchIndexCount(int32_t level) { return IsPatchLevel(level) ? uint32_t(2 * level + 3) : 0; }
uint32_t GridPatchVertexCount(int32_t level) { return IsPatchLevel(level) ? uint32_t((level + 1) * (level + 1)) : 0; }
uint32_t StripPatchVertexCount(int32_t level) { return IsPatchLevel(level) ? uint32_t(2 * level + 2) : 0; }

uint16_t* WriteGridPatchIndices(uint16_t* out, uint32_t firstVertex, int32_t level) {
  if (!IsPatchLevel(level)) return out;
  *out++ = Vertex(firstVertex, level, 0, 0);
  // The strip runs back and forth, even rows rightwards and odd rows leftwards. Swapping the row
  // order inside each pair makes up for the reversed direction, and every row writes an even
  // number of indices, so the winding stays the same. Level 2 from vertex 0 writes 0, then 0 3 1 4
  // 2 5 5 5, then 8 5 7 4 6 3 6 6.
  for (int32_t r = 0; r < level; ++r) {
    const bool even = (r & 1) == 0;
    for (int32_t k = 0; k <= level; ++k) {
      const int32_t c = even ? k : level - k;
      *out++ = Vertex(firstVertex, level, even ? r : r + 1, c);
      *out++ = Vertex(firstVertex, level, even ? r + 1 : r, c);
    }
    // The repeated vertex makes triangles of no area, which carry the strip into the next row
    // without drawing anything visible.
    const uint16_t end = Vertex(firstVertex, level, r + 1, even ? level : 0);
    *out++ = end;
    *out++ = end;
  }
  return out;
}

uint16_t* WriteStripPatchIndices(uint16_t* out, uint32_t firstVertex, int32_t level) {
  if (!IsPatchLevel(level)) return out;
  *out++ = Vertex(firstVertex, level, 0, level);
  // Row 1 here is the second stored row, which is the patch's last row. Level 2 from vertex 0
  // writes 2, 5 2 4 1 3 0: seven indices, as StripPatchIndexCount says. The doubled start gives
  // the triangles the same winding as a grid patch.
  for (int32_t c = level; c >= 0; --c) {
    *out++ = Vertex(firstVertex, level, 1, c);
    *out++ = Vertex(firstVertex, level, 0, c);
  }
  return out;
}
