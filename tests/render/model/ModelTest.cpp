// Models built from model files: indices and vertex streams as the device
// holds them, origin and environment rules, layers and texture slots, bone
// palettes and skin entries, companions, composite models, reload, the draw
// of each index block, and the files that are refused.
#include "render/model/cModel.h"

#include <cmath>

#include "render/device/Device.h"
#include "render/mesh/Mesh.h"
#include "render/model/ModelManager.h"
#include "render/model/cModelMesh.h"
#include "render/shader/Shader.h"
#include "render/texstore/Texstore.h"
#include "support/DebugCapture.h"
#include "tests/render/ModelFixtures.h"

namespace rendertest {
namespace {

using Platform::DeviceCall;

// Fixture for model tests. Both managers are members, while each test's models are locals of the
// test body, so those models are destroyed first and TearDown can then check that nothing they
// held is still counted.
class ModelTest : public RendererFixture {
 protected:
  // The base fixture comes first, since Put and the managers work on what it sets up. Missing.bog
  // supplies the placeholder texture, so a model that names a texture with no file of its own
  // still gets a non-null one. The live model count is noted last, as the figure TearDown compares
  // with.
  void SetUp() override {
    RendererFixture::SetUp();
    Put("Init/Missing.bog", MakeBog(32, 1, 1, 1, Bytes(4, 0xFF)));
    SetTextureManager(&textures);
    SetModelManager(&models);
    textures.GetSearchPaths().AddPath(".");
    models.GetSearchPaths().AddPath(".");
    liveModels = cModel::sLiveModels;
  }
  // The counts are read while both managers are still installed and before the renderer goes down.
  // These checks also cover the refused loads: a load that fails halfway and keeps a texture, mesh
  // or vertex buffer makes the test fail here.
  void TearDown() override {
    EXPECT_EQ(cModel::sLiveModels, liveModels);
    EXPECT_EQ(cBaseMesh::sLiveMeshes, 0);
    EXPECT_EQ(textures.GetCount(), 0u) << "a model kept a texture";
    EXPECT_EQ(VertexBufferPool::Instance()->GetBufferCount(), 0);
    SetTextureManager(nullptr);
    SetModelManager(nullptr);
    RendererFixture::TearDown();
  }
  // Loads the bytes as "<name>" through the file system.
  bool LoadFile(cModel& model, const Bytes& file, uint32_t flags = 0, const float* origin = nullptr,
                const std::string& name = "m.rom") {
    // The third argument of Load is the texture key, fixed at 0 here; TextureLoadFlags calls Load
    // directly because it needs another key.
    Put(name, file);
    return model.Load(name.c_str(), flags, 0, origin);
  }
  // Locks just this mesh's range of the shared vertex buffer, so element 0 of each stream is the
  // mesh's own first vertex. Some tests hold on to these pointers while they edit or reload the
  // model, and read the new values through them.
  static VertexStreams Streams(const cModelMesh& mesh) {
    VertexStreams s;
    EXPECT_TRUE(mesh.GetBuffer()->Lock(mesh.GetFirstVertex(), mesh.GetVertexTotal(), &s));
    return s;
  }
  // Copies the whole index buffer, triangles and patches alike, and gives an empty list for a mesh
  // without one.
  static std::vector<uint16_t> Indices(const cModelMesh& mesh) {
    const Platform::IndexBuffer* b = mesh.GetIndexBuffer();
    return b ? std::vector<uint16_t>(b->Data(), b->Data() + b->IndexCount()) : std::vector<uint16_t>();
  }

