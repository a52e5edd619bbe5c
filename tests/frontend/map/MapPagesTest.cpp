// The map wing's pages: the briefing's wrap and scrolling; the world map's
// locks, markers, refusals, the reveal, Vedar Odid's openings and the
// ending; the statistics tabs, scrolling and figures; the toybox's items,
// lock and script; the bonus games' wraps, set-ups and the player-count
// question; the level choice that leads a bonus game on.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Kiln/cGenString.h"
#include "Platform/Files.h"
#include "Platform/Pads.h"
#include "core/files/Files.h"
#include "core/shell/Shell.h"
#include "frontend/FrontEndStateSupport.h"
#include "frontend/map/Map.h"
#include "frontend/multiplayer/Multiplayer.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// ---- The briefing's wrap, with a measure of 0.1 a byte ----

float ByteWidth(const char* text, void*) { return 0.1f * float(std::char_traits<char>::length(text)); }

// Gives the wrapped lines as plain strings, so a case can be compared with a literal list.
// WrapBriefingText fills the array with cGenString objects that the caller has to delete. maxLines
// must not exceed kMaxLines, the size of the array it bounds.
std::vector<std::string> Wrap(const char* text, float width, int32_t maxLines = cMissionBriefingPage::kMaxLines) {
  cGenString* lines[cMissionBriefingPage::kMaxLines] = {};
  const int32_t count = WrapBriefingText(text, width, &ByteWidth, nullptr, lines, maxLines);
  std::vector<std::string> out;
  for (int32_t i = 0; i < count; ++i) {
    out.emplace_back(lines[i]->Text());
    delete lines[i];
  }
  return out;
}

// At 0.1 a byte the width sets how many bytes fit: 0.75 holds seven, so "aaa bbb" (0.7) is a full
// line and the space after it is dropped. 0.65 holds six, which would end inside "bbbb", so the
// line goes back to the space after "aaa". 0.45 holds four, and "abcdefgh" has no space to go back
// to, so it is cut in the middle. The widths lie between two byte counts to keep float rounding
// from deciding a case.
TEST(BriefingWrapTest, LinesBreakAtSpacesLineFeedsAndInsideLongWords) {
  struct Case {
    const char* mWhat;
    const char* mText;
    float mWidth;
    std::vector<std::string> mLines;
  };
  const Case cases[] = {
      {"a space ends a full line", "aaa bbb ccc", 0.75f, {"aaa bbb", "ccc"}},
      {"a word cut back to the last space", "aaa bbbb", 0.65f, {"aaa", "bbbb"}},
      {"a line feed before the line is full", "ab\ncd", 1.0f, {"ab", "cd"}},
      {"two line feeds give an empty line", "ab\n\ncd", 1.0f, {"ab", "", "cd"}},
      {"a word wider than the line is cut", "abcdefgh", 0.45f, {"abcd", "efgh"}},
      {"empty text", "", 1.0f, {}},
      {"no width", "abc", 0.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    EXPECT_EQ(Wrap(c.mText, c.mWidth), c.mLines);
  }
}

// A width of 0.35 holds three bytes. " abcdefgh" overflows after " ab", and the only space to go
// back to is its first byte.
TEST(BriefingWrapTest, ALineThatCannotBeMadeKeepsTheLinesBeforeIt) {
  // A leading space, then a word wider than the line: that line comes out
  // empty. The lines made before it are shown, not thrown away.
  EXPECT_EQ(Wrap("ab\n abcdefgh", 0.35f), (std::vector<std::string>{"ab"}));
  // A character wider than the whole line ends the wrap at once.
  EXPECT_TRUE(Wrap("abc", 0.05f).empty());
}

// Two limits end a line or the wrap apart from the width: the number of slots in the caller's
// array, and the buffer one line is built in. 300 short lines reach the first, 600 bytes without a
// space the second.
TEST(BriefingWrapTest, TheLineArrayAndTheLineBufferBoundTheWrap) {
  std::string many;
  for (int i = 0; i < 300; ++i) many += "x\n";
  EXPECT_EQ(Wrap(many.c_str(), 1.0f).size(), size_t(cMissionBriefingPage::kMaxLines));
  EXPECT_EQ(Wrap(many.c_str(), 1.0f, 4).size(), 4u);
  // Nothing is ever wide enough: lines stop at the buffer's 255 bytes.
  const std::string longWord(600, 'y');
  // One slot more than needed: 600 bytes make 255 + 255 + 90, so the count of three comes from the
  // text running out and not from the array.
  cGenString* lines[4] = {};
  const int32_t count = WrapBriefingText(
      longWord.c_str(), 1.0f, [](const char*, void*) { return 0.0f; }, nullptr, lines, 4);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::string(lines[0]->Text()).size(), 255u);
  EXPECT_EQ(std::string(lines[2]->Text()).size(), 90u);
  for (int32_t i = 0; i < count; ++i) delete lines[i];
}

