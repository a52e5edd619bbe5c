// The pause menu: its entries by game, opening and closing by START, the pad
// that drives it, the volume page and its restore, the trick list page, the
// quit and restart questions (answered through the modal loop), and golden
// images of the main and options pages drawn with the demo content.
//
// Golden images are uncompressed 32-bit Targa files in golden/ beside this
// folder. ZORVEX_UPDATE_GOLDEN=1 writes them anew instead of comparing (look
// at them before committing them).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/GameSoundSystem.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "hud/screens/Screens.h"
#include "support/GoldenImage.h"
#include "tests/gui/boxes/BoxTestSupport.h"
#include "tests/hud/HudTestSupport.h"

namespace {

// The screen size, the captured pixels and the golden files all use 320 by 240. Changing it means
// the golden images have to be written again.
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
// Largest difference allowed in one colour channel of 0 to 255: 100 against 102 still counts as
// equal, 100 against 103 does not.
constexpr int kTolerance = 2;
constexpr float kSixtieth = 1.0f / 60.0f;

// ZORVEX_SOURCE_DIR has to be set before these tests run, because the result of getenv goes into
// the path unchecked.
std::filesystem::path Source() { return std::filesystem::path(std::getenv("ZORVEX_SOURCE_DIR")); }

// The game without a device or a save.
class QuietGame : public InGameServices {
 public:
  void InitDeviceStates() override {}
  void Present() override {}
  void ResetRenderStates() override {}
  void ClearTarget(uint32_t) override {}
  void RenderDisplay() override {}
  void CallFrameHook() override {}
  void UnbindTextures() override {}
  void SaveProgress(bool) override {}
};

// Fixture that runs the real menu hooks against the demo fonts, gui files and strings. The tests
// open the menu through the hooks, press buttons straight on the menu, and read the result from
// the menu, the game object and the sound system. The game mode and mission type are globals that
// decide which entries appear.
class PauseMenuTest : public boxtest::BoxTest {
 protected:
  // The size is set in the constructor so that it is already in place when BoxTest::SetUp() runs.
  PauseMenuTest() {
    mScreenWidth = float(kWidth);
    mScreenHeight = float(kHeight);
  }
  void SetUp() override {
    BoxTest::SetUp();
    // A failed assertion in the base SetUp only returns from that function. Without this check the
    // rest would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    const std::filesystem::path content = Source() / "Content";
    // The fonts below are loaded by relative names, so the content is copied under mTop first.
    // Overwriting keeps files left from an earlier run from making the copy throw.
    std::filesystem::copy(content / "gui", mTop / "gui",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    // copy_file does not create the folder it copies into.
    std::filesystem::create_directories(mTop / "Fonts");
    for (const char* name : {"Zorvex", "FontSquare"})
      for (const char* extension : {".bog", ".bed", ".ker"})
        std::filesystem::copy_file(content / "Fonts" / (std::string(name) + extension),
                                   mTop / "Fonts" / (std::string(name) + extension),
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(mMain.Load("Fonts\\Zorvex"));
    ASSERT_TRUE(mSquare.Load("Fonts\\FontSquare"));
    mText.SetFontRegister(&mMain, 0);
    mText.SetFontRegister(&mSquare, 1);
    mText.mpFont = &mMain;
    mText.mUpperCase = 0;
    // Binary mode keeps the bytes and line ends as they are in the file.
    std::ifstream in(content / "Strings" / "text_en_GB.txt", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string strings = bytes.str();
    // The table is shared, so whatever it holds is dropped before the demo strings take its place.
    GetStringTable()->Unload();
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    SetWorldRenderHost(&mHost);
    // Both settings are global and outlive the test, so the old values are kept for TearDown().
    mSavedType = GetGameSetup().mMissionType;
    mSavedMode = GetHudSwitches().mGameMode;
    GetGameSetup().mMissionType = 2;
    GetHudSwitches().mGameMode = 2;
    mSound = GetGameSoundSystem();
    ASSERT_NE(mSound, nullptr);
    mSound->SetEffectsVolume(1.0f);
    // Slightly above five ninths: times nine this is 5.009, which gives level 5 whether it is
    // rounded or cut off. Exactly 5 / 9 could land just below 5.
    mSound->SetMusicVolume(5.0f / 9.0f + 0.001f);
    mSound->SetSpeechVolume(0.0f);
    // The depth before any menu opens. The tests compare against it rather than against 0, so
    // pushes made elsewhere do not matter.
    mDepth = mSound->GetStreamVolumeDepth();
    mGame = new cInGame(&mGameServices);
    InstallPauseMenuHooks();
  }
  void TearDown() override {
    // The hooks go before the game object, the reverse of the order in SetUp().
    RemovePauseMenuHooks();
    // The display manager deletes the menu with its tree.
    delete mGame;
    FrontEndEntryReason = 0;
    GetGameSetup().mMissionType = mSavedType;
    GetHudSwitches().mGameMode = mSavedMode;
    SetWorldRenderHost(nullptr);
    mMain.Unload();
    mSquare.Unload();
    BoxTest::TearDown();
  }

  // Creates the menu through its hook but leaves it closed. EXPECT is used because ASSERT cannot
  // stand in a function that returns a value, so callers have to check for null themselves.
  cHudPauseMenu* MakeMenu() {
    GetPauseMenuHooks().Create();
    cHudPauseMenu* menu = cHudPauseMenu::Get();
    EXPECT_NE(menu, nullptr);
    return menu;
  }
  // The in-game state's open, then frames until the fade has run.
  cHudPauseMenu* OpenMenu(int32_t port = 0) {
    cHudPauseMenu* menu = MakeMenu();
    if (menu == nullptr) return nullptr;
    GetPauseMenuHooks().Open(port);
    Frames(60);
    return menu;
  }
  // Each frame is updated and drawn, 60 of them making one second. The fill gives every frame the
  // same plain background, and the last one stays in the target for ExpectGolden().
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      mManager->Update(kSixtieth);
      Fill(0xFF305070u);
      mManager->Render();
    }
  }
  // Goes straight to the menu's HandleInput() and returns whether the menu took the event. The
  // player has to match the port the menu was opened with, or the press is refused.
  static bool Press(cHudPauseMenu* menu, uint32_t action, uint8_t player = 0) {
    InputEvent event;
    event.mAction = action;
    event.mPlayer = player;
    event.mPressed = 1;
    event.mTriggered = 1;
    return menu->HandleInput(event);
  }
  static std::vector<int32_t> Entries(const cHudPauseMenu* menu) {
    return std::vector<int32_t>(menu->mEntries, menu->mEntries + menu->mEntryCount);
  }
  // Moves the selection down to the entry kind.
  static void SelectEntry(cHudPauseMenu* menu, int32_t kind) {
    // At most one press for each entry, so a kind that is not on the page ends in the assertion
    // below instead of an endless loop. The presses come from player 0, so the menu must have been
    // opened for port 0.
    for (int i = 0; i < menu->mEntryCount && menu->GetSelectedEntry() != kind; ++i) Press(menu, kActionDown);
    ASSERT_EQ(menu->GetSelectedEntry(), kind);
  }
  void ExpectGolden(const char* name) {
    std::vector<uint32_t> captured;
    // Pixels are stored row by row. Alpha is forced to full for the files being written; the
    // comparison below looks at the three colour channels only.
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) captured.push_back(Pixel(x, y) | 0xFF000000u);
    const std::filesystem::path path = Source() / "tests/hud/golden" / (std::string(name) + ".tga");
    const char* update = std::getenv("ZORVEX_UPDATE_GOLDEN");
    // Writing comes before any reading, so a golden image that does not exist yet can be made this
    // way.
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(goldenimage::WriteTarga(path, kWidth, kHeight, captured));
      return;
    }
    std::vector<uint32_t> golden;
    ASSERT_TRUE(goldenimage::ReadTarga(path, kWidth, kHeight, &golden)) << path;
    int differing = 0;
    for (size_t i = 0; i < golden.size(); ++i) {
      // A pixel counts once, however many of its channels are off, and a single differing pixel
      // fails the image.
      bool same = true;
      for (int shift : {0, 8, 16})
        same = same && std::abs(int((captured[i] >> shift) & 0xFF) - int((golden[i] >> shift) & 0xFF)) <= kTolerance;
      differing += same ? 0 : 1;
    }
    EXPECT_EQ(differing, 0) << name;
  }

