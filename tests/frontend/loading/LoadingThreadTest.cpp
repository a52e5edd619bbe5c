// The real pages on the real loading thread, drawn on the software device
// with the screen's own device calls: the level loading page (jittering
// caption, ticker, bikes, doors), the vehicle change's loader page and the
// front end's doors, each over many start and stop cycles, and the end of
// loading broadcast from the main thread while the thread draws. Nothing is
// asserted about what a frame shows or how many frames there are (that
// depends on timing); these cases are for ThreadSanitizer (tools/tsan.sh)
// and check only what holds whatever the timing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Pads.h"
#include "Platform/System.h"
#include "core/shell/Shell.h"
#include "frontend/loading/Loading.h"
#include "game/controls/Controls.h"
#include "gui/GuiDrawSupport.h"
#include "gui/widgets/Widgets.h"

namespace {

class LoadingThreadTest : public guitest::GuiDrawTest {
 protected:
  LoadingThreadTest() {
    mScreenWidth = 160.0f;
    mScreenHeight = 120.0f;
  }
  void SetUp() override {
    guitest::GuiDrawTest::SetUp();
    if (HasFatalFailure()) return;
    UseFixtureFont();
    mText.SetFontRegister(&mFont, 1);
    std::string strings = "LEVEL_NEWYORK BAB\nLEVEL_LOADING AB\n";
    for (int i = 1; i <= 10; ++i) strings += "INFOTAINMENT_MESSAGE_" + std::to_string(i) + " AB AB\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    ResetLoadingTips();
    for (const char* name : {"gui/transitiondoor_left", "gui/transitiondoor_right", "gui/loading_bg",
                             "gui/bike_chain_narrow", "gui/character_air", "gui/frontend_loading"}) {
      Texture(name, 8, 8, 0xFF808080u);
    }
    for (const char* name : {"gui/loading_bikes_anim_off", "gui/loading_bikes_anim_on"}) {
      std::vector<guitest::BoxSpec> boxes;
      const char* frames[] = {"rider1", "rider2", "rider3", "rider4", "rider 5"};
      for (int i = 0; i < 5; ++i) boxes.push_back({frames[i], i * 6, 0, 6, 8});
      Put(std::string(name) + ".bed", guitest::BoxFile(32, 8, boxes));
      Texture(name, 32, 8, 0xFFF0B000u);
    }
  }
  void TearDown() override {
    LoadingScreen::Destroy();
    GetStringTable()->Unload();
    ResetLoadingTips();
    guitest::GuiDrawTest::TearDown();
  }
  // Shown as its creators show it: on at once (the display owns it).
  cDisplayObject* Shown(cDisplayObject* page) {
    page->SetAvailable(true);
    page->SetVisible(true);
    EXPECT_TRUE(mManager->AddObject(page, 0x30));
    return page;
  }
  // Runs until the thread has drawn a frame more (a frame of its own, not
  // one begun before the start).
  static void WaitForFrames(cLoadingScreen* screen, uint32_t frames) {
    const uint32_t target = screen->GetFrameCount() + frames;
    while (screen->GetFrameCount() < target) Platform::YieldThread();
  }
  // cycles starts and stops with the page; every other run waits for a
  // frame, the others stop at once.
  static void Cycle(cLoadingScreen* screen, int cycles) {
    for (int cycle = 0; cycle < cycles; ++cycle) {
      ASSERT_TRUE(screen->Start()) << cycle;
      if (cycle % 2 == 0) WaitForFrames(screen, 1);
      ASSERT_TRUE(screen->Stop()) << cycle;
    }
  }
};

const cDisplayMessage kEndOfLoading("shizzle", 16, 0, 0xD00D, 0, 0.0f, "");

TEST_F(LoadingThreadTest, TheLevelLoadingPageTakesTheEndOfLoadingWhileTheThreadDrawsIt) {
  auto* page = static_cast<cLevelLoadingPage*>(Shown(new cLevelLoadingPage("IDLOADER", "gui/loading_bg", 3)));
  ASSERT_NE(page->mpTip, nullptr);
  cLoadingScreen* screen = LoadingScreen::Get();
  ASSERT_NE(screen, nullptr);
  screen->SetPage(page);
  Cycle(screen, 20);
  ASSERT_TRUE(screen->Start());
  WaitForFrames(screen, 2);
  // As the session's end of loading: the broadcast, the page off, the stop.
  EXPECT_TRUE(mManager->BroadcastMessage(kEndOfLoading));
  WaitForFrames(screen, 2);
  ASSERT_TRUE(screen->Stop());
  EXPECT_FALSE(page->mpTip->IsVisible());
  screen->SetPage(nullptr);
  mManager->RemoveObject(page, 0);
}

TEST_F(LoadingThreadTest, TheLoaderPageAndTheDoorsOverManyCycles) {
  cLoadingScreen* screen = LoadingScreen::Get();
  ASSERT_NE(screen, nullptr);
  for (cDisplayObject* page : {Shown(new cLoaderPage("BAB AB")), Shown(new cTransitionDoors())}) {
    screen->SetPage(page);
    Cycle(screen, 20);
    ASSERT_TRUE(screen->Start());
    WaitForFrames(screen, 3);
    EXPECT_TRUE(mManager->BroadcastMessage(kEndOfLoading));
    ASSERT_TRUE(screen->Stop());
    screen->SetPage(nullptr);
    mManager->RemoveObject(page, 0);
  }
}

// The main thread's loading work touches what the thread's frames use too:
// the level's rumble switched on and the motors stopped (the thread polls the
// pads each frame), HUD labels setting the text renderer's font and scale
// (the page draws text), textures made and given back (the thread binds its
// own through the same state cache).
TEST_F(LoadingThreadTest, TheMainThreadsLoadingWorkBesideTheThreadsFrames) {
  auto* page = static_cast<cLevelLoadingPage*>(Shown(new cLevelLoadingPage("IDLOADER", "gui/loading_bg", 3)));
  cLoadingScreen* screen = LoadingScreen::Get();
  ASSERT_NE(screen, nullptr);
  screen->SetPage(page);
  Platform::ResetPads();
  ASSERT_TRUE(Platform::SetPadConnected(0, true));
  ASSERT_TRUE(StartPadManager(0.2f));
  PadManager* pads = GetPadManager();
  Put("gui/passing.bog", rendertest::MakeBog(32, 8, 8, 1, guitest::Solid(8, 8, 0xFF00FF00u)));
  const float pen = mText.mX;

  for (int cycle = 0; cycle < 4; ++cycle) {
    ASSERT_TRUE(screen->Start());
    for (int i = 0; i < 40; ++i) {
      // Nested guards: the master switch stops every motor through SetMotor.
      pads->SetRumbleMaster(i % 3 != 0 ? 1u : 0u);
      pads->SetMotor(0, i % 2, 0.9f);
      pads->EnablePortRumble(1, {0, 0});
      EXPECT_TRUE(pads->StopMotorsNow()) << cycle << " " << i;
      mText.mpFont = mText.GetFontRegister(i % 2);
      mText.mXScale = mText.mYScale = i % 2 == 0 ? 0.5f : 1.0f;
      cTexture* passing = mTextures.LoadTexture("gui/passing", 32768, 1, 0, -1);
      ASSERT_NE(passing, nullptr);
      EXPECT_TRUE(mTextures.FreeTexture(passing));
      if (i % 10 == 0) WaitForFrames(screen, 1);
    }
    ASSERT_TRUE(screen->Stop());
    uint16_t left = 1, right = 1;
    ASSERT_TRUE(Platform::GetPadMotors(0, &left, &right));
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(right, 0u);
    // The thread's text drew with its own state: the shared pen stayed put.
    EXPECT_EQ(mText.mX, pen);
  }
  StopPadManager();
  Platform::ResetPads();
  screen->SetPage(nullptr);
  mManager->RemoveObject(page, 0);
}

}  // namespace
