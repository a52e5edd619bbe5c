// World meshes built from mesh records: sort keys, the pixel-shader table
// rules, bounding spheres, patches, animated texture coordinates, the two
// passes, projection batches and their keys, and the records that are
// refused before anything is written.
#include "render/world/WorldMesh.h"

#include <cmath>

#include "Kiln/Stopwatch.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"
#include "render/shader/Shader.h"
#include "render/view/View.h"
#include "support/DebugCapture.h"
#include "tests/render/ModelFixtures.h"
#include "tests/render/ViewTestSupport.h"

namespace rendertest {
namespace {

using Platform::DeviceCall;
using RS = Platform::RenderState;

// Builds world meshes from byte records and checks what WorldMesh keeps, what it writes to the
// vertex buffer and which device calls it makes when drawn. A test edits a WorldRecordSpec,
// BuildWorldRecord turns it into bytes, and the fixture's Build hands those to a new WorldMesh
// together with the shared texture slots, animator table and vertex buffer. Results are read back
// by locking the buffer or by searching the call log, which Log empties first so that it holds
// just the calls under test. Slots and animators have to be set up before Build, which receives
// both tables.
struct WorldVertexSpec {
  V3 position{0, 0, 0};
  std::array<std::pair<float, float>, 3> uv{};
  uint32_t colour = 0xFFFFFFFFu;
};

// The defaults make a valid record: one triangle, three vertices, one layer on texture 0, and
// kNoIndex for the layers and animators that aren't there. A test changes only the fields it is
// about.
struct WorldRecordSpec {
  uint32_t flags = 0;
  std::array<uint32_t, 3> textures{0, kNoIndex, kNoIndex};
  std::vector<std::array<uint32_t, 3>> triangles{{0, 1, 2}};
  std::vector<WorldVertexSpec> vertices{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
  uint32_t gridPatches = 0, stripPatches = 0;
  std::array<uint32_t, 3> animators{kNoIndex, kNoIndex, kNoIndex};
};

// Writes eleven 32-bit words (flags, three textures, four counts, three animators), then the
// triangles, the vertices and the patches. The default spec gives 44 + 12 + 3 x 52 = 212 bytes.
// The counts come from the spec itself, so they agree with the body unless a test cuts bytes off
// afterwards.
Bytes BuildWorldRecord(const WorldRecordSpec& s) {
  Bytes b;
  Put32(b, s.flags);
  for (uint32_t t : s.textures) Put32(b, t);
  // The casts give the braced list a single element type, without which it can't be deduced.
  for (size_t n : {s.triangles.size(), s.vertices.size(), size_t(s.gridPatches), size_t(s.stripPatches)})
    Put32(b, uint32_t(n));
  for (uint32_t a : s.animators) Put32(b, a);
  for (const auto& t : s.triangles)
    for (uint32_t i : t) Put32(b, i);
  for (const WorldVertexSpec& v : s.vertices) {
    for (float f : {v.position.x, v.position.y, v.position.z, 0.0f, 1.0f, 0.0f}) PutF(b, f);
    for (auto [u, w] : v.uv) {
      PutF(b, u);
      PutF(b, w);
    }
    Put32(b, v.colour);
  }
  // Flat patches over x 0..3, z 0..3 (grid flags 0: corner coordinates).
  for (uint32_t p = 0; p < s.gridPatches + s.stripPatches; ++p) {
    for (int i = 0; i < 3; ++i) Put32(b, 0);
    // The shift by p lets a patch be recognised by its x after the build. Grid patches are written
    // before strip patches, so with one of each the grid patch starts at x 0 and the strip patch
    // at x 1.
    const RomPatchSpec flat = FlatPatch(float(p));
    for (const auto* a : {&flat.x, &flat.y, &flat.z})
      for (float f : *a) PutF(b, f);
    for (int i = 0; i < 3 * 32; ++i) PutF(b, float(i % 2));
    for (int i = 0; i < 4; ++i) Put32(b, 0xFFFFFFFFu);
  }
  return b;
}

// Stands in for the light selection: it keeps the mask and maximum it was last asked for and
// answers with no lights. Both values are static, so they hold whatever the latest call left.
struct LightHook {
  static int32_t Select(const cVector3&, float, uint32_t mask, int32_t maximum, const PointLight* const** out) {
    lastMask = mask;
    lastMaximum = maximum;
    *out = nullptr;
    return 0;
  }
  static inline uint32_t lastMask = 0;
  static inline int32_t lastMaximum = 0;
};

// The fields are public so that a test can switch the animator off or move it between two calls on
// a mesh.
struct Animator : UvAnimator {
  bool active = true;
  cUV offset{0.25f, -0.5f};
  bool IsActive() const override { return active; }
  cUV GetOffset() const override { return offset; }
};

class WorldMeshTest : public ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start();
    ASSERT_TRUE(buffer.Create(4096, 0, 3));
    white = Texture("w.bog", 1, 1, {0xFFFFFFFFu});
    // All slots start alike, with blend mode 0, so a result depends only on the slots that a test
    // changes.
    for (int i = 0; i < 8; ++i) {
      slots[i].mpTexture = white;
      slots[i].mBlendMode = 0;
    }
    // The table refers to the slots, so a later change to one reaches the next Build without
    // filling the table again.
    table = {slots, 8};
    ASSERT_TRUE(Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 7));
  }
  void TearDown() override {
    // The meshes were built into buffer, so they go before it is released, and both go before the
    // base TearDown runs.
    meshes.clear();
    buffer.Release();
    ShaderRendererTest::TearDown();
  }
  // A refused record puts -1 in total and the mesh is returned all the same. The unique_ptr keeps
  // earlier meshes where they are when the vector grows. The record's bytes are freed on return,
  // so a mesh can't go on reading them.
  WorldMesh* Build(const WorldRecordSpec& spec, int32_t* total = nullptr, int32_t level = 2) {
    const Bytes record = BuildWorldRecord(spec);
    meshes.push_back(std::make_unique<WorldMesh>());
    const int32_t built = meshes.back()->Build(record.data(), record.size(), table, level, &buffer, animators, 3);
    if (total) *total = built;
    return meshes.back().get();
  }
  // The clearing matters when a test calls this twice: counts and searches must see only what was
  // drawn since.
  void Log() {
    device->EnableCallLog(4096);
    device->ClearCallLog();
  }
  uint32_t Count(DeviceCall call) const { return device->CountCalls(call); }
  // The counts of the row writes of each flushed batch (two slots a layer).
  std::vector<uint32_t> BatchRowWrites() const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < device->CallLogSize(); ++i) {
      // A write starting at constant 122 marks one flush, and its count gives the layers: 8 means
      // four of them, 2 means one.
      const Platform::DeviceCallRecord& r = device->CallLogEntry(i);
      if (r.call == DeviceCall::SetVertexShaderConstant && r.args[0] == 122) out.push_back(r.args[1]);
    }
    return out;
  }

  MultiVertexBuffer buffer;
  cTexture* white = nullptr;
  TextureSlot slots[8];
  WorldTextureTable table;
  WorldAnimatorTable animators;
  std::vector<std::unique_ptr<WorldMesh>> meshes;
};