  cFont mMain, mSquare;
  hudtest::SessionHost mHost;
  QuietGame mGameServices;
  cInGame* mGame = nullptr;
  GameSoundSystem* mSound = nullptr;
  // Stream volume depth before the menu opens; an open menu adds exactly one to it.
  int32_t mDepth = 0;
  int32_t mSavedType = 0;
  int32_t mSavedMode = 0;
};

TEST_F(PauseMenuTest, EntriesFollowTheGame) {
  using M = cHudPauseMenu;
  struct Case {
    int32_t mode, missionType;
    std::vector<int32_t> entries;
  };
  // Each row is the game mode, the mission type and the entries expected, in order from the top.
  const Case cases[] = {
      {2, 2, {M::kResume, M::kTrickList, M::kOptions, M::kRetire}},
      {0, 1, {M::kResume, M::kObjectives, M::kStatistics, M::kTrickList, M::kOptions, M::kRetire}},
      {1, 18, {M::kResume, M::kObjectives, M::kTrickList, M::kOptions, M::kRetire, M::kRestart}},
      {5, 7, {M::kResume, M::kTrickList, M::kOptions, M::kRetire}},
  };
  cHudPauseMenu* menu = MakeMenu();
  ASSERT_NE(menu, nullptr);
  for (const Case& c : cases) {
    GetHudSwitches().mGameMode = c.mode;
    GetGameSetup().mMissionType = c.missionType;
    // Rebuilds the entries from the two globals just set, so one menu serves all the cases without
    // being opened.
    menu->SetupMainPage(false);
    EXPECT_EQ(Entries(menu), c.entries) << "game mode " << c.mode;
    EXPECT_EQ(menu->mpList->mItemCount, int32_t(c.entries.size()));
  }
  // The label of the same entry also depends on the mission type: type 18 has its own wording.
  GetGameSetup().mMissionType = 18;
  EXPECT_STREQ(cHudPauseMenu::GetPauseEntryText(M::kObjectives), "Rush tasks");
  GetGameSetup().mMissionType = 1;
  EXPECT_STREQ(cHudPauseMenu::GetPauseEntryText(M::kObjectives), "Objectives");
}

