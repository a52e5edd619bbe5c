// The loading pages and the doors drawn on the software device at 160 x 120
// with solid-colour textures and the fixture font (its glyphs are blocks):
// the front end's doors half shut over the main menu state (no page), the
// level loading page at its first frame and after one second, and the
// vehicle change's loader page. The loading pages are drawn by the loading
// screen's own frame (DrawFrame: stopwatch, present, the page's update and
// its view), stepped by the test with a stopwatch of 1/60 s a tick, never
// by time. Each equals its golden image (ZORVEX_UPDATE_GOLDEN=1 writes
// them anew).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/shell/Shell.h"
#include "frontend/loading/Loading.h"
#include "frontend/spine/Spine.h"
#include "gui/GuiDrawSupport.h"
#include "support/GoldenImage.h"

namespace {

constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;
constexpr int kTolerance = 2;

std::filesystem::path Golden(const char* name) {
  return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")) / "tests/frontend/loading/golden" / name;
}

// The loading screen's frame with a stopwatch of one refresh a tick and no
// pads.
class SteppedServices : public LoadingScreenServices {
 public:
  void Run(LoadingScreenCall call) override {
    if (call != LoadingScreenCall::kPollPads) LoadingScreenServices::Run(call);
  }
  float TickStopwatch() override { return 1.0f / 60.0f; }
};

class LoadingGoldenTest : public guitest::GuiDrawTest {
 protected:
  LoadingGoldenTest() {
    mScreenWidth = float(kWidth);
    mScreenHeight = float(kHeight);
  }
  void SetUp() override {
    guitest::GuiDrawTest::SetUp();
    if (HasFatalFailure()) return;
    UseFixtureFont();
    mText.SetFontRegister(&mFont, 1);
    const std::string strings =
        "LEVEL_NEWYORK BAB\nLEVEL_LOADING AB\nINFOTAINMENT_MESSAGE_1 AB AB\nINFOTAINMENT_MESSAGE_2 AB AB\n"
        "INFOTAINMENT_MESSAGE_3 AB AB\nINFOTAINMENT_MESSAGE_4 AB AB\nINFOTAINMENT_MESSAGE_5 AB AB\n"
        "INFOTAINMENT_MESSAGE_6 AB AB\nINFOTAINMENT_MESSAGE_7 AB AB\nINFOTAINMENT_MESSAGE_8 AB AB\n"
        "INFOTAINMENT_MESSAGE_9 AB AB\nINFOTAINMENT_MESSAGE_10 AB AB\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    ResetLoadingTips();
    Texture("gui/transitiondoor_left", 8, 8, 0xFFB02020u);
    Texture("gui/transitiondoor_right", 8, 8, 0xFF2040B0u);
    Texture("gui/loading_bg", 8, 8, 0xFF203020u);
    Texture("gui/bike_chain_narrow", 8, 8, 0xFF808080u);
    Texture("gui/character_air", 8, 8, 0xFFE0E0E0u);
    Texture("gui/frontend_loading", 8, 8, 0xFFE0C000u);
    Atlas("gui/loading_bikes_anim_off", 0xFF505050u);
    Atlas("gui/loading_bikes_anim_on", 0xFFF0B000u);
  }
  void TearDown() override {
    GetStringTable()->Unload();
    ResetLoadingTips();
    guitest::GuiDrawTest::TearDown();
  }
  void Atlas(const char* name, uint32_t argb) {
    std::vector<guitest::BoxSpec> boxes;
    const char* frames[] = {"rider1", "rider2", "rider3", "rider4", "rider 5"};
    for (int i = 0; i < 5; ++i) boxes.push_back({frames[i], i * 6, 0, 6, 8});
    Put(std::string(name) + ".bed", guitest::BoxFile(32, 8, boxes));
    Texture(name, 32, 8, argb);
  }
  void Compare(const char* name) {
    std::vector<uint32_t> captured;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) captured.push_back(Pixel(x, y) | 0xFF000000u);
    const std::filesystem::path path = Golden(name);
    const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(goldenimage::WriteTarga(path, kWidth, kHeight, captured));
      return;
    }
    std::vector<uint32_t> golden;
    ASSERT_TRUE(goldenimage::ReadTarga(path, kWidth, kHeight, &golden)) << path;
    int differing = 0;
    for (size_t i = 0; i < captured.size(); ++i) {
      for (int shift : {0, 8, 16}) {
        if (std::abs(int((golden[i] >> shift) & 0xFF) - int((captured[i] >> shift) & 0xFF)) > kTolerance) {
          if (differing++ < 5) ADD_FAILURE() << name << ": pixel (" << i % kWidth << ", " << i / kWidth << ")";
          break;
        }
      }
    }
    EXPECT_EQ(differing, 0) << name;
  }
  // The page drawn by the loading screen's frame, frames times.
  void DrawFrames(cDisplayObject* page, int frames) {
    SteppedServices services;
    cLoadingScreen screen(&services);
    screen.SetPage(page);
    for (int i = 0; i < frames; ++i) screen.DrawFrame();
    screen.SetPage(nullptr);
  }
};

// Shown as its creators show it: on at once (the display owns it).
template <typename Page>
Page* Shown(DisplayManager* manager, Page* page) {
  page->SetAvailable(true);
  page->SetVisible(true);
  EXPECT_TRUE(manager->AddObject(page, 0x30));
  return page;
}

TEST_F(LoadingGoldenTest, TheLevelLoadingPageAtItsFirstFrameAndAfterOneSecond) {
  auto* page = Shown(mManager, new cLevelLoadingPage("IDLOADER", "gui/loading_bg", 3));
  DrawFrames(page, 1);
  Compare("level_loading_first_frame.tga");
  DrawFrames(page, 60);
  Compare("level_loading_one_second.tga");
}

TEST_F(LoadingGoldenTest, TheVehicleChangesLoaderPage) {
  auto* page = Shown(mManager, new cLoaderPage("BAB AB"));
  DrawFrames(page, 15);
  Compare("loader_page.tga");
}

TEST_F(LoadingGoldenTest, TheFrontEndDoorsHalfShut) {
  Put("Init/goat.bog", rendertest::MakeBog(32, 4, 4, 1, guitest::Solid(4, 4, 0xFF402010u)));
  ResetFrontEndStateWords();
  cStateMachine machine(kFrontEndMachineName);
  cFrontEndState* state = cFrontEndState::CreateByIndex(kFrontEndStateMainMenu, nullptr);
  ASSERT_NE(state, nullptr);
  ASSERT_TRUE(machine.ChangeState(state));
  GetFrontEndDoors().mDoorsEnabled = 1;
  state->RequestStateChange(state->mPageID, 29, nullptr);
  // Two steps of 1/8 s: a progress of 0.5, the doors half way in.
  for (int i = 0; i < 2; ++i) machine.Update(0.125f);
  mManager->Update(0.0f);
  Fill(0xFF000000u);
  mManager->Render();
  Compare("doors_half_shut.tga");
  ResetFrontEndStateWords();
}

}  // namespace