  cTextureManager textures;
  ModelManager models{16};
  int32_t liveModels = 0;
};

// A two-layer quad of two triangles and one flat patch.
RomSpec QuadAndPatch() {
  // Vertices 0 to 3 belong to the quad, and the patch's generated vertices follow from 4 on.
  // Several tests index the streams by that layout, so a change to the counts here shifts their
  // expected values.
  RomSpec spec;
  spec.textures = {{"stone"}, {"moss", 0, 0, 1, 3, 1}};
  RomMeshSpec mesh = QuadMesh();
  mesh.textures = {0, 1, kNoIndex};
  // The second set differs from the first at each vertex, so mixed-up layers would show: vertex 3
  // has (6, 0.25) in set 1.
  for (uint32_t i = 0; i < 4; ++i) mesh.vertices[i].uv[1] = {2.0f * float(i), 0.25f};
  RomPatchSpec patch = FlatPatch();
  // The corners run around the edge, not row by row: (0,0), (1,0), (1,1), (0,1). With that order u
  // grows along the columns of the patch grid.
  patch.uv[0][0] = {0, 0};
  patch.uv[0][1] = {1, 0};
  patch.uv[0][2] = {1, 1};
  patch.uv[0][3] = {0, 1};
  patch.uv[1] = patch.uv[0];
  mesh.patches = {patch};
  spec.meshes = {mesh};
  return spec;
}

// At level 4 the patch becomes a grid of 5 by 5 vertices, stored behind the quad's 4, which gives
// 29 in the mesh.
TEST_F(ModelTest, IndicesAndStreamsAreWhatTheFileDescribes) {
  cModel model;
  ASSERT_TRUE(LoadFile(model, BuildRom(QuadAndPatch()), kModelLevel4));
  ASSERT_TRUE(model.IsLoaded());
  EXPECT_EQ(model.GetLayerCount(), 2u);
  EXPECT_EQ(model.GetTessellationLevel(), 4);
  ASSERT_EQ(model.GetMeshCount(), 1);
  const cModelMesh& mesh = *model.GetMesh(0);
  EXPECT_EQ(mesh.GetVertexTotal(), 4u + 25u);
  // The two totals differ: VertexTotal includes the 25 patch vertices, while GetVertexTotal counts
  // the 4 listed in the file.
  EXPECT_EQ(model.VertexTotal(), 29u);
  EXPECT_EQ(model.GetVertexTotal(), 4u);
  EXPECT_EQ(model.GetTriangleTotal(), 2u);
  EXPECT_EQ(model.GetPatchTotal(), 1u);
  EXPECT_EQ(mesh.GetFirstVertex(), model.GetRegion()->mFirstVertex);

  std::vector<uint16_t> expected = {0, 1, 2, 2, 1, 3};
  std::vector<uint16_t> grid(GridPatchIndexCount(4));
  // The grid's indices start from 0 and not from 4, because the patch block is drawn with its own
  // base vertex; DrawsEachIndexBlockFromItsOwnBase checks that side.
  WriteGridPatchIndices(grid.data(), 0, 4);
  expected.insert(expected.end(), grid.begin(), grid.end());
  EXPECT_EQ(Indices(mesh), expected);

  const VertexStreams s = Streams(mesh);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s.mpPositions[i], cVector3(float(i & 1), 0, float(i >> 1)));
    EXPECT_EQ(s.mpNormals[i], cVector3(0, 1, 0));
    EXPECT_EQ(s.mpColours[i], 0xFF000000u | (i * 0x101010u));
    EXPECT_EQ(s.mpTexCoords[0][i], cUV(float(i & 1), float(i >> 1)));
    EXPECT_EQ(s.mpTexCoords[1][i], cUV(2.0f * float(i), 0.25f));
  }
  // The unused stream pointer is null, as the model has two layers and so two coordinate sets.
  ASSERT_EQ(s.mpTexCoords[2], nullptr);  // two sets only
  for (uint32_t r = 0; r <= 4; ++r)
    for (uint32_t c = 0; c <= 4; ++c) {
      // Grid vertices lie row by row behind the quad. Row 1, column 2 is vertex 4 + 5 + 2 = 11,
      // and with a patch 3 units wide in 4 steps of 0.75 it sits at x 1.5, z 0.75.
      const uint32_t v = 4 + r * 5 + c;
      EXPECT_NEAR(s.mpPositions[v].x, 0.75f * float(c), 1e-5f);
      EXPECT_NEAR(s.mpPositions[v].z, 0.75f * float(r), 1e-5f);
      EXPECT_NEAR(s.mpNormals[v].y, -1.0f, 1e-5f);
      EXPECT_NEAR(s.mpTexCoords[0][v].u, 0.25f * float(c), 1e-5f);
      EXPECT_EQ(s.mpColours[v], 0xFFFFFFFFu);
    }
  // The radius is measured from the model's origin to the far patch corner (3, 0, 3), so 9 + 9 =
  // 18 under the root. The mesh centre checked below is the middle of the quad alone and does not
  // take in the patch.
  EXPECT_NEAR(model.GetBoundingRadius(), std::sqrt(18.0f), 1e-5f);
  EXPECT_EQ(model.GetBounds(), cBBox({0, 0, 0}, {3, 0, 3}));
  EXPECT_EQ(mesh.GetCentre(), cVector3(0.5f, 0, 0.5f));

  // Slots: names, addressing (1 wrap, 3 clamp), blend; layer 1 is the moss.
  ASSERT_EQ(model.GetTextureCount(), 2);
  const TextureSlot* slots = model.GetTextureSlots();
  EXPECT_STREQ(slots[1].mpName, "moss");
  EXPECT_EQ(slots[1].mAddressU, 3u);
  EXPECT_EQ(slots[1].mAddressV, 1u);
  EXPECT_EQ(slots[1].mBlendMode, 3u);
  EXPECT_EQ(mesh.GetLayerSlot(1), &slots[1]);
  EXPECT_NE(slots[0].mpTexture, nullptr);  // the placeholder, through the manager
  // Free reports whether there was a loaded model to release, so the second call returns false.
  EXPECT_TRUE(model.Free());
  EXPECT_FALSE(model.Free());
}

// The origin is subtracted at load: with x = 1, quad vertex 1 goes from 1 to 0 and the patch's far
// edge from 3 to 2. The bounds follow the moved points. With kModelZeroOrigin the origin passed in
// has no effect.
TEST_F(ModelTest, TheOriginMovesPositionsAndControlPointsButNotNormals) {
  const float origin[3] = {1, 0, 0};
  for (uint32_t flags : {0u, uint32_t(kModelZeroOrigin)}) {
    cModel model;
    ASSERT_TRUE(LoadFile(model, BuildRom(QuadAndPatch()), flags | kModelLevel4, origin));
    const float dx = flags ? 0.0f : -1.0f;
    const VertexStreams s = Streams(*model.GetMesh(0));
    EXPECT_EQ(s.mpPositions[1], cVector3(1 + dx, 0, 0));
    EXPECT_EQ(s.mpNormals[1], cVector3(0, 1, 0));
    EXPECT_NEAR(s.mpPositions[4 + 4].x, 3 + dx, 1e-5f);  // patch row 0, column 4
    EXPECT_NEAR(s.mpNormals[4 + 4].y, -1.0f, 1e-5f);
    EXPECT_EQ(model.GetBounds().min.x, dx);
  }
}

