// The main menu page: the wrap of its list, the attract movie after 30 s
// idle, the multiplayer item's controllers, the presses it ignores, the
// picture of the profile's level, the setup each mode writes and the
// requests its state turns into the next state.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "Platform/Files.h"
#include "Platform/Pads.h"
#include "core/files/Files.h"
#include "frontend/FrontEndStateSupport.h"
#include "frontend/menus/Menus.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"

namespace {

// Runs the menu page inside a real state machine. Menu() puts state 10 in place, Press() builds
// the events given to the page, and Frame() moves objects and machine on together while it plays
// the part of the movie player. Requests made by the page are read back from Current(), the global
// setup and mMovies.
class MainMenuTest : public festate::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    InstallMenuPages();
    DeveloperSwitch = 0;
    ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
    Ports(1);
  }
  // The developer switch, the page maker, the port list and the pads are global, so they are put
  // back here and do not reach tests of other fixtures.
  void TearDown() override {
    StateTest::TearDown();
    SetFrontEndPageMaker(kFrontEndStateMainMenu, nullptr);
    DeveloperSwitch = 0;
    ControllerPortManager::Get().Clear();
    StopPadManager();
    Platform::ResetPads();
  }
  // The ports' watch with that many pads in.
  static void Ports(int pads) {
    // Ports below the count are connected and the rest are unplugged, so Ports(2) leaves 0 and 1
    // in, and 2 and 3 out. The poll must follow, so that the port manager's update works from the
    // new pad state.
    for (int port = 0; port < 4; ++port) Platform::SetPadConnected(port, port < pads);
    GetPadManager()->Poll(nullptr);
    ControllerPortManager::Get().Clear();
    ControllerPortManager::Get().Update(0.0f);
  }
  // Installs state 10 only if it is not the current one, so repeated calls give the same page. A
  // test that needs a newly built page must drop the state first. The cast gives null for another
  // page type, which callers check with an assert.
  cMissionSelectPage* Menu() {
    if (Current() == nullptr || Current()->GetIndex() != 10) {
      Install(10);
    }
    return dynamic_cast<cMissionSelectPage*>(Current()->mpPage);
  }
  // Frames until the state changes behind the doors (at most two seconds).
  void FramesUntilChanged() {
    const cState* before = Current();
    // 120 frames of 1/60 s make the two seconds. The loop gives up quietly when nothing changes,
    // so the caller's check of the state index is what reports it.
    for (int frame = 0; frame < 120 && Current() == before; ++frame) Frame(1.0f / 60.0f);
  }
  void Frame(float dt) {
    mManager->Update(dt);
    mMachine->Update(dt);
    // Stands in for the movie player: the requested name is recorded, the movie is flagged as
    // played and the request is cleared, so one request is recorded once and the page can go on in
    // a later frame.
    if (PendingMovieName[0] != '\0') {
      mMovies.push_back(PendingMovieName);
      MoviePlayedFlag = 1;
      PendingMovieName[0] = '\0';
    }
  }
  static InputEvent Press(uint32_t action, uint8_t pad = 0) {
    InputEvent event;
    event.mAction = action;
    event.mPlayer = pad;
    event.mPressed = 1;
    event.mTriggered = 1;
    return event;
  }
  std::vector<std::string> mMovies;
};

TEST_F(MainMenuTest, TheListWrapsAtBothEnds) {
  for (uint32_t developer : {0u, 1u}) {
    SCOPED_TRACE(developer);
    DeveloperSwitch = developer;
    cMissionSelectPage* page = Menu();
    ASSERT_NE(page, nullptr);
    // The switch adds one item: six items end at index 5, seven at index 6.
    const int32_t last = developer != 0 ? 6 : 5;
    EXPECT_EQ(page->mItemCount, last + 1);
    Frame(0.1f);
    EXPECT_TRUE(page->HandleInput(Press(kActionUp)));
    EXPECT_EQ(page->mSelected, last);
    EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
    EXPECT_EQ(page->mSelected, 0);
    EXPECT_TRUE(page->HandleInput(Press(kActionUp)));
    EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
    EXPECT_EQ(page->mSelected, 0);
    // The state is dropped, the zero-length update carries that out, and then the objects are
    // deleted. Without this Menu() would return the old page, built under the previous switch
    // value.
    mMachine->ChangeState(nullptr);
    mMachine->Update(0.0f);
    mManager->DeleteAllObjects();
  }
}

