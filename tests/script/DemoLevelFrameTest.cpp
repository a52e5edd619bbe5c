// The demo level as the start-up loads it (its script run through the
// script bindings), drawn once through a viewport on the software device:
// the first frame equals the golden image, sky, world and fog included.
//
// The golden image is an uncompressed 32-bit Targa file beside this test.
// ZORVEX_UPDATE_GOLDEN=1 writes it anew from the frame instead of comparing
// (look at it before committing it).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "core/lua/Lua.h"
#include "game/session/Session.h"
#include "gui/display/Display.h"
#include "level/LevelScene.h"
#include "level/LevelWorld.h"
#include "render/camera/Camera.h"
#include "script/ScriptBindings.h"
#include "support/GoldenImage.h"
#include "tests/worldfx/WorldFxSupport.h"
#include "world/ObjectList.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/texanim/TexAnims.h"
#include "worldfx/view/ScreenFilterSettings.h"
#include "worldfx/view/SkyDomeModels.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;
// Channels may differ by this much (rounding in the rasteriser's blends).
constexpr int kTolerance = 2;

std::filesystem::path GoldenPath() {
  return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "tests/script/golden/demo_level_first_frame.tga";
}

// Pixels top row first, each 0xAARRGGBB.

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

class DemoLevelFrameTest : public worldfxtest::WorldFxTest {
 protected:
  void SetUp() override {
    mScreenWidth = float(kWidth);
    mScreenHeight = float(kHeight);
    WorldFxTest::SetUp();
    if (HasFatalFailure()) return;
    // The demo level's own files, as make_content.py writes them.
    const std::filesystem::path content = std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "Content";
    for (const char* folder : {"Levels", "SkyDomes", "Smashers", "Settings", "Env"})
      std::filesystem::copy(
          content / folder, mTop / folder,
          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    SetWorldRenderHost(nullptr);
    ASSERT_TRUE(ObjectList::InitDefaults());
    ASSERT_NE(TexAnimManager::Create(), nullptr);
    InstallWorldGeometry();
    ClearLuaGuardFlags();
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
    display = new DisplayManager(4, 0);
  }
  void TearDown() override {
    if (display == nullptr) return WorldFxTest::TearDown();
    delete display;
    GetGameSession().UnloadLevel();
    LevelWorld::SetLoadAllSmashers(false);
    SetLuaRegistrar(nullptr);
    CloseLuaState(0);
    UninstallWorldGeometry();
    TexAnimManager::Destroy();
    ObjectList::Shutdown();
    WorldFxTest::TearDown();
  }

  DisplayManager* display = nullptr;
  cDisplayContext context;
};

TEST_F(DemoLevelFrameTest, TheFirstFrameEqualsTheGoldenImage) {
  // As the start-up script does it.
  lua_State* L = GetLuaState(0);
  ASSERT_EQ(luaL_dostring(L, "StartLoadingScreen('Demo', 0)\nLoadLevel('Demo')\nLoadAllSmashers(false)\n"), 0)
      << lua_tostring(L, -1);
  const LevelWorld* level = GetLevelWorld();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->GetSky(), nullptr) << "the level script loads the sky";
  ASSERT_NE(level->GetSky()->GetModel()->mpModel, nullptr) << "the dome model is found";
  ASSERT_NE(level->GetSky()->GetLayer(0), nullptr);
  ASSERT_NE(level->GetSky()->GetLayer(0)->mpModel, nullptr) << "the cloud model is found";

  Viewport viewport(nullptr, 0);
  viewport.SetRect(cRect(-1, -1, 2, 2));
  viewport.mDisplayState = cDisplayObjectBase::ACTIVE;
  viewport.SetFilterEnabled(false);
  viewport.Update(1.0f / 60.0f);
  // The eye over the start of the floor, looking down it towards the ramp.
  RenderCamera* camera = viewport.GetCameraDirector()->GetRenderCamera();
  ASSERT_NE(camera, nullptr);
  camera->mEye = {0.0f, -4.0f, -20.0f};
  viewport.Render(context);

