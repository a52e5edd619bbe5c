// World geometry: ".row" files written here and loaded (every record kind,
// the format's edge cases, refused files that leave nothing behind), the
// lights of the light records, the view's passes with their order and caps,
// and projections.
#include "worldfx/geometry/WorldGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Kiln/Stopwatch.h"
#include "Platform/GraphicsResources.h"
#include "WorldFxSupport.h"
#include "gui/display/Display.h"
#include "render/camera/Camera.h"
#include "render/mesh/Mesh.h"
#include "support/DebugCapture.h"
#include "tests/worldfx/RowFixtures.h"
#include "tools/level/writers/RowWriter.h"
#include "world/WorldHooks.h"
#include "world/WorldRegistry.h"
#include "worldfx/view/LightList.h"
#include "worldfx/view/Viewport.h"

namespace worldfxtest {
namespace {

using rowfixtures::FacingQuad;
using rowfixtures::World;

// Stands in a mesh's texture slots for a slot that names no entry of the texture table. It may lie
// between used slots, as in {0, kNone, 0}.
constexpr uint32_t kNone = RowMesh::kNone;
constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Fixture for the tests below. It adds an open view to the base set-up and two helpers: one turns
// a writer's records into a loaded world, the other reads the mesh list back as depths.
class WorldGeometryTest : public WorldFxTest {
 protected:
  void SetUp() override {
    WorldFxTest::SetUp();
    // Render culls leaves and meshes against the current view, so one has to be open before a test
    // draws. A test that needs another camera begins its own view over this one.
    ASSERT_TRUE(Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 7));
  }
  bool LoadBytes(WorldGeometry& world, const RowWriter& writer) {
    // The built bytes die when this function returns, while the tests go on reading names, nodes
    // and records from the world. Whatever the world hands out later must therefore be its own
    // copy, not a pointer into this buffer.
    const LevelBytes bytes = writer.Build();
    return world.LoadFromMemory(bytes.Data(), bytes.Size(), "test.row");
  }
  // The list's meshes in order, by their sort key or sphere centre's z.
  static std::vector<float> ListedDepths(const WorldGeometry& world) {
    // The quads of a test are put at different depths, so the z of the sphere's centre is enough
    // to tell which mesh stands at which place of the list.
    std::vector<float> out;
    for (int32_t i = 0; i < world.GetMeshListCount(); ++i)
      out.push_back(world.GetMeshList()[i].mpMesh->GetSphereCentre().z);
    return out;
  }
};

// ---------------------------------------------------------------------------
// The file

TEST_F(WorldGeometryTest, EveryRecordKindIsRead) {
  RowWriter w;
  w.SetMagic("row 2.25");  // the magic is compared without case
  w.SetHeaderWord(0xABCD1234u);
  // The flags come back as numbers: the first flag set gives kind 2 (clear gives 0, as the second
  // texture shows), a set U flag gives address 1 and a clear V flag gives address 3. The last two
  // words pass through unchanged.
  w.AddTexture("white", true, true, false, 0x11, 0x22);
  w.AddTexture("missing", false, false, true, 0, 0);
  const RowVec corners[4] = {{0, 0, 5}, {0, 1, 5}, {1, 1, 5}, {1, 0, 5}};
  w.AddMirror(corners);
  // Not symmetric on purpose of the check below: read row by row, the third axis is (-1, 0, 0),
  // while reading the nine values by columns would give (1, 0, 0) there.
  const float turned[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  w.AddBox("GlobalWeather", {1, 2, 3}, {4, 5, 6}, turned);
  w.AddPoint("start", {7, 8, 9});
  w.AddLight("lamp", 2, 500.0f, {1, 1, 1}, {0, -1, 0}, {255, 128, 0});
  w.AddInstance("SCENERY rock", "rock01", {1, 2, 3}, {4, 5, 6}, kIdentity, 0x80FF0000u);
  // Width 2 and height 4 about the sprite's middle, so the corners lie at x = -1 and x = 1. The
  // check on mCorners[3][0] expects 1, half the width.
  w.AddFaceMe("tree", "white", {0, 0, 0}, {0, 1, 0}, 0, 2, 4, 0xFFFFFFFFu);
  w.AddProjection("splat", {3, 2, 1}, {1, 1, 1}, kIdentity);
  w.AddTexAnimName("water");
  w.BuildTree({{FacingQuad(0, 0, 10, 1, 0xFFFFFFFFu)}});

  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, w));
  EXPECT_TRUE(world.IsLoaded());
  EXPECT_EQ(world.GetHeaderWord(), 0xABCD1234u);
  ASSERT_EQ(world.GetTextureCount(), 2);
  const TextureSlot& t0 = world.GetTextures()[0];
  EXPECT_STREQ(t0.mpName, "white");
  EXPECT_EQ(t0.mKind, 2u);
  EXPECT_EQ(t0.mAddressU, 1u);
  EXPECT_EQ(t0.mAddressV, 3u);
  EXPECT_EQ(t0.mBlendEnable, 0x11u);
  EXPECT_EQ(t0.mBlendMode, 0x22u);
  EXPECT_NE(t0.mpTexture, nullptr);
  EXPECT_NE(world.GetTextures()[1].mpTexture, nullptr) << "a missing texture gets the placeholder";
  EXPECT_EQ(world.GetTextures()[1].mKind, 0u);
  ASSERT_EQ(world.GetMirrorCount(), 1);
  EXPECT_EQ(world.GetMirrors()[0].mColours[2], 0x80FFFFFFu);
  EXPECT_NEAR(world.GetMirrors()[0].mCentre.z, 5.0f, 1e-5f);
  // Boxes are found without regard to case: the file says "GlobalWeather". A name that no record
  // has gives null.
  const WorldBox* box = world.FindBox("globalweather");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->mPosition.y, 2.0f);
  EXPECT_EQ(box->mSize.z, 6.0f);
  EXPECT_EQ(box->mAxes.row[2].x, -1.0f);
  EXPECT_EQ(world.FindBox("Rain"), nullptr);
  ASSERT_EQ(world.GetPointCount(), 1);
  EXPECT_STREQ(world.GetPoints()[0].mName, "start");
  EXPECT_EQ(world.GetPoints()[0].mPosition.z, 9.0f);
  const WorldLightRecord* lamp = world.FindLightRecord("LAMP");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->mType, 2u);
  // The record keeps the colour on the file's scale of 0 to 255. Only the colours derived from it
  // by LoadAmbient are brought to 0 to 1.
  EXPECT_EQ(lamp->mColour.y, 128.0f);
  ASSERT_EQ(world.GetInstanceCount(), 1);
  // Instance records are handed out as raw bytes. The instance's name starts the record and the
  // model's name follows at byte 0x20, after a name field of 32 bytes.
  EXPECT_STREQ(reinterpret_cast<const char*>(world.GetInstanceRecords() + 0x20), "rock01");
  ASSERT_EQ(world.GetFaceMeCount(), 1);
  EXPECT_EQ(world.GetFaceMes()[0].mCorners[3][0], 1.0f);
  ASSERT_EQ(world.GetProjectionCount(), 1);
  EXPECT_STREQ(world.GetProjections()[0].mName, "splat");
  EXPECT_EQ(world.GetProjections()[0].mColour, 0xFFFFFFFFu);
  EXPECT_EQ(world.GetTexAnimCount(), 1);
  ASSERT_NE(world.GetRoot(), nullptr);
  EXPECT_EQ(world.GetRoot()->mMeshCount, 1u);

  // The instances can be let go before the rest of the world. Count and pointer are both cleared,
  // so a loop over the count finds nothing to read, and the texture table is still usable
  // afterwards.
  world.FreeInstances();
  EXPECT_EQ(world.GetInstanceCount(), 0);
  EXPECT_EQ(world.GetInstanceRecords(), nullptr);
  // Valid slots run from 0 to the count less one. With two textures, slot 1 is replaced, while 2
  // and -1 are refused by the return value.
  EXPECT_TRUE(world.SetTextureSlot(mpWhite, 1));
  EXPECT_EQ(world.GetTextures()[1].mpTexture, mpWhite);
  EXPECT_FALSE(world.SetTextureSlot(mpWhite, 2));
  EXPECT_FALSE(world.SetTextureSlot(mpWhite, -1));
  world.Free();
  EXPECT_FALSE(world.IsLoaded());
  EXPECT_EQ(world.GetRoot(), nullptr);
}

