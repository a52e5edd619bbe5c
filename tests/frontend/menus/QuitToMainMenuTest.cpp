// The pause menu's quit: the session leaves the game with entry reason 3,
// and the front end comes back at the main menu (named as the mission
// select) with its page.
#include "core/shell/Shell.h"
#include "frontend/FrontEndStateSupport.h"
#include "frontend/loading/Loading.h"
#include "frontend/menus/Menus.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"

namespace {

class tQuietFrontEnd : public FrontEndServices {
 public:
  void Run(FrontEndCall, float) override {}
  float TickStopwatch() override { return 0.0f; }
  void SetFrameTime(float) override {}
  float GetRefreshPeriod() override { return 1.0f / 60.0f; }
};

// The game without a device or a save.
class tQuietGame : public InGameServices {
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

class QuitToMainMenuTest : public festate::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    InstallMenuPages();
  }
  void TearDown() override {
    SetFrontEndPageMaker(kFrontEndStateMainMenu, nullptr);
    FrontEndEntryReason = 0;
    StateTest::TearDown();
  }
};

TEST_F(QuitToMainMenuTest, ThePauseMenusQuitComesBackAtTheMainMenu) {
  tQuietGame gameServices;
  tQuietFrontEnd frontEndServices;
  cInGame game(&gameServices);
  cFrontEnd frontEnd(&frontEndServices);
  game.SetFrontEnd(&frontEnd);
  GameStateMachine::RequestState(&game);
  GameStateMachine::Tick();
  ASSERT_EQ(GameStateMachine::IsRunning(), &game);

  GetGameSession().QuitToMainMenu();
  EXPECT_EQ(FrontEndEntryReason, 3);
  EXPECT_TRUE(GetGameSession().IsGameLeft());
  GameStateMachine::Tick();
  EXPECT_EQ(GameStateMachine::IsRunning(), &frontEnd);
  cState* first = frontEnd.GetMachine() != nullptr ? frontEnd.GetMachine()->GetCurrentState() : nullptr;
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->GetName(), "ID_MISSIONSELECT_STATE");
  const cFrontEndState* state = static_cast<cFrontEndState*>(first);
  ASSERT_NE(state->mpPage, nullptr);
  EXPECT_STREQ(state->mpPage->GetClassName(), "cMissionSelectPage");
  EXPECT_EQ(PortWatchEnabled, 1u);
  frontEnd.Shutdown();
  GameStateMachine::Reset();
}

// The doors close behind the last page and lock the pad translators; the
// game's pages (the pause menu) read the same translators, so leaving the
// front end must unlock them.
TEST_F(QuitToMainMenuTest, LeavingTheFrontEndBehindClosedDoorsUnlocksThePads) {
  tQuietFrontEnd services;
  cFrontEnd frontEnd(&services);
  LockFrontEndInput(true);
  ASSERT_TRUE(IsFrontEndInputLocked());
  frontEnd.Shutdown();
  EXPECT_FALSE(IsFrontEndInputLocked());
}

}  // namespace