TEST_F(WorldMeshTest, SortKeysFromTheFirstTwoLayers) {
  WorldRecordSpec spec;
  spec.textures = {2, 5, kNoIndex};
  // 774 = 3 x 256 + 6, which is slots 2 and 5 counted from one, so that a missing layer can count
  // as 0.
  EXPECT_EQ(Build(spec)->GetSortKey(), 774.0f);
  spec.flags = kWorldMeshAdditive;
  // The additive flag adds 65536 to the same 774, which puts the mesh behind the opaque group.
  EXPECT_EQ(Build(spec)->GetSortKey(), 66310.0f);
  spec.textures = {kNoIndex, kNoIndex, kNoIndex};
  spec.flags = 0;
  EXPECT_EQ(Build(spec)->GetSortKey(), 0.0f) << "no layers: the Default slot";
}

TEST_F(WorldMeshTest, PixelShaderTableRules) {
  struct Case {
    uint32_t flags;
    int32_t layer1Mode, layer2Mode;  // -1: no layer
    uint32_t slot;
  };
  // Layer 0 is there in each row with blend mode 0. The last row sets two flags and gets 27, the
  // slot that 0x2000 gives alone, so 0x800 has no say beside it.
  const Case cases[] = {
      {0, -1, -1, 0},
      {0, 3, -1, 9},
      {0, 2, -1, 20},
      {0, 0, 2, 19},
      {0, 0, 1, 5},
      {0x800, 1, -1, 6},
      {0x800, -1, -1, 4},
      {0x2000, 0, -1, 27},
      {0x2000, -1, -1, 25},
      {0x4000, 0, -1, 26},
      {0x4000, -1, -1, 0},
      {0x8000, 0, 2, 32},
      {0x800 | 0x2000, 0, -1, 27},
  };
  for (const Case& c : cases) {
    WorldRecordSpec spec;
    spec.flags = c.flags;
    spec.textures = {0, c.layer1Mode < 0 ? kNoIndex : 1, c.layer2Mode < 0 ? kNoIndex : 2};
    // The slots keep their values from row to row, so the mode of an absent layer is put back to 0
    // and not left over from an earlier row.
    slots[1].mBlendMode = c.layer1Mode < 0 ? 0 : uint32_t(c.layer1Mode);
    slots[2].mBlendMode = c.layer2Mode < 0 ? 0 : uint32_t(c.layer2Mode);
    EXPECT_EQ(Build(spec)->GetPixelShaderSlot(), c.slot) << c.flags << " " << c.layer1Mode << " " << c.layer2Mode;
  }
  // A blend mode past the table is never looked up.
  DebugCapture capture;
  WorldRecordSpec spec;
  spec.textures = {0, 1, kNoIndex};
  // 40 lies past the table, so the mesh falls back to slot 0 and reports it.
  slots[1].mBlendMode = 40;
  EXPECT_EQ(Build(spec)->GetPixelShaderSlot(), 0u);
  EXPECT_TRUE(capture.Contains("not a pixel-shader index"));
}

