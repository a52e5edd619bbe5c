// The world-map level choice and the multiplayer set-up pages: locks from
// the best profile, wraps, the bob shared by the countries, what an accept
// writes; the join countdown, its speed-up, a pulled pad, B, port order into
// the setup; the kinds' mission types; the preference wraps, the defaults
// row, the values after back; the multiplayer locks by progress and flag and
// the script of a kind on a level.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "Platform/Files.h"
#include "Platform/Pads.h"
#include "core/files/Files.h"
#include "core/shell/Shell.h"
#include "frontend/FrontEndStateSupport.h"
#include "frontend/multiplayer/Multiplayer.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/widgets/Widgets.h"

namespace {

// A progression of the named levels, one mission each unless told.
std::string Progression(const std::vector<std::string>& names, int missions = 1) {
  // Levels and missions are numbered from 1 in the element names, while the vector counts from 0.
  // One name "Camp" with one mission gives Level1 with Name="Camp" around a single Mission1, and
  // both counts are written to match.
  std::string levels;
  for (size_t n = 1; n <= names.size(); ++n) {
    std::string list;
    for (int m = 1; m <= missions; ++m) {
      list += "<Mission" + std::to_string(m) +
              " Name=\"m\" TransfersList=\"\" DeportationObjectivesRequired=\"1\" "
              "TotalNumDeportationObjectives=\"1\" DeportationTrigger=\"a\" ReloadDeportationTrigger=\"b\"/>";
    }
    levels += "<Level" + std::to_string(n) + " NumberOfMissions=\"" + std::to_string(missions) + "\" Name=\"" +
              names[n - 1] + "\"><Missions>" + list + "</Missions></Level" + std::to_string(n) + ">";
  }
  return "<Root FileVersion=\"1.0\" NumberOfLevels=\"" + std::to_string(names.size()) + "\">" + levels + "</Root>";
}

// The order matters, because tests name levels by their index here: 1 is Harbour, 4 Carnival and 6
// Desert, and the expected script paths are built from these names.
const std::vector<std::string> kSevenLevels = {"Camp", "Harbour", "Beach", "Canal", "Carnival", "Neon", "Desert"};

// A pad in port 0 (the active port), a profile store with a level table,
// and the pages' makers.
class MultiplayerPagesTest : public festate::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
    Platform::SetPadConnected(0, true);
    GetPadManager()->Poll(nullptr);
    ControllerPortManager::Get().Clear();
    ControllerPortManager::Get().Add(0);
    // The store has to exist before LoadLevels() and SetProgress() below, which work through
    // mProfiles.
    mProfiles = GameDataManager::Create();
    ASSERT_NE(mProfiles, nullptr);
    SetProfilesDialogBox(&mDialogs);
    InstallMultiplayerPages();
    const std::string strings = "MP_PREF_MINS mins\nYES Yes\nNO No\nMP_DONE Ready\nMP_SELECT_TO_JOIN Join\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    cMultiplayerPrefPage::ResetOptions();
    // A marker for the tests that expect a refused accept to leave the script alone.
    SetMissionScript("untouched");
    GetGameSetup().Reset();
    LoadLevels(kSevenLevels);
    // Fresh profiles stand at level 1; these cases start from nothing.
    for (int32_t p = 0; p < GameDataManager::kProfileCount; ++p) SetProgress(p, 0, 0);
  }
  void TearDown() override {
    for (int32_t state :
         {kFrontEndStateCountrySelect, kFrontEndStateMultiplayerJoin, kFrontEndStateMultiplayerGameSelect,
          kFrontEndStateMultiplayerPrefs, kFrontEndStateMultiplayerCountrySelect})
      SetFrontEndPageMaker(state, nullptr);
    GetStringTable()->Unload();
    SetMissionScript("");
    cMultiplayerPrefPage::ResetOptions();
    StateTest::TearDown();
    // The dialog box is a member of this fixture, so the global pointer to it is taken back before
    // the fixture is destroyed.
    SetProfilesDialogBox(nullptr);
    GameDataManager::Destroy();
    ControllerPortManager::Get().Clear();
    StopPadManager();
    Platform::ResetPads();
  }
  template <typename Page>
  Page* Open(int32_t index) {
    // A state left open by an earlier call is cleared first, so a test can open one page after
    // another. Mission type and progress have to be set before this call, as the page is built
    // here.
    if (Current() != nullptr) Clear();
    Install(index);
    Page* page = dynamic_cast<Page*>(Current()->mpPage);
    EXPECT_NE(page, nullptr);
    // One frame is run because a page may ignore input before its first update, as the country
    // page does. Tests that count time or ticks must include it.
    if (page != nullptr) Frame(0.1f);
    return page;
  }
  void Frame(float dt) {
    mManager->Update(dt);
    mMachine->Update(dt);
  }
  // Frames until the state changes behind the doors (at most two seconds).
  int32_t NextState() {
    // When nothing changes within 120 frames, the index of the present state comes back. A test
    // that expects no request therefore compares with the page's own state number, and -1 means
    // that no state is left.
    const cState* before = Current();
    for (int frame = 0; frame < 120 && Current() == before; ++frame) Frame(1.0f / 60.0f);
    return Current() != nullptr ? Current()->GetIndex() : -1;
  }
  void LoadLevels(const std::vector<std::string>& names, int missions = 1) {
    // The progression is written to a directory of its own, loaded through a temporary host file
    // system and then removed. What stays is the level table in the profile store.
    const std::filesystem::path top =
        std::filesystem::temp_directory_path() / ("zorvex_mp_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(top / "Settings");
    std::ofstream(top / "Settings" / "GameProgression.xml") << Progression(names, missions);
    ASSERT_TRUE(Platform::SetContentRoot(top.c_str()));
    {
      cFileSystemManager files;
      cHostFileSystem host{{"D:", nullptr}};
      files.RegisterFileSystem(&host, "HOST");
      // SetUp() has already loaded seven levels, so the table is emptied first and a test's
      // shorter list replaces it.
      mProfiles->ResetLevelTable();
      ASSERT_TRUE(mProfiles->LoadGameProgression());
    }
    Platform::SetContentRoot(nullptr);
    std::filesystem::remove_all(top);
  }
  // The level counts from 0, as the level table does. Both values are written straight into the
  // profile.
  void SetProgress(int32_t profile, uint32_t level, uint32_t mission) {
    mProfiles->GetProfile(profile)->mStoryLevel = level;
    mProfiles->GetProfile(profile)->mStoryMission = mission;
  }
  GameDataManager* mProfiles = nullptr;
  festate::SilentDialogBox mDialogs;

  void Connect(int32_t port, bool in) {
    Platform::SetPadConnected(port, in);
    // The poll passes the change on to the pad manager. Without it the pages would go on seeing
    // the old pad state.
    GetPadManager()->Poll(nullptr);
  }
};