// The magic is compared without regard to case and up to its terminator: bytes after the first
// zero are free, but an extra character before it is refused. The second half checks that the
// parser clears the second texture of an environment mesh and leaves that of a plain mesh alone.
TEST_F(ModelTest, MagicAndEnvironmentLayerRules) {
  struct Case {
    std::string magic;
    bool accepted;
  };
  // The length of 12 is given because the strings hold zero bytes; without it the constructor
  // would stop at the first one.
  const Case cases[] = {{std::string("rom 1.28\0\0\0\0", 12), true},
                        {std::string("ROM 1.28\0xyz", 12), true},
                        {std::string("ROM 1.28x\0\0\0", 12), false},
                        {std::string("ROM 1.27\0\0\0\0", 12), false}};
  for (const Case& c : cases) {
    RomSpec spec = QuadAndPatch();
    spec.magic = c.magic;
    Bytes file = BuildRom(spec);
    DebugCapture capture;
    RomFile rom;
    EXPECT_EQ(rom.Parse(file.data(), file.size(), nullptr, RomFile::kNoLimit), c.accepted) << c.magic;
    EXPECT_EQ(capture.Contains("Dodgy magic"), !c.accepted);
  }
  RomSpec spec;
  spec.textures = {{"a"}, {"b"}, {"c"}};
  RomMeshSpec env = QuadMesh();
  env.flags = 0x800000;
  // Both meshes name the same two textures, so the flag is the one thing that can make their
  // second layers differ.
  env.textures = {0, 2, kNoIndex};
  RomMeshSpec plain = QuadMesh();
  plain.textures = {0, 2, kNoIndex};
  spec.meshes = {env, plain};
  Bytes file = BuildRom(spec);
  RomFile rom;
  ASSERT_TRUE(rom.Parse(file.data(), file.size(), nullptr, RomFile::kNoLimit));
  EXPECT_EQ(rom.GetMesh(0).Header().mTexture[1], kNoIndex);
  EXPECT_EQ(rom.GetMesh(1).Header().mTexture[1], 2u);
  cModel model;
  ASSERT_TRUE(LoadFile(model, BuildRom(spec)));
  EXPECT_EQ(model.GetEnvironmentMeshCount(), 1u);
  EXPECT_EQ(model.GetMesh(0)->GetLayerSlot(1), nullptr);
}

TEST_F(ModelTest, FilesThatDoNotHoldWhatTheyClaimAreRefused) {
  struct Case {
    const char* what;
    Bytes file;
    uint32_t flags;
  };
  std::vector<Case> cases;
  // Applies one edit to a fresh copy of the accepted model, so each case is refused for that edit
  // and not for something left by another.
  auto with = [](auto edit) {
    RomSpec spec = QuadAndPatch();
    edit(spec, spec.meshes[0]);
    return BuildRom(spec);
  };
  // Index 2 is the first one past the two textures. The triangle and seam cases likewise use 4,
  // the first index past four vertices, and the strips ask for 3 + 2 = 5 vertices where there are
  // 4.
  cases.push_back({"texture index", with([](RomSpec&, RomMeshSpec& m) { m.textures[2] = 2; }), 0});
  cases.push_back({"triangle index", with([](RomSpec&, RomMeshSpec& m) { m.triangles[1][2] = 4; }), 0});
  cases.push_back({"strips past the vertices", with([](RomSpec&, RomMeshSpec& m) { m.strips = {3, 2}; }), 0});
  cases.push_back({"seam index", with([](RomSpec&, RomMeshSpec& m) { m.seams = {4}; }), 0});
  cases.push_back({"position", with([](RomSpec&, RomMeshSpec& m) { m.vertices[2].position.y = INFINITY; }), 0});
  cases.push_back({"control point", with([](RomSpec&, RomMeshSpec& m) { m.patches[0].z[5] = NAN; }), 0});
  cases.push_back({"group", with([](RomSpec&, RomMeshSpec& m) { m.group = -2; }), 0});
  cases.push_back({"detail step", with([](RomSpec& s, RomMeshSpec&) { s.step = 0.0f; }), 0});
  // A fifth vertex is added so that the strip of 5 fits the vertex count. Vertex 0 uses bones 0 to
  // 3, vertex 1 uses 5 to 8, and so on with none shared, so the strip needs more than the 18 bones
  // of a full palette, and one strip is not divided among palettes.
  cases.push_back({"strip of 19 bones", with([](RomSpec&, RomMeshSpec& m) {
                     m.vertices.push_back(m.vertices[0]);
                     m.strips = {5};
                     for (uint32_t v = 0; v < 5; ++v) m.vertices[v].bones = {v * 5, v * 5 + 1, v * 5 + 2, v * 5 + 3};
                   }),
                   kModelSkinned});
  RomSpec big;
  big.meshes.resize(1);
  big.meshes[0].textures = {kNoIndex, kNoIndex, kNoIndex};
  // Indices are 16 bits wide, so 65535 is the highest vertex they can name. 65537 vertices are
  // refused, while the 65536 tried at the end of the test still load.
  big.meshes[0].vertices.resize(65537);
  cases.push_back({"65537 vertices", BuildRom(big), 0});
  const Bytes good = BuildRom(QuadAndPatch());
  // Cuts the accepted file at many lengths, the first one byte past the 12-byte magic, so that the
  // end falls in different parts of the file. Each shortened file has to be refused.
  for (size_t cut = 13; cut < good.size(); cut += 37)
    cases.push_back({"cut", Bytes(good.begin(), good.begin() + long(cut)), 0});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture and a new model for each case, so a message or state left by an earlier
    // failure cannot satisfy the checks.
    DebugCapture capture;
    cModel model;
    EXPECT_FALSE(LoadFile(model, c.file, c.flags, nullptr, "bad.rom"));
    EXPECT_FALSE(model.IsLoaded());
    EXPECT_TRUE(capture.Contains("Failed to load model 'bad.rom'")) << capture.Text();
  }
  big.meshes[0].vertices.resize(65536);
  cModel largest;
  EXPECT_TRUE(LoadFile(largest, BuildRom(big)));
}