TEST_F(PauseMenuTest, StartOpensPausesAndOnlyASecondStartCloses) {
  cHudPauseMenu* menu = MakeMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(GetPauseMenuHooks().IsOpen());
  GetPauseMenuHooks().Open(1);
  EXPECT_TRUE(mGame->IsPaused());
  EXPECT_EQ(mSound->GetStreamVolumeDepth(), mDepth + 1) << "the streams are muted";
  mManager->Update(kSixtieth);
  // The press that opened the menu reaches it in the same frame.
  EXPECT_TRUE(Press(menu, kActionStart, 1));
  // The press was taken but did nothing. If it counted, the START that opens the menu would close
  // it again at once.
  EXPECT_TRUE(GetPauseMenuHooks().IsOpen());
  // The in-game state asks again every paused frame: nothing changes.
  GetPauseMenuHooks().Open(0);
  // The second Open() passed port 0, yet the pad that opened the menu keeps it.
  EXPECT_EQ(menu->mPadPort, 1);
  // After these frames a START is a new press and no longer the one that opened the menu.
  Frames(30);
  // Another pad's presses are not the menu's.
  EXPECT_FALSE(Press(menu, kActionStart, 0));
  EXPECT_FALSE(Press(menu, kActionDown, 0));
  EXPECT_EQ(menu->GetSelectedEntry(), cHudPauseMenu::kResume);
  EXPECT_TRUE(Press(menu, kActionStart, 1));
  EXPECT_FALSE(GetPauseMenuHooks().IsOpen());
  EXPECT_FALSE(mGame->IsPaused());
  EXPECT_EQ(mSound->GetStreamVolumeDepth(), mDepth) << "every way out gives the streams back";
  // B on the main page and the resume entry close it as well.
  for (uint32_t action : {kActionCancel, kActionSelect}) {
    // The same menu is opened again for each way out. The highlight is on the resume entry, which
    // is why A closes it without any moving.
    GetPauseMenuHooks().Open(0);
    Frames(10);
    ASSERT_TRUE(GetPauseMenuHooks().IsOpen());
    EXPECT_TRUE(Press(menu, action));
    EXPECT_FALSE(GetPauseMenuHooks().IsOpen()) << action;
    EXPECT_FALSE(mGame->IsPaused());
    EXPECT_EQ(mSound->GetStreamVolumeDepth(), mDepth);
  }
}