// Here 0.35 would hold three bytes, which ends in the middle of the second character. The line is
// cut to the two bytes of the first one instead.
TEST(BriefingWrapTest, ACutNeverSplitsAUtf8Character) {
  // Two-byte characters, cut where the width runs out; the last line keeps
  // what is left, as the text ends with it.
  const std::vector<std::string> lines = Wrap("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 0.35f);
  EXPECT_EQ(lines, (std::vector<std::string>{"\xC3\xA9", "\xC3\xA9", "\xC3\xA9\xC3\xA9"}));
}

// ---- The pages ----

struct LevelSpec {
  const char* mName;
  std::vector<const char*> mMissions;
};

// The order here fixes the story entries of the world map, counted through the levels: entry 0 is
// Demo, 1 and 2 NewYork, 3 and 4 Cancun, 5 and 6 Amsterdam, 7 and 8 Rio, 9 Tokyo and 10 Arizona.
// Adding or moving a mission shifts the entries and progress numbers the tests below expect.
const std::vector<LevelSpec> kStoryLevels = {
    {"Demo", {"TRAINING_TRAINING"}},
    {"NewYork", {"NEWYORK_CITY", "NEWYORK_RACE"}},
    {"Cancun", {"CANCUN_MISSION_CITY", "CANCUN_MISSION_RACE"}},
    {"Amsterdam", {"AMS_MISSION_CITY", "AMS_MISSION_RACE"}},
    {"Rio", {"RIO_MISSION_CITY", "RIO_MISSION_RACE"}},
    {"Tokyo", {"TOKYO_MISSION_CITY"}},
    {"Arizona", {"CALIFORNIA_FINALRACE"}},
};

// Writes the progression file the profile manager loads. Element names count from one (Level1,
// Mission1) while the vectors count from zero, hence the n - 1 and m - 1. The count attributes
// come from the vector sizes, so they agree with the elements written.
std::string Progression(const std::vector<LevelSpec>& levels) {
  std::string body;
  for (size_t n = 1; n <= levels.size(); ++n) {
    std::string list;
    for (size_t m = 1; m <= levels[n - 1].mMissions.size(); ++m) {
      list += "<Mission" + std::to_string(m) + " Name=\"" + levels[n - 1].mMissions[m - 1] +
              "\" TransfersList=\"\" DeportationObjectivesRequired=\"1\" TotalNumDeportationObjectives=\"1\" "
              "DeportationTrigger=\"a\" ReloadDeportationTrigger=\"b\"/>";
    }
    body += "<Level" + std::to_string(n) + " NumberOfMissions=\"" + std::to_string(levels[n - 1].mMissions.size()) +
            "\" Name=\"" + levels[n - 1].mName + "\"><Missions>" + list + "</Missions></Level" + std::to_string(n) +
            ">";
  }
  return "<Root FileVersion=\"1.0\" NumberOfLevels=\"" + std::to_string(levels.size()) + "\">" + body + "</Root>";
}

// Keeps what the pages send their state.
class Recorder : public cDisplayObject {
 public:
  Recorder() : cDisplayObject(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "ID_RECORDER") {}
  // Answers true, so the sender sees its message as handled. The two lists grow together: mInts[i]
  // holds the data that came with mCodes[i].
  bool HandleMessage(const cDisplayMessage& message) override {
    mCodes.push_back(message.mMessageID);
    mInts.push_back({message.mIntData1, message.mIntData2});
    return true;
  }
  std::vector<uint32_t> mCodes;
  std::vector<std::pair<uint32_t, uint32_t>> mInts;
};

int32_t sAnswer = -1;
int32_t sAsked = 0;
// Stands in for the player-count box: the bonus page calls it through SetPlayerCountQuestion and
// gets sAnswer at once. It is a plain function with no context, so its answer lives in file
// variables, which SetUp sets back to -1, the cancelled box.
int32_t Answer() {
  ++sAsked;
  return sAnswer;
}

class MapPagesTest : public festate::StateTest {
 protected:
  // Builds the globals the pages read, in order: the pads, then the profile manager, then the page
  // makers, strings and setup. LoadLevels works through mProfiles, so it has to come after Create.
  void SetUp() override {
    StateTest::SetUp();
    ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
    Platform::SetPadConnected(0, true);
    GetPadManager()->Poll(nullptr);
    ControllerPortManager::Get().Clear();
    // Only port 0 is in the table. A second player's port becomes active only if a page adds it,
    // which the bonus game set-ups check.
    ControllerPortManager::Get().Add(0);
    mProfiles = GameDataManager::Create();
    ASSERT_NE(mProfiles, nullptr);
    SetProfilesDialogBox(&mDialogs);
    InstallMapPages();
    InstallMultiplayerPages();
    const std::string strings =
        "AFFIX_DOLLAR $\nAFFIX_PERCENT %\nAFFIX_MINUTES min\nSTATS_LEVELSTATS Level\nMISSSELECT_DEVILRUSH Rush\n"
        "RACEPOS1 First\nDEVILRUSH_STATS_OBJECTIVES Objectives\nMISSNAME_NEWYORK_CITY Harbour\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    // A marker that no page writes: a test that still finds it knows that a refused accept left
    // the script alone.
    SetMissionScript("untouched");
    GetGameSetup().Reset();
    CurrentGameMode = 0;
    LoadLevels(kStoryLevels);
    mProfiles->SetCurrentProfile(0);
    Profile().mStoryLevel = 0;
    Profile().mStoryMission = 0;
    // Equal to the story position of level 0, mission 0, so the world map starts without a reveal.
    // A test that moves the story on sets this too, unless it wants the reveal.
    Profile().mShownProgress = 0;
    Profile().mCompletionCounter = 0;
    Profile().mRider = 3;
    sAnswer = -1;
    sAsked = 0;
    cBonusGamesPage::SetPlayerCountQuestion(&Answer);
  }
  // What SetUp installed is global and would reach the next test if left. The base fixture goes
  // down while the profile manager and the pads still exist, so what it holds can still use them.
  void TearDown() override {
    cBonusGamesPage::SetPlayerCountQuestion(nullptr);
    // The states whose makers the two Install calls in SetUp may set. A page added to those
    // installers needs its state in this list, or its maker outlives the test.
    for (int32_t state :
         {kFrontEndStateMissionBriefing, kFrontEndStateToybox, kFrontEndStateCountrySelect, kFrontEndStateBonusGames,
          kFrontEndStateMultiplayerJoin, kFrontEndStateMultiplayerGameSelect, kFrontEndStateMultiplayerPrefs,
          kFrontEndStateStoryMap, kFrontEndStateLevelStats, kFrontEndStateMultiplayerCountrySelect})
      SetFrontEndPageMaker(state, nullptr);
    GetStringTable()->Unload();
    SetMissionScript("");
    CurrentGameMode = -1;
    StateTest::TearDown();
    SetProfilesDialogBox(nullptr);
    GameDataManager::Destroy();
    ControllerPortManager::Get().Clear();
    StopPadManager();
    Platform::ResetPads();
  }
  // Loads a level table through the real file path: it writes the XML to a temporary directory,
  // makes that the content root, reads it back and removes the directory. The random number in the
  // name keeps test runs at the same time apart.
  void LoadLevels(const std::vector<LevelSpec>& levels) {
    const std::filesystem::path top =
        std::filesystem::temp_directory_path() / ("zorvex_map_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(top / "Settings");
    // The stream is a temporary, so the file is closed at the end of this statement, before the
    // load below reads it.
    std::ofstream(top / "Settings" / "GameProgression.xml") << Progression(levels);
    ASSERT_TRUE(Platform::SetContentRoot(top.c_str()));
    {
      // The inner block ends both file systems before the content root is dropped and the
      // directory removed.
      cFileSystemManager files;
      cHostFileSystem host{{"D:", nullptr}};
      files.RegisterFileSystem(&host, "HOST");
      mProfiles->ResetLevelTable();
      ASSERT_TRUE(mProfiles->LoadGameProgression());
    }
    Platform::SetContentRoot(nullptr);
    std::filesystem::remove_all(top);
  }
  // Record 0 is the current profile. Tests change it before they open a page, because the map has
  // settled its selection and its last shown progress by the time Open returns.
  ProfileRecord& Profile() { return *mProfiles->GetProfile(0); }
  template <typename Page>
  Page* Open(int32_t index) {
    // Allows a second Open in one test. Pointers to the page opened before must not be used after
    // it.
    if (Current() != nullptr) Clear();
    Install(index);
    // A page of another type gives null here. The expectation below reports that but doesn't stop
    // the test, so callers assert on the pointer before they use it.
    Page* page = dynamic_cast<Page*>(Current()->mpPage);
    EXPECT_NE(page, nullptr);
    return page;
  }
  void Frame(float dt = 1.0f / 60.0f) {
    mManager->Update(dt);
    mMachine->Update(dt);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Runs frames until the current state is another object, for two seconds at most, and gives its
  // index, or -1 with no state. If nothing changes, the old state's index comes back, so a page
  // that failed to leave shows up as a wrong number and not as a hang.
  int32_t NextState() {
    const cState* before = Current();
    for (int frame = 0; frame < 120 && Current() == before; ++frame) Frame();
    return Current() != nullptr ? Current()->GetIndex() : -1;
  }
  // A page of its own under a recorder, outside any state.
  template <typename Page, typename... Args>
  Page* Adopt(Args... args) {
    // A new recorder for each call, so its message lists start empty. With the recorder as parent,
    // the page's codes are kept for the test and no state acts on them. mRecorder points at the
    // latest one.
    mRecorder = new Recorder;
    mManager->AddObject(mRecorder, 0);
    Page* page = new Page(args...);
    EXPECT_TRUE(mRecorder->AddChild(page, 0));
    return page;
  }
  GameDataManager* mProfiles = nullptr;
  festate::SilentDialogBox mDialogs;
  Recorder* mRecorder = nullptr;
};

// ---- Briefing ----

TEST_F(MapPagesTest, BriefingArrowsFollowTheScrollPosition) {
  GetGameSetup().mLevel = 1;
  GetGameSetup().mMissionSlot = 0;
  auto* page = Open<cMissionBriefingPage>(11);
  ASSERT_NE(page, nullptr);
  // Input before the first update is ignored.
  EXPECT_FALSE(page->HandleInput(Press(kActionDown)));
  page->mbScrolling = 0;
  page->SetDescription("one\ntwo\nthree\nfour\nfive");
  ASSERT_EQ(page->mLineCount, 5);
  ASSERT_NE(page->mpUpHighlight, nullptr);
  // Five lines with three in view leave positions 0 to 2. At 0 only the down arrow is lit, at 1
  // both are, and at 2 only the up arrow, where a further down is ignored.
  Frame();
  EXPECT_FALSE(page->mpUpHighlight->IsVisible());
  EXPECT_TRUE(page->mpDownHighlight->IsVisible());
  EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
  EXPECT_EQ(page->mScrollPosition, 1);
  // Held: one line every ten frames.
  EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
  EXPECT_EQ(page->mScrollPosition, 1);
  Frames(10);
  EXPECT_TRUE(page->mpUpHighlight->IsVisible());
  EXPECT_TRUE(page->mpDownHighlight->IsVisible());
  page->HandleInput(Press(kActionDown));
  EXPECT_EQ(page->mScrollPosition, 2);
  Frames(10);
  EXPECT_FALSE(page->mpDownHighlight->IsVisible());
  page->HandleInput(Press(kActionDown));
  EXPECT_EQ(page->mScrollPosition, 2);
  // Left and right never reach the base handling.
  EXPECT_TRUE(page->HandleInput(Press(kActionLeft)));
  EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
}

TEST_F(MapPagesTest, BriefingOfThreeLinesHasNoArrowsAndBackGoesToCharacterSelect) {
  GetGameSetup().mLevel = 0;
  GetGameSetup().mMissionSlot = 0;
  CurrentGameMode = 2;
  auto* page = Open<cMissionBriefingPage>(11);
  ASSERT_NE(page, nullptr);
  page->SetDescription("one\ntwo\nthree");
  // Three lines fill the view, so there is no second position: no arrows are made and the position
  // stays 0, though down is still reported as handled.
  Frame();
  EXPECT_EQ(page->mbScrolling, 0u);
  EXPECT_EQ(page->mpUpArrow, nullptr);
  EXPECT_TRUE(page->HandleInput(Press(kActionDown)));
  EXPECT_EQ(page->mScrollPosition, 0);
  page->HandleInput(Press(kActionCancel));
  EXPECT_EQ(NextState(), 22);
}

// ---- World map ----

TEST_F(MapPagesTest, AFreshProfileSeesTrainingBurningAndEverythingElseLocked) {
  auto* page = Open<cGlobalAssaultPage>(32);
  ASSERT_NE(page, nullptr);
  Frame();
  EXPECT_EQ(page->mSelection, 0);
  EXPECT_EQ(page->KindOf(0), cGlobalAssaultPage::kOpenCity);
  EXPECT_EQ(page->ShownSlot(), page->mpSlots[0][cGlobalAssaultPage::kOpenCity]);
  for (int32_t entry = 1; entry < cGlobalAssaultPage::kStoryEntries; ++entry) {
    EXPECT_EQ(page->KindOf(entry), cGlobalAssaultPage::kLocked) << entry;
  }
  // A locked entry refuses accept: no details.
  page->mpCarousel->SetIndex(3);
  Frame();
  // Returns true although nothing opens; the refusal shows in mDetailsState alone.
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_EQ(page->mDetailsState, cGlobalAssaultPage::kClosed);
  // The first index of mpSlots is the level, not the entry. Entry 0 belongs to level 0, entries 1
  // and 2 to level 1, so entry 3 is level 2's first and shows in row 2. The second index is the
  // kind of marker.
  EXPECT_EQ(page->ShownSlot(), page->mpSlots[2][cGlobalAssaultPage::kLocked]);
}

TEST_F(MapPagesTest, AnUnsetLastShownProgressOnAFreshProfileSelectsTheFirstEntry) {
  // Both stored values lie outside the eleven entries. The page has to bring them into range
  // before it uses them as an index, and it writes the corrected progress back to the profile.
  Profile().mShownProgress = 0xFFFFFFFFu;
  Profile().mWorldMapLocation = 200;
  auto* page = Open<cGlobalAssaultPage>(32);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mSelection, 0);
  EXPECT_EQ(Profile().mShownProgress, 0u);
}

TEST_F(MapPagesTest, OnALevelOfTwoMissionsTheDoneCitySmouldersAndTheRaceBurns) {
  // Level 1, mission 1 is progress 2: Demo's one mission and the first of NewYork. Entries below 2
  // are done, entry 2 is open, and those above it are locked. The shown progress is the same
  // number, so no reveal gets in the way.
  Profile().mStoryLevel = 1;
  Profile().mStoryMission = 1;
  Profile().mShownProgress = 2;
  auto* page = Open<cGlobalAssaultPage>(32);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->KindOf(0), cGlobalAssaultPage::kDoneCity);
  EXPECT_EQ(page->KindOf(1), cGlobalAssaultPage::kDoneCity);
  EXPECT_EQ(page->KindOf(2), cGlobalAssaultPage::kOpenRace);
  EXPECT_EQ(page->KindOf(3), cGlobalAssaultPage::kLocked);
  EXPECT_EQ(page->KindOf(10), cGlobalAssaultPage::kLocked);
}

TEST_F(MapPagesTest, DetailsAcceptTwiceStartsTheMissionAndRefusesMovesWhileOpening) {
  auto* page = Open<cGlobalAssaultPage>(32);
  ASSERT_NE(page, nullptr);
  Frame();
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_EQ(page->mDetailsState, cGlobalAssaultPage::kOpening);
  // While the panel moves: accept gives 0, back, left and the statistics do nothing.
  EXPECT_FALSE(page->HandleInput(Press(kActionSelect)));
  page->HandleInput(Press(kActionCancel));
  page->HandleInput(Press(kActionRight));
  page->HandleInput(Press(kActionCircleRed));
  EXPECT_EQ(page->mDetailsState, cGlobalAssaultPage::kOpening);
  EXPECT_EQ(page->mSelection, 0);
  // A little over half a second of frames, enough for the panel to finish opening. Until then the
  // second accept can't start the mission.
  Frames(31);
  EXPECT_EQ(page->mDetailsState, cGlobalAssaultPage::kOpen);
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  // The path is put together from the level's and the mission's names in the table, here entry 0's
  // Demo and TRAINING_TRAINING.
  EXPECT_STREQ(GetMissionScript(), "LEVELS\\Demo\\MissionScripts\\TRAINING_TRAINING.lua");
  EXPECT_EQ(GetGameSetup().mMissionType, 1);
  // The rider comes from the profile's mRider, which SetUp made 3, and gives both the index and
  // the character's name.
  EXPECT_EQ(GetGameSetup().mSelections[0].mRiderIndex, 3);
  EXPECT_STREQ(GetGameSetup().mSelections[0].GetCharacterName(), "zorvexs/rider3");
  EXPECT_EQ(NextState(), 13);
}

TEST_F(MapPagesTest, YCarriesTheSelectionsLevelAndMissionToTheStatistics) {
  Profile().mStoryLevel = 2;
  // Level 2, mission 0 is progress 1 + 2 = 3, so nothing is left to reveal and the stored location
  // is used. Location 2 is the second entry of level 1, which the statistics must get as level 1,
  // mission 1.
  Profile().mShownProgress = 3;
  Profile().mWorldMapLocation = 2;
  auto* page = Open<cGlobalAssaultPage>(32);
  ASSERT_NE(page, nullptr);
  Frame();
  page->HandleInput(Press(kActionCircleRed));
  ASSERT_EQ(NextState(), 33);
  auto* stats = dynamic_cast<cLevelStatsPage*>(Current()->mpPage);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->mLevel, 1);
  EXPECT_EQ(stats->mMission, 1);
  stats->HandleInput(Press(kActionCancel));
  EXPECT_EQ(NextState(), 32);
}