TEST_F(ModelTest, TexturelessMeshesLevelsAndVisibilityGroups) {
  struct LevelCase {
    uint32_t flags;
    int32_t level;
  };
  // Without a level flag the level is 5. When several are set the highest wins: level 4 with level
  // 7 gives 7.
  for (const LevelCase& c : std::initializer_list<LevelCase>{{0, 5},
                                                             {kModelLevel4, 4},
                                                             {kModelLevel6, 6},
                                                             {kModelLevel4 | kModelLevel7, 7},
                                                             {kModelLevel4 | kModelLevel6, 6}}) {
    RomSpec spec;
    RomMeshSpec bare = QuadMesh();
    bare.textures = {kNoIndex, kNoIndex, kNoIndex};
    spec.meshes = {bare};
    cModel model;
    ASSERT_TRUE(LoadFile(model, BuildRom(spec), c.flags));
    EXPECT_EQ(model.GetTessellationLevel(), c.level);
    EXPECT_EQ(model.GetLayerCount(), 0u);
    // A mesh with no texture still returns a usable slot for layer 0, the model's own default one,
    // even though the model has no layers. One visibility entry exists too, although no mesh
    // belongs to a group.
    EXPECT_EQ(model.GetMesh(0)->GetLayerSlot(0), &model.GetDefaultSlot());
    EXPECT_STREQ(model.GetDefaultSlot().mpName, "Default");
    EXPECT_EQ(model.GetHighestGroup(), -1);  // one visibility entry
    EXPECT_EQ(model.GetVisibilityFlags()[0].mLevelMask, 0xFFFF);
  }
  RomSpec grouped = QuadAndPatch();
  grouped.meshes.push_back(QuadMesh());
  grouped.meshes[1].group = 2;
  grouped.meshes[1].flags = 0x8;
  cModel model;
  ASSERT_TRUE(LoadFile(model, BuildRom(grouped)));
  EXPECT_EQ(model.GetHighestGroup(), 2);
  EXPECT_EQ(model.GetAlphaMeshCount(), 1u);
  EXPECT_EQ(model.GetOpaqueMeshCount(), 1u);
  EXPECT_EQ(model.GetMesh(1)->GetGroup(), 2);
}

// Coordinates for the texture named FrontBuffer are scaled by the screen size at load: (0.5, 0.5)
// on a 640 by 480 screen becomes (320, 240). Both addressing modes are forced to 3, clamp.
TEST_F(ModelTest, FrontBufferCoordinatesAreInPixelsAndClamped) {
  // Graphics are started again with a known size, since the expected pixel values depend on it.
  GraphicsShutdown();
  ASSERT_EQ(GraphicsStartup("test", 2, 640.0f, 480.0f, 32), 1);
  RomSpec spec;
  spec.textures = {{"FrontBuffer"}};
  RomMeshSpec mesh = QuadMesh();
  mesh.vertices[3].uv[0] = {0.5f, 0.5f};
  spec.meshes = {mesh};
  cModel model;
  ASSERT_TRUE(LoadFile(model, BuildRom(spec)));
  EXPECT_EQ(Streams(*model.GetMesh(0)).mpTexCoords[0][3], cUV(320.0f, 240.0f));
  EXPECT_EQ(model.GetTextureSlots()[0].mAddressU, 3u);
  EXPECT_EQ(model.GetTextureSlots()[0].mAddressV, 3u);
}

// Strips with the given bones, one vertex per bone group of four.
RomMeshSpec SkinnedStrips(const std::vector<std::vector<uint32_t>>& strips) {
  RomMeshSpec mesh;
  mesh.textures = {kNoIndex, kNoIndex, kNoIndex};
  for (const auto& bones : strips) {
    uint16_t count = 0;
    // Runs until the bones are used up, but for at least three vertices so that the strip can form
    // a triangle. Bones {1, 2} give one vertex with two bones and two vertices with none; 18 bones
    // give five vertices, the last holding two.
    for (size_t i = 0; i < bones.size() || count < 3; i += 4, ++count) {
      RomVertexSpec v;
      v.position = {float(mesh.vertices.size()), 0, 0};
      for (size_t k = 0; k < 4; ++k) v.bones[k] = i + k < bones.size() ? bones[i + k] : kNoIndex;
      v.weights = {0.25f, 0.25f, 0.25f, 0.25f};
      mesh.vertices.push_back(v);
    }
    mesh.strips.push_back(count);
  }
  return mesh;
}

// Keeps the palette's order, which matters: a bone's place in the list is the slot that the skin
// entries and the shader constants refer to.
std::vector<int32_t> PaletteBones(const cBaseMesh::BonePalette& p) {
  return std::vector<int32_t>(p.mBones, p.mBones + p.mBoneCount);
}

std::vector<uint32_t> Range(uint32_t first, uint32_t count) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(first + i);
  return out;
}