// ---- Country select ----

TEST_F(MultiplayerPagesTest, CountryLocksComeFromTheMostAdvancedProfile) {
  struct Case {
    const char* mWhat;
    uint32_t mLevel;
    uint32_t mMission;
    int32_t mProfile;
    bool mOpen[cCountrySelectPage::kCountryCount];
  };
  // With seven levels in the table, country i is open when i is not above the best profile's
  // level: level 2 opens countries 0, 1 and 2. Country 0 is therefore open with no progress.
  const Case cases[] = {
      {"no progress: training only", 0, 0, 0, {true, false, false, false, false, false}},
      {"a later profile at level 2", 2, 0, 3, {true, true, true, false, false, false}},
      {"level 4 in the last profile", 4, 0, 4, {true, true, true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    // Profiles set by the case before are cleared, since the highest one decides and would hide a
    // lower one.
    for (int32_t p = 0; p < GameDataManager::kProfileCount; ++p) SetProgress(p, 0, 0);
    SetProgress(c.mProfile, c.mLevel, c.mMission);
    cCountrySelectPage* page = Open<cCountrySelectPage>(17);
    ASSERT_NE(page, nullptr);
    for (int32_t i = 0; i < cCountrySelectPage::kCountryCount; ++i) {
      EXPECT_EQ(!page->IsLocked(i), c.mOpen[i]) << i;
      // A locked country has its icon too.
      ASSERT_NE(page->mpIcons[i], nullptr);
    }
  }
}

TEST_F(MultiplayerPagesTest, CountriesPastTheLevelTableAreLockedWhateverTheProgress) {
  LoadLevels({"Camp", "Harbour", "Beach"});
  // Progress 6 would open all six countries with the full table, so the locks from index 3 on come
  // from the table's length alone.
  SetProgress(0, 6, 1);
  cCountrySelectPage* page = Open<cCountrySelectPage>(17);
  ASSERT_NE(page, nullptr);
  for (int32_t i = 0; i < cCountrySelectPage::kCountryCount; ++i) EXPECT_EQ(page->IsLocked(i), i >= 3) << i;
  // The carousel can still reach them; accept refuses with nothing written.
  for (int step = 0; step < 3; ++step) {
    page->HandleInput(Press(kActionLeft));
    // One second of frames lets the carousel finish its turn before the next press. The three
    // presses go 0, 5, 4, 3.
    for (int f = 0; f < 60; ++f) Frame(1.0f / 60.0f);
  }
  EXPECT_EQ(page->mSelected, 3);
  EXPECT_FALSE(page->HandleInput(Press(kActionSelect)));
  EXPECT_STREQ(GetMissionScript(), "untouched");
  // NextState() runs its full two seconds here, so a late request would be seen as well.
  EXPECT_EQ(NextState(), 17);
}

TEST_F(MultiplayerPagesTest, CountryAcceptOnRioWritesTheFreeRideOfTheFifthLevel) {
  CurrentGameMode = 2;
  // Level 5 in profile 1 opens all six countries, so the lock plays no part in this accept.
  SetProgress(1, 5, 0);
  cCountrySelectPage* page = Open<cCountrySelectPage>(17);
  ASSERT_NE(page, nullptr);
  // Two steps left from the first country wrap to 5 and then 4, the index of Carnival.
  for (int step = 0; step < 2; ++step) {
    page->HandleInput(Press(kActionLeft));
    for (int f = 0; f < 60; ++f) Frame(1.0f / 60.0f);
  }
  EXPECT_EQ(page->mSelected, 4);
  page->HandleInput(Press(kActionSelect));
  EXPECT_STREQ(GetMissionScript(), "LEVELS\\Carnival\\MissionScripts\\Carnival_Mission_Freeride.lua");
  EXPECT_EQ(GetGameSetup().mLevel, 4);
  EXPECT_EQ(GetGameSetup().mMissionSlot, 0);
  EXPECT_EQ(GetGameSetup().mMissionType, 2);
  EXPECT_EQ(NextState(), 13);
  // The mode is global and is put back to -1 for the tests that follow.
  CurrentGameMode = -1;
}

// The bonus games page sets up a contest (mode 4, its script and mission
// type) before the level choice; accept must not turn it into free ride,
// while the vehicle games and a contest type left over in free ride must.
TEST_F(MultiplayerPagesTest, CountryAcceptKeepsABonusContestAndWritesFreeRideOtherwise) {
  struct Case {
    int32_t mode;
    int32_t type;
    // A contest is kept when both the mode is 4 and the type is a contest's. The third row fails
    // on the type, the fourth on the mode.
    bool kept;
  } const cases[] = {{4, 13, true}, {4, 15, true}, {4, 4, false}, {2, 13, false}};
  for (const Case& c : cases) {
    CurrentGameMode = c.mode;
    SetMissionScript("scripts\\stuntlongjump.lua");
    GetGameSetup().mMissionType = c.type;
    // Slot 1 and level 3 are planted so that an overwrite shows. The level becomes 0 in each case,
    // because the accept is on country 0, while the slot is cleared only when free ride is
    // written.
    GetGameSetup().mMissionSlot = 1;
    GetGameSetup().mLevel = 3;
    cCountrySelectPage* page = Open<cCountrySelectPage>(17);
    ASSERT_NE(page, nullptr);
    page->HandleInput(Press(kActionSelect));
    EXPECT_STREQ(GetMissionScript(),
                 c.kept ? "scripts\\stuntlongjump.lua" : "LEVELS\\Camp\\MissionScripts\\Camp_Mission_Freeride.lua")
        << c.mode << " " << c.type;
    EXPECT_EQ(GetGameSetup().mMissionType, c.kept ? c.type : 2) << c.mode << " " << c.type;
    EXPECT_EQ(GetGameSetup().mMissionSlot, c.kept ? 1 : 0) << c.mode << " " << c.type;
    EXPECT_EQ(GetGameSetup().mLevel, 0) << c.mode << " " << c.type;
  }
  CurrentGameMode = -1;
}

TEST_F(MultiplayerPagesTest, CountryInputBeforeTheFirstUpdateOrFromAnotherPadIsIgnored) {
  // Install() is used here because Open() would run the first frame, and this test needs the page
  // before it.
  Install(17);
  auto* page = dynamic_cast<cCountrySelectPage*>(Current()->mpPage);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->HandleInput(Press(kActionSelect)));
  Frame(0.1f);
  // Port 0 is the one in the port list, so presses from pad 1 return false and neither move the
  // selection nor write a script.
  EXPECT_FALSE(page->HandleInput(Press(kActionSelect, 1)));
  EXPECT_FALSE(page->HandleInput(Press(kActionLeft, 1)));
  EXPECT_EQ(page->mSelected, 0);
  EXPECT_STREQ(GetMissionScript(), "untouched");
  // Left on the first country turns to the last; right from there back.
  EXPECT_TRUE(page->HandleInput(Press(kActionLeft)));
  for (int f = 0; f < 60; ++f) Frame(1.0f / 60.0f);
  EXPECT_EQ(page->mSelected, 5);
  EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
  for (int f = 0; f < 60; ++f) Frame(1.0f / 60.0f);
  EXPECT_EQ(page->mSelected, 0);
}

TEST_F(MultiplayerPagesTest, TheBobCounterCarriesOnAcrossCountries) {
  cCountrySelectPage* page = Open<cCountrySelectPage>(17);
  ASSERT_NE(page, nullptr);
  for (int f = 0; f < 9; ++f) Frame(1.0f / 60.0f);
  const int32_t counter = page->mBob.mCounter;
  // Nine frames here and the one run by Open() make ten ticks.
  EXPECT_EQ(counter, 10);
  page->HandleInput(Press(kActionRight));
  Frame(1.0f / 60.0f);
  EXPECT_EQ(page->mBob.mCounter, counter + 1);
  // The 64-pixel icon shrinks about its centre: 11/300 of its size a side.
  cRect rect;
  page->mpSlots[page->mSelected]->GetRect(&rect);
  const cRect& kept = page->mIconRects[page->mSelected];
  // The 11 is the counter after the turn. Each side loses 11/300 of the width, so 1 - 22/300,
  // about 0.927, is left, and x moves in by one side's share so that the centre stays put.
  EXPECT_NEAR(rect.w, kept.w * (1.0f - 2.0f * 11.0f / 300.0f), 1e-5f);
  EXPECT_NEAR(rect.x, kept.x + kept.w * 11.0f / 300.0f, 1e-5f);
}

TEST_F(MultiplayerPagesTest, ALevelNameAsLongAsItsRecordStillGivesABoundedScript) {
  // The longest name that fits the record beside its terminating zero. The path contains it twice,
  // so the script needs room for both copies and the fixed text.
  const std::string longName(MissionInfo::kNameBytes - 1, 'L');
  LoadLevels({longName});
  cCountrySelectPage* page = Open<cCountrySelectPage>(17);
  ASSERT_NE(page, nullptr);
  page->HandleInput(Press(kActionSelect));
  const std::string expected = "LEVELS\\" + longName + "\\MissionScripts\\" + longName + "_Mission_Freeride.lua";
  EXPECT_EQ(std::string(GetMissionScript()), expected);
  char small[40];
  // The path does not fit in 40 bytes. The call then returns false and leaves an empty string, not
  // a shortened path.
  EXPECT_FALSE(mapparts::FormatLevelScript(small, sizeof small, 0, "_Mission_Freeride.lua"));
  EXPECT_STREQ(small, "");
  // The table holds one level, so index 7 is past its end and is refused as well.
  EXPECT_FALSE(mapparts::FormatLevelScript(small, sizeof small, 7, "_x"));
}

// ---- Join ----

class JoinPageTest : public MultiplayerPagesTest {
 protected:
  // Plugs in all four pads, since a joined pad that is unplugged drops out. Being plugged in does
  // not join a pad; the tests do that with an accept from each port.
  void SetUp() override {
    MultiplayerPagesTest::SetUp();
    for (int32_t port = 0; port < 4; ++port) Connect(port, true);
  }
  cMultiplayerJoinPage* Join() { return Open<cMultiplayerJoinPage>(20); }
  void Seconds(float seconds) {
    // Adding 0.5 rounds to the nearest number of 0.1 s frames, so 5.9 gives 59 even if the float
    // product falls just below it.
    for (int f = 0; f < int(seconds * 10.0f + 0.5f); ++f) Frame(0.1f);
  }
};

TEST_F(JoinPageTest, OnePadWaitsTwoStartTheCountdownAndItsDigits) {
  cMultiplayerJoinPage* page = Join();
  ASSERT_NE(page, nullptr);
  page->HandleInput(Press(kActionSelect, 0));
  Seconds(3.0f);
  // With one pad joined, three seconds leave the count at its start of 11. The digits already read
  // "10", as the display does not go above that.
  EXPECT_FLOAT_EQ(page->mCountdown, 11.0f);
  EXPECT_TRUE(page->IsTensShown());
  EXPECT_STREQ(page->GetUnitsFrame(), "0");
  page->HandleInput(Press(kActionSelect, 2));
  Seconds(0.5f);
  EXPECT_NEAR(page->mCountdown, 10.5f, 1e-3f);
  EXPECT_TRUE(page->IsTensShown());  // 10 and up show "10"
  struct Case {
    float mValue;
    const char* mUnits;
    bool mTens;
  };
  for (const Case& c : {Case{10.0f, "0", true}, Case{9.9f, "9", false}, Case{0.4f, "0", false}}) {
    page->mCountdown = c.mValue;
    // A countdown step of zero seconds works out the digits again without using up time. The units
    // are the whole seconds, so 9.9 shows "9" and 0.4 shows "0".
    page->Countdown(0.0f);
    EXPECT_STREQ(page->GetUnitsFrame(), c.mUnits) << c.mValue;
    EXPECT_EQ(page->IsTensShown(), c.mTens) << c.mValue;
  }
}

TEST_F(JoinPageTest, APressFromAJoinedPadCutsASecondAndTheSetupGetsThePortsInOrder) {
  cMultiplayerJoinPage* page = Join();
  ASSERT_NE(page, nullptr);
  page->HandleInput(Press(kActionSelect, 3));
  page->HandleInput(Press(kActionSelect, 1));
  // Pad 3 has already joined, so each press takes a second off: 11 - 5 = 6. The two presses that
  // joined the pads cost nothing.
  for (int n = 0; n < 5; ++n) page->HandleInput(Press(kActionSelect, 3));
  EXPECT_NEAR(page->mCountdown, 6.0f, 1e-4f);
  // After 5.9 of the 6 seconds about 0.1 is left and the page must still be there. The next 0.3
  // takes the count past zero.
  Seconds(5.9f);
  EXPECT_EQ(Current()->GetIndex(), 20);
  Seconds(0.3f);
  EXPECT_EQ(GetGameSetup().mPlayerCount, 2);
  // Pad 3 joined first, yet the setup lists port 1 before port 3: the order is by port, not by
  // press.
  EXPECT_EQ(GetGameSetup().mSelections[0].mPort, 1u);
  EXPECT_EQ(GetGameSetup().mSelections[1].mPort, 3u);
  EXPECT_EQ(NextState(), 22);
}

TEST_F(JoinPageTest, APulledPadDropsOutAndTheCountdownStartsAgain) {
  cMultiplayerJoinPage* page = Join();
  ASSERT_NE(page, nullptr);
  page->HandleInput(Press(kActionSelect, 0));
  page->HandleInput(Press(kActionSelect, 2));
  Seconds(3.0f);
  // Three seconds off 11 leave about 8, so the return to 11 below is a real restart.
  EXPECT_LT(page->mCountdown, 9.0f);
  Connect(2, false);
  // The page notices the missing pad in its update, so a frame is needed after the pull.
  Frame(0.1f);
  EXPECT_FALSE(page->IsJoined(2));
  EXPECT_EQ(page->mJoinedCount, 1);
  EXPECT_FLOAT_EQ(page->mCountdown, 11.0f);
}

TEST_F(JoinPageTest, BUnjoinsAJoinedPadAndTakesThePageBackFromAnother) {
  cMultiplayerJoinPage* page = Join();
  ASSERT_NE(page, nullptr);
  page->HandleInput(Press(kActionSelect, 1));
  page->HandleInput(Press(kActionCancel, 1));
  EXPECT_FALSE(page->IsJoined(1));
  EXPECT_EQ(NextState(), 20);
  // A pad number past the ports touches nothing.
  EXPECT_FALSE(page->OnAccept(Press(kActionSelect, 7)));
  EXPECT_EQ(page->mJoinedCount, 0);
  // Pad 2 has not joined, so its B leaves the page for state 10.
  page->HandleInput(Press(kActionCancel, 2));
  EXPECT_EQ(NextState(), 10);
}

// ---- Game select ----

TEST_F(MultiplayerPagesTest, GameKindsWrapAndStoreTheirMissionTypes) {
  cMultiplayerGameSelectPage* page = Open<cMultiplayerGameSelectPage>(24);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->HandleInput(Press(kActionUp)));
  // There are five kinds, so up from the first one wraps to index 4.
  EXPECT_EQ(page->mSelected, 4);
  EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
  EXPECT_EQ(page->mSelected, 0);
  EXPECT_TRUE(page->HandleInput(Press(kActionLeft)));
  EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
  EXPECT_EQ(page->mSelected, 0);
  // Indexed by the place in the list. The two downs below select kind 2, whose type is 8.
  const int32_t types[] = {12, 7, 8, 16, 17};
  for (int32_t kind = 0; kind < cMultiplayerGameSelectPage::kKindCount; ++kind) {
    EXPECT_EQ(cMultiplayerGameSelectPage::GetMissionType(kind), types[kind]);
  }
  page->HandleInput(Press(kActionDown));
  page->HandleInput(Press(kActionDown));
  page->HandleInput(Press(kActionSelect));
  EXPECT_EQ(GetGameSetup().mMissionType, 8);
  EXPECT_EQ(NextState(), 34);
}