TEST_F(WorldMeshTest, BoundingSpheres) {
  BoundingSphereBuilder builder;
  // The builder needs the same points twice: Begin, all points, EndFirstPass, all points again,
  // Finish. These four lie at distance 1 from the origin, hence centre 0 and radius 1.
  builder.Begin();
  const cVector3 points[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (const cVector3& p : points) builder.AddFirstPass(p);
  builder.EndFirstPass();
  for (const cVector3& p : points) builder.AddSecondPass(p);
  builder.Finish();
  EXPECT_EQ(builder.GetState(), BoundingSphereBuilder::kDone);
  EXPECT_NEAR(builder.GetCentre().Length(), 0.0f, 1e-6f);
  EXPECT_NEAR(builder.GetRadius(), 1.0f, 1e-6f);

  // Begin starts the builder afresh after a finished sphere. With no points an average would
  // divide zero by zero, so the empty case must give zeros itself.
  builder.Begin();
  builder.EndFirstPass();
  builder.Finish();
  EXPECT_EQ(builder.GetRadius(), 0.0f) << "no points: empty, not NaN";
  EXPECT_EQ(builder.GetCentre(), cVector3(0, 0, 0));

  // A mesh's sphere holds every vertex it wrote, patches included.
  WorldRecordSpec spec;
  spec.gridPatches = 1;
  spec.stripPatches = 1;
  int32_t total = 0;
  WorldMesh* mesh = Build(spec, &total);
  // Three plain vertices plus the vertices of one patch of each kind at level 2, which is the
  // default level of the fixture's Build.
  EXPECT_EQ(total, int32_t(3 + StripPatchVertexCount(2) + GridPatchVertexCount(2)));
  VertexStreams streams;
  ASSERT_TRUE(buffer.Lock(mesh->GetFirstVertex(), mesh->GetVertexTotal(), &streams));
  // The factor 1.0001 leaves room for rounding at vertices that lie on the sphere itself.
  for (uint32_t v = 0; v < mesh->GetVertexTotal(); ++v)
    EXPECT_LE((streams.mpPositions[v] - mesh->GetSphereCentre()).Length(), mesh->GetSphereRadius() * 1.0001f);
  // Strip patches come first: the strip patch (x from 1) follows the plain vertices.
  EXPECT_EQ(streams.mpPositions[3].x, 1.0f);
  // The grid patch stands first in the record but lands behind the strip patch in the buffer.
  EXPECT_EQ(streams.mpPositions[3 + StripPatchVertexCount(2)].x, 0.0f);
}

TEST_F(WorldMeshTest, TextureCoordinatesMoveOncePerFrame) {
  Animator moving, still;
  still.active = false;
  // The position in this list is the index that a record uses: 0 is the moving animator, 1 the
  // still one.
  UvAnimator* list[] = {&moving, &still};
  animators = {list, 2};
  WorldRecordSpec spec;
  spec.vertices[1].uv[0] = {0.5f, 0.5f};
  // Coordinate set 0 follows the active animator, set 1 has none and set 2 is tied to the inactive
  // one. Only bit 0 is therefore set, and the mask is 1.
  spec.animators = {0, kNoIndex, 1};
  WorldMesh* mesh = Build(spec);
  ASSERT_NE(mesh->GetUvAnimation(), nullptr);
  // Update starts a new frame. The mask is given out once per frame, so the stopwatch is updated
  // again before it is asked for a third time.
  Renderer::GetFrameStopwatch()->Update();
  EXPECT_EQ(mesh->UpdateUvAnimationMask(), 1u);
  EXPECT_EQ(mesh->UpdateUvAnimationMask(), 0u) << "the second call of a frame";
  Renderer::GetFrameStopwatch()->Update();
  ASSERT_EQ(mesh->UpdateUvAnimationMask(), 1u);
  mesh->ApplyUvAnimation();
  moving.offset = cUV(1.0f, 1.0f);
  mesh->ApplyUvAnimation();  // from the saved coordinates, not the moved ones
  VertexStreams streams;
  ASSERT_TRUE(buffer.Lock(mesh->GetFirstVertex(), 3, &streams));
  // The saved 0.5 plus the new offset 1 gives 1.5. Adding to the coordinates already moved by
  // (0.25, -0.5) would have given 1.75 and 1.0.
  EXPECT_EQ(streams.mpTexCoords[0][1], cUV(1.5f, 1.5f));
  EXPECT_EQ(streams.mpTexCoords[2][1], cUV(0.0f, 0.0f)) << "an inactive animator leaves its set";
}

TEST_F(WorldMeshTest, ThePassesAndTheAlphaOnlyPassWritingAlpha) {
  Renderer::SetLightSelectHook(LightHook::Select);
  WorldRecordSpec spec;
  WorldMesh* opaque = Build(spec);
  spec.flags = kWorldMeshAlphaOnly;
  WorldMesh* alphaOnly = Build(spec);
  EXPECT_EQ(alphaOnly->GetPixelShaderSlot(), 4u);

  Log();
  // A mesh without the alpha-only flag must leave the device alone here, down to its render
  // states.
  opaque->Render(WorldMesh::kPassAlphaOnly);
  EXPECT_EQ(device->CallLogSize(), 0u) << "not drawn in the alpha-only pass";

  opaque->Render(WorldMesh::kPassNormal);
  // The hook found no lights, and the draw counted below still takes place.
  EXPECT_EQ(LightHook::lastMask, 2u);
  EXPECT_EQ(LightHook::lastMaximum, 4);
  EXPECT_EQ(Count(DeviceCall::DrawIndexedVertices), 1u);

  alphaOnly->Render(WorldMesh::kPassNormal);
  EXPECT_EQ(PixelShaderTable::GetCurrent(), PixelShaderTable::GetKind(0)) << "slot 4 drawn with slot 0";

  // The log is emptied again so that the first indexed draw found is the one of the alpha-only
  // pass.
  Log();
  alphaOnly->Render(WorldMesh::kPassAlphaOnly);
  const uint32_t alpha = FindState(RS::ColorWriteEnable, Platform::kColorWriteAlpha);
  const uint32_t draw = Find(DeviceCall::DrawIndexedVertices);
  // Searching from the draw onwards finds the write that puts the mask back, not one made before
  // it.
  const uint32_t all = FindState(RS::ColorWriteEnable, Platform::kColorWriteAll, draw);
  EXPECT_LT(alpha, draw);
  EXPECT_LT(draw, all);
  // A miss would return the log's size and pass the check above, so this one shows that the write
  // is really there.
  EXPECT_LT(all, device->CallLogSize());
  EXPECT_EQ(device->GetRenderState(RS::AlphaBlendEnable), 0u);
  EXPECT_EQ(device->GetRenderState(RS::AlphaTestEnable), 1u);
  EXPECT_EQ(PixelShaderTable::GetCurrent(), PixelShaderTable::GetKind(4)) << "the stored slot";
  // The hook is global and would go on answering for later tests.
  Renderer::SetLightSelectHook(nullptr);
}

TEST_F(WorldMeshTest, ProjectionBatchesFlushOnTheFourthLayerAndOnANewKey) {
  WorldMesh* mesh = Build(WorldRecordSpec{});
  const float rows[8] = {0.1f, 0, 0, 0.5f, 0, 0.1f, 0, 0.5f};
  const float depth[4] = {0, 0, 1, 0};
  const cARGB colour(1.0f, 0.5f, 0.25f, 0.5f);
  const uint32_t key = PackProjectionKey(colour, 3, 4);
  ProjectionBatch& batch = mesh->GetProjections();
  Log();
  // The fourth Add fills the batch and flushes 4 x 2 = 8 rows. The fifth begins a new batch, so
  // one layer is left waiting.
  for (int i = 0; i < 5; ++i) batch.Add(white, rows, colour, depth, key, false);
  EXPECT_EQ(BatchRowWrites(), (std::vector<uint32_t>{8})) << "four layers flushed after the fourth";
  EXPECT_EQ(batch.GetLayerCount(), 1u);
  // Only the last value of the key differs, 5 and not 4, and that is enough: the waiting layer is
  // drawn alone with 2 rows before this one starts the next batch.
  batch.Add(white, rows, colour, depth, PackProjectionKey(colour, 3, 5), false);
  EXPECT_EQ(BatchRowWrites(), (std::vector<uint32_t>{8, 2})) << "another key flushes first";
  // The key matches, so this layer joins the waiting one; the final true then flushes both at
  // once, 2 x 2 = 4 rows.
  batch.Add(white, rows, colour, depth, PackProjectionKey(colour, 3, 5), true);
  EXPECT_EQ(BatchRowWrites(), (std::vector<uint32_t>{8, 2, 4}));
  EXPECT_EQ(batch.GetLayerCount(), 0u);
  batch.Flush();
  // The three draws are the flushes of four, one and two layers; the Flush just above found
  // nothing to draw.
  EXPECT_EQ(Count(DeviceCall::DrawIndexedVertices), 3u) << "an empty batch draws nothing";
  // Constant 130 holds the colour, whose second component is 0.5, and 131 the depth row, whose
  // third is 1.
  EXPECT_FLOAT_EQ(Constant(130, 1), 0.5f);
  EXPECT_FLOAT_EQ(Constant(131, 2), 1.0f);
  EXPECT_EQ(PixelShaderTable::GetCurrent(), PixelShaderTable::GetKind(0));
  // The batch must leave depth writes on for whatever is drawn next.
  EXPECT_EQ(device->GetRenderState(RS::ZWriteEnable), 1u);
}

// The two values are cut to integers, 3.9 to 3, and sit at bits 0 and 8. Alpha takes seven bits
// from 16, and red, green and blue take three each from 23, 26 and 29.
TEST(ProjectionKeys, PackTheColourAboveTheTwoValues) {
  // q(x) = trunc(x x 7.96875): 1.0 gives 7, 0.5 gives 3; alpha 0.5 gives 127.
  EXPECT_EQ(PackProjectionKey(cARGB(1.0f, 0.5f, 0.0f, 0.5f), 3.9f, 200.0f),
            3u | 200u << 8 | 127u << 16 | 7u << 23 | 3u << 26 | 0u << 29);
  // Alpha 1.0 gives 255, of which the low seven bits, 127, fit below red at bit 23.
  EXPECT_EQ(PackProjectionKey(cARGB(0, 0, 1.0f, 1.0f), 0, 0), (255u & 0x7F) << 16 | 7u << 29);
}

TEST_F(WorldMeshTest, RefusedRecordsWriteNothing) {
  struct Case {
    const char* name;
    WorldRecordSpec spec;
    // Bytes taken off the end of the finished record; 0 leaves it whole.
    size_t cut;
    const char* message;
  };
  std::vector<Case> cases;
  // Each edit breaks one thing in a valid record. The bad indices are the first ones out of range:
  // 3 with three vertices, 8 with eight slots, 0 with no animators.
  auto add = [&](const char* name, auto edit, const char* message, size_t cut = 0) {
    WorldRecordSpec s;
    edit(s);
    cases.push_back({name, s, cut, message});
  };
  // 212 - 10 = 202 bytes, so the record ends inside its last vertex while the counts still ask for
  // all three.
  add(
      "cut short", [](WorldRecordSpec&) {}, "counts pass", 10);
  add(
      "triangle index", [](WorldRecordSpec& s) { s.triangles[0][2] = 3; }, "triangle index 3");
  add(
      "texture index", [](WorldRecordSpec& s) { s.textures[1] = 8; }, "texture index 8");
  add(
      "animator index", [](WorldRecordSpec& s) { s.animators[0] = 0; }, "animator index 0");
  add(
      "not a number", [](WorldRecordSpec& s) { s.vertices[2].position.y = std::nanf(""); }, "vertex 2");
  add(
      "too many for the buffer", [](WorldRecordSpec& s) { s.vertices.resize(5000); }, "do not fit");
  for (const Case& c : cases) {
    // A new capture for each case keeps the message of one from satisfying the next.
    DebugCapture capture;
    Bytes record = BuildWorldRecord(c.spec);
    if (c.cut) record.resize(record.size() - c.cut);
    WorldMesh mesh;
    // The buffer is shared by all meshes, so a refusal has to come before space is taken;
    // otherwise the room would be lost to a mesh that was never built.
    const uint32_t before = buffer.GetAppendPosition();
    EXPECT_EQ(mesh.Build(record.data(), record.size(), table, 2, &buffer, animators, 3), -1) << c.name;
    EXPECT_EQ(buffer.GetAppendPosition(), before) << c.name;
    EXPECT_EQ(mesh.GetIndexBuffer(), nullptr) << c.name;
    EXPECT_TRUE(capture.Contains(c.message)) << c.name << ": " << capture.Text();
  }
  EXPECT_EQ(WorldMesh::RecordBytes(nullptr, 100), 0u);
}

TEST_F(WorldMeshTest, FrontBufferLayersAreClampedAndInPixels) {
  char name[] = "FrontBuffer";
  // The name alone marks the slot as special, as its texture is the same white one as the others.
  slots[3].mpName = name;
  WorldRecordSpec spec;
  spec.textures = {0, 3, kNoIndex};
  spec.vertices[1].uv[1] = {0.5f, 0.25f};
  WorldMesh* mesh = Build(spec);
  // Build changes the slot itself, so the clamping holds for whoever uses that slot next.
  EXPECT_EQ(slots[3].mAddressU, uint32_t(Platform::kAddressClamp));
  VertexStreams streams;
  ASSERT_TRUE(buffer.Lock(mesh->GetFirstVertex(), 3, &streams));
  // The coordinates of set 1 are scaled to pixels: (0.5, 0.25) on the 64 x 48 screen becomes (32,
  // 12).
  EXPECT_EQ(streams.mpTexCoords[1][1], cUV(0.5f * float(screenWidth), 0.25f * float(screenHeight)));
  // The name is a local array and the slots belong to the fixture, so the pointer is removed
  // before the array goes away.
  slots[3].mpName = nullptr;
}

// A subtractive mesh sorts among the opaque ones: it draws taking its colour
// away without writing depth, then leaves the opaque pass's state for the
// meshes and models drawn after it.
TEST_F(WorldMeshTest, ASubtractiveMeshHandsOnTheOpaqueState) {
  WorldRecordSpec spec;
  spec.flags = kWorldMeshSubtractive;
  WorldMesh* stain = Build(spec);
  EXPECT_LT(stain->GetSortKey(), 65536.0f) << "drawn in the opaque group";

  Log();
  stain->Render(WorldMesh::kPassNormal);
  const uint32_t draw = Find(DeviceCall::DrawIndexedVertices);
  // RevSubtract takes the source away from what is already on the target, and it has to be set
  // before the draw.
  EXPECT_LT(FindState(RS::BlendOp, Platform::kBlendOpRevSubtract), draw);
  EXPECT_LT(FindState(RS::ZWriteEnable, Platform::kFalse), draw);
  EXPECT_LT(FindState(RS::AlphaRef, 0), draw);
  // Read after Render, these show what is handed on: depth writes on again, blending off, and an
  // alpha reference of 1 where the draw itself used 0.
  EXPECT_EQ(device->GetRenderState(RS::ZWriteEnable), uint32_t(Platform::kTrue));
  EXPECT_EQ(device->GetRenderState(RS::AlphaBlendEnable), uint32_t(Platform::kFalse));
  EXPECT_EQ(Renderer::GetBlendAlphaRef(), 1u);
}

}  // namespace
}  // namespace rendertest
