// The demo level drawn through the multiplayer viewports on the software
// device: both two-way splits, three with the black filler over the fourth
// quarter, and four quarters, each viewport from a camera of its own. Each
// frame equals its golden image (ZORVEX_UPDATE_GOLDEN=1 writes them anew).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "core/lua/Lua.h"
#include "game/modes/Modes.h"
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
#include "worldfx/view/Viewport.h"

namespace {

// SetUp gives this size to the base fixture before the base's own SetUp runs, and Compare reads
// back the same 128 by 96 pixels, so changing it means writing the golden images anew.
constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;
// Allowed difference per 8-bit channel: a golden value of 100 accepts 98 to 102.
constexpr int kTolerance = 2;

// The result is signed so that subtracting two channels can go below zero before std::abs.
int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// A test calls DrawSplit once, which loads the level, draws one frame and hands it to Compare;
// mFrame then keeps the pixels for further checks.
class SplitScreenFrameTest : public worldfxtest::WorldFxTest {
 protected:
  void SetUp() override {
    mScreenWidth = float(kWidth);
    mScreenHeight = float(kHeight);
    WorldFxTest::SetUp();
    // A fatal assertion in the base's SetUp returns only from that function, so it has to be asked
    // for here.
    if (HasFatalFailure()) return;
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
    // SetUp creates the display last, so null means it stopped early, and only the base is torn
    // down.
    if (display == nullptr) return WorldFxTest::TearDown();
    GetGameSession().UnloadLevel();
    delete display;
    GetGameSetup().Reset();
    LevelWorld::SetLoadAllSmashers(false);
    SetLuaRegistrar(nullptr);
    CloseLuaState(0);
    UninstallWorldGeometry();
    TexAnimManager::Destroy();
    ObjectList::Shutdown();
    WorldFxTest::TearDown();
  }

  // The level with the game setup's multiplayer viewports, drawn once;
  // icon: the tag game's icon model, placed where both first views see it.
  void DrawSplit(int32_t players, uint32_t horizontal, const char* golden, const char* icon = nullptr) {
    if (icon != nullptr)
      std::filesystem::copy(std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "Content" / "Pickups",
                            mTop / "Pickups", std::filesystem::copy_options::recursive);
    // The setup is filled before the script runs, because CreateMPViewports works from it.
    GameSetup& setup = GetGameSetup();
    setup.mMissionType = 7;
    setup.mPlayerCount = players;
    setup.mHorizontalSplit = horizontal;
    lua_State* L = GetLuaState(0);
    // The commands form one chunk, so an error in one stops those after it and leaves its message
    // on top of the Lua stack.
    ASSERT_EQ(luaL_dostring(L,
                            "StartLoadingScreen('Demo', 0)\nLoadLevel('Demo')\nLoadAllSmashers(false)\n"
                            "CreateMPViewports()\n"),
              0)
        << lua_tostring(L, -1);
    GameSession& session = GetGameSession();
    // The loop below indexes both the viewports and the four eyes by player, so players must not
    // exceed four.
    ASSERT_EQ(session.GetViewportCount(), players);
    // Each viewport looks down the floor from its own place.
    const cVector3 eyes[4] = {
        {0.0f, -4.0f, -20.0f}, {-12.0f, -2.0f, -10.0f}, {12.0f, -6.0f, -5.0f}, {0.0f, 4.0f, -40.0f}};
    for (int32_t i = 0; i < players; ++i) {
      Viewport* viewport = session.GetViewport(i);
      viewport->mDisplayState = cDisplayObjectBase::ACTIVE;
      viewport->Update(1.0f / 60.0f);
      RenderCamera* camera = viewport->GetCameraDirector()->GetRenderCamera();
      ASSERT_NE(camera, nullptr);
      // The eye is set after Update so that nothing in that step can overwrite it.
      camera->mEye = eyes[i];
    }
    if (cDisplayObject* filler = display->FindObject("BLANK_VIEWPORT_FILLER"))
      filler->mDisplayState = cDisplayObjectBase::ACTIVE;
    if (icon != nullptr) {
      GetPartyWorld().LoadIcon(icon);
      GetPartyWorld().PlaceIcon(cVector3(-4.0f, -3.0f, -8.0f), 0.6f, false);
    }
    display->Render();
    // The icon is freed before Compare, so a failed comparison cannot leave it loaded.
    if (icon != nullptr) GetPartyWorld().FreeIcon();
    Compare(golden);
  }

  void Compare(const char* name) {
    const std::filesystem::path path =
        std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "tests/script/golden" / name;
    std::vector<uint32_t> frame;
    // Pixels are stored row by row, and alpha is forced to opaque so that only colour matters.
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) frame.push_back(Pixel(x, y) | 0xFF000000u);
    const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(goldenimage::WriteTarga(path, kWidth, kHeight, frame));
      // The skip returns from Compare at once, leaving mFrame empty.
      GTEST_SKIP() << "golden image written to " << path;
    }
    std::vector<uint32_t> golden;
    ASSERT_TRUE(goldenimage::ReadTarga(path, kWidth, kHeight, &golden)) << path << " is missing";
    int differing = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
      bool same = true;
      for (int shift : {0, 8, 16})
        same = same && std::abs(Channel(frame[i], shift) - Channel(golden[i], shift)) <= kTolerance;
      // The counter rises for every differing pixel but only the first five are reported: with 12
      // differing, five messages appear and the final check shows 12. Index 300 is pixel (44, 2).
      if (!same && differing++ < 5)
        ADD_FAILURE() << "pixel (" << i % kWidth << ", " << i / kWidth << "): " << std::hex << frame[i] << ", golden "
                      << golden[i];
    }
    EXPECT_EQ(differing, 0);
    // Reached even when pixels differ, since the expectation above does not return.
    mFrame = frame;
  }

  DisplayManager* display = nullptr;
  std::vector<uint32_t> mFrame;
};

TEST_F(SplitScreenFrameTest, TwoAboveEachOther) { DrawSplit(2, 1, "split_two_stacked.tga"); }

// A horizontal value of 0 puts the views side by side; 1 stacks them.
TEST_F(SplitScreenFrameTest, TwoSideBySide) { DrawSplit(2, 0, "split_two_side_by_side.tga"); }

TEST_F(SplitScreenFrameTest, ThreeWithTheFourthQuarterBlack) {
  DrawSplit(3, 1, "split_three.tga");
  // A skip or fatal failure inside DrawSplit does not end this test body, so an empty frame must
  // stop it before indexing. The loops then sample rows 49 to 91 and columns 65 to 121.
  if (mFrame.empty()) return;
  // The bottom right quarter is the filler's black, whatever the scene.
  for (uint32_t y = kHeight / 2 + 1; y < kHeight; y += 7)
    for (uint32_t x = kWidth / 2 + 1; x < kWidth; x += 7) EXPECT_EQ(mFrame[y * kWidth + x] & 0xFFFFFFu, 0u);
}

// The tag game's icon over the two views.
TEST_F(SplitScreenFrameTest, TagIconOverTwoViews) { DrawSplit(2, 1, "split_tag_icon.tga", "Tag_Icon.rom"); }

TEST_F(SplitScreenFrameTest, TheftIconOverTwoViews) { DrawSplit(2, 1, "split_theft_icon.tga", "Theft_Icon.rom"); }

// Four players use every entry of the eye table.
TEST_F(SplitScreenFrameTest, FourQuarters) { DrawSplit(4, 1, "split_four.tga"); }

}  // namespace
