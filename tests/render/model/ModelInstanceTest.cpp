// Model instances: the per-frame visibility cache, the world's visibility
// test, reflections, counted and borrowed models, bones, and collision
// triangles from ink (through hooks that record what physics would get).
#include "render/model/ModelInstance.h"

#include <memory>

#include "Kiln/Stopwatch.h"
#include "render/mesh/Mesh.h"
#include "render/model/ModelManager.h"
#include "render/model/cModel.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"
#include "support/DebugCapture.h"
#include "tests/render/ModelFixtures.h"
#include "tests/render/ViewTestSupport.h"

// The hooks store what they are given in these records.
struct CollisionTriangle {
  // World-space corners: the instance has already applied its matrix and position when the hook
  // gets them.
  cVector3 mCorners[3];
  uint32_t mMaterial;
};
class CollisionTriMesh {
 public:
  // Borrowed from the build call. Deleting the mesh leaves the array alone; it goes back through
  // the triangle hook.
  CollisionTriangle* mpTriangles = nullptr;
  int32_t mCount = 0;
  int32_t mLeafSize = 0;
};

namespace rendertest {
namespace {

// The live counts go up on creation and down on deletion, so 0 means that the calls were paired.
// The build count only rises.
struct Recorder {
  int32_t liveTriangles = 0, liveMeshes = 0, builds = 0;
};
// A global, because the hooks are lambdas without captures and have no other place to count.
Recorder gRecorder;

// The entries are matched to the hook table by position: make, free and fill triangles, then make,
// free and build a mesh.
const InstanceCollisionHooks kRecordingHooks = {
    [](int32_t count) {
      // One is added for an array, whatever its length. The empty parentheses zero it, so a
      // triangle that was not filled in has material 0 instead of a stray value.
      ++gRecorder.liveTriangles;
      return new CollisionTriangle[size_t(count)]();
    },
    [](CollisionTriangle* t) {
      // Counted even for a null pointer, so a needless free drives the count below 0 and fails
      // TearDown.
      --gRecorder.liveTriangles;
      delete[] t;
    },
    [](CollisionTriangle* t, int32_t i, const cVector3& a, const cVector3& b, const cVector3& c, uint32_t material) {
      t[i] = {{a, b, c}, material};
    },
    [] {
      ++gRecorder.liveMeshes;
      return new CollisionTriMesh;
    },
    [](CollisionTriMesh* m) {
      --gRecorder.liveMeshes;
      delete m;
    },
    [](CollisionTriMesh* m, CollisionTriangle* t, int32_t count, int32_t leaf) {
      ++gRecorder.builds;
      m->mpTriangles = t;
      m->mCount = count;
      m->mLeafSize = leaf;
    },
};

// Compares axis by axis with a tolerance, since rotated and scaled corners carry float rounding.
void ExpectNear(const cVector3& a, const cVector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Gives a test an open view, current managers and an empty instance with an identity matrix.
// TearDown doubles as a leak check: once the instance is gone, no collision data may be live and
// no model may still be referenced.
class ModelInstanceTest : public ShaderRendererTest {
 protected:
  void SetUp() override {
    ShaderRendererTest::SetUp();
    Start();
    Put("Init/Missing.bog", MakeBog(32, 1, 1, 1, Bytes(4, 0xFF)));
    SetTextureManager(&textures);
    SetModelManager(&models);
    textures.GetSearchPaths().AddPath(".");
    models.GetSearchPaths().AddPath(".");
    // The recorder outlives a test, so counts left by a failed one would spill into the next.
    gRecorder = {};
    SetInstanceCollisionHooks(&kRecordingHooks);
    // Opened here because Render needs a camera to test and draw against.
    ASSERT_TRUE(Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 7));
    instance = std::make_unique<ModelInstance>();
    instance->mMatrix = kMatrix33Identity;
  }
  void TearDown() override {
    // Destroyed first, while the recording hooks and the model manager are still set, so that its
    // collision data and its model reference go back through them.
    instance.reset();
    EXPECT_EQ(gRecorder.liveTriangles, 0);
    EXPECT_EQ(gRecorder.liveMeshes, 0);
    SetInstanceCollisionHooks(nullptr);
    Renderer::SetWorldVisibility(nullptr);
    // Drops models whose count has reached 0. One that stays was loaded or shared without a
    // matching release.
    models.PurgeUnreferenced();
    EXPECT_EQ(models.GetCount(), 0u);
    SetTextureManager(nullptr);
    SetModelManager(nullptr);
    ShaderRendererTest::TearDown();
  }
  // A quad of half size 0.5 facing the camera, as "m.rom".
  void PutQuad(const std::string& name = "m.rom") {
    RomSpec spec;
    RomMeshSpec m;
    m.textures = {kNoIndex, kNoIndex, kNoIndex};
    // Both triangles wind the same way, so culling keeps or drops the quad as a whole.
    m.triangles = {{0, 2, 1}, {1, 2, 3}};
    for (uint32_t i = 0; i < 4; ++i) {
      RomVertexSpec v;
      // Bit 0 of the index picks the side in x and bit 1 the side in y: vertex 1 is (0.5, -0.5)
      // and vertex 2 is (-0.5, 0.5).
      v.position = {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, 0};
      m.vertices.push_back(v);
    }
    spec.meshes = {m};
    Put(name, BuildRom(spec));
  }
  // Gives 0 for a model the manager does not know as well as for an entry without references.
  uint32_t References(const cModel* model) const {
    const ModelEntry* entry = models.FindEntry(model);
    return entry ? entry->mReferences : 0;
  }

  cTextureManager textures;
  ModelManager models{16};
  std::unique_ptr<ModelInstance> instance;
};

TEST_F(ModelInstanceTest, TheVisibilityCacheBelongsToOneFrame) {
  PutQuad();
  ASSERT_EQ(instance->LoadModel("m.rom", 0, 0, nullptr, 0), 1);
  EXPECT_EQ(instance->mManaged, 1u);
  // Two draws in one frame widen the cached range instead of replacing it: 5 and then 2 leave
  // nearest 2 and farthest 5.
  for (float z : {5.0f, 2.0f}) {
    instance->mPosition = cVector3(0, 0, z);
    ASSERT_EQ(instance->Render(kRenderFrustumTest), 1);
  }
  EXPECT_EQ(instance->mDrawnThisFrame, 1u);
  EXPECT_FLOAT_EQ(instance->mNearestDepth, 2.0f);
  EXPECT_FLOAT_EQ(instance->mFarthestDepth, 5.0f);
  EXPECT_FLOAT_EQ(instance->mDepth, 2.0f);
  EXPECT_EQ(instance->mFrameStamp, Renderer::GetFrameNumber());

  // Moves on to the next frame, so the instance's stamp no longer matches and the cache starts
  // afresh. Without this the old 2 and 5 would remain.
  Renderer::GetFrameStopwatch()->Update();
  instance->mPosition = cVector3(0, 0, 4);
  ASSERT_EQ(instance->Render(kRenderFrustumTest), 1);
  EXPECT_FLOAT_EQ(instance->mNearestDepth, 4.0f);
  EXPECT_FLOAT_EQ(instance->mFarthestDepth, 4.0f);

  // Behind the camera: not drawn; the new frame's cache says so.
  Renderer::GetFrameStopwatch()->Update();
  instance->mPosition = cVector3(0, 0, -4);
  EXPECT_EQ(instance->Render(kRenderFrustumTest), 0);
  EXPECT_EQ(instance->mFrustumResult, 1u);
  EXPECT_EQ(instance->mDrawnThisFrame, 0u);
  // The starting value of the nearest depth, so large that a real depth replaces it.
  EXPECT_EQ(instance->mNearestDepth, 9e30f);
}

TEST_F(ModelInstanceTest, TheWorldVisibilityTestComesFirst) {
  struct Visibility : WorldVisibility {
    bool instanceAnswer = false;
    // A value that no cell in this test has, so a cell that was really asked about shows.
    int32_t cellAsked = -2;
    bool IsInstanceVisible(const ModelInstance&) override { return instanceAnswer; }
    bool IsCellVisible(int32_t cell) override {
      cellAsked = cell;
      return cell == 3;
    }
  } world;
  PutQuad();
  ASSERT_EQ(instance->LoadModel("m.rom", 0, 0, nullptr, 0), 1);
  // Well inside the view, so a refusal below comes from the world's answer and not from the
  // frustum.
  instance->mPosition = cVector3(0, 0, 5);
  // Cleared by hand so that the 1 expected below must have been written by this Render.
  instance->mFrustumResult = 0;
  // The object lives on this test's stack; TearDown withdraws the pointer before another test can
  // render.
  Renderer::SetWorldVisibility(&world);
  EXPECT_EQ(instance->Render(kRenderFrustumTest), 0);
  EXPECT_EQ(instance->mFrustumResult, 1u);
  instance->mWorldCell = 4;
  EXPECT_EQ(instance->Render(kRenderFrustumTest), 0);
  EXPECT_EQ(world.cellAsked, 4);
  // The instance answer is still false, so once a cell is set the cell's answer decides.
  instance->mWorldCell = 3;
  EXPECT_EQ(instance->Render(kRenderFrustumTest), 1);
}

TEST_F(ModelInstanceTest, AReflectionPlaneThroughThePositionDrawsNothing) {
  PutQuad();
  ASSERT_EQ(instance->LoadModel("m.rom", 0, 0, nullptr, 0), 1);
  instance->mPosition = cVector3(0, 0, 5);
  // An empty log shows that the refusal comes before any device state is touched.
  device->EnableCallLog(1024);
  device->ClearCallLog();
  // The instance stands at x = 0, so its distance from the plane is the plane's constant alone: 0
  // and exactly one radius are refused, two radii are drawn.
  EXPECT_EQ(instance->RenderReflected(cPlane({1, 0, 0}, 0), kRenderFrustumTest), 0);
  const float radius = instance->mpModel->GetBoundingRadius();
  EXPECT_EQ(instance->RenderReflected(cPlane({1, 0, 0}, radius), kRenderFrustumTest), 0) << "s = radius";
  EXPECT_EQ(device->CallLogSize(), 0u);
  EXPECT_EQ(instance->RenderReflected(cPlane({1, 0, 0}, 2 * radius), kRenderFrustumTest), 1);
}

TEST_F(ModelInstanceTest, BorrowedModelsAreNotReleasedCountedOnesAre) {
  PutQuad("a.rom");
  PutQuad("b.rom");
  cModel* shared = models.LoadModel("b.rom", 0, 0, nullptr, 0, 0, 0);
  ASSERT_NE(shared, nullptr);
  // Setting a model takes no reference, so the Release that follows must not give one back.
  instance->SetModel(shared);
  instance->Release();
  EXPECT_EQ(References(shared), 1u);
  EXPECT_TRUE(shared->IsLoaded());

  ASSERT_EQ(instance->LoadModel("a.rom", 0, 0, nullptr, 0), 1);
  cModel* first = instance->mpModel;
  EXPECT_EQ(References(first), 1u);
  // A second load gives the first model back to the manager.
  ASSERT_EQ(instance->LoadModel("b.rom", 0, 0, nullptr, 0), 1);
  // The instance held the one reference to a.rom, so its entry goes at once. b.rom now has two,
  // the test's own and the instance's.
  EXPECT_EQ(models.FindEntry(first), nullptr);
  EXPECT_EQ(References(shared), 2u);
  // A load that fails still drops the model held before, which takes b.rom back to the test's
  // reference.
  EXPECT_EQ(instance->LoadModel("missing.rom", 0, 0, nullptr, 0), 0);
  EXPECT_EQ(instance->mpModel, nullptr);
  EXPECT_EQ(References(shared), 1u);
  models.ReleaseModel(shared);
}

TEST_F(ModelInstanceTest, BoneCopiesStopAtTheInstancesBones) {
  PutQuad("s.rom");
  Put("s.bas", BuildBas({{{0, 0, 0}, {0, 0, 0, 1}, 1}, {{0, 1, 0}, {0, 0, 0, 1}, 1}, {{0, 2, 0}, {0, 0, 0, 1}, 0}}));
  ASSERT_EQ(instance->LoadModel("s.rom", kModelSkinned, 0, nullptr, 0), 1);
  ASSERT_EQ(instance->mBoneCount, 3u);
  // An instance whose bone array is shorter than the skeleton.
  instance->mpBones.Reset();
  instance->mpBones.Reset(new BasBone[2]);
  // The count bounds the copy. The skeleton still has 3 bones, and a loop over those would write
  // past this array of 2.
  instance->mBoneCount = 2;
  instance->UpdateBoneMatrices();
  EXPECT_EQ(instance->mpBones[1].mLinkCode, instance->mpModel->GetSkeleton()->GetBone(1).mLinkCode);
  instance->Release();
  EXPECT_EQ(instance->mBoneCount, 0u);
  EXPECT_EQ(instance->mpBones, nullptr);
}

TEST_F(ModelInstanceTest, CollisionFromTheModelsInkIsInTheWorld) {
  PutQuad();
  Put("m.ink", BuildInk(0xCEFDAB, {{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, {{{1, 1, 1}, {2, 1, 1}, {1, 1, 2}}}}));
  ASSERT_EQ(instance->LoadModel("m.rom", kModelLoadInk, 0, nullptr, 0), 1);
  ASSERT_EQ(instance->mpModel->GetInkTriangleCount(), 2);
  instance->mPosition = cVector3(10, 20, 30);
  instance->mMatrix = cMatrix33::RotationY(1.5707964f);
  // Just the low byte of either argument survives: 0x107 gives 0x07 and 0x1234 gives 0x34, which
  // moves up to 0x3400, together 0x3407.
  instance->BuildCollisionMesh(0x107, 0x1234);
  ASSERT_EQ(instance->mCollisionTriangleCount, 2);
  ASSERT_NE(instance->mpCollisionMesh, nullptr);
  EXPECT_EQ(instance->mpCollisionMesh->mCount, 2);
  EXPECT_EQ(instance->mpCollisionMesh->mLeafSize, 10);
  const CollisionTriangle& t = instance->mpCollisionTriangles[1];
  // Corners are row vectors, multiplied from the left and then moved by the position. The second
  // corner of the second triangle is not at the origin, so the rotation shows.
  ExpectNear(t.mCorners[1], cVector3(2, 1, 1) * instance->mMatrix + instance->mPosition);
  EXPECT_EQ(t.mMaterial, 0x3407u) << "surface in bits 0-7, the flags' low byte in 8-15";
  // Built again: the old triangles go, one mesh stays.
  instance->BuildCollisionMesh(1, 0);
  // Counts arrays: one array holds both triangles.
  EXPECT_EQ(gRecorder.liveTriangles, 1);
  EXPECT_EQ(gRecorder.liveMeshes, 1);
  EXPECT_EQ(gRecorder.builds, 2);
}

TEST_F(ModelInstanceTest, InkFilesGiveTrianglesAfterTheirChecks) {
  instance->mPosition = cVector3(1, 2, 3);
  instance->mScale = 2.0f;
  // The matrix carries the scale as well, which is why the load divides it out again.
  instance->mMatrix = Matrix3::Scaled(kMatrix33Identity, 2.0f);
  const std::vector<std::array<V3, 3>> one = {{{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}}};
  {
    DebugCapture capture;
    // An unexpected magic number gives a warning, and the triangles are still used.
    Put("odd.ink", BuildInk(0xABCDEF, one));
    EXPECT_TRUE(instance->LoadInk("odd.ink"));
    EXPECT_TRUE(capture.Contains("Dodgy Magic in INK file odd.ink (abcdef)")) << capture.Text();
    ASSERT_EQ(instance->mCollisionTriangleCount, 1);
    // Corner x matrix / scale + position.
    ExpectNear(instance->mpCollisionTriangles[0].mCorners[0], cVector3(3, 2, 3));
    EXPECT_EQ(instance->mpCollisionTriangles[0].mMaterial, 0u);
  }
  struct Case {
    const char* name;
    Bytes file;
    float scale;
    const char* message;
  };
  Bytes nan = BuildInk(0xCEFDAB, one);
  // Little-endian bytes of 0x7FC0FFFF, a float that is not a number, written over one coordinate.
  nan[12] = 0xFF;
  nan[13] = 0xFF;
  nan[14] = 0xC0;
  nan[15] = 0x7F;
  const Case cases[] = {
      {"count past the file", BuildInk(0xCEFDAB, one, 2), 2.0f, "claims 2 triangles"},
      {"scale 0", BuildInk(0xCEFDAB, one), 0.0f, "no collision triangles built"},
      {"not a number", nan, 2.0f, "not a number"},
      {"too short", Bytes(6, 0), 2.0f, "too short"},
  };
  for (const Case& c : cases) {
    DebugCapture capture;
    // Scale 0 has to be refused because the corners are divided by it.
    instance->mScale = c.scale;
    Put("bad.ink", c.file);
    EXPECT_FALSE(instance->LoadInk("bad.ink")) << c.name;
    EXPECT_TRUE(capture.Contains(c.message)) << c.name << ": " << capture.Text();
    EXPECT_EQ(instance->mCollisionTriangleCount, 1) << c.name << ": the triangles of odd.ink stay";
  }
  // A count of 0 builds nothing and says nothing.
  DebugCapture capture;
  // An empty but well-formed file still returns false, since no mesh comes of it.
  Put("empty.ink", BuildInk(0xCEFDAB, {}));
  EXPECT_FALSE(instance->LoadInk("empty.ink"));
  EXPECT_TRUE(capture.Text().empty());
  // Without hooks nothing is built (and nothing dropped).
  SetInstanceCollisionHooks(nullptr);
  instance->mScale = 1.0f;
  Put("good.ink", BuildInk(0xCEFDAB, one));
  EXPECT_FALSE(instance->LoadInk("good.ink"));
  // Put back before TearDown, so that the triangles of odd.ink are freed by the hooks that counted
  // them.
  SetInstanceCollisionHooks(&kRecordingHooks);
  EXPECT_EQ(instance->mCollisionTriangleCount, 1);
}

}  // namespace
}  // namespace rendertest