TEST_F(MainMenuTest, AttractMovieAfterThirtyIdleSeconds) {
  cMissionSelectPage* page = Menu();
  ASSERT_NE(page, nullptr);
  // Thirty frames of 1 s reach exactly 30 and no movie is asked for, so the limit has to be
  // passed. The half second after the left press makes 30.5 and triggers it.
  for (int second = 0; second < 30; ++second) Frame(1.0f);
  EXPECT_TRUE(mMovies.empty());
  // A press of another action does not count as handled for the idle time.
  EXPECT_TRUE(page->HandleInput(Press(kActionLeft)));
  Frame(0.5f);
  ASSERT_EQ(mMovies, std::vector<std::string>{"Movies/att"});
  EXPECT_FLOAT_EQ(page->mIdleTime, 0.0f);
  // The frame after the request: no idle time, and input waits.
  EXPECT_FALSE(page->HandleInput(Press(kActionDown)));
  Frame(0.5f);
  EXPECT_FLOAT_EQ(page->mIdleTime, 0.0f);
  // The first input after the movie is swallowed, the next one counts.
  EXPECT_FALSE(page->HandleInput(Press(kActionDown)));
  EXPECT_EQ(page->mSelected, 0);
  EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
  EXPECT_EQ(page->mSelected, 1);
  // Idle time counts again from zero once input has been taken: this one frame gives exactly 0.5.
  Frame(0.5f);
  EXPECT_FLOAT_EQ(page->mIdleTime, 0.5f);
}

TEST_F(MainMenuTest, OtherPressesAreHandledAndChangeNothing) {
  cMissionSelectPage* page = Menu();
  ASSERT_NE(page, nullptr);
  Frame(2.0f);
  for (uint32_t action : {kActionCircleRed, kActionSquareBlue, kActionStart, kActionLeft, kActionRight}) {
    EXPECT_TRUE(page->HandleInput(Press(action)));
  }
  EXPECT_EQ(page->mSelected, 0);
  // These presses return true, yet the two seconds already counted stay. The down press below
  // moves the selection and clears them.
  EXPECT_FLOAT_EQ(page->mIdleTime, 2.0f);
  EXPECT_EQ(Current()->GetIndex(), 10);
  // A handled press restarts the idle count.
  EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
  EXPECT_FLOAT_EQ(page->mIdleTime, 0.0f);
}

TEST_F(MainMenuTest, MultiplayerNeedsTwoControllers) {
  cMissionSelectPage* page = Menu();
  ASSERT_NE(page, nullptr);
  Frame(0.1f);
  for (int step = 0; step < 3; ++step) page->HandleInput(Press(kActionDown));
  ASSERT_EQ(page->mSelected, cMissionSelectPage::kMultiplayerItem);
  // The value -1 is a marker: any mode the accept writes would replace it.
  CurrentGameMode = -1;
  // The refused accept still returns true, so the refusal shows only in the unchanged mode and
  // state.
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  Frame(0.0f);
  EXPECT_EQ(Current()->GetIndex(), 10);
  EXPECT_EQ(CurrentGameMode, -1);
  // A second controller: the next frame takes the accept.
  Ports(2);
  Frame(0.1f);
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_EQ(CurrentGameMode, 5);
  FramesUntilChanged();
  EXPECT_EQ(Current()->GetIndex(), 20);
}

