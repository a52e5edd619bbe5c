// The developer menu: the wrap of its 21 items, the switches that stay on
// the page, and a level start that writes free ride whatever came before.
#include "core/shell/Shell.h"
#include "frontend/menus/MenuPagesSupport.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"

namespace {

class DevelopersPageTest : public menutest::MenuPageTest {
 protected:
  // The debug switches are global, so a switch turned on in one test would still be on in the
  // next.
  void TearDown() override {
    ResetDebugSwitches();
    MenuPageTest::TearDown();
  }
};

TEST_F(DevelopersPageTest, TheListWrapsAtBothEnds) {
  cDevelopersPage* page = Open<cDevelopersPage>(23);
  ASSERT_NE(page, nullptr);
  // The page opens on item 0, so one up lands on item 20, the last, and one down comes back.
  EXPECT_TRUE(page->HandleInput(Press(kActionUp)));
  EXPECT_EQ(page->mSelected, 20);
  EXPECT_STREQ(page->GetItemText(20), "Show Mem:False");
  EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
  EXPECT_EQ(page->mSelected, 0);
}

TEST_F(DevelopersPageTest, SwitchesFlipAndStay) {
  cDevelopersPage* page = Open<cDevelopersPage>(23);
  ASSERT_NE(page, nullptr);
  // Three ups from item 0 pass 20 and 19 and stop at 18.
  for (int step = 0; step < 3; ++step) page->HandleInput(Press(kActionUp));
  ASSERT_EQ(page->mSelected, 18);
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_EQ(GetDebugSwitches().mDebugFPS, 1);
  EXPECT_STREQ(page->GetItemText(18), "Show FPS:True");
  // The list holds its own text for the item, so a flip has to reach it as well as the page's.
  EXPECT_STREQ(page->mFrame.mpList->GetItemText(18), "Show FPS:True");
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_STREQ(page->GetItemText(18), "Show FPS:False");
  // Show Mem also reaches the heap's lowest-memory check.
  page->HandleInput(Press(kActionDown));
  page->HandleInput(Press(kActionDown));
  ASSERT_EQ(page->mSelected, 20);
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_EQ(GetDebugSwitches().mDebugMemoryUsage, 1);
  EXPECT_EQ(GetDebugSwitches().mDebugLowestMemoryCheck, 1);
  // A second of frames gives a state change time to happen; the index stays 23, so the switches
  // left the page where it was.
  for (int frame = 0; frame < 60; ++frame) Frame(1.0f / 60.0f);
  EXPECT_EQ(Current()->GetIndex(), 23);
}

TEST_F(DevelopersPageTest, ALevelStartsInFreeRide) {
  // Values that differ from those of free ride, so the checks below pass only if the accept
  // overwrites them.
  GetGameSetup().mMissionType = 1;
  GetGameSetup().mStoryRace = 1;
  cDevelopersPage* page = Open<cDevelopersPage>(23);
  ASSERT_NE(page, nullptr);
  for (int step = 0; step < 12; ++step) page->HandleInput(Press(kActionDown));
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  const GameSetup& setup = GetGameSetup();
  EXPECT_EQ(setup.mMissionType, 2);
  EXPECT_EQ(setup.mStoryRace, 0u);
  // The level number stays 0; the level to load is named by mpDevLevelName.
  EXPECT_EQ(setup.mLevel, 0);
  ASSERT_NE(setup.mpDevLevelName, nullptr);
  EXPECT_STREQ(setup.mpDevLevelName, "Test\\Phy_Test");
  EXPECT_STREQ(GetMissionScript(), "SCRIPTS\\devmenu_freeride.lua");
  EXPECT_EQ(NextState(), 13);
  // The setup and the script are global, so they are put back for the tests that follow.
  GetGameSetup().Reset();
  SetMissionScript("");
}

TEST_F(DevelopersPageTest, BackGoesToTheMainMenu) {
  cDevelopersPage* page = Open<cDevelopersPage>(23);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->HandleInput(Press(kActionCancel)));
  EXPECT_EQ(NextState(), 10);
}

}  // namespace