// The story stands at progress 1 but the profile last showed 0, and this difference starts the
// reveal. It begins on the old entry with its open marker, changes that to the done one, then
// moves the selection to the new entry.
TEST_F(MapPagesTest, TheRevealBurnsOutTheFinishedMissionAndMovesOnOnce) {
  Profile().mStoryLevel = 1;
  Profile().mStoryMission = 0;
  Profile().mShownProgress = 0;
  auto* page = Open<cGlobalAssaultPage>(32);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->mSelection, 0);
  EXPECT_EQ(page->mbRevealActive, 1u);
  // Stored as soon as the page is open and not when the reveal ends, so leaving halfway doesn't
  // bring it back on the next visit.
  EXPECT_EQ(Profile().mShownProgress, 1u);
  Frame();
  EXPECT_EQ(page->ShownSlot(), page->mpSlots[0][cGlobalAssaultPage::kOpenCity]);
  Frames(60);
  EXPECT_EQ(page->mRevealStage, 1);
  EXPECT_EQ(page->ShownSlot(), page->mpSlots[0][cGlobalAssaultPage::kDoneCity]);
  // Limits the wait to about ten seconds, so a reveal that doesn't end fails the checks below and
  // doesn't hang the test.
  int frames = 0;
  while (page->mbRevealActive != 0 && frames++ < 600) Frame();
  EXPECT_EQ(page->mbRevealActive, 0u);
  EXPECT_EQ(page->mSelection, 1);
  EXPECT_EQ(page->ShownSlot(), page->mpSlots[1][cGlobalAssaultPage::kOpenCity]);
  // The next visit shows no reveal.
  auto* again = Open<cGlobalAssaultPage>(32);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->mbRevealActive, 0u);
}