TEST_F(PauseMenuTest, OptionsBRestoresTheVolumesAndAKeepsThem) {
  cHudPauseMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  // A level is the volume in ninths: 1.0 is 9, five ninths is 5 and 0 is 0.
  EXPECT_EQ(menu->GetVolumeLevel(cHudPauseMenu::kEffectsVolume), 9);
  EXPECT_EQ(menu->GetVolumeLevel(cHudPauseMenu::kMusicVolume), 5);
  EXPECT_EQ(menu->GetVolumeLevel(cHudPauseMenu::kSpeechVolume), 0);
  SelectEntry(menu, cHudPauseMenu::kOptions);
  Press(menu, kActionSelect);
  ASSERT_EQ(menu->mPage, cHudPauseMenu::kPageOptions);
  ASSERT_EQ(menu->GetSelectedEntry(), cHudPauseMenu::kEffectsVolume);
  // Nine lights: on below the level.
  EXPECT_TRUE(menu->mpLightsOn[8]->mVisible != 0);
  // Right at 9 changes nothing.
  Press(menu, kActionRight);
  EXPECT_EQ(menu->GetVolumeLevel(cHudPauseMenu::kEffectsVolume), 9);
  Press(menu, kActionLeft);
  Press(menu, kActionLeft);
  // Two steps down from 9 leave 7, and the sound system is set to 7 / 9 straight away, before the
  // change is confirmed.
  EXPECT_FLOAT_EQ(mSound->GetEffectsVolume(), 7.0f / 9.0f);
  // At level 7 the lights 0 to 6 are on, so index 6 is the last one lit and index 7 the first one
  // dark.
  EXPECT_TRUE(menu->mpLightsOff[7]->mVisible != 0 && menu->mpLightsOn[6]->mVisible != 0);
  SelectEntry(menu, cHudPauseMenu::kSpeechVolume);
  // Left at 0 stays at 0 but still sets the volume.
  mSound->SetSpeechVolume(0.5f);
  Press(menu, kActionLeft);
  EXPECT_EQ(menu->GetVolumeLevel(cHudPauseMenu::kSpeechVolume), 0);
  EXPECT_FLOAT_EQ(mSound->GetSpeechVolume(), 0.0f);
  Press(menu, kActionRight);
  EXPECT_FLOAT_EQ(mSound->GetSpeechVolume(), 1.0f / 9.0f);

  // B: every level back to what it was when the menu opened.
  Press(menu, kActionCancel);
  EXPECT_EQ(menu->mPage, cHudPauseMenu::kPageMain);
  EXPECT_EQ(menu->GetVolumeLevel(cHudPauseMenu::kEffectsVolume), 9);
  EXPECT_EQ(menu->GetVolumeLevel(cHudPauseMenu::kSpeechVolume), 0);
  // Both sides have to go back: the menu's levels, checked above, and the volumes in the sound
  // system.
  EXPECT_FLOAT_EQ(mSound->GetEffectsVolume(), 1.0f);
  EXPECT_FLOAT_EQ(mSound->GetSpeechVolume(), 0.0f);
  EXPECT_TRUE(GetPauseMenuHooks().IsOpen());

  // A on a volume keeps the change.
  SelectEntry(menu, cHudPauseMenu::kOptions);
  Press(menu, kActionSelect);
  SelectEntry(menu, cHudPauseMenu::kMusicVolume);
  Press(menu, kActionRight);
  Press(menu, kActionSelect);
  EXPECT_EQ(menu->mPage, cHudPauseMenu::kPageMain);
  EXPECT_EQ(menu->GetVolumeLevel(cHudPauseMenu::kMusicVolume), 6);
  // Exactly 6 / 9: the volume is set from the level, so the extra thousandth given in SetUp() is
  // gone.
  EXPECT_FLOAT_EQ(mSound->GetMusicVolume(), 6.0f / 9.0f);
}