// ---- Preferences ----

TEST_F(MultiplayerPagesTest, RacingOpensOnLapsOtherKindsOnTheTimeLimit) {
  GetGameSetup().mMissionType = 12;
  cMultiplayerPrefPage* page = Open<cMultiplayerPrefPage>(25);
  ASSERT_NE(page, nullptr);
  // For a race (type 12) the page opens on row 1, the laps, because the time limit in row 0 is not
  // available.
  EXPECT_EQ(page->mRow, 1);
  EXPECT_FALSE(page->IsRowAvailable(0));
  EXPECT_STREQ(page->GetValueText(1), "3");
  // Laps wrap 9 -> 1 and 1 -> 9.
  for (int n = 0; n < 6; ++n) page->HandleInput(Press(kActionRight));
  EXPECT_STREQ(page->GetValueText(1), "9");
  page->HandleInput(Press(kActionRight));
  EXPECT_STREQ(page->GetValueText(1), "1");
  page->HandleInput(Press(kActionLeft));
  EXPECT_STREQ(page->GetValueText(1), "9");
  // Up onto the unavailable time-limit row changes nothing with left/right.
  page->HandleInput(Press(kActionUp));
  EXPECT_EQ(page->mRow, 0);
  page->HandleInput(Press(kActionRight));
  EXPECT_EQ(cMultiplayerPrefPage::GetOptions().mTimeLimit, cMultiplayerPrefPage::kDefaultTimeLimit);

  Clear();
  // Type 7 turns the rows round: the time limit is open and the laps are not.
  GetGameSetup().mMissionType = 7;
  page = Open<cMultiplayerPrefPage>(25);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mRow, 0);
  EXPECT_FALSE(page->IsRowAvailable(1));
  EXPECT_STREQ(page->GetValueText(0), "5 mins");
  // Four steps lead from 5 to 30 minutes, so the row moves through a list of times and not minute
  // by minute.
  for (int n = 0; n < 4; ++n) page->HandleInput(Press(kActionRight));
  EXPECT_STREQ(page->GetValueText(0), "30 mins");
  page->HandleInput(Press(kActionRight));
  EXPECT_STREQ(page->GetValueText(0), "1 mins");
  page->HandleInput(Press(kActionLeft));
  EXPECT_STREQ(page->GetValueText(0), "30 mins");
  // The laps chosen under racing are kept for the next visit.
  EXPECT_EQ(cMultiplayerPrefPage::GetOptions().mLaps, 9);
}