TEST_F(WorldGeometryTest, VisWallIsDroppedAndTheGapClosed) {
  // Five instances go in and three must come out. The two "VISWALL" records stand on both sides of
  // a "viswall", which stays because this name is compared with its case; that makes the survivors
  // move by different distances, one place and then two.
  RowWriter w = World({{FacingQuad(0, 0, 10, 1, ~0u)}});
  for (const char* name : {"first", "VISWALL", "viswall", "VISWALL", "last"})
    w.AddInstance(name, "", {0, 0, 0}, {1, 1, 1}, kIdentity, 0);
  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, w));
  ASSERT_EQ(world.GetInstanceCount(), 3);
  // The survivors keep their order and lie packed at a stride of 128 bytes, so code that steps
  // through the raw records by index meets no hole.
  const char* expected[] = {"first", "viswall", "last"};
  for (int i = 0; i < 3; ++i)
    EXPECT_STREQ(reinterpret_cast<const char*>(world.GetInstanceRecords() + 128 * i), expected[i]);
}

TEST_F(WorldGeometryTest, FaceMesAnchorAndGoToTheFirstBestLeaf) {
  // Two leaves of the same sphere: the first in depth-first order wins.
  RowWriter w = World({{FacingQuad(0, 0, 10, 1, ~0u)}, {FacingQuad(0, 0, 10, 1, ~0u)}});
  // The position of an anchored sprite is its foot: with height 2 along the up axis (0, 1, 0),
  // loading lifts y from 0 to 0 + 2 / 2 = 1. The next sprite is not anchored, and its position is
  // used as its middle.
  w.AddFaceMe("anchored", "white", {0, 0, 0}, {0, 1, 0}, 1, 1, 2, ~0u);
  w.AddFaceMe("far", "white", {0, 0, 30}, {0, 1, 0}, 0, 2, 2, ~0u);
  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, w));
  ASSERT_EQ(world.GetFaceMeCount(), 2);
  const WorldFaceMe* anchored = nullptr;
  // Loading may reorder the sprites, so the anchored one is looked up by its flag rather than by
  // the order in which it was added.
  for (int i = 0; i < 2; ++i)
    if (world.GetFaceMes()[i].mAnchor) anchored = &world.GetFaceMes()[i];
  ASSERT_NE(anchored, nullptr);
  EXPECT_EQ(anchored->mPosition.y, 1.0f);
  EXPECT_EQ(anchored->mPosition.x, 0.0f);

  WorldNode* first = world.GetRoot()->mpChildren[0];
  WorldNode* second = world.GetRoot()->mpChildren[1];
  int onFirst = 0;
  // A leaf holds its sprites as a chain through mpNext. Both sprites are expected on the first
  // leaf, since equal spheres make a tie and the earlier leaf keeps it.
  for (const WorldFaceMe* f = first->mpFaceMes; f; f = f->mpNext) ++onFirst;
  EXPECT_EQ(onFirst, 2);
  EXPECT_EQ(second->mpFaceMes, nullptr);
  // The far sprite lies outside the leaf: the leaf's sphere grew to hold it.
  EXPECT_GT(first->mRadius, second->mRadius);
  // The sphere has to reach the sprite's farthest corner: the distance to its middle plus half the
  // diagonal of a 2 by 2 square, which is the square root of 1 + 1. From a centre at z = 10 that
  // is 20 + 1.414 = 21.414.
  const float reach = (cVector3(0, 0, 30) - first->mCentre).Length() + std::sqrt(2.0f);
  EXPECT_NEAR(first->mRadius, reach, 1e-3f);
}

TEST_F(WorldGeometryTest, NamesFillingTheirFieldsAreReadWithinThem) {
  const std::string full(32, 'x');
  RowWriter w = World({{FacingQuad(0, 0, 10, 1, ~0u)}});
  // No byte of this type value is zero, so it cannot serve as the end of a name that lacks one.
  // The value must also come through unchanged.
  w.AddLight(full.c_str(), 0x41414141u, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  w.AddPoint(full.c_str(), {0, 0, 0});
  LevelBytes bytes = w.Build();
  // Fill the last byte of each name field: no terminator within it.
  const size_t points = 56 + 140, lights = points + 44;
  std::vector<uint8_t> raw = bytes.Vector();
  raw[points + 31] = 'x';
  raw[lights + 31] = 'x';
  WorldGeometry world;
  ASSERT_TRUE(world.LoadFromMemory(raw.data(), raw.size(), "names.row"));
  // A field of 32 bytes yields at most 31 characters, the last place being needed for the
  // terminator. The full name of 32 is therefore not found, but its first 31 characters are.
  EXPECT_EQ(world.FindLightRecord(full.c_str()), nullptr);
  ASSERT_NE(world.FindLightRecord(full.substr(0, 31).c_str()), nullptr);
  EXPECT_EQ(world.FindLightRecord(full.substr(0, 31).c_str())->mType, 0x41414141u);
  EXPECT_STREQ(world.GetPoints()[0].mName, full.substr(0, 31).c_str());
}

TEST_F(WorldGeometryTest, FaceMesSharingATextureLieTogether) {
  // The two textures differ in width, 1 and 2 texels, so that the loaded sprites can be told apart
  // by GetWidth.
  Put("tex_a.bog", rendertest::MakeBog(32, 1, 1, 1, Bytes(4, 0x10)));
  Put("tex_b.bog", rendertest::MakeBog(32, 2, 1, 1, Bytes(8, 0x20)));
  RowWriter w = World({{FacingQuad(0, 0, 10, 1, ~0u)}});
  // Added as b, a, b, a and expected as a, a, b, b. With equal textures side by side, a pass over
  // the array changes texture once instead of three times.
  for (const char* texture : {"tex_b", "tex_a", "tex_b", "tex_a"})
    w.AddFaceMe("", texture, {0, 0, 10}, {0, 1, 0}, 0, 1, 1, ~0u);
  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, w));
  const WorldFaceMe* f = world.GetFaceMes();
  ASSERT_NE(f[0].mpTexture, f[3].mpTexture);
  EXPECT_EQ(f[0].mpTexture, f[1].mpTexture);
  EXPECT_EQ(f[2].mpTexture, f[3].mpTexture);
  EXPECT_EQ(f[0].mpTexture->GetWidth(), 1u) << "ordered by texture name: tex_a first";
  EXPECT_EQ(f[3].mpTexture->GetWidth(), 2u);
}

