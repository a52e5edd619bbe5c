// The world-map pages drawn with the demo content's pictures and English
// texts, equal to their golden images (tests/frontend/multiplayer/golden):
// country select on an open country and on one past the demo progression, the join page with two
// pads and the countdown running, the game select, the preferences and the
// multiplayer country select.
#include <fstream>
#include <iterator>

#include "Platform/Pads.h"
#include "core/shell/Shell.h"
#include "frontend/FrontEndGoldenSupport.h"
#include "frontend/multiplayer/Multiplayer.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"

namespace {

using fegolden::FrontEndGoldenTest;

std::vector<uint8_t> ContentBytes(const char* relative) {
  // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
  // vector and no error here.
  std::ifstream in(fegolden::Source() / "Content" / relative, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives the golden checks real texts, a level progression and two pads, so that a page opened by
// its state number draws from known data.
class MultiplayerGoldenTest : public FrontEndGoldenTest {
 protected:
  void SetUp() override {
    FrontEndGoldenTest::SetUp();
    // A failed ASSERT returns only from the function it stands in, so a failure in the base set-up
    // has to be asked for here before going on.
    if (HasFatalFailure()) return;
    const std::vector<uint8_t> strings = ContentBytes("Strings/text_en_US.txt");
    ASSERT_TRUE(
        GetStringTable()->LoadFromMemory(reinterpret_cast<const char*>(strings.data()), uint32_t(strings.size()), 0));
    // The progression file has to be in place before LoadGameProgression() below.
    Put("Settings/GameProgression.xml", ContentBytes("Settings/GameProgression.xml"));
    mProfiles = GameDataManager::Create();
    ASSERT_NE(mProfiles, nullptr);
    ASSERT_TRUE(mProfiles->LoadGameProgression());
    ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
    Platform::SetPadConnected(0, true);
    Platform::SetPadConnected(2, true);
    GetPadManager()->Poll(nullptr);
    ControllerPortManager::Get().Clear();
    // Pads 0 and 2 are both plugged in, but only port 0 is put in the port list. Pad 2 takes part
    // through the events the join test sends.
    ControllerPortManager::Get().Add(0);
    // The options are static and outlive a page, so values left by an earlier test would show in
    // the preferences picture.
    cMultiplayerPrefPage::ResetOptions();
    GetGameSetup().Reset();
    InstallMultiplayerPages();
  }
  void TearDown() override {
    for (int32_t state :
         {kFrontEndStateCountrySelect, kFrontEndStateMultiplayerJoin, kFrontEndStateMultiplayerGameSelect,
          kFrontEndStateMultiplayerPrefs, kFrontEndStateMultiplayerCountrySelect})
      SetFrontEndPageMaker(state, nullptr);
    ControllerPortManager::Get().Clear();
    StopPadManager();
    Platform::ResetPads();
    GameDataManager::Destroy();
    GetStringTable()->Unload();
    FrontEndGoldenTest::TearDown();
  }
  GameDataManager* mProfiles = nullptr;
};

InputEvent Press(uint32_t action, uint8_t pad) {
  InputEvent event;
  event.mAction = action;
  event.mPlayer = pad;
  event.mPressed = event.mTriggered = 1;
  return event;
}

TEST_F(MultiplayerGoldenTest, CountrySelectOpenAndLocked) {
  Check(17, "multiplayer/golden/country_open.tga", 30, 1.0f / 60.0f);
  // Left from the first country wraps to the last one. The longer run, 60 frames or one second,
  // gives the carousel time to finish the turn.
  Check(17, "multiplayer/golden/country_locked.tga", 60, 1.0f / 60.0f,
        [](cDisplayObject* page) { page->HandleInput(Press(kActionLeft, 0)); });
}

TEST_F(MultiplayerGoldenTest, JoinWithTwoPadsCounting) {
  // Two pads must join, since one alone leaves the countdown at its start. 150 frames make 2.5
  // seconds.
  Check(20, "multiplayer/golden/join_counting.tga", 150, 1.0f / 60.0f, [](cDisplayObject* page) {
    page->HandleInput(Press(kActionSelect, 0));
    page->HandleInput(Press(kActionSelect, 2));
  });
}

TEST_F(MultiplayerGoldenTest, GameSelectPreferencesAndLevels) {
  Check(24, "multiplayer/golden/game_select.tga", 60, 1.0f / 60.0f);
  // The type decides what both following pages show: 7 opens the preferences on the time limit and
  // lists six levels, where a race has five.
  GetGameSetup().mMissionType = 7;
  Check(25, "multiplayer/golden/preferences.tga", 60, 1.0f / 60.0f);
  Check(34, "multiplayer/golden/levels.tga", 60, 1.0f / 60.0f);
}

}  // namespace
