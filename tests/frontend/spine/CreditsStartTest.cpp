// The credits as the host's first front-end state: the state asks for the
// game while the front end is still entering; the request waits for the
// front end's first frame, so the game is entered through its own Enter.
#include "core/shell/Shell.h"
#include "frontend/FrontEndStateSupport.h"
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

class CreditsStartTest : public festate::StateTest {
 protected:
  void TearDown() override {
    SetFrontEndStartState(nullptr);
    FrontEndEntryReason = 0;
    CurrentGameMode = -1;
    StateTest::TearDown();
  }
};

TEST_F(CreditsStartTest, TheCreditsChosenFirstEnterTheGameAfterTheFrontEndsFirstFrame) {
  tQuietGame gameServices;
  tQuietFrontEnd frontEndServices;
  cInGame game(&gameServices);
  cFrontEnd frontEnd(&frontEndServices);
  game.SetFrontEnd(&frontEnd);
  ASSERT_TRUE(SetFrontEndStartState("ID_CREDITS_STATE"));
  FrontEndEntryReason = 0;

  GameStateMachine::RequestState(&frontEnd);
  GameStateMachine::Tick();
  // The front end is current and still wants to stay for one frame.
  EXPECT_EQ(GameStateMachine::GetCurrentState(), &frontEnd);
  EXPECT_EQ(CurrentGameMode, 6);
  EXPECT_EQ(FrontEndEntryReason, 3);
  EXPECT_EQ(GameStateMachine::GetPendingState(), &game);

  GameStateMachine::Tick();
  EXPECT_EQ(GameStateMachine::GetCurrentState(), &game);
  // Its Enter ran, with the credits script set for it to run.
  EXPECT_EQ(game.GetActiveMode(), 2u);
  EXPECT_STREQ(GetMissionScript(), "LEVELS\\Credits\\MissionScripts\\Credits.lua");
  GameStateMachine::Reset();
}

}  // namespace