TEST_F(MultiplayerPagesTest, TheDefaultsRowResetsWithoutStartingAndBackResetsToo) {
  GetGameSetup().mMissionType = 17;
  cMultiplayerPrefPage* page = Open<cMultiplayerPrefPage>(25);
  ASSERT_NE(page, nullptr);
  page->HandleInput(Press(kActionLeft));  // 4 minutes
  // Up from row 0 wraps to row 2, the last one.
  page->HandleInput(Press(kActionUp));    // the defaults row
  EXPECT_EQ(page->mRow, 2);
  page->HandleInput(Press(kActionLeft));  // left on NO: nothing
  EXPECT_EQ(page->mDefaultsChoice, 0u);
  page->HandleInput(Press(kActionRight));
  EXPECT_EQ(page->mDefaultsChoice, 1u);
  page->HandleInput(Press(kActionRight));  // right on YES: nothing
  EXPECT_EQ(page->mDefaultsChoice, 1u);
  // Accept on YES restores the options and sets the choice back to NO, so a second accept does not
  // repeat the reset.
  page->HandleInput(Press(kActionSelect));
  EXPECT_EQ(cMultiplayerPrefPage::GetOptions().mTimeLimit, cMultiplayerPrefPage::kDefaultTimeLimit);
  EXPECT_EQ(page->mDefaultsChoice, 0u);
  Frame(0.0f);
  // Idle doors after a frame show that the accept did not start the game. On another row it closes
  // them, as the next test shows.
  EXPECT_EQ(GetFrontEndDoors().mDoorState, FrontEndDoorWords::kIdle);

  page->HandleInput(Press(kActionDown));  // back to the time limit
  page->HandleInput(Press(kActionRight));
  // mTimeLimit holds a place in the list of times, not minutes. The default place reads "5 mins",
  // and one step on from it is place 5.
  EXPECT_EQ(cMultiplayerPrefPage::GetOptions().mTimeLimit, 5);
  // Back throws away the step just made and restores both options before it asks for state 13.
  page->HandleInput(Press(kActionCancel));
  EXPECT_EQ(cMultiplayerPrefPage::GetOptions().mTimeLimit, cMultiplayerPrefPage::kDefaultTimeLimit);
  EXPECT_EQ(cMultiplayerPrefPage::GetOptions().mLaps, cMultiplayerPrefPage::kDefaultLaps);
  EXPECT_EQ(NextState(), 13);
}