// Strips are taken by bone count, largest first, and join a palette while the union of bones stays
// within 18. {1, 2} and {2, 3} share bone 2 and need three slots; 12 and 10 separate bones would
// need 22, so that mesh gets two palettes.
TEST_F(ModelTest, BonePalettesGatherStripsByTheirBones) {
  RomSpec spec;
  spec.meshes = {SkinnedStrips({{1, 2}, {2, 3}}), SkinnedStrips({Range(100, 12), Range(200, 10)}),
                 SkinnedStrips({{5}, {}, Range(10, 18), {10, 11}})};
  cModel model;
  ASSERT_TRUE(LoadFile(model, BuildRom(spec), kModelSkinned));
  const cModelMesh& shared = *model.GetMesh(0);
  ASSERT_EQ(shared.GetPaletteCount(), 1);
  EXPECT_EQ(PaletteBones(shared.GetPalettes()[0]), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(shared.GetFlags() & 2u, 2u);  // skinned meshes are double-sided

  const cModelMesh& split = *model.GetMesh(1);
  ASSERT_EQ(split.GetPaletteCount(), 2);
  EXPECT_EQ(split.GetPalettes()[0].mBoneCount, 12);
  EXPECT_EQ(split.GetPalettes()[1].mBoneCount, 10);

  // The 18-bone strip opens the first palette; {10, 11} joins it; {5} needs
  // a palette of its own; the strip without bones has none.
  const cModelMesh& mixed = *model.GetMesh(2);
  ASSERT_EQ(mixed.GetPaletteCount(), 2);
  EXPECT_EQ(PaletteBones(mixed.GetPalettes()[0]), [] {
    std::vector<int32_t> b;
    for (int i = 10; i < 28; ++i) b.push_back(i);
    return b;
  }());
  // Strips are recorded by their place in the file, so the 18-bone strip is number 2 and {10, 11}
  // number 3.
  EXPECT_EQ(std::vector<int32_t>(mixed.GetPalettes()[0].mpStrips, mixed.GetPalettes()[0].mpStrips + 2),
            (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(PaletteBones(mixed.GetPalettes()[1]), (std::vector<int32_t>{5}));
}

// A skin entry stores offsets in shader constants, not bone numbers: the palette slot times 3, as
// each bone takes three rows. Bone 8 in slot 2 becomes 6. An unused bone gets offset 0 and weight
// 0, and the weight of -0.2 is dropped to 0 although its bone is valid.
TEST_F(ModelTest, SkinEntriesHoldPaletteSlotsAndTheWeightsInRange) {
  RomSpec spec;
  RomMeshSpec mesh = SkinnedStrips({{7, 8}, {9, 7}});
  // Vertex 3 is the first of the second strip, as the first strip was padded to three vertices.
  // The added bone 8 makes this the larger strip, so it opens the palette and settles the slot
  // order.
  mesh.vertices[3].bones = {9, 7, kNoIndex, 8};
  mesh.vertices[3].weights = {0.5f, 1.0f, 1.5f, -0.2f};
  // The plain quad in front moves the skinned mesh off the start of the region, so a lookup that
  // ignored the mesh's first vertex would read the wrong entry.
  spec.meshes = {QuadMesh(kNoIndex), mesh};
  spec.meshes[0].textures[0] = kNoIndex;
  Put("m.bas", BuildBas({{{0, 0, 0}, {0, 0, 0, 1}, 0}}));
  cModel model;
  ASSERT_TRUE(LoadFile(model, BuildRom(spec), kModelSkinned));
  ASSERT_NE(model.GetSkinStream(), nullptr);
  // The skin stream is indexed like the vertex buffer, so it also spans the vertices ahead of this
  // model's region. That is why the entry below is found from GetFirstVertex.
  EXPECT_EQ(model.GetSkinEntryCount(), model.GetRegion()->mFirstVertex + 4 + 6);
  ASSERT_NE(model.GetSkeleton(), nullptr);
  EXPECT_EQ(model.GetSkeleton()->GetBoneCount(), 1);
  SkinEntry entry;
  std::memcpy(&entry, model.GetSkinStream()->Data() + (model.GetMesh(1)->GetFirstVertex() + 3) * sizeof(SkinEntry),
              sizeof entry);
  // The three-bone strip makes the palette {9, 7, 8}; the other joins it.
  EXPECT_EQ(entry.mOffsets[0], 0);
  EXPECT_EQ(entry.mOffsets[1], 3);
  EXPECT_EQ(entry.mOffsets[2], 0);
  EXPECT_EQ(entry.mOffsets[3], 6);
  EXPECT_EQ(entry.mWeights[0], 0.5f);
  EXPECT_EQ(entry.mWeights[1], 1.0f);
  EXPECT_EQ(entry.mWeights[2], 0.0f);
  EXPECT_EQ(entry.mWeights[3], 0.0f);
}

// The name is cut by position, whatever its ending: van.ROM and van.xyz both lead to van.ink,
// van.shm and van.bas. A wrong magic in the ink file is reported but does not stop the read.
TEST_F(ModelTest, CompanionsReplaceTheLastThreeCharacters) {
  const Bytes rom = BuildRom(QuadAndPatch());
  Put("Cars/van.ink", BuildInk(0xCEFDAC, {{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, {{{2, 2, 2}, {3, 3, 3}, {4, 4, 4}}}}));
  Put("Cars/van.shm", BuildRom(QuadAndPatch()));
  Put("Cars/van.bas", BuildBas({{{0, 0, 0}, {0, 0, 0, 1}, 1}, {{0, 1, 0}, {0, 0, 0, 1}, 0}}));
  for (const char* name : {"Cars/van.ROM", "Cars/van.xyz"}) {
    SCOPED_TRACE(name);
    DebugCapture capture;
    cModel model;
    ASSERT_TRUE(LoadFile(model, rom, kModelLoadInk | kModelLoadShadow | kModelSkinned, nullptr, name));
    EXPECT_TRUE(capture.Contains("Dodgy magic 'cefdac' in ink file 'Cars/van.ink'!"));
    ASSERT_EQ(model.GetInkTriangleCount(), 2);  // read all the same
    EXPECT_EQ(model.GetInkTriangle(1)->mCorners[2], cVector3(4, 4, 4));
    EXPECT_EQ(model.GetInkTriangle(2), nullptr);
    EXPECT_EQ(model.GetInkTriangle(-1), nullptr);
    ASSERT_NE(model.GetShadowModel(), nullptr);
    // The shadow model is loaded without kModelLoadShadow. Its own name ends in shm, so with that
    // flag it would look for itself as its shadow and never finish.
    EXPECT_EQ(model.GetShadowModel()->GetLoadFlags(), uint32_t(kModelLoadInk | kModelShadowLoad));
    EXPECT_EQ(model.GetShadowModel()->GetShadowModel(), nullptr);
    ASSERT_NE(model.GetSkeleton(), nullptr);
    EXPECT_EQ(model.GetSkeleton()->GetBoneCount(), 2);
  }
  // Without their flags no companion is looked for; a name too short for
  // the three characters has none.
  cModel plain;
  ASSERT_TRUE(LoadFile(plain, rom, 0, nullptr, "Cars/van.rom"));
  EXPECT_EQ(plain.GetInkTriangleCount(), 0);
  EXPECT_EQ(plain.GetShadowModel(), nullptr);
  Put("ab", rom);
  cModel shortName;
  // The load itself succeeds; a name with no room for the ending just means no companions.
  EXPECT_TRUE(shortName.Load("ab", kModelLoadInk | kModelLoadShadow, 0, nullptr));
  EXPECT_EQ(shortName.GetShadowModel(), nullptr);
}

// LoadInk also works on a model that has not been loaded. It refuses a file that claims more
// triangles than it holds (3 claimed, 1 present), one with none, one that does not exist and one
// with a coordinate that is not a number.
TEST_F(ModelTest, InkFilesAreCheckedAgainstTheirSize) {
  cModel model;
  DebugCapture capture;
  Put("short.ink", BuildInk(0xCEFDAB, {{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}}, 3));
  EXPECT_FALSE(model.LoadInk("short.ink"));
  EXPECT_EQ(model.GetInkTriangleCount(), 0);
  EXPECT_TRUE(capture.Contains("Failed to load 'short.ink'!"));
  Put("empty.ink", BuildInk(0xCEFDAB, {}));
  EXPECT_FALSE(model.LoadInk("empty.ink"));
  EXPECT_FALSE(model.LoadInk("none.ink"));
  Put("nan.ink", BuildInk(0xCEFDAB, {{{{0, NAN, 0}, {1, 0, 0}, {0, 0, 1}}}}));
  EXPECT_FALSE(model.LoadInk("nan.ink"));
}

// With key 7, stone is shared between two models while the private moss is loaded once for each.
// kModelSharedTextures overrides the private mark and files the texture under key -1, and
// kModelWhiteTextures puts the one white texture in both slots, hence its two references.
TEST_F(ModelTest, TextureLoadFlags) {
  RomSpec spec = QuadAndPatch();
  spec.textures[1].isPrivate = 1;
  Put("stone.bog", MakeBog(32, 1, 1, 1, Bytes(4, 1)));
  Put("moss.bog", MakeBog(32, 1, 1, 1, Bytes(4, 2)));
  Put("white.bog", MakeBog(32, 1, 1, 1, Bytes(4, 0xFF)));
  Put("m.rom", BuildRom(spec));
  cModel a, b;
  ASSERT_TRUE(a.Load("m.rom", 0, 7, nullptr));
  ASSERT_TRUE(b.Load("m.rom", 0, 7, nullptr));
  EXPECT_EQ(a.GetTextureSlots()[0].mpTexture, b.GetTextureSlots()[0].mpTexture);
  EXPECT_NE(a.GetTextureSlots()[1].mpTexture, b.GetTextureSlots()[1].mpTexture);  // private copies
  EXPECT_EQ(textures.FindEntryInfo(a.GetTextureSlots()[0].mpTexture)->mKey, 7);
  cModel shared;
  ASSERT_TRUE(shared.Load("m.rom", kModelSharedTextures, 7, nullptr));
  EXPECT_EQ(textures.FindEntryInfo(shared.GetTextureSlots()[1].mpTexture)->mKey, -1);
  EXPECT_EQ(textures.FindEntryInfo(shared.GetTextureSlots()[1].mpTexture)->mFlags & TextureEntry::kPrivate, 0);
  cModel white;
  ASSERT_TRUE(white.Load("m.rom", kModelWhiteTextures, 7, nullptr));
  EXPECT_EQ(white.GetTextureSlots()[0].mpTexture, white.GetTextureSlots()[1].mpTexture);
  EXPECT_STREQ(textures.FindEntryInfo(white.GetTextureSlots()[0].mpTexture)->mpName, "white");
  EXPECT_EQ(textures.FindEntryInfo(white.GetTextureSlots()[0].mpTexture)->mReferences, 2);
  // Slots can be replaced one by one, within the table.
  cTexture other;
  // Slot 1 already holds this texture. Setting it again has to leave the references balanced, or
  // TearDown would find a texture still held.
  EXPECT_TRUE(white.SetTextureSlot(white.GetTextureSlots()[0].mpTexture, 1));
  EXPECT_FALSE(white.SetTextureSlot(&other, 2));
  EXPECT_FALSE(white.SetTextureSlot(&other, -1));
}

// Entries are ordered by texture name, and those with the same name keep their file order: glow_a
// comes first, then the glow_b entries with parameters 4 and 6. They share one texture.
TEST_F(ModelTest, FaceMesAreBuiltAndGroupedByTexture) {
  RomSpec spec = QuadAndPatch();
  spec.faceMes = {{"glow_b", {0, 0, 0}, {0, 1, 0}, 1, 4, 2.0f, 0x80FF8040u},
                  {"glow_a", {1, 1, 1}, {1, 0, 0}, 0, 5, 1.0f, 0xFFFFFFFFu},
                  {"glow_b", {2, 2, 2}, {0, 0, 1}, 0, 6, 1.0f, 0xFFFFFFFFu}};
  cModel model;
  ASSERT_TRUE(LoadFile(model, BuildRom(spec)));
  ASSERT_EQ(model.GetFaceMeCount(), 3);
  const FaceMe* f = model.GetFaceMes();
  EXPECT_STREQ(f[0].mTextureName, "glow_a");
  EXPECT_EQ(f[1].mParameter, 4u);
  // Size 2.0 along the direction (0, 1, 0) lifts the entry from the origin by 1.
  EXPECT_EQ(f[1].mPosition, cVector3(0, 1, 0));  // moved by half its size
  EXPECT_EQ(f[1].mColour, 0x80FF8040u);
  EXPECT_EQ(f[2].mParameter, 6u);
  EXPECT_EQ(f[1].mpTexture, f[2].mpTexture);
}

// The level load sets the scene ambient before its models load; face-mes
// take it channel by channel.
TEST_F(ModelTest, FaceMeColoursTakeTheSceneAmbient) {
  RomSpec spec = QuadAndPatch();
  spec.faceMes = {{"glow", {0, 0, 0}, {0, 1, 0}, 0, 0, 1.0f, 0x80FF8040u}};
  Renderer::SetAmbientColour(cARGB(0.5f, 0.5f, 0.5f, 1.0f));
  cModel model;
  ASSERT_TRUE(LoadFile(model, BuildRom(spec)));
  // Ambient goes back to white before the colour is read, which shows that the tint was worked out
  // during the load and is not looked up later.
  Renderer::SetAmbientColour(cARGB(1.0f, 1.0f, 1.0f, 1.0f));
  ASSERT_EQ(model.GetFaceMeCount(), 1);
  // 0.5 packs as 127: 255 -> 127, 128 -> 63, 64 -> 31; alpha 0x80 kept.
  EXPECT_EQ(model.GetFaceMes()[0].mColour, 0x807F3F1Fu);
}

// The direction from the origin to the vertex is added to the normal and the sum normalised.
// Vertex 1 at (1, 0, 0) with normal (0, 1, 0) gives (1, 1, 0), so 0.7071 on each axis. A vertex at
// the origin has no such direction; its normal is just brought to length 1.
TEST_F(ModelTest, RoundedNormalsBendAwayFromTheOriginAndLeaveItAlone) {
  RomSpec spec;
  RomMeshSpec mesh = QuadMesh();
  mesh.textures[0] = kNoIndex;
  mesh.vertices[0].normal = {0, 0, 2};  // at the origin
  spec.meshes = {mesh};
  cModel model;
  ASSERT_TRUE(LoadFile(model, BuildRom(spec), kModelRoundNormals));
  const VertexStreams s = Streams(*model.GetMesh(0));
  EXPECT_EQ(s.mpNormals[0], cVector3(0, 0, 1));
  const float h = std::sqrt(0.5f);
  EXPECT_NEAR(s.mpNormals[1].x, h, 1e-6f);
  EXPECT_NEAR(s.mpNormals[1].y, h, 1e-6f);
}

// Grey values are weighted sums of the channels, cut down and not rounded (149.7 gives 149, or
// 0x95), with alpha kept. The edits afterwards write straight into the vertex buffer, so the
// streams locked before them show the results.
TEST_F(ModelTest, VertexColourEditsAndGreyModels) {
  RomSpec spec;
  RomMeshSpec mesh = QuadMesh(kNoIndex);
  mesh.vertices[1].colour = 0x80FF0000u;
  RomPatchSpec patch = FlatPatch();
  patch.colours = {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u};
  mesh.patches = {patch};
  spec.meshes = {mesh};
  cModel grey;
  ASSERT_TRUE(LoadFile(grey, BuildRom(spec), kModelGrey));
  VertexStreams s = Streams(*grey.GetMesh(0));
  EXPECT_EQ(s.mpColours[1], 0x804C4C4Cu);  // 0.299 x 255 = 76.2
  EXPECT_EQ(s.mpColours[4], 0xFF959595u);  // 0.587 x 255 = 149.7
  EXPECT_EQ(MakeGreyColour(0x120000FFu), 0x121D1D1Du);

  cModel model;
  ASSERT_TRUE(LoadFile(model, BuildRom(spec)));
  s = Streams(*model.GetMesh(0));
  // The arguments are the new colour, then the old. Alpha plays no part in the match and is kept,
  // so 0x80FF0000 matches 0x00FF0000 and becomes 0x80223344.
  model.ReplaceVertexDiffuse(0x11223344u, 0x00FF0000u);
  EXPECT_EQ(s.mpColours[1], 0x80223344u);
  // Diffuse and alpha are set separately: this call leaves each vertex's alpha alone and the next
  // one changes nothing but alpha.
  model.SetVertexDiffuse(0x00ABCDEFu);
  model.SetVertexAlpha(0x40);
  for (uint32_t v = 0; v < model.GetMesh(0)->GetVertexTotal(); ++v) EXPECT_EQ(s.mpColours[v], 0x40ABCDEFu);
  model.SetDoubleSided(true);
  EXPECT_EQ(model.GetMesh(0)->GetFlags(), 2u);
  model.SetDoubleSided(false);
  EXPECT_EQ(model.GetMesh(0)->GetFlags(), 0u);
  EXPECT_EQ(model.GetMesh(1), nullptr);
  EXPECT_EQ(model.GetMesh(-1), nullptr);
}

// Reload overwrites the vertices in place, so the streams taken beforehand stay valid and show the
// new positions. A file with other mesh sizes would not fit the space already held; it is refused
// before anything is written, and vertex 2 keeps y = 5.
TEST_F(ModelTest, ReloadRewritesVerticesOnlyFromTheSameMeshes) {
  cModel model;
  ASSERT_TRUE(LoadFile(model, BuildRom(QuadAndPatch()), kModelLevel4));
  const VertexStreams s = Streams(*model.GetMesh(0));
  RomSpec moved = QuadAndPatch();
  for (RomVertexSpec& v : moved.meshes[0].vertices) v.position.y = 5.0f;
  moved.meshes[0].patches[0] = FlatPatch(10.0f);
  Put("moved.rom", BuildRom(moved));
  ASSERT_TRUE(model.Reload("moved.rom"));
  EXPECT_EQ(s.mpPositions[2], cVector3(0, 5, 1));
  EXPECT_NEAR(s.mpPositions[4].x, 10.0f, 1e-5f);
  EXPECT_EQ(model.GetMesh(0)->GetVertexTotal(), 29u);

  RomSpec other = QuadAndPatch();
  other.meshes[0].vertices.pop_back();
  // The last triangle uses vertex 3, so it goes along with it. The file is then valid in itself
  // and is refused purely for not matching the loaded model.
  other.meshes[0].triangles.pop_back();
  Put("other.rom", BuildRom(other));
  DebugCapture capture;
  EXPECT_FALSE(model.Reload("other.rom"));
  EXPECT_TRUE(capture.Contains("Failed to load model 'other.rom'"));
  EXPECT_EQ(s.mpPositions[2], cVector3(0, 5, 1));
  EXPECT_FALSE(model.Reload("missing.rom"));
}

// Merges the main file with the two companions named in the manager. Seven texture names become
// four slots: the head_ names share slot 0 under the head part's name, and body, listed twice, is
// one slot. Meshes follow in part order, with their texture numbers mapped to the merged table.
TEST_F(ModelTest, CompositeModelsJoinThreeParts) {
  RomSpec main, head, third;
  main.textures = {{"head_skin"}, {"body"}};
  head.textures = {{"head_face"}, {"hair"}};
  third.textures = {{"head_other"}, {"body"}, {"boots"}};
  main.meshes = {QuadMesh(1)};
  main.meshes[0].vertices[3].normal = {0, 0, 4};
  main.meshes[0].seams = {3};
  head.meshes = {QuadMesh(1), QuadMesh(0)};
  head.meshes[0].vertices[1].position = {1, 0, 1};  // meets main vertex 3
  // Seam vertices are matched by position, so this one is moved to (1, 0, 1). The head's other
  // seam vertex, 0, lies on main vertex 0, but main does not list that as a seam, so its normal
  // stays as it was.
  head.meshes[0].seams = {1, 0};
  third.meshes = {QuadMesh(2)};
  third.points = {"p"};
  main.boxes = {"b"};
  Put("main.rom", BuildRom(main));
  Put("head.rom", BuildRom(head));
  Put("third.rom", BuildRom(third));
  models.SetCompanionName(0, "head.rom");
  models.SetCompanionName(1, "third.rom");
  cModel model;
  ASSERT_TRUE(model.Load("main.rom", kModelComposite, 0, nullptr));
  // The load uses up the companion names, so each composite load needs them set anew; the second
  // load below fails for lack of them.
  EXPECT_EQ(models.GetCompanionName(0), nullptr);
  EXPECT_EQ(models.GetCompanionName(1), nullptr);
  ASSERT_EQ(model.GetTextureCount(), 4);
  const TextureSlot* slots = model.GetTextureSlots();
  const char* names[4] = {"head_face", "body", "hair", "boots"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(slots[i].mpName, names[i]);
  ASSERT_EQ(model.GetMeshCount(), 4);
  EXPECT_EQ(model.GetMesh(0)->GetLayerSlot(0), &slots[1]);  // main's body
  EXPECT_EQ(model.GetMesh(1)->GetLayerSlot(0), &slots[2]);  // head's hair
  EXPECT_EQ(model.GetMesh(2)->GetLayerSlot(0), &slots[0]);  // head's face
  EXPECT_EQ(model.GetMesh(3)->GetLayerSlot(0), &slots[3]);  // third's boots
  EXPECT_EQ(model.GetBoxCount(), 1);
  EXPECT_EQ(model.GetPointCount(), 1);
  // The seam vertex of the head takes the main vertex's normal, normalised.
  EXPECT_EQ(Streams(*model.GetMesh(1)).mpNormals[1], cVector3(0, 0, 1));
  EXPECT_EQ(Streams(*model.GetMesh(1)).mpNormals[0], cVector3(0, 1, 0));
  // A composite gets a skin stream even though kModelSkinned was not passed.
  EXPECT_NE(model.GetSkinStream(), nullptr);

  cModel missing;
  DebugCapture capture;
  EXPECT_FALSE(missing.Load("main.rom", kModelComposite, 0, nullptr));  // the names were used up
  EXPECT_TRUE(capture.Contains("Failed to load model 'main.rom'"));
}

// The quad's list takes indices 0 to 5 and the patch strip starts at 6 in the same buffer. The
// base vertex changes between them, from the mesh's first vertex to four further on, since the
// grid's indices count from 0.
TEST_F(ModelTest, DrawsEachIndexBlockFromItsOwnBase) {
  cModel model;
  ASSERT_TRUE(LoadFile(model, BuildRom(QuadAndPatch()), kModelLevel4));
  const cModelMesh& mesh = *model.GetMesh(0);
  device->EnableCallLog(64);
  DebugCapture quiet;  // no shader is bound: the device refuses the pixels, not the calls
  mesh.Draw(nullptr, 0);
  std::vector<std::array<uint32_t, 3>> draws, bases;
  for (uint32_t i = 0; i < device->CallLogSize(); ++i) {
    const Platform::DeviceCallRecord& r = device->CallLogEntry(i);
    if (r.call == DeviceCall::DrawIndexedVertices) draws.push_back({r.args[0], r.args[1], r.args[2]});
    // Keeps just the base vertex, the second argument; the zeros fill the array so that both lists
    // have one type.
    if (r.call == DeviceCall::SetIndices) bases.push_back({r.args[1], 0, 0});
  }
  const uint32_t first = mesh.GetFirstVertex();
  EXPECT_EQ(draws, (std::vector<std::array<uint32_t, 3>>{{Platform::kPrimitiveTriangleList, 0, 6},
                                                         {Platform::kPrimitiveTriangleStrip, 6, 48}}));
  EXPECT_EQ(bases, (std::vector<std::array<uint32_t, 3>>{{first, 0, 0}, {first + 4, 0, 0}}));
}

TEST_F(ModelTest, SkinnedDrawsLoadOnlyTheBonesTheInstanceHas) {
  RomSpec spec;
  spec.meshes = {SkinnedStrips({{0, 1}, {}, {0, 5}})};
  cModel model;
  ASSERT_TRUE(LoadFile(model, BuildRom(spec), kModelSkinned));
  const cModelMesh& mesh = *model.GetMesh(0);
  ASSERT_EQ(mesh.GetPaletteCount(), 1);
  BasBone bones[2];
  for (BasBone& b : bones) b.mSkin = kMatrix44Identity;
  // The translation is in the fourth row here. Transposed for the shader, it ends up in the last
  // column of the three rows that are loaded.
  bones[1].mSkin.row[3] = cVector4(7, 8, 9, 1);
  device->EnableCallLog(64);
  DebugCapture quiet;
  mesh.Draw(bones, 2);
  float rows[18 * 3][4];
  // Three rows per palette slot: bone 0 is in rows 0 to 2, bone 1 in 3 to 5, and bone 5, in slot
  // 2, in 6 to 8. The instance has two bones, so number 5 must not be read from the array.
  device->GetVertexShaderConstant(cBaseMesh::kFirstBoneSlot, &rows[0][0], 18 * 3);
  // Palette {0, 1, 5}: bone 1's translation sits in the fourth column of its
  // transposed rows; bone 5 is beyond the instance's two and loads the
  // identity.
  EXPECT_EQ(rows[3][3], 7.0f);
  EXPECT_EQ(rows[4][3], 8.0f);
  EXPECT_EQ(rows[6][0], 1.0f);
  EXPECT_EQ(rows[6][3], 0.0f);
  uint32_t strips = 0;
  for (uint32_t i = 0; i < device->CallLogSize(); ++i)
    if (device->CallLogEntry(i).call == DeviceCall::DrawIndexedVertices) ++strips;
  EXPECT_EQ(strips, 3u);  // both palette strips, then the strip of no bones
}

}  // namespace
}  // namespace rendertest