TEST_F(WorldGeometryTest, AChildlessInnerNodeEndsItsSubtree) {
  RowWriter w;
  w.AddTexture("white", false, true, true, 0, 0);
  const float bounds[6] = {-1, -1, 9, 1, 1, 11};
  // Nodes are written depth first: the root with both children, then its first child, then its
  // second child, a leaf, followed by that leaf's mesh. The two flags say which children follow in
  // the file.
  w.Node(0, 50, {0, 0, 10}, bounds, true, true);
  w.Node(0, 2, {0, 0, 10}, bounds, false, false);  // no children
  w.Node(1, 2, {0, 0, 10}, bounds, false, false);
  w.Mesh(FacingQuad(0, 0, 10, 1, ~0u));
  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, w));
  WorldNode* empty = world.GetRoot()->mpChildren[0];
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->mpChildren[0], nullptr);
  EXPECT_EQ(world.GetRoot()->mpChildren[1]->mMeshCount, 1u);
  // A value that Render would not leave here by itself. If the walk skipped the childless node, 99
  // would still be there afterwards.
  empty->mFrustumResult = 99;
  EXPECT_EQ(world.Render(false), 1);
  EXPECT_EQ(empty->mFrustumResult, uint32_t(kFrustumInside)) << "its sphere is still tested";
  EXPECT_EQ(world.GetVisibleLeafCount(), 1);
}

TEST_F(WorldGeometryTest, EachLeafTakesOneRegionOfItsStreams) {
  RowMesh plain = FacingQuad(0, 0, 10, 1, ~0u);
  RowMesh two = plain;
  // What counts is the highest slot in use, not how many are used. This mesh needs two sets of
  // texture coordinates; the next one needs three, although its middle slot is empty.
  two.textures = {0, 0, kNone};
  RowMesh three = plain;
  three.textures = {0, kNone, 0};
  RowMesh patches = plain;
  patches.gridPatches = 2;
  patches.stripPatches = 1;
  struct Case {
    std::vector<RowMesh> meshes;
    uint32_t sets;
    uint32_t vertices;
  };
  // The leaf's buffer has as many coordinate sets as its most demanding mesh, and room for the
  // vertices of all its meshes. In the last case the patched mesh takes 4 + 2 * 36 + 12 = 88
  // vertices and the plain one 4, together 92.
  const Case cases[] = {
      {{plain}, 1, 4},
      {{plain, two}, 2, 8},
      {{two, three, plain}, 3, 12},
      {{patches, plain}, 1, 4 + 2 * 36 + 12 + 4},  // V = sum of B + 36 C + 12 D
  };
  for (const Case& c : cases) {
    WorldGeometry world;
    ASSERT_TRUE(LoadBytes(world, World({c.meshes})));
    const VertexRegion* region = world.GetRoot()->mpRegion;
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->mpBuffer->GetSetCount(), c.sets);
    EXPECT_EQ(region->mVertexCount, c.vertices);
    // The meshes' own totals must add up to the region's size, so the region has neither a gap
    // left over nor a mesh that reaches past it.
    uint32_t total = 0;
    for (uint32_t m = 0; m < world.GetRoot()->mMeshCount; ++m) total += world.GetRoot()->mpMeshes[m].GetVertexTotal();
    EXPECT_EQ(total, c.vertices);
  }
  // Each world of the loop is destroyed at the end of its turn, so by now its region must have
  // been returned without an explicit Free.
  EXPECT_EQ(VertexBufferPool::Instance()->GetVerticesInUse(), 0u) << "every region went back to the pool";
}

