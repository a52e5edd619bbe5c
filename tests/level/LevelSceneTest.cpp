// The level's world in the scene pass: a small world drawn through the level
// world and a viewport; the scene steps, the projection onto the world and
// the render host that reach the level.
#include "level/LevelScene.h"

#include "anim/AnimHooks.h"
#include "gui/display/Display.h"
#include "level/LevelWorld.h"
#include "render/camera/Camera.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"
#include "tests/worldfx/RowFixtures.h"
#include "tests/worldfx/WorldFxSupport.h"
#include "tools/level/writers/RowWriter.h"
#include "world/WorldHooks.h"
#include "world/WorldRegistry.h"
#include "worldfx/geometry/WorldGeometry.h"
#include "worldfx/view/Viewport.h"

namespace worldfxtest {
namespace {

using rowfixtures::FacingQuad;
using rowfixtures::World;

class WorldGeometryTest : public WorldFxTest {
 protected:
  void SetUp() override {
    WorldFxTest::SetUp();
    ASSERT_TRUE(Renderer::BeginView(Camera(), nullptr, Renderer::GetBackBufferTexture(), 7));
  }
};

// ---------------------------------------------------------------------------
// Through the level world and a viewport

class WorldThroughViewportTest : public WorldGeometryTest {
 protected:
  void SetUp() override {
    WorldGeometryTest::SetUp();
    display = new DisplayManager(4, 0);
    InstallWorldGeometry();
  }
  void TearDown() override {
    UninstallWorldGeometry();
    delete display;
    WorldGeometryTest::TearDown();
  }
  DisplayManager* display = nullptr;
  cDisplayContext context;
};

TEST_F(WorldThroughViewportTest, ASmallWorldMatchesComputedPixels) {
  const uint32_t red = 0xFFC00000u, green = 0xFF00C000u, glass = 0x800000C0u;
  RowWriter w;
  w.AddTexture("white", false, true, true, 0, 0);
  // Unlit colours: a white ambient and a black sun.
  w.AddLight("ambient", 0, 0, {0, 0, 0}, {0, 0, 0}, {255, 255, 255});
  w.AddLight("sun", 0, 0, {0, 0, 0}, {0, -1, 0}, {0, 0, 0});
  w.BuildTree({{FacingQuad(-1.5f, 0, 10, 1.5f, red)},
               {FacingQuad(1.5f, 0, 20, 3.0f, green)},
               {FacingQuad(1.5f, 0, 15, 1.0f, glass, 0x4)}});
  LevelWorld level;
  WorldGeometry* world = level.GetWorldGeometry();
  ASSERT_NE(world, nullptr);
  const LevelBytes bytes = w.Build();
  ASSERT_TRUE(world->LoadFromMemory(bytes.Data(), bytes.Size(), "demo.row"));
  world->LoadAmbient();

  Viewport viewport(nullptr, 0);
  viewport.SetRect(cRect(-1, -1, 2, 2));
  viewport.mDisplayState = cDisplayObjectBase::ACTIVE;
  viewport.SetFilterEnabled(false);
  viewport.Render(context);
  EXPECT_EQ(world->GetMeshListCount(), 3);

  // Focal 0.8 and window 0.9333 x 0.7 on a 64 x 48 screen: a point (x, z)
  // lands on pixel column (1 + 1.714 x / z) x 32; the clear is opaque black.
  struct Sample {
    uint32_t x;
    uint32_t expected;
    const char* what;
  };
  const Sample samples[] = {
      {2, 0xFF000000u, "the clear colour"},
      {20, red, "the near wall"},
      {37, BlendOver(glass, green), "the glass over the far wall"},
      {43, green, "the far wall alone"},
  };
  for (const Sample& s : samples)
    EXPECT_TRUE(rendertest::Near(Pixel(s.x, 24), s.expected, 2, true))
        << s.what << ": " << std::hex << Pixel(s.x, 24) << " expected " << s.expected;
}

// The scene steps and the blood trail's projection reach the current level's
// world; the host answers with the level's fog and sky.
TEST_F(WorldThroughViewportTest, TheSceneStepsTheProjectionAndTheHostReachTheLevel) {
  EXPECT_TRUE(HasSceneStep(SceneStep::kWorldOpaque) && HasSceneStep(SceneStep::kWorldTranslucent) &&
              HasSceneStep(SceneStep::kWorldTranslucentLate) && HasSceneStep(SceneStep::kMeshBatches));
  LevelFog fog;
  EXPECT_FALSE(GetWorldRenderHost().GetLevelFog(&fog)) << "no level";

  LevelWorld level;
  WorldGeometry* world = level.GetWorldGeometry();
  ASSERT_NE(world, nullptr);
  const LevelBytes bytes = World({{FacingQuad(0, 0, 10, 1, ~0u)}}).Build();
  ASSERT_TRUE(world->LoadFromMemory(bytes.Data(), bytes.Size(), "hooks.row"));
  EXPECT_EQ(level.Render(), 1);

  // The projector looks down on the quad, as the blood trail's does.
  RenderCamera projector;
  projector.mFocalLength = 1.0f;
  projector.mWindowWidth = 1.0f;
  projector.mWindowHeight = 1.0f;
  projector.mNear = 1.0f;
  projector.mFar = 20.0f;
  projector.mEye = {0, 10, 10};
  projector.mRotation = cMatrix33({1, 0, 0}, {0, 0, 1}, {0, -1, 0});
  ProjectWorldTexture(projector, mpWhite, cARGB(1, 1, 1, 0.5f), 20.0f, 30.0f, 0);
  WorldMesh* mesh = world->GetMeshList()[0].mpMesh;
  EXPECT_EQ(mesh->GetProjections().GetLayerCount(), 1u);
  EXPECT_EQ(mesh->GetProjections().GetKey(), PackProjectionKey(cARGB(1, 1, 1, 0.5f), 20.0f, 30.0f));

  level.EnableFog(true);
  level.SetFogDistance(20, 180);
  level.SetFogRange(0.25f, 1);
  level.SetFogDensity(0.5f);
  ASSERT_TRUE(GetWorldRenderHost().GetLevelFog(&fog));
  EXPECT_EQ(fog.mEnable, 1);
  EXPECT_EQ(fog.mStart, 20.0f);
  EXPECT_EQ(fog.mEnd, 180.0f);
  EXPECT_EQ(fog.mMinimum, 0.25f);
  EXPECT_EQ(fog.mDensity, 0.5f);
  EXPECT_EQ(GetWorldRenderHost().GetSky(), nullptr) << "no sky loaded";
  ASSERT_TRUE(level.LoadSkyDome("none"));
  EXPECT_EQ(GetWorldRenderHost().GetSky(), level.GetSky());
}

// The view set-up selects the camera box that holds the eye; the world
// meshes and model instances hidden from that box are not drawn. Box A (at
// the origin) hides the green wall, instance 2 and box B; box B (5 back)
// hides the red wall and instance 1. Outside every box all is drawn.
class WorldLevelScene : public RenderScene {
 public:
  void DrawScene(const RenderCamera&) override {
    if (LevelWorld* level = GetLevelWorld()) level->Render();
  }
};

TEST_F(WorldThroughViewportTest, EachCameraBoxDrawsWhatItSees) {
  const uint32_t red = 0xFFC00000u, green = 0xFF00C000u, black = 0xFF000000u;
  const cMatrix33 axes({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  WorldRegistry registry;
  CameraBox* a = registry.AddCamBox(cOBBox({0, 0, 0}, axes, {2, 2, 2}), 1.0f);
  CameraBox* b = registry.AddCamBox(cOBBox({0, 0, -5}, axes, {2, 2, 2}), 1.0f);
  ASSERT_TRUE(a != nullptr && b != nullptr);
  a->mMeshBits.Set(2, false);
  a->mInstanceBits.Set(2, false);
  a->mCamBoxBits.Set(2, false);
  b->mMeshBits.Set(1, false);
  b->mInstanceBits.Set(1, false);
  SetCurrentWorldRegistry(&registry);

  // One leaf: the red wall is mesh 1, the green wall mesh 2.
  RowWriter w;
  w.AddTexture("white", false, true, true, 0, 0);
  w.AddLight("ambient", 0, 0, {0, 0, 0}, {0, 0, 0}, {255, 255, 255});
  w.AddLight("sun", 0, 0, {0, 0, 0}, {0, -1, 0}, {0, 0, 0});
  w.BuildTree({{FacingQuad(-1.5f, 0, 10, 1.5f, red), FacingQuad(1.5f, 0, 10, 1.5f, green)}});
  LevelWorld level;
  WorldGeometry* world = level.GetWorldGeometry();
  ASSERT_NE(world, nullptr);
  const LevelBytes bytes = w.Build();
  ASSERT_TRUE(world->LoadFromMemory(bytes.Data(), bytes.Size(), "boxes.row"));
  world->LoadAmbient();
  ModelInstance first, second, inBoxB;
  registry.RegisterInstance(&first);
  registry.RegisterInstance(&second);
  inBoxB.mWorldCell = registry.FindCamBox({0, 0, -5});
  ASSERT_EQ(inBoxB.mWorldCell, 1);
  WorldVisibility* visibility = Renderer::GetWorldVisibility();
  ASSERT_NE(visibility, nullptr) << "the level scene answers the instances' question";

  struct Case {
    float eyeZ;
    int32_t box;
    uint32_t left, right;
    bool first, second, inBoxB;
  };
  const Case cases[] = {
      {0.0f, 0, red, black, true, false, false},
      {-5.0f, 1, black, green, false, true, true},
      {-10.0f, -1, red, green, true, true, true},
  };
  WorldLevelScene scene;
  for (const Case& c : cases) {
    RenderCamera camera = Camera();
    camera.mEye = {0, 0, c.eyeZ};
    ASSERT_TRUE(Renderer::BeginView(camera, &scene, Renderer::GetBackBufferTexture(), 15));
    EXPECT_EQ(registry.GetCurrentCamBox(), c.box) << "eye at z " << c.eyeZ;
    EXPECT_TRUE(rendertest::Near(Pixel(26, 24), c.left, 2, true))
        << "eye at z " << c.eyeZ << std::hex << " left " << Pixel(26, 24);
    EXPECT_TRUE(rendertest::Near(Pixel(38, 24), c.right, 2, true))
        << "eye at z " << c.eyeZ << std::hex << " right " << Pixel(38, 24);
    EXPECT_EQ(visibility->IsInstanceVisible(first), c.first) << "eye at z " << c.eyeZ;
    EXPECT_EQ(visibility->IsInstanceVisible(second), c.second) << "eye at z " << c.eyeZ;
    EXPECT_EQ(visibility->IsCellVisible(inBoxB.mWorldCell), c.inBoxB) << "eye at z " << c.eyeZ;
  }
  SetCurrentWorldRegistry(nullptr);
}

}  // namespace
}  // namespace worldfxtest
