// Curved patches (index patterns, tessellated positions, normals, colours
// and texture coordinates) and the shared vertex buffers they go into.
#include "render/mesh/cPatch.h"

#include "render/mesh/MultiVertexBuffer.h"
#include "render/mesh/VertexBufferPool.h"
#include "support/DebugCapture.h"
#include "tests/render/RenderTestSupport.h"

namespace rendertest {
namespace {

// Control point (row r, column c) at (c, 0, r), or f(r, c).
template <typename F>
cPatch MakePatch(F point) {
  cPatch patch;
  float x[16], y[16], z[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      const cVector3 p = point(r, c);
      // The control arrays run down the columns: row 2 of column 1 is element 6. Swapping r and c
      // here would transpose each patch in these tests.
      x[4 * c + r] = p.x;
      y[4 * c + r] = p.y;
      z[4 * c + r] = p.z;
    }
  patch.SetControlPoints(x, y, z);
  return patch;
}
// A flat square from 0 to 3, with x growing along the columns and z along the rows. The tests
// below take their expected positions and normals from this layout.
cPatch FlatPatch() {
  return MakePatch([](int r, int c) { return cVector3(float(c), 0.0f, float(r)); });
}

std::vector<uint16_t> GridIndices(int32_t level, uint32_t first = 0) {
  // The vector has one element more than the count. The writer's end pointer must stop just before
  // that spare element, which is then dropped, so a count and a writer that disagree fail here.
  std::vector<uint16_t> out(GridPatchIndexCount(level) + 1, 0xEEEE);
  EXPECT_EQ(WriteGridPatchIndices(out.data(), first, level) - out.data(), ptrdiff_t(out.size() - 1));
  out.pop_back();
  return out;
}
std::vector<uint16_t> StripIndices(int32_t level, uint32_t first = 0) {
  std::vector<uint16_t> out(StripPatchIndexCount(level) + 1, 0xEEEE);
  EXPECT_EQ(WriteStripPatchIndices(out.data(), first, level) - out.data(), ptrdiff_t(out.size() - 1));
  out.pop_back();
  return out;
}

TEST(PatchIndicesTest, PatternsAtLevelsOneAndTwo) {
  EXPECT_EQ(GridIndices(1), (std::vector<uint16_t>{0, 0, 2, 1, 3, 3, 3}));
  EXPECT_EQ(StripIndices(1), (std::vector<uint16_t>{1, 3, 1, 2, 0}));
  // Vertex (r, c) has index 3r + c. The first row of cells runs left to right (0 3 1 4 2 5) and
  // the second comes back right to left (5 8 5 7 4 6 3). The repeated indices form triangles
  // without area, which join both rows into one strip. The length is 2 * 4 + 4 * 2 + 1 = 17.
  EXPECT_EQ(GridIndices(2), (std::vector<uint16_t>{0, 0, 3, 1, 4, 2, 5, 5, 5, 8, 5, 7, 4, 6, 3, 6, 6}));
  EXPECT_EQ(StripIndices(2), (std::vector<uint16_t>{2, 5, 2, 4, 1, 3, 0}));
  // The first-vertex argument is added to each index and leaves the pattern unchanged.
  EXPECT_EQ(StripIndices(2, 100), (std::vector<uint16_t>{102, 105, 102, 104, 101, 103, 100}));
  for (int32_t level = 1; level <= 8; ++level) {
    EXPECT_EQ(GridPatchIndexCount(level), uint32_t(2 * level * level + 4 * level + 1));
    EXPECT_EQ(GridPatchVertexCount(level), uint32_t((level + 1) * (level + 1)));
    EXPECT_EQ(StripPatchVertexCount(level), uint32_t(2 * level + 2));
  }
}

TEST(PatchIndicesTest, LevelsOutsideOneToEightAreRefused) {
  for (int32_t level : {0, 9, -1}) {
    uint16_t out[4] = {7, 7, 7, 7};
    // A refused level returns the output pointer unmoved and writes nothing, as the 7 still in
    // place shows.
    EXPECT_EQ(WriteGridPatchIndices(out, 0, level), out);
    EXPECT_EQ(WriteStripPatchIndices(out, 0, level), out);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(GridPatchIndexCount(level), 0u);
    // 100 entries would hold even the 10 x 10 vertices of level 9, so a tessellator that wrongly
    // accepted it would fail the check without running past the arrays.
    cVector3 p[100], n[100];
    EXPECT_FALSE(FlatPatch().TessellatePositions(p, n, level, false));
  }
}

TEST(PatchTessellationTest, FlatPatchPositionsAndNormals) {
  const cPatch patch = FlatPatch();
  for (bool strip : {false, true}) {
    const int32_t level = 4, rows = strip ? 2 : level + 1;
    cVector3 positions[25], normals[25];
    ASSERT_TRUE(patch.TessellatePositions(positions, normals, level, strip));
    for (int32_t i = 0; i < rows; ++i) {
      // The strip form has just the two outer rows, so its second row is grid row 4 and not row 1.
      const int32_t r = strip ? i * level : i;
      for (int32_t c = 0; c <= level; ++c) {
        const cVector3& p = positions[i * (level + 1) + c];
        // Evenly spaced control points make the position linear in the grid step: column 3 of 4
        // lies at x = 2.25.
        EXPECT_NEAR(p.x, 3.0f * c / level, 1e-5f);
        EXPECT_NEAR(p.z, 3.0f * r / level, 1e-5f);
        const cVector3& n = normals[i * (level + 1) + c];
        EXPECT_NEAR(n.x, 0.0f, 1e-6f);
        // The normal points down because x (along the columns) crossed with z (along the rows) is
        // -y.
        EXPECT_NEAR(n.y, -1.0f, 1e-6f);
        EXPECT_NEAR(n.z, 0.0f, 1e-6f);
      }
    }
  }
}

TEST(PatchTessellationTest, ACollapsedRowGivesItsVerticesOneNormal) {
  // Row 0 meets in one point: a triangle-like patch with a bulge.
  const cPatch patch = MakePatch([](int r, int c) {
    // The spread is 0 for row 0, which puts its four control points on one spot. No direction
    // along that row is left to build a normal from, so its vertices share one, and the loop below
    // compares them exactly.
    const float spread = float(r) / 3.0f;
    return cVector3((float(c) - 1.5f) * spread, r == 1 || r == 2 ? 0.5f : 0.0f, float(r));
  });
  cVector3 positions[36], normals[36];
  ASSERT_TRUE(patch.TessellatePositions(positions, normals, 5, false));
  for (int32_t c = 1; c <= 5; ++c) {
    EXPECT_EQ(normals[c].x, normals[0].x);
    EXPECT_EQ(normals[c].y, normals[0].y);
    EXPECT_EQ(normals[c].z, normals[0].z);
  }
  EXPECT_NEAR(normals[0].Length(), 1.0f, 1e-5f);
  // A patch whose every point is one point has no direction at all.
  const cPatch dot = MakePatch([](int, int) { return cVector3(1.0f, 2.0f, 3.0f); });
  ASSERT_TRUE(dot.TessellatePositions(positions, normals, 2, false));
  // Index 4 is the centre of the 3 x 3 grid. With no direction to work from, the normal falls back
  // to straight up instead of a division by zero length.
  EXPECT_EQ(normals[4], cVector3(0.0f, 1.0f, 0.0f));
}

TEST(PatchTessellationTest, CornerColoursBlendInFixedPoint) {
  cPatch patch = FlatPatch();
  const uint32_t corners[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  patch.SetCornerColours(corners);
  uint32_t colours[9];
  ASSERT_TRUE(patch.TessellateColours(colours, 2, false));
  EXPECT_EQ(colours[0], 0xFF000000u);
  // Halfway between 0 and 255 is 127.5, and the fixed-point blend drops the fraction: 0x7F, not
  // 0x80.
  EXPECT_EQ(colours[1], 0xFF7F7F7Fu);  // vertex (0, 1): 127 in R, G and B
  EXPECT_EQ(colours[2], 0xFFFFFFFFu);
  EXPECT_EQ(colours[3], 0xFF7F7F7Fu);  // (1, 0)
  EXPECT_EQ(colours[8], 0xFFFFFFFFu);
}

TEST(PatchTessellationTest, TextureCoordinatesFromCornersOrTheGrid) {
  cPatch patch = FlatPatch();
  DebugCapture capture;
  cUV out[36];
  EXPECT_FALSE(patch.TessellateTexCoords(0, out, 5, false));
  EXPECT_TRUE(capture.Contains("Attempt to tesselate non existant patch UV's!"));
  patch.SetTexCoords(0, {0, 0}, {1, 0}, {1, 1}, {0, 1}, nullptr);
  ASSERT_TRUE(patch.TessellateTexCoords(0, out, 5, false));
  EXPECT_NEAR(out[2 * 6 + 3].u, 0.6f, 1e-6f);  // row 2 column 3 of 5
  EXPECT_NEAR(out[2 * 6 + 3].v, 0.4f, 1e-6f);
  // A linear grid in the corner-first order gives the same coordinates.
  cUV further[12];
  const int order[12][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 3},
                            {2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}};
  // The four corners are passed separately, so this array holds the other twelve control points,
  // row by row. Each lies at its column / 3 and row / 3, which makes the grid linear and
  // comparable with the corner form.
  for (int i = 0; i < 12; ++i) further[i] = cUV(order[i][1] / 3.0f, order[i][0] / 3.0f);
  patch.SetTexCoords(1, {0, 0}, {1, 0}, {1, 1}, {0, 1}, further);
  EXPECT_EQ(patch.GetTexForm(1), cPatch::kFormGrid);
  cUV grid[36];
  ASSERT_TRUE(patch.TessellateTexCoords(1, grid, 5, false));
  for (int i = 0; i < 36; ++i) {
    EXPECT_NEAR(grid[i].u, out[i].u, 1e-5f);
    EXPECT_NEAR(grid[i].v, out[i].v, 1e-5f);
  }
  // False reduces the grid to its corners; true then removes the set altogether.
  patch.SetCornerTexCoords(1, false);
  EXPECT_EQ(patch.GetTexForm(1), cPatch::kFormCorners);
  patch.SetCornerTexCoords(1, true);
  EXPECT_EQ(patch.GetTexForm(1), cPatch::kFormNone);
}

class VertexBufferPoolTest : public RendererFixture {
 protected:
  // The pool is a member and outlives TearDown, so its buffers are released here, before the base
  // fixture shuts down. Resetting the fault keeps an injected failure from reaching the next test.
  void TearDown() override {
    pool.RemoveAll();
    Platform::InjectGraphicsFault(Platform::GraphicsFault::ResourceCreation, 0);
    RendererFixture::TearDown();
  }
  VertexBufferPool pool;
};

TEST_F(VertexBufferPoolTest, RegionsGoBackToBackAndEmptyBuffersGo) {
  VertexRegion* a = pool.Allocate(100, 1, 2, false);
  VertexRegion* b = pool.Allocate(100, 1, 2, false);
  VertexRegion* c = pool.Allocate(100, 1, 2, false);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(pool.GetBufferCount(), 1);
  EXPECT_EQ(a->mFirstVertex, 0u);
  EXPECT_EQ(b->mFirstVertex, 100u);
  EXPECT_EQ(c->mFirstVertex, 200u);
  EXPECT_EQ(a->mpBuffer->GetCapacity(), 1024u);
  pool.Free(b);
  // Freeing the middle region does not return its space: 1024 - 300 = 724 stay free, although the
  // vertices in use drop to 200.
  EXPECT_EQ(pool.GetFirst()->GetFreeCount(), 724u);
  EXPECT_EQ(pool.GetVerticesInUse(), 200u);
  VertexRegion* d = pool.Allocate(2000, 1, 2, false);
  // A request above 1024 gets a buffer of exactly its own size.
  EXPECT_EQ(d->mpBuffer->GetCapacity(), 2000u);
  EXPECT_EQ(pool.GetBufferCount(), 2);
  pool.Free(a);
  pool.Free(c);
  // With a and c gone the first buffer is empty and is removed; the one holding d stays.
  EXPECT_EQ(pool.GetBufferCount(), 1);
  VertexRegion* e = pool.Allocate(10, 1, 2, false);
  // The buffer of d is full at 2000, so even 10 vertices need a new one.
  EXPECT_EQ(e->mFirstVertex, 0u);  // a new buffer
  EXPECT_EQ(pool.GetBufferCount(), 2);
  pool.Free(d);
  pool.Free(e);
  EXPECT_EQ(pool.GetBufferCount(), 0);
  EXPECT_EQ(pool.GetVerticesInUse(), 0u);
}

TEST_F(VertexBufferPoolTest, KindsAndDedicatedBuffersAreNeverShared) {
  VertexRegion* one = pool.Allocate(10, 1, 1, false);
  VertexRegion* two = pool.Allocate(10, 1, 2, false);
  VertexRegion* world = pool.Allocate(10, 0, 1, false);
  VertexRegion* own = pool.Allocate(10, 1, 1, true);
  EXPECT_NE(one->mpBuffer, two->mpBuffer);
  EXPECT_NE(one->mpBuffer, world->mpBuffer);
  EXPECT_NE(one->mpBuffer, own->mpBuffer);
  EXPECT_EQ(own->mpBuffer->GetCapacity(), 10u);
  EXPECT_EQ(pool.GetBufferCount(), 4);
  // A later shared request joins the buffer of its own kind and passes over the dedicated one,
  // which was made with room for its 10 vertices alone.
  EXPECT_EQ(pool.Allocate(5, 1, 1, false)->mpBuffer, one->mpBuffer);
}

TEST_F(VertexBufferPoolTest, ABufferWithoutItsStreamsIsRefused) {
  DebugCapture capture;
  Platform::InjectGraphicsFault(Platform::GraphicsFault::ResourceCreation, 2);
  EXPECT_EQ(pool.Allocate(10, 1, 1, false), nullptr);
  EXPECT_TRUE(capture.Contains("Failed to create vertex buffer."));
  EXPECT_TRUE(capture.Contains("Failed to create multi vertex buffer."));
  // The failure must leave no half-built buffer in the pool and no vertices counted as in use.
  EXPECT_EQ(pool.GetBufferCount(), 0);
  EXPECT_EQ(pool.GetVerticesInUse(), 0u);
}

TEST_F(VertexBufferPoolTest, AppendsWriteEveryStreamTheBufferHas) {
  // Room for the four records plus the 3 x 3 vertices of a level 2 grid.
  VertexRegion* region = pool.Allocate(4 + 9, 1, 2, false);
  MultiVertexBuffer& buffer = *region->mpBuffer;
  VertexAppendRecord records[4];
  for (uint32_t i = 0; i < 4; ++i)
    records[i] = {{float(i), 1, 2}, {0, 0, 1}, 0xFF000000u + i, {{float(i), 0.5f}, {2, float(i)}, {9, 9}}};
  // Appends return the buffer's new fill position, not the number added: 4 here, then 4 + 9 = 13.
  EXPECT_EQ(buffer.AppendVertices(records, 4), 4u);
  cPatch patch = FlatPatch();
  patch.SetTexCoords(0, {0, 0}, {1, 0}, {1, 1}, {0, 1}, nullptr);
  patch.SetTexCoords(1, {0, 0}, {2, 0}, {2, 2}, {0, 2}, nullptr);
  EXPECT_EQ(buffer.AppendGridPatch(patch, 2), 13u);
  VertexStreams s;
  ASSERT_TRUE(buffer.Lock(0, 13, &s));
  EXPECT_EQ(s.mpPositions[3], cVector3(3, 1, 2));
  EXPECT_EQ(s.mpColours[2], 0xFF000002u);
  EXPECT_EQ(s.mpTexCoords[1][1], cUV(2, 1));
  // The records carry three coordinate sets but this buffer has two streams, so the third set is
  // dropped and its pointer is null.
  EXPECT_EQ(s.mpTexCoords[2], nullptr);
  EXPECT_EQ(s.mpPositions[4 + 8], cVector3(3, 0, 3));
  // Grid vertices start at 4, so 4 + 4 is the centre of the patch, where coordinates running from
  // 0 to 2 reach 1.
  EXPECT_EQ(s.mpTexCoords[1][4 + 4], cUV(1, 1));
  // Past the capacity: refused, position kept.
  DebugCapture capture;
  // Only four records exist, so the refusal has to come before any of them is read.
  EXPECT_EQ(buffer.AppendVertices(records, 2000), 13u);
  EXPECT_TRUE(capture.Contains("Couldn't append vertex entries to multi vertex buffer."));
}

}  // namespace
}  // namespace rendertest