TEST_F(WorldGeometryTest, BadFilesAreRefusedWithNothingLeftBehind) {
  // Two leaves make a root with two children, which fixes the offsets used below: root record,
  // first leaf's record, then that leaf's mesh.
  const RowWriter good = World({{FacingQuad(0, 0, 10, 1, ~0u)}, {FacingQuad(2, 0, 10, 1, ~0u)}});
  const LevelBytes goodBytes = good.Build();
  // The first part of a good file, so that the only thing wrong with it is where it ends.
  auto cut = [&](size_t bytes) {
    LevelBytes b;
    b.Bytes(goodBytes.Data(), bytes);
    return b;
  };
  // A good file with one 32-bit word replaced. The copy is edited, so the cases do not affect one
  // another.
  auto patched = [&](size_t at, uint32_t value) {
    LevelBytes b = goodBytes;
    b.PatchU32(at, value);
    return b;
  };
  // A file of one mesh with an edit before its tree.
  auto writer = [](auto edit, const RowMesh& mesh = FacingQuad(0, 0, 10, 1, ~0u)) {
    RowWriter w;
    w.AddTexture("white", false, true, true, 0, 0);
    edit(w);
    w.BuildTree({{mesh}});
    return w.Build();
  };
  auto nothing = [](RowWriter&) {};
  const size_t tree = 56 + 140;  // header and one texture
  // Node records are 48 bytes. The tree starts at 56 + 140 = 196 and the first mesh at 196 + 96 =
  // 292, after the root and the first leaf. Byte tree + 48 is thus the start of the leaf's record,
  // where its mesh count lies.
  const size_t firstMesh = tree + 2 * 48;
  struct Case {
    const char* what;
    LevelBytes bytes;
    const char* message;
  };
  // The last argument is the texture index, 5 here, while the file's table has one entry. In the
  // next mesh, index 9 is used with four vertices, of which the highest is 3.
  RowMesh badTexture = FacingQuad(0, 0, 10, 1, ~0u, 0, 5);
  RowMesh badIndex = FacingQuad(0, 0, 10, 1, ~0u);
  badIndex.triangles[1][2] = 9;
  RowMesh notFinite = FacingQuad(0, 0, 10, 1, ~0u);
  notFinite.vertices[2].position.x = NAN;
  // The huge counts matter as much as the short files: a count times a record size can wrap around
  // in 32 bits and then look small enough to fit. The bound has to hold for the true product.
  const Case cases[] = {
      {"no header", cut(40), "shorter than its header"},
      {"another magic", writer([](RowWriter& w) { w.SetMagic("ROW 2.24"); }), "Dodgy magic 'ROW 2.24'"},
      {"a count past the end", patched(0x10, 100), "pass the end of the file"},
      {"a huge count", patched(0x24, 0xFFFFFFFFu), "pass the end of the file"},
      {"the tree cut", cut(tree + 20), "node record passes the end"},
      {"a mesh cut", cut(firstMesh + 50), "passes the end of the file"},
      {"a huge mesh count", patched(tree + 48, 0x7FFFFFFFu), "meshes pass the end"},
      {"a huge vertex count", patched(firstMesh + 0x14, 0xFFFFFFF0u), "passes the end of the file"},
      {"a node not finite", patched(tree + 4, 0x7FC00000u), "not finite"},
      {"a light not finite", writer([](RowWriter& w) {
         w.AddLight("x", 2, INFINITY, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
       }),
       "not finite"},
      {"a texture index past the table", writer(nothing, badTexture), "texture index 5"},
      {"a triangle index past the vertices", writer(nothing, badIndex), "triangle index 9"},
      {"a vertex not finite", writer(nothing, notFinite), "not a number"},
  };
  // Some of the bad files fail only after meshes have been read, so the number of live meshes is
  // compared with the one from before the loads to show that a half-built tree is taken down.
  const int32_t meshesBefore = cBaseMesh::sLiveMeshes;
  for (const Case& c : cases) {
    // A new capture for each case, so that the message looked for comes from this load and not
    // from an earlier one.
    DebugCapture capture;
    WorldGeometry world;
    EXPECT_FALSE(world.LoadFromMemory(c.bytes.Data(), c.bytes.Size(), "bad.row")) << c.what;
    EXPECT_TRUE(capture.Contains(c.message)) << c.what << ": " << capture.Text();
    EXPECT_FALSE(world.IsLoaded()) << c.what;
    EXPECT_EQ(world.GetRoot(), nullptr) << c.what;
    EXPECT_EQ(world.GetTextureCount(), 0) << c.what;
    EXPECT_EQ(cBaseMesh::sLiveMeshes, meshesBefore) << c.what;
    EXPECT_EQ(VertexBufferPool::Instance()->GetVerticesInUse(), 0u) << c.what;
    // A world whose load failed can still be asked to draw: it behaves like one that was never
    // loaded and returns 0.
    EXPECT_EQ(world.Render(false), 0) << c.what;
  }

  // A tree deeper than the bound: inner nodes each with one child.
  RowWriter deep;
  const float bounds[6] = {};
  // One inner node more than the bound, each with only its first child, and then a node without
  // children to end the file properly. The depth is therefore the only reason to refuse it.
  for (int i = 0; i < WorldGeometry::kMaxTreeDepth + 1; ++i) deep.Node(0, 1, {0, 0, 10}, bounds, true, false);
  deep.Node(0, 1, {0, 0, 10}, bounds, false, false);
  DebugCapture capture;
  WorldGeometry world;
  EXPECT_FALSE(LoadBytes(world, deep));
  EXPECT_TRUE(capture.Contains("deeper than"));
}

TEST_F(WorldGeometryTest, AMissingFileIsReportedAndALoadReplacesTheLastWorld) {
  WorldGeometry world;
  DebugCapture capture;
  EXPECT_FALSE(world.Load("\\Levels\\None\\World\\None.row"));
  EXPECT_TRUE(capture.Contains("could not be read"));
  const LevelBytes bytes = World({{FacingQuad(0, 0, 10, 1, ~0u)}}).Build();
  Put("World/one.row", bytes.Vector());
  ASSERT_TRUE(world.Load("World\\one.row"));
  // The second load must give back the first world's region. One quad has 4 vertices, so 4 in use
  // means one copy is held; 8 would mean that the old one stayed behind.
  ASSERT_TRUE(world.Load("World\\one.row"));
  EXPECT_EQ(VertexBufferPool::Instance()->GetVerticesInUse(), 4u);
}

// ---------------------------------------------------------------------------
// Lighting

TEST_F(WorldGeometryTest, AmbientAndSunFromTheLightRecords) {
  struct Record {
    const char* name;
    uint32_t type;
    RowVec colour;
  };
  struct Case {
    const char* what;
    std::vector<Record> records;
    cARGB ambient;
    cARGB sun;
  };
  const float k = 1.0f / 255.0f;
  // Without a record the ambient and the sun are both mid grey, and the sun's alpha tells whether
  // there was a sun record: 0 without, 1 with. An ambient of type 1 is subtracted from the sun,
  // (255 - 64) / 255 = 0.749. The last case has the sun first, so the order of the records varies
  // too.
  const Case cases[] = {
      {"none", {}, {0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.0f}},
      {"\"Ambient\" is the ambient record",
       {{"Ambient", 0, {51, 102, 204}}},
       {51 * k, 102 * k, 204 * k, 1.0f},
       {0.5f, 0.5f, 0.5f, 0.0f}},
      {"a sun alone", {{"sun", 0, {255, 0, 51}}}, {0.5f, 0.5f, 0.5f, 1.0f}, {1.0f, 0.0f, 51 * k, 1.0f}},
      {"an ambient of type 1 is taken off the sun",
       {{"ambient", 1, {64, 64, 64}}, {"SUN", 0, {255, 255, 255}}},
       {64 * k, 64 * k, 64 * k, 1.0f},
       {0.749f, 0.749f, 0.749f, 1.0f}},
      {"an ambient of type 0 is not",
       {{"sun", 0, {255, 255, 255}}, {"ambient", 0, {64, 64, 64}}},
       {64 * k, 64 * k, 64 * k, 1.0f},
       {1.0f, 1.0f, 1.0f, 1.0f}},
  };
  // The tolerance of 0.001 covers the expected 0.749, which is 191 / 255 = 0.74902 cut to three
  // places.
  auto near = [](const cARGB& a, const cARGB& b) {
    return std::fabs(a.r - b.r) < 1e-3f && std::fabs(a.g - b.g) < 1e-3f && std::fabs(a.b - b.b) < 1e-3f &&
           std::fabs(a.a - b.a) < 1e-3f;
  };
  for (const Case& c : cases) {
    RowWriter w = World({{FacingQuad(0, 0, 10, 1, ~0u)}});
    for (const Record& r : c.records) w.AddLight(r.name, r.type, 100, {0, 0, 0}, {0, -1, 0}, r.colour);
    WorldGeometry world;
    ASSERT_TRUE(LoadBytes(world, w));
    // Loading only stores the light records. The renderer's colours, and the lights built from
    // other records, come from this separate call.
    world.LoadAmbient();
    EXPECT_TRUE(near(Renderer::GetAmbientColour(), c.ambient)) << c.what;
    EXPECT_TRUE(near(Renderer::GetSunColour(), c.sun)) << c.what;
    // The ambient and sun records feed the renderer's two colours and must not turn up as lights
    // as well.
    EXPECT_EQ(world.GetBuiltLightCount(), 0) << c.what;
  }
  EXPECT_NEAR(Renderer::GetSunDirection().y, -1.0f, 1e-6f) << "the sun record's direction";
  // A world with nothing loaded falls back to a default direction, replacing the one the last case
  // left in the renderer. The values are those of (0, -2, 1) brought to length 1: 2 / sqrt(5) =
  // 0.894427 and 1 / sqrt(5) = 0.447214.
  WorldGeometry empty;
  empty.LoadAmbient();
  EXPECT_NEAR(Renderer::GetSunDirection().y, -0.894427f, 1e-5f);
  EXPECT_NEAR(Renderer::GetSunDirection().z, 0.447214f, 1e-5f);
}

TEST_F(WorldGeometryTest, OtherRecordsBecomeListedLightsUntilFree) {
  RowWriter w = World({{FacingQuad(0, 0, 10, 1, ~0u)}});
  // Type 2 becomes kind 0 and type 3 kind 1. Type 1 and the unknown type 7 both become kind 2, so
  // an unexpected type still yields a light.
  const uint32_t types[] = {2, 3, 1, 7};
  const int32_t kinds[] = {0, 1, 2, 2};
  for (int i = 0; i < 4; ++i) {
    const std::string name = "light" + std::to_string(i);
    w.AddLight(name.c_str(), types[i], 1250.0f, {float(i), 2, 3}, {0, 0, 1}, {255, 51, 0});
  }
  w.AddLight("sun", 0, 0, {0, 0, 0}, {0, -1, 0}, {255, 255, 255});
  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, w));
  world.LoadAmbient();
  // Five records give four lights, since the sun is not one of them. The radius is divided by 100,
  // 1250 to 12.5, and the colour by 255, so 51 becomes 0.2.
  ASSERT_EQ(world.GetBuiltLightCount(), 4);
  EXPECT_EQ(GetLightList()->Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const WorldLight& light = world.GetBuiltLights()[i];
    EXPECT_EQ(light.mKind, kinds[i]) << "type " << types[i];
    EXPECT_EQ(light.mSource, WorldLight::kSourceWorld);
    EXPECT_FLOAT_EQ(light.mRadius, 12.5f);
    EXPECT_FLOAT_EQ(light.mConeAngle, 6.2831855f);
    EXPECT_FLOAT_EQ(light.mColourW, 1.0f);
    EXPECT_FLOAT_EQ(light.mColour.y, 0.2f);
    EXPECT_EQ(light.mPosition.x, float(i));
    // The list refers to the world's own light objects, not to copies, and finds them without
    // regard to case. That is why Free has to take them off the list: an entry left there would
    // point at freed memory.
    EXPECT_EQ(GetLightList()->FindByName(("LIGHT" + std::to_string(i)).c_str()), &light);
  }
  world.Free();
  EXPECT_EQ(GetLightList()->Count(), 0);
}