TEST_F(MultiplayerPagesTest, AcceptWritesTheOptionsAndClosesTheDoorsForTheGame) {
  GetGameSetup().mMissionType = 12;
  cMultiplayerPrefPage* page = Open<cMultiplayerPrefPage>(25);
  ASSERT_NE(page, nullptr);
  page->HandleInput(Press(kActionRight));
  page->HandleInput(Press(kActionSelect));
  // One step right from the default of 3 laps.
  EXPECT_EQ(GetGameSetup().mLaps, 4);
  // The setup gets the time limit in minutes, even though that row is not available for a race.
  EXPECT_EQ(GetGameSetup().mMinutes, 5);
  EXPECT_EQ(GetGameSetup().mHorizontalSplit, 1u);
  EXPECT_EQ(mDialogs.mOpened, 1);  // the autosave offer
  Frame(0.0f);
  EXPECT_EQ(GetFrontEndDoors().mDoorState, FrontEndDoorWords::kClosing);
}

// ---- Multiplayer country select ----

TEST_F(MultiplayerPagesTest, RaceAndCityListsAndTheirLocks) {
  struct Case {
    const char* mWhat;
    int32_t mType;
    uint32_t mLevel;
    uint32_t mFlag;
    int32_t mCount;
    bool mOpen[6];
  };
  // mFlag is stored as the profile's mission. At level 1 the first race is open only with mission
  // 1, while level 6 opens all five without it. The city kinds need no flag: level 1 opens items 0
  // and 1, level 4 items 0 to 4.
  const Case cases[] = {
      {"race, level 1 with the flag", 12, 1, 1, 5, {true, false, false, false, false}},
      {"race, level 1 without it", 12, 1, 0, 5, {false, false, false, false, false}},
      {"race, progress 6 without the flag", 12, 6, 0, 5, {true, true, true, true, true}},
      {"tag, level 1", 7, 1, 0, 6, {true, true, false, false, false, false}},
      {"crash grab, level 4", 17, 4, 0, 6, {true, true, true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    // The same profile is overwritten in each case and the others stay at zero, so it is the one
    // that decides.
    SetProgress(2, c.mLevel, c.mFlag);
    GetGameSetup().mMissionType = c.mType;
    auto* page = Open<cMultiplayerCountrySelectPage>(34);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->mItemCount, c.mCount);
    for (int32_t i = 0; i < c.mCount; ++i) EXPECT_EQ(!page->IsLocked(i), c.mOpen[i]) << i;
    // The fire burns only on an open selected level.
    Frame(0.1f);
    ASSERT_NE(page->mpFires[0], nullptr);
    EXPECT_EQ(page->mpFires[0]->IsVisible(), c.mOpen[0]);
    Clear();
  }
}

TEST_F(MultiplayerPagesTest, ScriptsByKindOnALevel) {
  // Level 6 opens every level these cases choose, so no accept is refused by a lock.
  SetProgress(0, 6, 0);
  struct Case {
    int32_t mType;
    int32_t mLeft;  // presses from item 0
    const char* mScript;
    int32_t mLevel;
    int32_t mMission;
  };
  // List item and level differ. The race list starts at Harbour, so item 0 is level 1, with
  // mission slot 1. Two lefts in the city list reach item 4, Carnival, while one left reaches item
  // 5, which is level 6, Desert, and not Neon. Type 10 has no script, yet the level still goes
  // from the 6 of the row before to 0.
  const Case cases[] = {
      {17, 2, "LEVELS\\Carnival\\MissionScripts\\Carnival_CashGrab.lua", 4, 0},
      {12, 0, "LEVELS\\Harbour\\MissionScripts\\Harbour_Multiplayrace.lua", 1, 1},
      {16, 1, "LEVELS\\Desert\\MissionScripts\\Desert_TagStunt.lua", 6, 0},
      {10, 0, "untouched", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mScript);
    SetMissionScript("untouched");
    GetGameSetup().mMissionType = c.mType;
    auto* page = Open<cMultiplayerCountrySelectPage>(34);
    ASSERT_NE(page, nullptr);
    for (int n = 0; n < c.mLeft; ++n) {
      page->HandleInput(Press(kActionLeft));
      for (int f = 0; f < 60; ++f) Frame(1.0f / 60.0f);
    }
    page->HandleInput(Press(kActionSelect));
    EXPECT_STREQ(GetMissionScript(), c.mScript);
    EXPECT_EQ(GetGameSetup().mLevel, c.mLevel);
    EXPECT_EQ(GetGameSetup().mMissionSlot, c.mMission);
    Clear();
  }
}

TEST_F(MultiplayerPagesTest, PadsThatHaveNotJoinedAreRefused) {
  GetGameSetup().mMissionType = 7;
  auto* page = Open<cMultiplayerCountrySelectPage>(34);
  ASSERT_NE(page, nullptr);
  // Port 0 is the only one in the port list, so the accept from pad 3 returns false before a
  // script is written.
  EXPECT_FALSE(page->HandleInput(Press(kActionSelect, 3)));
  EXPECT_STREQ(GetMissionScript(), "untouched");
}

}  // namespace