TEST_F(MapPagesTest, APressStopsTheRevealWhereItStands) {
  Profile().mStoryLevel = 1;
  auto* page = Open<cGlobalAssaultPage>(32);
  ASSERT_NE(page, nullptr);
  // Long enough to be past the change of marker, which has happened after 61 frames, but before
  // the move to entry 1.
  Frames(70);
  ASSERT_EQ(page->mbRevealActive, 1u);
  // The press is used up by stopping the reveal: it returns false and opens no details, and the
  // selection stays on entry 0 afterwards.
  EXPECT_FALSE(page->HandleInput(Press(kActionSelect)));
  EXPECT_EQ(page->mbRevealActive, 0u);
  EXPECT_EQ(page->mDetailsState, cGlobalAssaultPage::kClosed);
  Frame();
  EXPECT_EQ(page->mSelection, 0);
}

TEST_F(MapPagesTest, VedarOdidRunsOpenWithTheMostAdvancedStory) {
  // Mode 1 makes the map show its rush entries in place of the story's.
  CurrentGameMode = 1;
  struct Case {
    const char* mWhat;
    uint32_t mLevel;
    int32_t mOpen;
  };
  for (const Case& c : {Case{"no progress: the first run only", 0, 1}, Case{"level 4: four runs", 4, 4},
                        Case{"level 6: all five", 6, 5}}) {
    SCOPED_TRACE(c.mWhat);
    // The progress goes into profile 3 while the current profile 0 stays at level 0. The runs can
    // only open if the page looks through the other profiles for the furthest story.
    mProfiles->GetProfile(3)->mStoryLevel = c.mLevel;
    auto* page = Open<cGlobalAssaultPage>(32);
    ASSERT_NE(page, nullptr);
    int32_t open = 0;
    for (int32_t entry = 0; entry < cGlobalAssaultPage::kRushEntries; ++entry) open += page->IsOpen(entry) ? 1 : 0;
    EXPECT_EQ(open, c.mOpen);
  }
  // Accepting an open run starts its timed script.
  auto* page = Open<cGlobalAssaultPage>(32);
  Frame();
  page->HandleInput(Press(kActionSelect));
  Frames(31);
  page->HandleInput(Press(kActionSelect));
  // The first run is NewYork's, level 1 of the table; Demo has none before it. Its script is named
  // after the level, not after one of its missions.
  EXPECT_STREQ(GetMissionScript(), "LEVELS\\NewYork\\MissionScripts\\NewYork_DevilRush.lua");
  EXPECT_EQ(GetGameSetup().mMissionType, 18);
  EXPECT_EQ(NextState(), 22);
}