// ---------------------------------------------------------------------------
// The passes

TEST_F(WorldGeometryTest, OpaqueByTextureThenTranslucentFarToNear) {
  constexpr uint32_t kAlpha = 0x4, kAdd = 0x8;
  RowWriter w;
  for (const char* name : {"white", "white2", "white3"}) w.AddTexture(name, false, true, true, 0, 0);
  // Either flag makes a mesh translucent, which gives three translucent meshes and four opaque
  // ones, spread over both leaves. The textures are mixed within the leaves, so neither file order
  // nor leaf order gives the expected list.
  w.BuildTree(
      {{FacingQuad(0, 0, 20, 1, ~0u, kAlpha), FacingQuad(0, 0, 10, 1, ~0u, 0, 2), FacingQuad(0, 0, 30, 1, ~0u, kAdd),
        FacingQuad(0, 0, 11, 1, ~0u, 0, 0)},
       {FacingQuad(0, 0, 12, 1, ~0u, 0, 1), FacingQuad(0, 0, 40, 1, ~0u, kAlpha), FacingQuad(0, 0, 13, 1, ~0u, 0, 0)}});
  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, w));
  EXPECT_EQ(world.Render(false), 4);
  ASSERT_EQ(world.GetMeshListCount(), 7);
  EXPECT_EQ(world.GetTranslucentCount(), 3);
  // Textures 0 (two meshes, in either order: the sort is not stable), 1
  // and 2, then the translucent ones from far to near.
  std::vector<float> depths = ListedDepths(world);
  // Only the two meshes of texture 0 may change places, so just these are put in order before the
  // comparison. The rest of the list must match as it is.
  std::sort(depths.begin(), depths.begin() + 2);
  EXPECT_EQ(depths, (std::vector<float>{11, 13, 12, 10, 40, 30, 20}));
  // One ascending key orders both groups: opaque meshes by texture, and translucent ones after
  // them with a key that falls as the distance grows.
  for (int32_t i = 1; i < world.GetMeshListCount(); ++i)
    EXPECT_LE(world.GetMeshList()[i - 1].mKey, world.GetMeshList()[i].mKey);
  // The lambda below captures nothing, and can reach this vector only because it is static. A
  // static also outlives one run of the test, hence the clear before use.
  static std::vector<std::pair<float, int32_t>> drawn;  // (z, pass)
  drawn.clear();
  world.SetMeshDrawFunction([](WorldNode*, WorldMesh* mesh, int32_t pass) {
    drawn.push_back({mesh->GetSphereCentre().z, pass});
  });
  EXPECT_EQ(world.RenderAlpha(false), 3);
  EXPECT_EQ(world.RenderAlpha(true), 3) << "the second pass repeats the translucent entries";
  const std::vector<std::pair<float, int32_t>> passes = {{40, 1}, {30, 1}, {20, 1}, {40, 2}, {30, 2}, {20, 2}};
  EXPECT_EQ(drawn, passes);
  drawn.clear();
  EXPECT_EQ(world.Render(true), 7) << "drawing translucent now draws every entry";
  EXPECT_EQ(drawn.size(), 7u);
  EXPECT_EQ(drawn.back().second, 0) << "with the opaque pass";
}

TEST_F(WorldGeometryTest, ATranslucentMeshBeyondTenThousandSortsFirst) {
  RowWriter w;
  w.AddTexture("white", false, true, true, 0, 0);
  RowMesh far = FacingQuad(0, 0, 9990, 20, ~0u, 0x10);
  w.BuildTree({{FacingQuad(0, 0, 10, 1, ~0u), far}});
  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, w));
  // The far plane is moved out to 20000 so that the mesh at z = 9990 is not lost to it, and the
  // view is begun again because Render culls against the current view.
  RenderCamera camera = Camera();
  camera.mFar = 20000.0f;
  ASSERT_TRUE(Renderer::BeginView(camera, nullptr, Renderer::GetBackBufferTexture(), 7));
  world.Render(false);
  ASSERT_EQ(world.GetMeshListCount(), 2);
  // The key falls with distance and has no lower stop, so for this mesh it passes below zero and
  // sorts ahead of the opaque mesh's key.
  EXPECT_LT(world.GetMeshList()[0].mKey, 0.0f);
  EXPECT_EQ(world.GetMeshList()[0].mpMesh->GetSphereCentre().z, 9990.0f);
  // The translucent run starts where the count says, so the opaque pass
  // draws the far mesh and the translucent pass the opaque one.
  EXPECT_EQ(world.GetMeshList()[1].mpMesh->GetSphereCentre().z, 10.0f);
}

