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
#include "game/session/GameSession.h"
#include "gui/display/Display.h"
#include "level/LevelScene.h"
#include "level/LevelWorld.h"
#include "render/camera/Camera.h"
#include "script/ScriptBindings.h"
#include "tests/worldfx/WorldFxSupport.h"
#include "world/ObjectList.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/texanim/TexAnims.h"
#include "worldfx/view/SkyDomeModels.h"
#include "worldfx/view/Viewport.h"

namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;
// Channels may differ by this much (rounding in the rasteriser's blends).
constexpr int kTolerance = 2;

std::filesystem::path GoldenPath() {
  return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "tests/script/golden/demo_level_first_frame.tga";
}

// Pixels top row first, each 0xAARRGGBB.
bool WriteTarga(const std::filesystem::path& path, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 2;  // uncompressed true colour
  bytes[12] = kWidth & 0xFF;
  bytes[13] = kWidth >> 8;
  bytes[14] = kHeight & 0xFF;
  bytes[15] = kHeight >> 8;
  bytes[16] = 32;
  bytes[17] = 0x28;  // top-left origin, 8 alpha bits
  for (uint32_t p : pixels)
    for (int shift : {0, 8, 16, 24}) bytes.push_back(uint8_t(p >> shift));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

bool ReadTarga(const std::filesystem::path& path, std::vector<uint32_t>* pixels) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() != 18 + 4 * kWidth * kHeight || bytes[2] != 2 || bytes[16] != 32 || (bytes[17] & 0x20) == 0 ||
      bytes[12] + 256u * bytes[13] != kWidth || bytes[14] + 256u * bytes[15] != kHeight)
    return false;
  pixels->clear();
  for (size_t at = 18; at < bytes.size(); at += 4)
    pixels->push_back(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24);
  return true;
}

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
    ASSERT_TRUE(WriteTarga(GoldenPath(), frame));
    GTEST_SKIP() << "golden image written to " << GoldenPath();
  }
  std::vector<uint32_t> golden;
  ASSERT_TRUE(ReadTarga(GoldenPath(), &golden))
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

}  // namespace
