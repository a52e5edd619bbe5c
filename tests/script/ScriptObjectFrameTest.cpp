// The demo level with the demo spinner made by its script in front of the
// camera (its model turned by the shared rotation and raised by its bob),
// drawn once through a viewport on the software device: the frame equals
// the golden image. ZORVEX_UPDATE_GOLDEN=1 writes it anew.
#include <cmath>
#include <cstdlib>
#include <filesystem>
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
#include "render/model/Model.h"
#include "script/ScriptBindings.h"
#include "script/object/ScriptObject.h"
#include "support/GoldenImage.h"
#include "tests/worldfx/WorldFxSupport.h"
#include "world/ObjectList.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/texanim/TexAnims.h"
#include "worldfx/view/Viewport.h"

namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;
constexpr int kTolerance = 2;

std::filesystem::path GoldenPath() {
  return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "tests/script/golden/spinner_frame.tga";
}

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

class FixedFrames : public ScriptObjectWorld {
 public:
  uint32_t frame = 0;
  float GetFrameTime() override { return 0.25f; }
  bool IsPaused() override { return false; }
};

class ScriptObjectFrameTest : public worldfxtest::WorldFxTest {
 protected:
  void SetUp() override {
    mScreenWidth = float(kWidth);
    mScreenHeight = float(kHeight);
    WorldFxTest::SetUp();
    if (HasFatalFailure()) return;
    const std::filesystem::path content = std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "Content";
    for (const char* folder : {"Levels", "SkyDomes", "Smashers", "Settings", "Env", "Objects", "scripts"})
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
    SetScriptObjectWorld(&mFrames);
    display = new DisplayManager(4, 0);
  }
  void TearDown() override {
    if (display == nullptr) return WorldFxTest::TearDown();
    delete display;
    GetGameSession().UnloadLevel();
    ObjectList::DeleteAutoDeleteEntities();
    ClearScriptTables();
    SetScriptObjectWorld(nullptr);
    LevelWorld::SetLoadAllSmashers(false);
    SetLuaRegistrar(nullptr);
    CloseLuaState(0);
    UninstallWorldGeometry();
    TexAnimManager::Destroy();
    ObjectList::Shutdown();
    WorldFxTest::TearDown();
  }

  FixedFrames mFrames;
  DisplayManager* display = nullptr;
  cDisplayContext context;
};

TEST_F(ScriptObjectFrameTest, TheSpinnerIsDrawnTurnedAndRaised) {
  lua_State* L = GetLuaState(0);
  ASSERT_EQ(luaL_dostring(L,
                          "StartLoadingScreen('Demo', 0)\nLoadLevel('Demo')\nLoadAllSmashers(false)\n"
                          "Spinner = Object.CreateScriptedObject('levels/Demo/Spinner', 0, -6, -8)\n"),
            0)
      << lua_tostring(L, -1);
  lua_getglobal(L, "Spinner");
  auto* spinner = static_cast<ScriptObject*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  ASSERT_NE(ScriptObject::Find(spinner), nullptr);
  ASSERT_NE(spinner->mpModel, nullptr);
  ASSERT_NE(spinner->mpModel->mpModel, nullptr) << "the spinner's model is loaded";
  for (int i = 0; i < 2; ++i) {
    ++mFrames.frame;
    ObjectList::UpdateRenderables();
  }
  // Turned by the shared rotation (1.5 rad/s for 0.5 s) and raised by the bob.
  EXPECT_NEAR(spinner->mpModel->mMatrix.row[0].x, std::cos(0.75f), 1e-3f);
  EXPECT_GT(spinner->mpModel->mPosition.y, -6.0f);

  Viewport viewport(nullptr, 0);
  viewport.SetRect(cRect(-1, -1, 2, 2));
  viewport.mDisplayState = cDisplayObjectBase::ACTIVE;
  viewport.SetFilterEnabled(false);
  viewport.Update(1.0f / 60.0f);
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
  ASSERT_TRUE(goldenimage::ReadTarga(GoldenPath(), kWidth, kHeight, &golden)) << GoldenPath();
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