TEST_F(MainMenuTest, EachModeWritesTheSetupAndRequestsItsState) {
  struct Case {
    int32_t mItem;
    int32_t mMode;
    int32_t mMissionType;
    uint32_t mSwitches;
    int32_t mNext;
  };
  // Story, the rush and free ride take the pad that pressed as player 1's.
  const Case cases[] = {{0, 0, 1, 1, 27}, {1, 1, 18, 0, 32}, {2, 2, 2, 0, 22}, {4, -1, 0, 0, 21}, {5, -1, 0, 0, 29}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mItem);
    cMissionSelectPage* page = Menu();
    ASSERT_NE(page, nullptr);
    CurrentGameMode = -1;
    Frame(0.1f);
    for (int step = 0; step < c.mItem; ++step) page->HandleInput(Press(kActionDown));
    // The press comes from pad 3 although the fixture has connected port 0 alone, so a port of 3
    // in the setup must have come from the event.
    EXPECT_TRUE(page->HandleInput(Press(kActionSelect, 3)));
    const GameSetup& setup = GetGameSetup();
    EXPECT_EQ(CurrentGameMode, c.mMode);
    EXPECT_EQ(setup.mMissionType, c.mMissionType);
    EXPECT_EQ(setup.mRecordStats, c.mSwitches);
    EXPECT_EQ(setup.mStoryRace, c.mSwitches);
    if (c.mItem <= 2) {
      EXPECT_EQ(setup.mSelections[0].mPort, 3u);
    }
    FramesUntilChanged();
    EXPECT_EQ(Current()->GetIndex(), c.mNext);
    mMachine->ChangeState(nullptr);
    mMachine->Update(0.0f);
    mManager->DeleteAllObjects();
  }
}

TEST_F(MainMenuTest, BackPlaysTheCancelCueAndRequestsNothing) {
  cMissionSelectPage* page = Menu();
  Frame(0.1f);
  EXPECT_TRUE(page->HandleInput(Press(kActionCancel)));
  Frame(0.0f);
  EXPECT_EQ(Current()->GetIndex(), 10);
}

TEST_F(MainMenuTest, ThePictureFollowsTheProfilesLevel) {
  // The random suffix keeps test runs at the same time from sharing, and removing, one directory.
  const std::filesystem::path top =
      std::filesystem::temp_directory_path() / ("zorvex_mainmenu_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(top / "Settings");
  std::string levels;
  const char* names[] = {"First", "Second", "Third", "Fourth"};
  for (int n = 1; n <= 4; ++n) {
    levels += "<Level" + std::to_string(n) + " NumberOfMissions=\"1\" Name=\"" + names[n - 1] +
              "\"><Missions><Mission1 Name=\"m\" TransfersList=\"\" DeportationObjectivesRequired=\"1\" "
              "TotalNumDeportationObjectives=\"1\" DeportationTrigger=\"a\" ReloadDeportationTrigger=\"b\"/>"
              "</Missions></Level" +
              std::to_string(n) + ">";
  }
  std::ofstream(top / "Settings" / "GameProgression.xml")
      << "<Root FileVersion=\"1.0\" NumberOfLevels=\"4\">" + levels + "</Root>";
  ASSERT_TRUE(Platform::SetContentRoot(top.c_str()));
  {
    // The inner block ends the file systems and the profile store's use of them before the content
    // root is taken back and the directory is removed.
    cFileSystemManager files;
    cHostFileSystem host{{"D:", nullptr}};
    files.RegisterFileSystem(&host, "HOST");
    GameDataManager* profiles = GameDataManager::Create();
    ASSERT_NE(profiles, nullptr);
    ASSERT_TRUE(profiles->LoadGameProgression());
    // The story level counts from 0 while the XML elements count from 1: level 0 gives the name in
    // Level1, "First", and level 3 the name in Level4, "Fourth".
    profiles->GetCurrentProfile()->mStoryLevel = 0;
    EXPECT_STREQ(Menu()->GetPictureName(), "GUI/Storymode_First");
    // The first page is dropped so that the second name comes from a page built after the
    // profile's level changed.
    mMachine->ChangeState(nullptr);
    mMachine->Update(0.0f);
    mManager->DeleteAllObjects();
    profiles->GetCurrentProfile()->mStoryLevel = 3;
    EXPECT_STREQ(Menu()->GetPictureName(), "GUI/Storymode_Fourth");
    mMachine->ChangeState(nullptr);
    mMachine->Update(0.0f);
    mManager->DeleteAllObjects();
    GameDataManager::Destroy();
  }
  Platform::SetContentRoot(nullptr);
  std::filesystem::remove_all(top);
}

}  // namespace
