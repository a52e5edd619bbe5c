// The game session's loading page through the front end's hooks: the level
// loading page "IDLOADER" shown on the running loading thread with the
// session's stored values, shown once however often it is asked, taken off
// and the thread stopped at the end of loading; the vehicle change's loader
// page with its text; and a level unloaded under a page still shown stops
// the thread before the display deletes the page.
#include <gtest/gtest.h>

#include <string>

#include "core/shell/Shell.h"
#include "frontend/loading/Loading.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/display/Display.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

class LoadingHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string strings = "VEHICLE_CHANGE_MINI_CAR Into the car\nLEVEL_CANCUN Cancun\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    mManager = new DisplayManager(4, 0);
    InstallLoadingScreen();
  }
  void TearDown() override {
    ShutdownLoadingScreen();
    delete mManager;
    GetStringTable()->Unload();
  }
  DisplayManager* mManager = nullptr;
};

TEST_F(LoadingHooksTest, TheSessionShowsTheLevelLoadingPageOnTheThreadUntilTheEndOfLoading) {
  GameSession& session = GetGameSession();
  ASSERT_TRUE(session.SetLevel("gui/loading_demo", 0));
  session.ShowLevelLoadingPage();
  cLoadingScreen* screen = LoadingScreen::Existing();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->IsRunning());
  auto* page = dynamic_cast<cLevelLoadingPage*>(screen->GetPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(mManager->FindObject("IDLOADER"), page);
  EXPECT_EQ(page->mLevel, 0);
  EXPECT_STREQ(page->mBackground.Text(), "gui/loading_demo");
  // Asked again while shown: the same page.
  session.ShowLevelLoadingPage();
  EXPECT_EQ(screen->GetPage(), page);
  session.CloseLoadingPage();
  EXPECT_FALSE(screen->IsRunning());
  EXPECT_EQ(screen->GetPage(), nullptr);
  // Off the display: invisible now, deleted once off.
  cDisplayObject* left = mManager->FindObject("IDLOADER");
  if (left != nullptr) {
    EXPECT_FALSE(left->IsVisible());
  }
  EXPECT_FALSE(session.IsLoadingPageShown());
}

TEST_F(LoadingHooksTest, TheVehicleChangeShowsTheLoaderPageWithItsText) {
  GetLoadingScreenHooks()->ShowLoaderPage("VEHICLE_CHANGE_MINI_CAR");
  cLoadingScreen* screen = LoadingScreen::Existing();
  ASSERT_NE(screen, nullptr);
  auto* page = dynamic_cast<cLoaderPage*>(screen->GetPage());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(GetLoadingScreenHooks()->IsRunning());
  EXPECT_STREQ(page->mpText->mpTextStrategy->GetText(), "Into the car");
  GetGameSession().CloseLoadingPage();
  EXPECT_FALSE(GetLoadingScreenHooks()->IsRunning());
}

TEST_F(LoadingHooksTest, AnUnloadUnderAShownPageStopsTheThreadFirst) {
  GameSession& session = GetGameSession();
  ASSERT_TRUE(session.SetLevel("", 0xFFFFFFFFu));
  session.ShowLevelLoadingPage();
  // A level is set up under the page, and its script never ends loading.
  session.StartLoadingScreen();
  ASSERT_TRUE(GetLoadingScreenHooks()->IsRunning());
  session.UnloadLevel();
  EXPECT_FALSE(GetLoadingScreenHooks()->IsRunning());
  EXPECT_FALSE(session.IsLoadingPageShown());
  EXPECT_EQ(mManager->FindObject("IDLOADER"), nullptr);
}

}  // namespace