  std::vector<uint32_t> frame;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) frame.push_back(Pixel(x, y) | 0xFF000000u);
  const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(goldenimage::WriteTarga(GoldenPath(), kWidth, kHeight, frame));
    GTEST_SKIP() << "golden image written to " << GoldenPath();
  }
  std::vector<uint32_t> golden;
  ASSERT_TRUE(goldenimage::ReadTarga(GoldenPath(), kWidth, kHeight, &golden))
      << GoldenPath() << " is missing or not a " << kWidth << " x " << kHeight << " Targa file";
  int differing = 0;
  for (size_t i = 0; i < frame.size(); ++i) {
    bool same = true;
    for (int shift : {0, 8, 16})
      same = same && std::abs(Channel(frame[i], shift) - Channel(golden[i], shift)) <= kTolerance;
    if (!same && differing++ < 5)
      ADD_FAILURE() << "pixel (" << i % kWidth << ", " << i / kWidth << "): " << std::hex << frame[i] << ", golden "
                    << golden[i];
  }
  EXPECT_EQ(differing, 0);
}

// The session as the level's script functions see it: the level's fog and
// sky, and the one viewport under test as viewport 0.
class OneViewportHost : public LevelRenderHost {
 public:
  int32_t GetViewportCount() override { return mpViewport != nullptr ? 1 : 0; }
  Viewport* GetViewport(int32_t index) override { return index == 0 ? mpViewport : nullptr; }
  ScreenFilterSettings& GetFilterSettings() override { return GetGameSession().GetFilterSettings(); }
  Viewport* mpViewport = nullptr;
};

// The same view with the level's fog applied through Fog.ApplySettings and
// the screen filter switched on by script, with the level script's filter
// values.
TEST_F(DemoLevelFrameTest, TheFrameWithFogAppliedAndTheFilterOnEqualsItsGolden) {
  lua_State* L = GetLuaState(0);
  ASSERT_EQ(luaL_dostring(L, "StartLoadingScreen('Demo', 0)\nLoadLevel('Demo')\nLoadAllSmashers(false)\n"), 0)
      << lua_tostring(L, -1);
  WorldRenderHost& previous = GetWorldRenderHost();
  OneViewportHost host;
  SetWorldRenderHost(&host);
  Viewport viewport(nullptr, 0);
  host.mpViewport = &viewport;
  viewport.SetRect(cRect(-1, -1, 2, 2));
  viewport.mDisplayState = cDisplayObjectBase::ACTIVE;
  viewport.SetFilterEnabled(false);
  const bool ran = luaL_dostring(L, "Fog.ApplySettings()\nFilterEffectsOn(0)\n") == 0;
  const bool filtered = viewport.IsFilterEnabled();
  const ScreenFilterSettings filter = host.GetFilterSettings();
  viewport.Update(1.0f / 60.0f);
  RenderCamera* camera = viewport.GetCameraDirector()->GetRenderCamera();
  if (camera != nullptr) {
    camera->mEye = {0.0f, -4.0f, -20.0f};
    viewport.Render(context);
  }
  host.mpViewport = nullptr;
  SetWorldRenderHost(&previous);
  ASSERT_TRUE(ran) << lua_tostring(L, -1);
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(filtered);
  EXPECT_EQ(filter.mIntensity, 0.8f) << "the level script's intensity";
  EXPECT_NE(camera->mFog, 0) << "the level's fog is on";

  const std::filesystem::path path =
      std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "tests/script/golden/demo_level_fog_filter.tga";
  std::vector<uint32_t> frame;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) frame.push_back(Pixel(x, y) | 0xFF000000u);
  const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(goldenimage::WriteTarga(path, kWidth, kHeight, frame));
    GTEST_SKIP() << "golden image written to " << path;
  }
  std::vector<uint32_t> golden;
  ASSERT_TRUE(goldenimage::ReadTarga(path, kWidth, kHeight, &golden)) << path;
  int differing = 0;
  for (size_t i = 0; i < frame.size(); ++i) {
    bool same = true;
    for (int shift : {0, 8, 16})
      same = same && std::abs(Channel(frame[i], shift) - Channel(golden[i], shift)) <= kTolerance;
    if (!same && differing++ < 5)
      ADD_FAILURE() << "pixel (" << i % kWidth << ", " << i / kWidth << "): " << std::hex << frame[i] << ", golden "
                    << golden[i];
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
