// The map wing's pages drawn with the demo content's pictures and English
// texts, equal to their golden images (tests/frontend/map/golden): the
// briefing with its arrows, the world map with a burning and with a
// smouldering marker, the details panel open, a statistics tab, the toybox
// and the bonus games.
#include <fstream>
#include <iterator>

#include "Platform/Pads.h"
#include "core/shell/Shell.h"
#include "frontend/FrontEndGoldenSupport.h"
#include "frontend/map/Map.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"

namespace {

using fegolden::FrontEndGoldenTest;

// Reads the whole file as raw bytes. A file that can't be opened gives an empty vector rather than
// an error, so a missing file shows up only in the caller's later checks.
std::vector<uint8_t> ContentBytes(const char* relative) {
  std::ifstream in(fegolden::Source() / "Content" / relative, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sets both the pressed and the triggered flag, as a handler may look at either; the other fields
// keep their defaults.
InputEvent Press(uint32_t action) {
  InputEvent event;
  event.mAction = action;
  event.mPressed = event.mTriggered = 1;
  return event;
}

class MapGoldenTest : public FrontEndGoldenTest {
 protected:
  void SetUp() override {
    FrontEndGoldenTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the set-up would go on with a half-made fixture.
    if (HasFatalFailure()) return;
    const std::vector<uint8_t> strings = ContentBytes("Strings/text_en_US.txt");
    ASSERT_TRUE(
        GetStringTable()->LoadFromMemory(reinterpret_cast<const char*>(strings.data()), uint32_t(strings.size()), 0));
    Put("Settings/GameProgression.xml", ContentBytes("Settings/GameProgression.xml"));
    mProfiles = GameDataManager::Create();
    ASSERT_NE(mProfiles, nullptr);
    ASSERT_TRUE(mProfiles->LoadGameProgression());
    mProfiles->SetCurrentProfile(0);
    mProfiles->SetSavingEnabled(false);
    // A reference into the manager's own record: what is written here, or later by a test, is what
    // the pages find there.
    ProfileRecord& profile = *mProfiles->GetProfile(0);
    profile.mStoryLevel = 0;
    profile.mStoryMission = 0;
    profile.mShownProgress = 0;
    ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
    // Connected before the poll below, so that the poll already finds a pad on port 0.
    Platform::SetPadConnected(0, true);
    GetPadManager()->Poll(nullptr);
    ControllerPortManager::Get().Clear();
    ControllerPortManager::Get().Add(0);
    GetGameSetup().Reset();
    CurrentGameMode = 0;
    InstallMapPages();
  }
  void TearDown() override {
    // The page makers are registered by state outside the fixture, so they are cleared here lest
    // they outlast this test.
    for (int32_t state : {kFrontEndStateMissionBriefing, kFrontEndStateToybox, kFrontEndStateBonusGames,
                          kFrontEndStateStoryMap, kFrontEndStateLevelStats})
      SetFrontEndPageMaker(state, nullptr);
    ControllerPortManager::Get().Clear();
    StopPadManager();
    Platform::ResetPads();
    GameDataManager::Destroy();
    GetStringTable()->Unload();
    CurrentGameMode = -1;
    FrontEndGoldenTest::TearDown();
  }
  GameDataManager* mProfiles = nullptr;
};

TEST_F(MapGoldenTest, BriefingWithArrows) {
  GetGameSetup().mLevel = 1;
  GetGameSetup().mMissionSlot = 0;
  // The cast is unchecked: it holds only while the page made for state 11 is a
  // cMissionBriefingPage.
  Check(11, "map/golden/briefing.tga", 30, 1.0f / 60.0f, [](cDisplayObject* page) {
    static_cast<cMissionBriefingPage*>(page)->SetDescription(
        "Tear up the harbour city.\nJump the docks.\nSmash the crates.\nFind the transfers.\nGet out alive.");
  });
}

// The three images build on one another: the first uses the progress SetUp left at zero, the
// second moves the profile on, and the third changes only the map location before pressing select.
TEST_F(MapGoldenTest, MapMarkersAndTheDetailsPanel) {
  Check(32, "map/golden/map_burning.tga", 20, 1.0f / 60.0f);
  ProfileRecord& profile = *mProfiles->GetProfile(0);
  profile.mStoryLevel = 1;
  profile.mStoryMission = 1;
  profile.mShownProgress = 2;
  profile.mWorldMapLocation = 1;
  Check(32, "map/golden/map_smouldering.tga", 20, 1.0f / 60.0f);
  profile.mWorldMapLocation = 2;
  Check(32, "map/golden/map_details.tga", 60, 1.0f / 60.0f,
        [](cDisplayObject* page) { page->HandleInput(Press(kActionSelect)); });
}

TEST_F(MapGoldenTest, StatisticsToyboxAndBonusGames) {
  GetGameSetup().mLevel = 1;
  GetGameSetup().mMissionSlot = 0;
  Check(33, "map/golden/statistics.tga", 30, 1.0f / 60.0f);
  Check(12, "map/golden/toybox.tga", 60, 1.0f / 60.0f);
  Check(18, "map/golden/bonus_games.tga", 60, 1.0f / 60.0f);
}

// The statistics page in its pause form lies over the level on the tint:
// dark, so that its yellow text reads (before, the tint picture was white
// and the page nearly so).
TEST_F(MapGoldenTest, ThePauseStatisticsPageDimsWhatLiesBehindIt) {
  GetGameSetup().mLevel = 1;
  GetGameSetup().mMissionSlot = 0;
  // Built directly, not through Check, so the test can put its own backdrop under the page.
  auto* page = new cLevelStatsPage(cLevelStatsPage::kPageID, 1, 0, 1, false);
  ASSERT_TRUE(mManager->AddObject(page, cDisplayObjectList::kAddImmediately));
  for (int frame = 0; frame < 30; ++frame) mManager->Update(1.0f / 60.0f);
  // Mid grey is 128 a channel, below the 192 (0xC0) limit counted below, so bare backdrop never
  // counts as bright. It must be filled before Render, which draws over it.
  Fill(0xFF808080u);
  mManager->Render();
  // All three channels must pass the limit, so yellow text with little blue is not counted, while
  // a near-white tint would be.
  const int bright = CountPixels(0, 0, fegolden::kWidth, fegolden::kHeight,
                                 [](int r, int g, int b) { return r > 0xC0 && g > 0xC0 && b > 0xC0; });
  // At most a twentieth of the screen, 5%, may be bright.
  EXPECT_LT(bright, int(fegolden::kWidth * fegolden::kHeight / 20));
  mManager->DeleteAllObjects();
}

}  // namespace