TEST_F(PauseMenuTest, TrickListPageAndBBackToTheMainPage) {
  cHudPauseMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  SelectEntry(menu, cHudPauseMenu::kTrickList);
  Press(menu, kActionSelect);
  // Two frames let the page and the list swap their visibility before it is checked.
  Frames(2);
  EXPECT_EQ(menu->mPage, cHudPauseMenu::kPageTrickList);
  EXPECT_TRUE(menu->mpTrickListPage->mVisible != 0);
  EXPECT_EQ(menu->mpList->mVisible, 0u);
  EXPECT_TRUE(Press(menu, kActionCancel));
  Frames(2);
  EXPECT_EQ(menu->mPage, cHudPauseMenu::kPageMain);
  EXPECT_EQ(menu->mpTrickListPage->mVisible, 0u);
  EXPECT_NE(menu->mpList->mVisible, 0u);
  EXPECT_TRUE(GetPauseMenuHooks().IsOpen());
}

// Stands in for the front end's statistics page: counts the input it is
// given and hides itself on B, as that page does in its pause form.
class StatsPage : public cDisplayObject {
 public:
  StatsPage() : cDisplayObject(cRect(-1.0f, -1.0f, 2.0f, 2.0f), "ID_LEVELSTATS_PAGE") {}
  bool HandleInput(const InputEvent& event) override {
    ++sInputs;
    if (event.mAction == kActionCancel) SetVisible(false);
    return true;
  }
  // Static, so the test can read the count without a pointer of this type. It is shared by all
  // instances and has to be set to 0 before counting.
  static inline int sInputs = 0;
};

TEST_F(PauseMenuTest, StatisticsOpensTheInstalledPageWhichTakesThePadUntilItHides) {
  // The factory has to be in place before the menu is created, since that is when the page is
  // made. It is taken out right after opening, ahead of the assertions, so that an early return
  // cannot leave it for another test.
  SetPauseLevelStatsFactory([]() -> cDisplayObject* { return new StatsPage(); });
  // Mode 0 with mission type 1 is a game whose main page has the statistics entry.
  GetHudSwitches().mGameMode = 0;
  GetGameSetup().mMissionType = 1;
  cHudPauseMenu* menu = OpenMenu();
  SetPauseLevelStatsFactory(nullptr);
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->mpStatsPage, nullptr);
  EXPECT_EQ(menu->mpStatsPage->mVisible, 0u);
  SelectEntry(menu, cHudPauseMenu::kStatistics);
  Press(menu, kActionSelect);
  EXPECT_NE(menu->mpStatsPage->mVisible, 0u);
  Frames(2);
  EXPECT_EQ(menu->mpList->mVisible, 0u) << "the entries would show through the page as it fades in";
  StatsPage::sInputs = 0;
  Press(menu, kActionDown);
  EXPECT_EQ(StatsPage::sInputs, 1);
  EXPECT_EQ(menu->GetSelectedEntry(), cHudPauseMenu::kStatistics) << "the menu does not move under the page";
  Press(menu, kActionCancel);
  EXPECT_EQ(menu->mpStatsPage->mVisible, 0u);
  EXPECT_TRUE(GetPauseMenuHooks().IsOpen()) << "B closed the page, not the menu";
  Frames(2);
  EXPECT_NE(menu->mpList->mVisible, 0u);
  Press(menu, kActionDown);
  // Still 2, for the Down and the B sent while the page was shown. This Down went to the menu,
  // whose highlight moved on.
  EXPECT_EQ(StatsPage::sInputs, 2);
  EXPECT_NE(menu->GetSelectedEntry(), cHudPauseMenu::kStatistics);
}