TEST_F(WorldGeometryTest, APartlyVisibleLeafTestsEachMesh) {
  // The view spans x = +-z / 2 here: the leaf at z = 10 reaches from x = -3
  // to x = 20 and crosses the right side; its far-right mesh is outside.
  const std::vector<RowMesh> crossing = {FacingQuad(0, 0, 10, 1, ~0u), FacingQuad(19, 0, 10, 1, ~0u)};
  const std::vector<RowMesh> inside = {FacingQuad(-1, 0, 20, 1, ~0u), FacingQuad(1, 0, 20, 1, ~0u)};
  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, World({crossing, inside})));
  // The crossing leaf gives one mesh, since at z = 10 the view ends at x = 5 and the other quad is
  // at 19. The inside leaf gives both of its own, which makes 3.
  EXPECT_EQ(world.Render(false), 3);
  EXPECT_NE(world.GetVisibleLeaves()[0]->mFrustumResult, uint32_t(kFrustumInside));
  EXPECT_EQ(world.GetVisibleLeaves()[1]->mFrustumResult, uint32_t(kFrustumInside));
  // A wholly visible leaf lists its meshes without a test (even a mesh the
  // view would refuse alone).
  WorldNode* leaf = world.GetVisibleLeaves()[1];
  EXPECT_EQ(leaf->mMeshCount, 2u);
}

TEST_F(WorldGeometryTest, LeavesAndMeshesBeyondTheCapsAreNotDrawn) {
  std::vector<std::vector<RowMesh>> leaves;
  for (int i = 0; i < 1100; ++i) {
    // The leaves fill a grid of x from -4.5 to 4.5 and depths from 50 to 60. The view is 25 wide
    // to either side at z = 50, so none is lost to culling and only the cap limits the result.
    const float x = float(i % 10) - 4.5f, y = float(i / 10 % 10) - 4.5f, z = 50.0f + float(i / 100);
    leaves.push_back({FacingQuad(x, y * 0.5f, z, 0.1f, ~0u), FacingQuad(x, y * 0.5f, z + 0.5f, 0.1f, ~0u)});
  }
  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, World(leaves)));
  // The walk stops taking leaves at 1000 of the 1100. With two meshes in each, that gives exactly
  // 2000 list entries.
  EXPECT_EQ(world.Render(false), 2000);
  EXPECT_EQ(world.GetVisibleLeafCount(), 1000);
  EXPECT_EQ(world.GetMeshListCount(), 2000);
}

TEST_F(WorldGeometryTest, AHiddenMeshIsListedButNotDrawnAndUnloadedWorldsDrawNothing) {
  WorldGeometry world;
  EXPECT_EQ(world.Render(false), 0);
  EXPECT_EQ(world.RenderAlpha(true), 0);
  EXPECT_EQ(world.RenderFaceMes(), 0);
  // Flag 0x400000 hides a mesh at the moment of drawing, not when the list is made. So the list's
  // count is 2 while Render, which returns what it drew, gives 1.
  ASSERT_TRUE(LoadBytes(world, World({{FacingQuad(0, 0, 10, 1, ~0u, 0x400000), FacingQuad(0, 0, 12, 1, ~0u)}})));
  EXPECT_EQ(world.Render(false), 1);
  EXPECT_EQ(world.GetMeshListCount(), 2);
}

// A texture animation of the world's table, stepped to a cell of a sheet.
struct SheetAnimator : UvAnimator {
  bool changed = true;
  cUV cell{0.5f, 0.25f};
  bool IsActive() const override { return changed; }
  cUV GetOffset() const override { return cell; }
};
// Global because the resolver is a plain function and the mesh keeps using the animator after
// loading. The test changes it between frames to play the animation by hand.
SheetAnimator gSheet;
UvAnimator* ResolveSheet(const char* name) { return std::strcmp(name, "sheet") == 0 ? &gSheet : nullptr; }

TEST_F(WorldGeometryTest, ADrawnMeshTakesItsTextureAnimationsOffset) {
  RowMesh sign = FacingQuad(0, 0, 10, 1, ~0u);
  // An index into the world's table of texture animations, for the mesh's first texture layer.
  // Entry 0 is the "sheet" added below, which the resolver turns into an animator while the file
  // is loaded.
  sign.animators[0] = 0;
  RowWriter w = World({{sign}});
  w.AddTexAnimName("sheet");
  WorldGeometry::SetTexAnimResolver(&ResolveSheet);
  WorldGeometry world;
  const bool loaded = LoadBytes(world, w);
  // The resolver is shared by all worlds, so it is taken out before the assertion. A failed
  // ASSERT_TRUE leaves the test at once and would otherwise leave it installed for later tests.
  WorldGeometry::SetTexAnimResolver(nullptr);
  ASSERT_TRUE(loaded);
  const WorldMesh* mesh = &world.GetRoot()->mpMeshes[0];
  ASSERT_NE(mesh->GetUvAnimation(), nullptr);
  // Reads the coordinates from the vertex buffer itself, so the checks see what a draw would use
  // and not just the animator's state.
  auto corner = [&](int32_t vertex) {
    VertexStreams streams;
    EXPECT_TRUE(mesh->GetBuffer()->Lock(mesh->GetFirstVertex(), mesh->GetVertexTotal(), &streams));
    return streams.mpTexCoords[0][vertex];
  };
  const cUV first = corner(2);
  Renderer::GetFrameStopwatch()->Update();
  EXPECT_EQ(world.Render(false), 1);
  EXPECT_EQ(corner(2), cUV(first.u + 0.5f, first.v + 0.25f)) << "the sheet's cell shows as the mesh is drawn";
  // A frame in which the animation stands still keeps the cell; the next
  // step moves from the saved coordinates, not the moved ones.
  gSheet.changed = false;
  // The cell is changed while the animator reports no change. The following draw must not pick it
  // up, or the corner would move a frame too early.
  gSheet.cell = cUV(0.0f, 0.5f);
  Renderer::GetFrameStopwatch()->Update();
  world.Render(false);
  EXPECT_EQ(corner(2), cUV(first.u + 0.5f, first.v + 0.25f));
  gSheet.changed = true;
  Renderer::GetFrameStopwatch()->Update();
  world.Render(false);
  // Counted from the saved coordinates, the offset (0, 0.5) alone applies. Added to the moved ones
  // it would give (0.5, 0.75), and the texture would drift further with each step.
  EXPECT_EQ(corner(2), cUV(first.u, first.v + 0.5f));
}

// ---------------------------------------------------------------------------
// Projections

