// The level's world in the scene pass: a small world drawn through the level
// world and a viewport, and the scene steps that reach it.
#include "level/LevelScene.h"

#include "gui/DisplayManager.h"
#include "gui/cDisplayContext.h"
#include "level/LevelWorld.h"
#include "render/RenderCamera.h"
#include "tests/worldfx/WorldFxSupport.h"
#include "tools/level/writers/RowWriter.h"
#include "world/WorldHooks.h"
#include "worldfx/geometry/WorldGeometry.h"
#include "worldfx/view/Viewport.h"

namespace worldfxtest {
namespace {

constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A quad facing the camera at the origin (which looks along +z) in the
// plane z = cz, its front towards the camera.
RowMesh FacingQuad(float cx, float cy, float cz, float half, uint32_t colour, uint32_t flags = 0,
                   uint32_t texture = 0) {
  return RowMesh::Quad({cx - half, cy - half, cz}, {cx - half, cy + half, cz}, {cx + half, cy + half, cz},
                       {cx + half, cy - half, cz}, colour, texture, flags);
}

// A writer with the texture "white" and a tree of the given leaves.
RowWriter World(const std::vector<std::vector<RowMesh>>& leaves) {
  RowWriter w;
  w.AddTexture("white", false, true, true, 0, 0);
  w.BuildTree(leaves);
  return w;
}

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

TEST_F(WorldThroughViewportTest, TheHooksReachTheWorld) {
  WorldGeometryHooks& hooks = GetWorldGeometryHooks();
  WorldGeometry* world = hooks.Create();
  ASSERT_NE(world, nullptr);
  RowWriter w = World({{FacingQuad(0, 0, 10, 1, ~0u)}});
  w.AddInstance("SCENERY a", "", {0, 0, 0}, {1, 1, 1}, kIdentity, 0);
  w.AddBox("LAMP01", {1, 2, 3}, {1, 1, 1}, kIdentity);
  const LevelBytes bytes = w.Build();
  Put("World/hooks.row", bytes.Vector());
  ASSERT_TRUE(hooks.Load(world, "World\\hooks.row"));
  EXPECT_EQ(hooks.GetObjectCount(world), 1);
  EXPECT_NE(hooks.GetObjectRecords(world), nullptr);
  ASSERT_EQ(hooks.GetLightCount(world), 1);
  EXPECT_STREQ(hooks.GetLights(world)[0].mName, "LAMP01");
  hooks.FreeObjectRecords(world);
  EXPECT_EQ(hooks.GetObjectCount(world), 0);
  EXPECT_EQ(hooks.Render(world), 1);
  EXPECT_EQ(hooks.RenderAlpha(world, true), 0);
  hooks.Delete(world);
  EXPECT_TRUE(HasSceneStep(SceneStep::kWorldOpaque) && HasSceneStep(SceneStep::kWorldTranslucent) &&
              HasSceneStep(SceneStep::kWorldTranslucentLate) && HasSceneStep(SceneStep::kMeshBatches));
}


}  // namespace
}  // namespace worldfxtest
