// The main menu drawn once its list has slid in (one second of frames),
// with the demo content's level table for its picture, equal to its golden
// image (tests/frontend/menus/golden).
#include <fstream>
#include <iterator>

#include "frontend/FrontEndGoldenSupport.h"
#include "frontend/menus/Menus.h"
#include "game/profiles/Profiles.h"

namespace {

using fegolden::FrontEndGoldenTest;

TEST_F(FrontEndGoldenTest, TheMainMenuSlidIn) {
  std::ifstream in(fegolden::Source() / "Content/Settings/GameProgression.xml", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Put("Settings/GameProgression.xml", bytes);
  GameDataManager* profiles = GameDataManager::Create();
  ASSERT_NE(profiles, nullptr);
  ASSERT_TRUE(profiles->LoadGameProgression());
  profiles->GetCurrentProfile()->mStoryLevel = 0;
  InstallMenuPages();
  Check(10, "menus/golden/main_menu.tga", 60, 1.0f / 60.0f);
  SetFrontEndPageMaker(kFrontEndStateMainMenu, nullptr);
  GameDataManager::Destroy();
}

// The wheel's item pictures are plain white strips a third as tall as a
// label: the menus draw only the captions, so nothing near white shows
// where the labels stand (before, the selected item had a white bar
// through it).
TEST_F(FrontEndGoldenTest, TheMainMenuDrawsNoBarThroughTheSelectedLabel) {
  std::ifstream in(fegolden::Source() / "Content/Settings/GameProgression.xml", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Put("Settings/GameProgression.xml", bytes);
  GameDataManager* profiles = GameDataManager::Create();
  ASSERT_NE(profiles, nullptr);
  ASSERT_TRUE(profiles->LoadGameProgression());
  InstallMenuPages();
  Draw(10, 60, 1.0f / 60.0f);
  // The list's side of the screen, below the title bar and above the strip.
  EXPECT_EQ(CountPixels(0, fegolden::kHeight / 4, fegolden::kWidth * 338 / 640, fegolden::kHeight * 5 / 8,
                        [](int r, int g, int b) { return r > 0xF0 && g > 0xF0 && b > 0xF0; }),
            0);
  Leave();
  SetFrontEndPageMaker(kFrontEndStateMainMenu, nullptr);
  GameDataManager::Destroy();
}

}  // namespace