TEST_F(MapPagesTest, TheEndingAsksForASaveAndHandsOverOnce) {
  Profile().mStoryLevel = 6;
  Profile().mCompletionCounter = 1;
  Profile().mShownProgress = 10;
  mProfiles->SetAutoSave(true);
  // Adopted and not opened, so the credits code stays in the recorder and no state change takes
  // the page away during the checks.
  auto* page = Adopt<cGlobalAssaultPage>(cGlobalAssaultPage::kPageID, cRect{-1.0f, -1.0f, 2.0f, 2.0f});
  EXPECT_EQ(page->mSelection, 10);
  EXPECT_STREQ(PendingMovieName, "Movies/out");
  // The ending waits before it acts: after 80 frames, about 1.3 seconds, nothing has been asked or
  // sent, and by frame 100 both have.
  for (int i = 0; i < 80; ++i) mManager->Update(1.0f / 60.0f);
  EXPECT_EQ(mDialogs.mOpened, 0);
  EXPECT_TRUE(mRecorder->mCodes.empty());
  for (int i = 0; i < 20; ++i) mManager->Update(1.0f / 60.0f);
  // The number of boxes a save opens isn't what matters here, only that it doesn't grow later, so
  // it is kept for comparison.
  const int opened = mDialogs.mOpened;
  EXPECT_GT(opened, 0);
  ASSERT_EQ(mRecorder->mCodes.size(), 1u);
  EXPECT_EQ(mRecorder->mCodes[0], cGlobalAssaultPage::kCodeCredits);
  // Until the doors shut nothing asks again.
  for (int i = 0; i < 120; ++i) mManager->Update(1.0f / 60.0f);
  EXPECT_EQ(mDialogs.mOpened, opened);
  EXPECT_EQ(mRecorder->mCodes.size(), 1u);
}