TEST_F(WorldGeometryTest, ProjectionsReachOnlyMeshesInsideTheVolume) {
  // The projector looks down from y = 10 over the origin; one mesh lies
  // under it, one far to the side and one flagged against projections.
  RenderCamera projector;
  projector.mFocalLength = 1.0f;
  projector.mWindowWidth = 1.0f;
  projector.mWindowHeight = 1.0f;
  projector.mNear = 1.0f;
  projector.mFar = 20.0f;
  projector.mEye = {0, 10, 10};
  // The third vector is the direction of view, (0, -1, 0). From the eye at y = 10 a point at y = 0
  // has depth 10, within 1 to 20; y = 40 has depth -30 and y = -15 has depth 25, both outside even
  // with the radius of 1.
  projector.mRotation = cMatrix33({1, 0, 0}, {0, 0, 1}, {0, -1, 0});
  EXPECT_TRUE(WorldGeometry::IsInsideProjector(projector, {0, 0, 10}, 1));
  EXPECT_FALSE(WorldGeometry::IsInsideProjector(projector, {20, 0, 10}, 1));
  EXPECT_FALSE(WorldGeometry::IsInsideProjector(projector, {0, 40, 10}, 1)) << "behind the near plane";
  EXPECT_FALSE(WorldGeometry::IsInsideProjector(projector, {0, -15, 10}, 1)) << "beyond the far plane";

  RowMesh under = FacingQuad(0, 0, 10, 1, ~0u);
  RowMesh refused = FacingQuad(0, 0, 11, 1, ~0u, 0x400);
  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, World({{under, refused}, {FacingQuad(15, 0, 40, 1, ~0u)}})));
  // Projections go to the meshes of the current list, so the world is rendered first. All three
  // meshes are listed, which leaves the volume and the flag 0x400 as the only reasons for a mesh
  // to get no layer.
  world.Render(false);
  ASSERT_EQ(world.GetMeshListCount(), 3);
  const float colour[4] = {1, 0.5f, 0.25f, 0.8f};
  const float fs = 5.0f, fe = 30.0f;
  world.ProjectOntoMeshes(projector, mpWhite, colour, fs, fe, false);
  int32_t projected = 0;
  WorldMesh* target = nullptr;
  for (int32_t i = 0; i < world.GetMeshListCount(); ++i) {
    WorldMesh* mesh = world.GetMeshList()[i].mpMesh;
    projected += mesh->GetProjections().GetLayerCount();
    if (mesh->GetProjections().GetLayerCount()) target = mesh;
  }
  EXPECT_EQ(projected, 1);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetSphereCentre().z, 10.0f);
  // The key packs the colour and both fade distances, so a projection that differs in one of these
  // can be kept in another batch.
  EXPECT_EQ(target->GetProjections().GetKey(), PackProjectionKey(cARGB(1, 0.5f, 0.25f, 0.8f), fs, fe));

  // The flush writes the batch's rows: u and v span 0..1 over the view
  // window, and the fade row is alpha at depth fe - fs and 0 at fe.
  world.RenderMeshBatches();
  // The flush uses up the layers. A projection therefore lasts for one flush and has to be made
  // again for the next.
  EXPECT_EQ(target->GetProjections().GetLayerCount(), 0u);
  float rows[8], fade[4];
  ASSERT_EQ(device->GetVertexShaderConstant(122, rows, 2), Platform::kResultOk);
  ASSERT_EQ(device->GetVertexShaderConstant(131, fade, 1), Platform::kResultOk);
  // Applies one constant row to a point as the dot product with (x, y, z, 1). Registers 122 and
  // 123 hold the rows for u and v, and 131 the one for the fade.
  auto row = [](const float* r, const cVector3& p) { return r[0] * p.x + r[1] * p.y + r[2] * p.z + r[3]; };
  EXPECT_NEAR(row(rows, {0, 0, 10}), 0.5f, 1e-5f);
  EXPECT_NEAR(row(rows + 4, {0, 0, 10}), 0.5f, 1e-5f);
  EXPECT_NEAR(row(rows, {0.25f, 0, 10}), 0.75f, 1e-5f);  // ku = f / sx / near = 1
  // The fade falls in a line over the last fs units before fe: with fs = 5 and fe = 30 it is 0.8
  // at depth 25, drops by 0.16 per unit and reaches 0 at 30.
  EXPECT_NEAR(row(fade, {0, 0, fe - fs}), 0.8f, 1e-5f);
  EXPECT_NEAR(row(fade, {0, 3, fe}), 0.0f, 1e-5f);
}

TEST_F(WorldGeometryTest, RenderProjectionSkipsByKind) {
  RenderCamera projector = Camera();
  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, World({{FacingQuad(0, 0, 10, 1, ~0u), FacingQuad(0, 0, 12, 1, ~0u, 0x100000),
                                       FacingQuad(0, 0, 14, 1, ~0u, 0x400)}})));
  world.Render(false);
  const float values[4] = {1, 1, 1, 1};
  // With the second argument false nothing is drawn. With it true, either kind draws two of the
  // three meshes; the counts alone do not say which one is left out.
  EXPECT_EQ(world.RenderProjection(projector, false, mpWhite, values, 0), 0);
  EXPECT_EQ(world.RenderProjection(projector, true, mpWhite, values, 0), 2);
  EXPECT_EQ(world.RenderProjection(projector, true, mpWhite, values, 1), 2);
}

TEST_F(WorldGeometryTest, PatchWeightsAndOfferedPasses) {
  float w[4];
  // The cubic Bernstein weights at t = 0.25: 0.75^3, 3 * 0.25 * 0.75^2, 3 * 0.25^2 * 0.75 and
  // 0.25^3. They add up to 1, so a patch keeps its place whatever t is.
  CubicPatchWeights(0.25f, w);
  EXPECT_FLOAT_EQ(w[0], 0.421875f);
  EXPECT_FLOAT_EQ(w[1], 0.421875f);
  EXPECT_FLOAT_EQ(w[2], 0.140625f);
  EXPECT_FLOAT_EQ(w[3], 0.015625f);
  const float* cache = GetPatchBlendVectors();
  ASSERT_NE(cache, nullptr);
  // The table holds four weights for each step. Step 0 is wholly the first control point and step
  // 31 wholly the last, so neighbouring patches meet exactly at their shared ends.
  EXPECT_FLOAT_EQ(cache[0], 1.0f);
  EXPECT_FLOAT_EQ(cache[4 * 31 + 3], 1.0f);
  FreePatchBlendVectors();
  uint32_t words[6] = {1, 2, 3, 4, 5, 6};
  ClearPatchStateWords(words);
  for (uint32_t word : words) EXPECT_EQ(word, 0u);

  RowMesh patched = FacingQuad(0, 0, 10, 1, ~0u);
  patched.gridPatches = 1;
  RowWriter w2 = World({{patched, FacingQuad(0, 0, 12, 1, ~0u)}});
  w2.AddFaceMe("a", "white", {0, 0, 10}, {0, 1, 0}, 1, 1, 1, ~0u);
  w2.AddFaceMe("b", "white", {0, 0, 11}, {0, 1, 0}, 0, 1, 1, ~0u);
  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, w2));
  world.Render(false);
  // Render records the meshes with patches and UpdatePatches works the records off, so the count
  // goes from 1 back to 0. The plain mesh makes no record.
  EXPECT_EQ(world.GetPatchRecordCount(), 1);
  world.UpdatePatches(0.016f);
  EXPECT_EQ(world.GetPatchRecordCount(), 0);
  EXPECT_EQ(world.RenderFaceMes(), 4);
}

