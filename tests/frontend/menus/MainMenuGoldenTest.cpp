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

}  // namespace