TEST_F(MapPagesTest, TheFirstPressAfterAMovieIsDropped) {
  auto* page = Open<cGlobalAssaultPage>(32);
  ASSERT_NE(page, nullptr);
  Frame();
  // The flag costs one press: HandleInput clears it and returns false, and the next accept opens
  // the details as usual.
  MoviePlayedFlag = 1;
  EXPECT_FALSE(page->HandleInput(Press(kActionSelect)));
  EXPECT_EQ(MoviePlayedFlag, 0u);
  EXPECT_EQ(page->mDetailsState, cGlobalAssaultPage::kClosed);
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_EQ(page->mDetailsState, cGlobalAssaultPage::kOpening);
}

// ---- Level statistics ----

TEST_F(MapPagesTest, StatisticsTabsByMissionKind) {
  struct Case {
    const char* mWhat;
    int32_t mLevel, mMission, mMissionType;
    int32_t mTabs;
    const char* mSingle;  // the single label's text, or null for a carousel
  };
  // The mission's slot alone doesn't decide. Slot 1 of level 1 is a race, but so is slot 0 of
  // level 6, the last level's single mission. Mission type 18 comes before both: level 2, slot 0
  // would be a city mission without it.
  const Case cases[] = {
      {"a city mission: five tabs", 1, 0, 1, 5, nullptr},
      {"a race: the race tab alone", 1, 1, 1, 1, "Level"},
      {"the last level's mission is a race", 6, 0, 1, 1, "Level"},
      {"Vedar Odid: its own tab", 2, 0, 18, 1, "Rush"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    // The mission type reaches the page through the global setup and not as an argument, so it
    // must be set before the page is made.
    GetGameSetup().mMissionType = c.mMissionType;
    auto* page = Adopt<cLevelStatsPage>(cLevelStatsPage::kPageID, c.mLevel, c.mMission, 0, true);
    EXPECT_EQ(page->mTabCount, c.mTabs);
    if (c.mSingle != nullptr) {
      ASSERT_NE(page->mpSingleLabel, nullptr);
      ASSERT_NE(page->mpSingleLabel->mpTextStrategy, nullptr);
      EXPECT_STREQ(page->mpSingleLabel->mpTextStrategy->GetText(), c.mSingle);
      EXPECT_EQ(page->mpCarousel, nullptr);
      // Left and right do nothing with one tab.
      EXPECT_TRUE(page->HandleInput(Press(kActionRight)));
      EXPECT_EQ(page->mShownTab, 0);
    }
    mManager->DeleteAllObjects();
  }
}

TEST_F(MapPagesTest, StatisticsFiguresAndRowScrolling) {
  MissionBlock* block = Profile().GetMissionBlock(1, 0);
  ASSERT_NE(block, nullptr);
  block->mRecords[16].mIntValue = 3;  // pedestrians hit
  block->mRecords[17].mIntValue = 4;  // collisions
  // Shown as whole seconds with the fraction dropped: 125 is 2 x 60 + 5, so the text is 2:05.
  block->mRecords[14].mFloatValue = 125.9f;
  block->mRecords[0].mBroken = 1;
  auto* page = Adopt<cLevelStatsPage>(cLevelStatsPage::kPageID, 1, 0, 0, true);
  // The page clears the new-record flags.
  EXPECT_EQ(block->mRecords[0].mBroken, 0u);
  // Level tab: four rows that never scroll; no objectives give 0 percent.
  EXPECT_STREQ(page->GetValue(1), "2:05 min");
  EXPECT_STREQ(page->GetValue(3), "0%");
  page->HandleInput(Press(kActionDown));
  EXPECT_EQ(page->ShownRecord().mFirstRow, 0);
  EXPECT_FALSE(page->mpUpArrow->IsVisible());
  EXPECT_FALSE(page->mpDownArrow->IsVisible());
  // The hard-man tab: (4 + 2 x 3) x 50.
  page->mShownTab = 2;
  page->Refresh();
  EXPECT_STREQ(page->GetValue(3), "$ 500");
  // Ten trick rows: four downs show rows 5-10, then down does nothing.
  page->mShownTab = 1;
  page->Refresh();
  EXPECT_FALSE(page->mpUpArrow->IsVisible());
  EXPECT_TRUE(page->mpDownArrow->IsVisible());
  // Six presses where four are enough: ten rows with six in view stop at first row 4, counted from
  // zero. No frames run between them, as this scrolling has no wait between steps, unlike the
  // briefing's.
  for (int i = 0; i < 6; ++i) page->HandleInput(Press(kActionDown));
  EXPECT_EQ(page->ShownRecord().mFirstRow, 4);
  EXPECT_TRUE(page->mpUpArrow->IsVisible());
  EXPECT_FALSE(page->mpDownArrow->IsVisible());
}

TEST_F(MapPagesTest, VedarOdidStatisticsShowBestPositionsAndObjectivesOfSeven) {
  GetGameSetup().mMissionType = 18;
  ScoreTable* table = mProfiles->GetScoreTable(2);
  ASSERT_NE(table, nullptr);
  table->mBest[0] = 9000;
  // An objective at 1.0 counts as done and one at -1.0 doesn't, so the first two give the 2 of
  // "2/7".
  for (int i = 0; i < ScoreTable::kObjectiveCount; ++i) table->mObjectives[i].mCompletion = i < 2 ? 1.0f : -1.0f;
  auto* page = Adopt<cLevelStatsPage>(cLevelStatsPage::kPageID, 2, 0, 0, true);
  EXPECT_STREQ(page->GetLabel(0), "First");
  EXPECT_STREQ(page->GetValue(0), "9000");
  EXPECT_STREQ(page->GetValue(3), "2/7");
  EXPECT_EQ(page->mpLegend->GetEntryIcon(14), nullptr);
}

TEST_F(MapPagesTest, ThePauseMenusStatisticsHideOnBackAndSendNothing) {
  GetGameSetup().mLevel = 1;
  GetGameSetup().mMissionSlot = 0;
  // The level passed is 0, yet the page takes level 1 from the setup: with these last two
  // arguments it shows the mission being played.
  auto* page = Adopt<cLevelStatsPage>(cLevelStatsPage::kPageID, 0, 0, 1, false);
  EXPECT_EQ(page->mLevel, 1);
  page->SetVisible(true);
  EXPECT_TRUE(page->HandleInput(Press(kActionCancel)));
  // Back hides the page and leaves it in place under its parent, which gets no code.
  EXPECT_FALSE(page->IsVisible());
  EXPECT_TRUE(mRecorder->mCodes.empty());
}

// ---- Toybox ----

TEST_F(MapPagesTest, ToyboxListsTheMissionsAndLocksTheMovieUntilAllAreDone) {
  GetGameSetup().mLevel = 1;
  auto* page = Open<cToyboxPage>(12);
  ASSERT_NE(page, nullptr);
  Frame();
  ASSERT_NE(page->mpList, nullptr);
  EXPECT_EQ(page->mpList->mItemCount, 3);
  // Up from the first mission: the movie item, locked, with no select in the legend.
  page->HandleInput(Press(kActionUp));
  // The level's two missions are items 0 and 1 and the movie comes last as item 2, so up from item
  // 0 wraps to it.
  EXPECT_EQ(page->mSelected, 2);
  Frame();
  EXPECT_EQ(page->mpList->mMarks[2], 1);
  // The padlock stands left of the item, whose text starts at the item's
  // left edge: the lock never covers the caption.
  cDOWidget* item = page->mpList->GetItem(2);
  cDOWidget* lock = page->mpList->mMarkerIcons[2];
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(lock->IsVisible());
  cRect itemRect, lockRect;
  item->GetRect(&itemRect);
  lock->GetRect(&lockRect);
  EXPECT_LE(lockRect.x + lockRect.w, itemRect.x + 1e-4f);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(page->mpList->GetItem(i)->GetCaption()->mLayout & 0x0Fu, 0u) << i;
  EXPECT_FALSE(page->mpLegend->GetEntryIcon(7)->IsVisible());
  EXPECT_TRUE(page->mpMovieTicker->IsVisible());
  EXPECT_FALSE(page->mpSkull->IsVisible());
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_STREQ(GetMissionScript(), "untouched");
  // Both missions done: the item opens, and accept still does nothing.
  const int32_t done[2] = {1, 1};
  // Sets the done marks the page reads for this level's two missions, which start after the
  // record's first two integers.
  std::memcpy(Profile().mReserved + 2 * sizeof(int32_t), done, sizeof done);
  // The lock is worked out again during an update, so the item opens without the page being made
  // anew.
  Frame();
  EXPECT_EQ(page->mpList->mMarks[2], 0);
  EXPECT_TRUE(page->HandleInput(Press(kActionSelect)));
  EXPECT_STREQ(GetMissionScript(), "untouched");
  // Without a profile nothing is read and the movie stays locked.
  mProfiles->mCurrentProfile = 0xFFFFFFFFu;
  EXPECT_FALSE(page->AllMissionsDone());
}

TEST_F(MapPagesTest, ToyboxAcceptStoresTheMissionScriptAndThePhotoFadeAlternates) {
  GetGameSetup().mLevel = 1;
  auto* page = Open<cToyboxPage>(12);
  ASSERT_NE(page, nullptr);
  Frame();
  ASSERT_NE(page->mpPhotoFade, nullptr);
  // Where the fade starts doesn't matter. A new selection has to turn its direction round, so the
  // first value is kept and compared.
  const uint32_t rising = page->mpPhotoFade->mManualRising;
  page->HandleInput(Press(kActionDown));
  Frames(20);
  EXPECT_NE(page->mpPhotoFade->mManualRising, rising);
  page->HandleInput(Press(kActionSelect));
  EXPECT_STREQ(GetMissionScript(), "LEVELS\\NewYork\\MissionScripts\\NEWYORK_RACE.lua");
  EXPECT_EQ(GetGameSetup().mMissionSlot, 1);
  EXPECT_EQ(GetGameSetup().mMissionType, 1);
  EXPECT_EQ(NextState(), 22);
}

// ---- Bonus games ----

TEST_F(MapPagesTest, BonusGamesOpenOnTheKartAndWrap) {
  auto* page = Open<cBonusGamesPage>(18);
  ASSERT_NE(page, nullptr);
  Frame();
  EXPECT_EQ(page->mSelected, 10);
  EXPECT_STREQ(page->mCost, "001234");
  EXPECT_STREQ(cBonusGamesPage::GetPicture(page->mSelected), "GUI/Bonus_GoKart");
  // Three steps from 10 reach 13, the last entry, and the next one wraps to 0.
  for (int i = 0; i < 3; ++i) page->HandleInput(Press(kActionDown));
  EXPECT_EQ(page->mSelected, 13);
  page->HandleInput(Press(kActionDown));
  EXPECT_EQ(page->mSelected, 0);
  page->HandleInput(Press(kActionUp));
  EXPECT_EQ(page->mSelected, 13);
}

TEST_F(MapPagesTest, BonusGameSetUps) {
  struct Case {
    const char* mWhat;
    int32_t mGame;
    // Index 0 is one player, 1 is two and -1 is a cancelled box. The gym and the kart are sent in
    // spite of -1, so their player counts don't depend on the question.
    int32_t mAnswer;  // the player-count box's answer index
    bool mSent;
    int32_t mPlayers;
    uint32_t mClass;
    const char* mVehicle;
    const char* mCharacter;
    int32_t mMissionType;
    const char* mScript;
  };
  const Case cases[] = {
      {"long jump for two", 1, 1, true, 2, 2, "QX_Moto_1", "Rider", 13, "scripts\\stuntlongjump.lua"},
      {"the bounce for one", 2, 0, true, 1, 5, "Voviv", "Voviv", 14, "scripts\\stuntbubbabounce.lua"},
      {"the gym, always two", 0, -1, true, 2, 2, "QX_Moto_1", "Rider", 15, "scripts\\GymContest.lua"},
      {"the kart: entry 0, no script", 10, -1, true, 1, 3, "QX_Kart_1", "Rider", 3, "untouched"},
      {"the box cancelled: nothing", 13, -1, false, 1, 0, nullptr, nullptr, 0, "untouched"},
      {"the lawn mower stays", 5, -1, false, 1, 0, nullptr, nullptr, 0, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    // Clears what the round before wrote, so old values can't pass for this game's. The cases that
    // send nothing expect what stands after this reset.
    GetGameSetup().Reset();
    SetMissionScript("untouched");
    CurrentGameMode = 0;
    sAnswer = c.mAnswer;
    auto* page = Adopt<cBonusGamesPage>(cBonusGamesPage::kPageID, cRect{-1.0f, -1.0f, 2.0f, 2.0f});
    mManager->Update(1.0f / 60.0f);
    page->mSelected = c.mGame;
    page->HandleInput(Press(kActionSelect));
    EXPECT_EQ(mRecorder->mCodes.size(), c.mSent ? 1u : 0u);
    const GameSetup& setup = GetGameSetup();
    EXPECT_EQ(setup.mPlayerCount, c.mPlayers);
    EXPECT_EQ(setup.mMissionType, c.mMissionType);
    EXPECT_STREQ(GetMissionScript(), c.mScript);
    if (c.mVehicle != nullptr) {
      for (int32_t p = 0; p < c.mPlayers; ++p) {
        EXPECT_EQ(setup.mSelections[p].mVehicleClass, c.mClass);
        EXPECT_STREQ(setup.mSelections[p].GetVehicleName(), c.mVehicle);
        EXPECT_STREQ(setup.mSelections[p].GetCharacterName(), c.mCharacter);
        // The second player's pad must act, or its vehicle select never answers.
        EXPECT_TRUE(ControllerPortManager::Get().IsPortActive(p)) << p;
      }
    }
    // Accept stops the ticker in every case.
    EXPECT_FALSE(page->mpTickerSlide->IsEnabled());
    mManager->DeleteAllObjects();
  }
}

TEST_F(MapPagesTest, AChosenBonusGameGoesOnFromTheLevelChoiceToVehicleSelect) {
  auto* page = Open<cBonusGamesPage>(18);
  ASSERT_NE(page, nullptr);
  Frame();
  // The page opens on the kart, which goes ahead without an answer to the player-count question.
  page->HandleInput(Press(kActionSelect));
  ASSERT_EQ(NextState(), 17);
  // Set before the level choice gets its accept; in this mode the accept leads on to state 13.
  CurrentGameMode = 4;
  auto* country = dynamic_cast<cCountrySelectPage*>(Current()->mpPage);
  ASSERT_NE(country, nullptr);
  Frame();
  country->HandleInput(Press(kActionSelect));
  EXPECT_EQ(NextState(), 13);
}

}  // namespace