TEST_F(PauseMenuTest, QuestionsNoKeepsTheMenuYesLeavesOrRestarts) {
  struct Case {
    int32_t mode, missionType, entry;
    bool yes;
    int32_t reason;
  };
  // The last value is the expected FrontEndEntryReason. Quitting gives 3 in mode 2, 9 in mode 0
  // and 10 in mode 5; answering No or restarting leaves it at 0.
  const Case cases[] = {
      {2, 2, cHudPauseMenu::kRetire, false, 0},   {2, 2, cHudPauseMenu::kRetire, true, 3},
      {0, 1, cHudPauseMenu::kRetire, true, 9},    {5, 7, cHudPauseMenu::kRetire, true, 10},
      {1, 18, cHudPauseMenu::kRestart, false, 0}, {1, 18, cHudPauseMenu::kRestart, true, 0},
  };
  for (const Case& c : cases) {
    GetHudSwitches().mGameMode = c.mode;
    GetGameSetup().mMissionType = c.missionType;
    // An earlier case that quit has left its reason here, which would hide a No that wrongly set
    // one.
    FrontEndEntryReason = 0;
    cHudPauseMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    SelectEntry(menu, c.entry);
    const int32_t page = menu->mPage;
    // Drops the taps of the case before and starts the frame count again, so that the frames given
    // to Tap() count from this question.
    mSteps.clear();
    mFrame = 0;
    // No is highlighted: up, then A, answers Yes.
    if (c.yes) Tap(3, "UP");
    // The taps are queued before the press because the question runs its own loop inside
    // HandleInput(), which returns only once it is answered.
    Tap(8, "A");
    Press(menu, kActionSelect);
    const char* what = c.entry == cHudPauseMenu::kRetire ? "quit" : "restart";
    if (!c.yes) {
      EXPECT_TRUE(GetPauseMenuHooks().IsOpen()) << what;
      EXPECT_EQ(menu->mPage, page);
      EXPECT_TRUE(mGame->IsPaused());
      // No leaves the menu open, so START closes it here and the next case begins from a closed
      // menu.
      Press(menu, kActionStart);
      continue;
    }
    EXPECT_FALSE(GetPauseMenuHooks().IsOpen()) << what;
    EXPECT_FALSE(mGame->IsPaused()) << what;
    EXPECT_EQ(mSound->GetStreamVolumeDepth(), mDepth) << what;
    EXPECT_EQ(FrontEndEntryReason, c.reason) << what << " in game mode " << c.mode;
    EXPECT_EQ(mGame->IsRestartRequested(), c.entry == cHudPauseMenu::kRestart);
  }
}

TEST_F(PauseMenuTest, GoldenMainOptionsAndTrickListPages) {
  cHudPauseMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  ExpectGolden("pause_main");
  SelectEntry(menu, cHudPauseMenu::kOptions);
  Press(menu, kActionSelect);
  // Moves the highlight one below the effects volume, so the image shows it away from its starting
  // place.
  Press(menu, kActionDown);
  Frames(60);
  ExpectGolden("pause_options");
  Press(menu, kActionCancel);
  // A second of frames lets the page change finish, so the moves that follow start from a settled
  // main page.
  Frames(60);
  SelectEntry(menu, cHudPauseMenu::kTrickList);
  Press(menu, kActionSelect);
  Frames(60);
  ExpectGolden("pause_trick_list");
}

}  // namespace
