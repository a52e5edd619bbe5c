// The pages below the main menu drawn once their lists have slid in, equal
// to their golden images (tests/frontend/menus/golden): the options, sound
// and controller options, the centre screen, the developer menu, profile
// select empty and with a profile, and the keyboard in each layout.
#include "frontend/FrontEndGoldenSupport.h"
#include "frontend/menus/Menus.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"

namespace {

using fegolden::FrontEndGoldenTest;

class MenuPagesGoldenTest : public FrontEndGoldenTest {
 protected:
  void SetUp() override {
    FrontEndGoldenTest::SetUp();
    if (HasFatalFailure()) return;
    InstallMenuPages();
    mProfiles = GameDataManager::Create();
    ASSERT_NE(mProfiles, nullptr);
    ControllerPortManager::Get().Clear();
    ControllerPortManager::Get().Add(0);
  }
  void TearDown() override {
    for (int32_t state : {kFrontEndStateMainMenu, kFrontEndStateCentreScreen, kFrontEndStateDevMenu,
                          kFrontEndStateProfileSelect, kFrontEndStateProfileName, kFrontEndStateOptionSelect,
                          kFrontEndStateControllerSelect, kFrontEndStateGameOptionSelect})
      SetFrontEndPageMaker(state, nullptr);
    ControllerPortManager::Get().Clear();
    GameDataManager::Destroy();
    FrontEndGoldenTest::TearDown();
  }
  GameDataManager* mProfiles = nullptr;
};

TEST_F(MenuPagesGoldenTest, TheOptionPages) {
  Check(29, "menus/golden/options.tga", 60, 1.0f / 60.0f);
  Check(31, "menus/golden/sound_options.tga", 60, 1.0f / 60.0f);
  Check(30, "menus/golden/controller_options.tga", 60, 1.0f / 60.0f);
  Check(16, "menus/golden/centre_screen.tga", 60, 1.0f / 60.0f);
  Check(23, "menus/golden/developer_menu.tga", 60, 1.0f / 60.0f);
}

// The volume box holds the nine lights and ends short of the picture's
// right edge (before, its frame ran on to the edge and was cut there).
TEST_F(MenuPagesGoldenTest, TheSoundPagesVolumeBoxEndsInsideThePicture) {
  Draw(31, 60, 1.0f / 60.0f);
  // The box's rows (202 to 271 of 480), its right end's columns (600 to
  // 640 of 640): no gold of its border.
  const uint32_t top = 202 * fegolden::kHeight / 480, bottom = 271 * fegolden::kHeight / 480;
  EXPECT_EQ(CountPixels(fegolden::kWidth * 600 / 640, top, fegolden::kWidth, bottom,
                        [](int r, int g, int b) { return r > 180 && g > 120 && b < 90; }),
            0);
  // The lights still stand in it.
  EXPECT_GT(CountPixels(fegolden::kWidth * 360 / 640, top, fegolden::kWidth * 572 / 640, bottom,
                        [](int r, int g, int b) { return r > 180 && g > 120 && b < 90; }),
            0);
  Leave();
}

TEST_F(MenuPagesGoldenTest, ProfileSelectEmptyAndWithAProfile) {
  Check(27, "menus/golden/profile_select_empty.tga", 60, 1.0f / 60.0f);
  ProfileRecord* profile = mProfiles->GetProfile(0);
  profile->SetName("Rider");
  profile->mRider = 5;
  profile->mLevels[0].mClock = 3725.0f;
  Check(27, "menus/golden/profile_select_profile.tga", 60, 1.0f / 60.0f);
}

// The keyboard stepped on to its layout by the right trigger.
template <int kMode>
void ToLayout(cDisplayObject* page) {
  InputEvent event;
  event.mAction = 10;
  event.mPressed = event.mTriggered = 1;
  for (int step = 0; step < kMode; ++step) page->HandleInput(event);
}

TEST_F(MenuPagesGoldenTest, TheKeyboardInEachLayout) {
  Check(28, "menus/golden/keyboard_0.tga", 30, 1.0f / 60.0f, &ToLayout<0>);
  Check(28, "menus/golden/keyboard_1.tga", 30, 1.0f / 60.0f, &ToLayout<1>);
  Check(28, "menus/golden/keyboard_2.tga", 30, 1.0f / 60.0f, &ToLayout<2>);
  Check(28, "menus/golden/keyboard_3.tga", 30, 1.0f / 60.0f, &ToLayout<3>);
  Check(28, "menus/golden/keyboard_4.tga", 30, 1.0f / 60.0f, &ToLayout<4>);
}

}  // namespace