// A mesh's triangles as drawn: its level, every stream of its vertices and
// its indices.
struct MeshTriangles {
  int32_t level;
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  // Compares the floats exactly, with no tolerance, so a rebuild has to go through the same
  // arithmetic as a load to count as equal.
  bool operator==(const MeshTriangles&) const = default;
};

// Collects a node's own meshes before those of its first and second child. Two worlds loaded from
// the same file give their meshes in the same order, so the results can be compared item by item.
void CollectTriangles(const WorldNode* node, std::vector<MeshTriangles>* out) {
  if (node == nullptr) return;
  for (uint32_t m = 0; m < node->mMeshCount; ++m) {
    const WorldMesh& mesh = node->mpMeshes[m];
    // A mesh without patches has no level of its own.
    const bool patches = mesh.GetGridPatchCount() + mesh.GetStripPatchCount() != 0;
    MeshTriangles t{patches ? mesh.GetLevel() : 0, {}, {}};
    VertexStreams streams;
    EXPECT_TRUE(mesh.GetBuffer()->Lock(mesh.GetFirstVertex(), mesh.GetVertexTotal(), &streams));
    for (uint32_t v = 0; v < mesh.GetVertexTotal(); ++v) {
      const cVector3 &p = streams.mpPositions[v], &n = streams.mpNormals[v];
      t.vertices.insert(t.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, float(streams.mpColours[v])});
      // Buffers differ in how many coordinate sets they have; a set that is not there is null and
      // adds nothing.
      for (const cUV* set : streams.mpTexCoords)
        if (set != nullptr) t.vertices.insert(t.vertices.end(), {set[v].u, set[v].v});
    }
    if (const Platform::IndexBuffer* indices = mesh.GetIndexBuffer())
      t.indices.assign(indices->Data(), indices->Data() + indices->IndexCount());
    out->push_back(std::move(t));
  }
  CollectTriangles(node->mpChildren[0], out);
  CollectTriangles(node->mpChildren[1], out);
}

std::vector<MeshTriangles> Triangles(const WorldGeometry& world) {
  std::vector<MeshTriangles> out;
  CollectTriangles(world.GetRoot(), &out);
  return out;
}

TEST_F(WorldGeometryTest, UpdatePatchesGivesTheTrianglesOfAFreshBuildAtTheNewLevel) {
  RowMesh grid = FacingQuad(0, 0, 10, 1, ~0u);
  grid.gridPatches = 2;
  grid.stripPatches = 1;
  RowMesh strip = FacingQuad(1, 0, 12, 1, ~0u);
  strip.stripPatches = 2;
  strip.textures = {0, 0, kNone};
  // Four meshes in two leaves, two of them with patches. The plain mesh between those two has to
  // survive its neighbours changing size in the shared region.
  const RowWriter writer = World({{grid, FacingQuad(0, 0, 11, 1, ~0u), strip}, {FacingQuad(-1, 0, 14, 1, ~0u)}});
  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, writer));
  // Down (the leaf's region holds the new vertices), up (a new region), the
  // extremes and back to the level of the load.
  for (const int32_t level : {3, 7, 8, 1, WorldGeometry::kTessellationLevel}) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(world.SetTessellationLevel(level));
    // The new level takes effect in stages: setting it changes nothing drawn yet, Render records
    // the meshes with patches, and UpdatePatches then rebuilds them.
    EXPECT_EQ(world.Render(false), 4);
    EXPECT_EQ(world.GetPatchRecordCount(), 2) << "the two meshes with patches";
    world.UpdatePatches(0.016f);
    EXPECT_EQ(world.GetPatchRecordCount(), 0);
    WorldGeometry fresh;
    // The level is set before the load here, so this world is built at it from the start and
    // serves as the reference for the rebuilt one.
    ASSERT_TRUE(fresh.SetTessellationLevel(level));
    ASSERT_TRUE(LoadBytes(fresh, writer));
    const std::vector<MeshTriangles> rebuilt = Triangles(world), built = Triangles(fresh);
    ASSERT_EQ(rebuilt.size(), 4u);
    EXPECT_EQ(rebuilt[0].level, level);
    EXPECT_TRUE(rebuilt == built);
    // The list the rebuild left behind still draws.
    EXPECT_EQ(world.RenderAlpha(false), 0);
    EXPECT_EQ(world.Render(true), 4);
    // The draw above recorded the patched meshes again. Working the records off now lets the next
    // level start from a count of 0.
    world.UpdatePatches(0.016f);
  }
  world.Free();
  EXPECT_EQ(VertexBufferPool::Instance()->GetVerticesInUse(), 0u) << "every region went back to the pool";
  DebugCapture capture;
  // Levels run from 1 to 8. A refused one leaves the current level alone, which is the default
  // because the loop above ended with it, and Free does not reset it.
  EXPECT_FALSE(world.SetTessellationLevel(0));
  EXPECT_FALSE(world.SetTessellationLevel(9));
  EXPECT_TRUE(capture.Contains("tessellation level 9 is not one of 1 to 8"));
  EXPECT_EQ(world.GetTessellationLevel(), WorldGeometry::kTessellationLevel);
}

// Answers no for one node of the tree.
class NodeRefusingRegistry : public WorldRegistryBase {
 public:
  bool IsNodeVisible(const WorldNode* node) const override {
    ++mAsked;
    return node != mpRefused;
  }
  const WorldNode* mpRefused = nullptr;
  mutable int32_t mAsked = 0;
};

TEST_F(WorldGeometryTest, TheTreeWalkAsksTheVisibilitySetAboutNodes) {
  WorldGeometry world;
  ASSERT_TRUE(LoadBytes(world, World({{FacingQuad(0, 0, 10, 1, ~0u)}, {FacingQuad(0, 0, 20, 1, ~0u)}})));
  const WorldNode* root = world.GetRoot();
  ASSERT_EQ(root->mMeshCount, 0u);
  NodeRefusingRegistry registry;
  // The registry is set globally but lives on this test's stack, so it has to be taken out again
  // before the test ends.
  SetCurrentWorldRegistry(&registry);
  struct Case {
    const WorldNode* refused;
    int32_t leaves;
  };
  // Refusing a node drops everything below it: nothing refused leaves 2 leaves, the first child
  // refused leaves 1, and the root refused leaves none.
  const Case cases[] = {{nullptr, 2}, {root->mpChildren[0], 1}, {root, 0}};
  for (const Case& c : cases) {
    registry.mpRefused = c.refused;
    EXPECT_EQ(world.Render(false), c.leaves);
    EXPECT_EQ(world.GetVisibleLeafCount(), c.leaves);
  }
  // A lower bound only. The full walk has three nodes to ask about, and the walk with the root
  // refused ends after one.
  EXPECT_GE(registry.mAsked, 3 + 2 + 1);
  SetCurrentWorldRegistry(nullptr);
}

}  // namespace
}  // namespace worldfxtest
