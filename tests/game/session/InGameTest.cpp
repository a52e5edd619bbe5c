// The in-game state against a fake of its services: the frame's order as
// the calls it makes, what each sub-state steps, the pause, the mission
// start, the way out, and the clocks.
#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/shell/Shell.h"
#include "game/session/GameSession.h"
#include "game/session/InGame.h"
#include "game/setup/Setup.h"
#include "physics/sim/cSimWorld.h"
#include "support/DebugCapture.h"
#include "vehicles/VehicleServices.h"

namespace {

struct RecordedCall {
  InGameCall call;
  float seconds;
  int32_t index;
};

class FakeServices : public InGameServices {
 public:
  void Run(InGameCall call, float seconds, int32_t index) override { calls.push_back({call, seconds, index}); }
  float TickStopwatch() override {
    calls.push_back({InGameCall::kCount, 0.0f, kTick});
    if (ticks.empty()) return tick;
    const float next = ticks.front();
    ticks.pop_front();
    return next;
  }
  void ZeroStopwatchFrameTime() override { calls.push_back({InGameCall::kCount, 0.0f, kZero}); }

  int32_t CountLocalPlayers() override { return localPlayers; }
  bool HasAIPlayer() override { return false; }
  bool HasPlayer(int32_t slot) override { return slot < players; }
  int32_t GetViewportCount() override { return viewports; }
  int32_t GetMissionType() override { return missionType; }
  int32_t GetActivity() override { return activity; }
  bool IsStoryRace() override { return storyRace; }
  bool WantsProfileStats() override { return stats; }
  int32_t GetPlayChoice() override { return playChoice; }
  int32_t GetViewport0FadeState() override { return fade; }
  bool IsReplayPlaying() override { return replayPlaying; }
  float GetReplaySpeed() override { return 0.5f; }
  bool GetSlowMotionControls(bool, float* slower, float* faster) override {
    *slower = slowerInput;
    *faster = fasterInput;
    return true;
  }
  int32_t GetStartPressedPort() override { return startPort; }
  bool IsAnyViewportVehicleCrashed() override { return crashed; }
  bool IsCutsceneEntityActive() override { return cutsceneEntity; }
  bool IsPauseMenuBusy() override { return false; }

  // Names of the calls since the last Clear; the stopwatch as "Tick"/"Zero".
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const RecordedCall& c : calls) {
      if (c.call == InGameCall::kCount) {
        names.push_back(c.index == kTick ? "Tick" : "Zero");
      } else {
        names.push_back(GetInGameCallName(c.call));
      }
    }
    return names;
  }
  int Count(InGameCall call) const {
    return int(std::count_if(calls.begin(), calls.end(), [call](const RecordedCall& c) { return c.call == call; }));
  }
  const RecordedCall* Find(InGameCall call) const {
    for (const RecordedCall& c : calls)
      if (c.call == call) return &c;
    return nullptr;
  }
  void Clear() { calls.clear(); }

  static constexpr int32_t kTick = 1;
  static constexpr int32_t kZero = 2;

  std::vector<RecordedCall> calls;
  std::deque<float> ticks;
  float tick = 1.0f / 60.0f;
  int32_t localPlayers = 1;
  int32_t players = 1;
  int32_t viewports = 1;
  int32_t missionType = 2;
  int32_t activity = 0;
  bool storyRace = false;
  bool stats = false;
  int32_t playChoice = 0;
  int32_t fade = 0;
  bool replayPlaying = false;
  float slowerInput = 0.0f;
  float fasterInput = 0.0f;
  int32_t startPort = -1;
  bool crashed = false;
  bool cutsceneEntity = false;
};

class InGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalTweaks();
    GameStateMachine::Reset();
  }
  void TearDown() override { GameStateMachine::Reset(); }

  // Entered, with its first frame run, the calls forgotten.
  void EnterAndRunFirstFrame() {
    game.Enter();
    game.Update();
    fake.Clear();
  }

  FakeServices fake;
  cInGame game{&fake};
};

TEST_F(InGameTest, ARunningFrameCallsEverySubsystemInItsOrder) {
  EnterAndRunFirstFrame();
  game.StartMission();
  fake.Clear();
  game.Update();
  const std::vector<std::string> expected = {"Tick",
                                             "Present",
                                             "SessionPreUpdate",
                                             "UpdateVehicleChange",
                                             "FlushStartupMessages",
                                             "PollPads",
                                             "UpdateControllerPorts",
                                             "UpdateLights",
                                             "UpdateTexAnims",
                                             "UpdateLifeStates",
                                             "UpdateTraffic",
                                             "StepWorld",
                                             "UpdateObjectives",
                                             "UpdateScriptEffects",
                                             "AnimUpdateAll",
                                             "PlayerUpdate",
                                             "UpdateParticles",
                                             "UpdateHalos",
                                             "ClearHaloFrameCounter",
                                             "UpdateRibbons",
                                             "UpdateSplashes",
                                             "UpdateLensDroplets",
                                             "AnimPostUpdateAll",
                                             "UpdateImpostors",
                                             "UpdateImpostorsForCameras",
                                             "UpdateRenderables",
                                             "SkyFollowCamera",
                                             "UpdateWorldEffects",
                                             "UpdateDisplay",
                                             "ResetRenderStates",
                                             "UpdateEffectTargets",
                                             "RenderDisplay",
                                             "RenderDebugOverlay",
                                             "UpdatePedestrians",
                                             "CallFrameHook",
                                             "PostUpdateAndReap",
                                             "CommitSimClock",
                                             "ShowUnlockNotice",
                                             "UpdateReplay",
                                             "UpdateGameSound",
                                             "UpdateSoundTree"};
  EXPECT_EQ(fake.Names(), expected);
  EXPECT_FLOAT_EQ(game.GetLevelClock(), 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(game.GetRunClock(), 1.0f / 60.0f);
}

TEST_F(InGameTest, EnterRunsItsStepsInOrderAndEndsWithAFrameOfNoLength) {
  fake.stats = true;
  fake.ticks = {3.5f, 1.0f / 60.0f};  // the loading time, then one frame
  game.Enter();
  const std::vector<std::string> expected = {"CreateParticleEffectList",
                                             "ResetFeatureFlags",
                                             "ClearRiderFlags",
                                             "ResetMissionState",
                                             "InitDeviceStates",
                                             "CreateObjectiveList",
                                             "RunMissionScript",
                                             "SettleWorld",
                                             "Tick",
                                             "Zero",
                                             "CreateStatsListener",
                                             "LoadLevelSounds"};
  EXPECT_EQ(fake.Names(), expected);
  EXPECT_EQ(fake.Find(InGameCall::kLoadLevelSounds)->index, 29);
  EXPECT_EQ(game.GetSubState(), kInGameIntro);
  EXPECT_EQ(game.GetActiveMode(), 2u);
  EXPECT_FALSE(game.IsWorldRunning());
  EXPECT_EQ(game.GetScaledFrameTime(), 0.0f);

  // The first frame steps the zones by its own time, not the loading time,
  // and ends after the sound.
  fake.missionType = kMissionTypeRush;
  fake.Clear();
  game.Update();
  ASSERT_NE(fake.Find(InGameCall::kStepZones), nullptr);
  EXPECT_FLOAT_EQ(fake.Find(InGameCall::kStepZones)->seconds, 1.0f / 60.0f);
  EXPECT_EQ(fake.Names().back(), "UpdateSoundTree");
  EXPECT_EQ(fake.Count(InGameCall::kShowRushList), 0);
  // The Vedar Odid task list comes with the second frame, once.
  fake.Clear();
  game.Update();
  EXPECT_EQ(fake.Names().back(), "ShowRushList");
  fake.Clear();
  game.Update();
  EXPECT_EQ(fake.Count(InGameCall::kShowRushList), 0);
}

// What each sub-state steps.
struct SubStateCase {
  const char* name;
  void (*enter)(cInGame&);
  int32_t localPlayers;
  bool lights, world, zones, players, clocks;
};

const SubStateCase kSubStateCases[] = {
    {"Intro", [](cInGame&) {}, 1, true, false, true, false, false},
    {"Paused", [](cInGame& g) { g.SetPaused(true); }, 1, false, false, false, false, false},
    {"RaceStart", [](cInGame& g) { g.BeginRaceStart(); }, 1, true, false, false, false, false},
    {"Running", [](cInGame& g) { g.StartMission(); }, 1, true, true, false, true, true},
    {"CutsceneStill", [](cInGame& g) { g.PauseForCutscene(false); }, 1, true, false, false, false, false},
    {"CutsceneWorldRuns", [](cInGame& g) { g.PauseForCutscene(true); }, 1, true, false, true, false, false},
    {"Ending", [](cInGame& g) { g.StopForEnding(); }, 1, true, true, false, true, true},
    {"FinishedOneLocalPlayer", [](cInGame& g) { g.Finish(); }, 1, false, false, false, false, false},
    {"FinishedTwoLocalPlayers", [](cInGame& g) { g.Finish(); }, 2, true, true, false, true, true},
};

class InGameSubStateTest : public InGameTest, public ::testing::WithParamInterface<SubStateCase> {};

TEST_P(InGameSubStateTest, StepsWhatTheSubStateLets) {
  const SubStateCase& c = GetParam();
  fake.localPlayers = c.localPlayers;
  EnterAndRunFirstFrame();
  c.enter(game);
  fake.Clear();
  game.Update();
  EXPECT_EQ(fake.Count(InGameCall::kUpdateLights), c.lights ? 1 : 0);
  EXPECT_EQ(fake.Count(InGameCall::kUpdateParticles), c.lights ? 1 : 0);
  EXPECT_EQ(fake.Count(InGameCall::kStepWorld), c.world ? 1 : 0);
  EXPECT_EQ(fake.Count(InGameCall::kUpdateTraffic), c.world ? 1 : 0);
  EXPECT_EQ(fake.Count(InGameCall::kCommitSimClock), c.world ? 1 : 0);
  EXPECT_EQ(fake.Count(InGameCall::kStepZones), c.zones ? 1 : 0);
  EXPECT_EQ(fake.Count(InGameCall::kPlayerUpdate), c.players ? 1 : 0);
  EXPECT_EQ(fake.Count(InGameCall::kPlayerUpdateIdle), c.players ? 0 : 1);
  EXPECT_EQ(game.GetLevelClock() > 0.0f, c.clocks);
  // Whatever steps, the display is drawn and the sound updated.
  EXPECT_EQ(fake.Count(InGameCall::kRenderDisplay), 1);
  EXPECT_EQ(fake.Count(InGameCall::kUpdateSoundTree), 1);
}

INSTANTIATE_TEST_SUITE_P(SubStates, InGameSubStateTest, ::testing::ValuesIn(kSubStateCases),
                         [](const ::testing::TestParamInfo<SubStateCase>& info) { return info.param.name; });

TEST_F(InGameTest, PlaybackStepsNeitherTrafficNorWorldButPlayersAndClocks) {
  EnterAndRunFirstFrame();
  game.StartMission();
  fake.replayPlaying = true;
  fake.Clear();
  game.Update();
  EXPECT_EQ(fake.Count(InGameCall::kUpdateTraffic), 0);
  EXPECT_EQ(fake.Count(InGameCall::kStepWorld), 0);
  EXPECT_EQ(fake.Count(InGameCall::kPlayerUpdate), 1);
  EXPECT_EQ(fake.Count(InGameCall::kUpdateObjectives), 1);
  EXPECT_GT(game.GetRunClock(), 0.0f);
  // The replay's speed, at once.
  EXPECT_FLOAT_EQ(GetSimWorld()->mTargetTimeScale, 0.5f);
  EXPECT_FLOAT_EQ(GetSimWorld()->mBlendTime, 0.0f);
}

TEST_F(InGameTest, PausingTwiceKeepsTheFirstSavedSubState) {
  EnterAndRunFirstFrame();
  game.StartMission();
  game.SetPaused(true);
  game.SetPaused(true);
  EXPECT_TRUE(game.IsPaused());
  EXPECT_EQ(game.GetSavedSubState(), kInGameRunning);
  game.SetPaused(false);
  EXPECT_EQ(game.GetSubState(), kInGameRunning);

  // Resuming while not paused touches only the replay (and the HUD).
  fake.Clear();
  game.SetPaused(false);
  EXPECT_EQ(game.GetSubState(), kInGameRunning);
  EXPECT_EQ(fake.Names(), (std::vector<std::string>{"ResumeReplay", "ResetReplay"}));
}

TEST_F(InGameTest, StartMissionWithTwoViewportsStartsTheRaceOnTheSecondCall) {
  fake.viewports = 2;
  EnterAndRunFirstFrame();
  game.BeginRaceStart();
  EXPECT_EQ(fake.Count(InGameCall::kTriggerCountdowns), 1);
  fake.Clear();
  game.StartMission();
  EXPECT_EQ(game.GetSubState(), kInGameRaceStart);
  EXPECT_FALSE(game.IsWorldRunning());
  EXPECT_TRUE(fake.calls.empty());
  game.StartMission();
  EXPECT_EQ(game.GetSubState(), kInGameRunning);
  EXPECT_TRUE(game.IsWorldRunning());
  EXPECT_EQ(fake.Names(), (std::vector<std::string>{"ShowAllHud", "NotifyMissionStarted"}));
}

// A race start and its "go" that come while the game is paused leave the
// pause in place: the resume goes back to what they set, and the next
// START is the resume, not a second pause.
TEST_F(InGameTest, ARaceStartAndItsGoUnderAPauseKeepThePause) {
  EnterAndRunFirstFrame();
  game.SetPaused(true);
  game.BeginRaceStart();
  EXPECT_TRUE(game.IsPaused());
  EXPECT_EQ(game.GetSavedSubState(), kInGameRaceStart);
  game.StartMission();
  EXPECT_TRUE(game.IsPaused());
  EXPECT_EQ(game.GetSavedSubState(), kInGameRunning);
  fake.Clear();
  game.Update();
  EXPECT_EQ(fake.Count(InGameCall::kStepWorld), 0);
  EXPECT_EQ(fake.Count(InGameCall::kUpdateTraffic), 0);
  game.SetPaused(false);
  EXPECT_EQ(game.GetSubState(), kInGameRunning);
}

TEST_F(InGameTest, StartMissionInACutsceneKeepsItButRunsTheWorld) {
  EnterAndRunFirstFrame();
  game.PauseForCutscene(false);
  fake.Clear();
  game.StartMission();
  EXPECT_EQ(game.GetSubState(), kInGameCutscene);
  EXPECT_TRUE(game.IsWorldRunning());
  EXPECT_EQ(fake.Names(), (std::vector<std::string>{"NotifyMissionStarted"}));
}

TEST_F(InGameTest, StartMissionInTheIntroOfAStoryRaceHidesTheHudAndHoldsTheWorld) {
  fake.storyRace = true;
  EnterAndRunFirstFrame();
  game.StartMission();
  EXPECT_EQ(game.GetSubState(), kInGameRunning);
  EXPECT_FALSE(game.IsWorldRunning());
  EXPECT_EQ(fake.Names(), (std::vector<std::string>{"HideAllHud", "NotifyMissionStarted"}));
}

TEST_F(InGameTest, ResumeAfterCutsceneDuringARaceStaysInTheCutscene) {
  fake.activity = cInGame::kActivityRace;
  EnterAndRunFirstFrame();
  game.PauseForCutscene(false);
  game.ResumeAfterCutscene();
  EXPECT_EQ(game.GetSubState(), kInGameCutscene);
  fake.activity = 0;
  game.ResumeAfterCutscene();
  EXPECT_EQ(game.GetSubState(), kInGameRunning);
  EXPECT_TRUE(game.IsWorldRunning());
}

// The start button: when it pauses, and when it does nothing at all.
struct StartCase {
  const char* name;
  void (*arrange)(cInGame&, FakeServices&);
  bool pauses;
};

const StartCase kStartCases[] = {
    {"Running", [](cInGame& g, FakeServices&) { g.StartMission(); }, true},
    {"RaceStart", [](cInGame& g, FakeServices&) { g.BeginRaceStart(); }, false},
    {"CutsceneEntity",
     [](cInGame& g, FakeServices& f) {
       g.StartMission();
       f.cutsceneEntity = true;
     },
     false},
    {"FadeNotIdle",
     [](cInGame& g, FakeServices& f) {
       g.StartMission();
       f.fade = 1;
     },
     false},
    {"NoHud",
     [](cInGame& g, FakeServices& f) {
       g.StartMission();
       f.fade = -1;
     },
     true},
    {"Crashed",
     [](cInGame& g, FakeServices& f) {
       g.StartMission();
       f.crashed = true;
     },
     false},
    {"Credits",
     [](cInGame& g, FakeServices& f) {
       g.StartMission();
       f.playChoice = cInGame::kPlayChoiceCredits;
     },
     false},
};

class InGameStartButtonTest : public InGameTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(InGameStartButtonTest, PausesOnlyWhereItMay) {
  const StartCase& c = GetParam();
  EnterAndRunFirstFrame();
  c.arrange(game, fake);
  const uint32_t before = game.GetSubState();
  fake.startPort = 2;
  fake.Clear();
  game.Update();
  if (c.pauses) {
    EXPECT_TRUE(game.IsPaused());
    EXPECT_EQ(game.GetSavedSubState(), before);
    ASSERT_NE(fake.Find(InGameCall::kSetPauseMenuPort), nullptr);
    EXPECT_EQ(fake.Find(InGameCall::kSetPauseMenuPort)->index, 2);
    EXPECT_EQ(fake.Count(InGameCall::kHideHudsForPause), 1);
    EXPECT_EQ(fake.Count(InGameCall::kShowPauseMenu), 1);
  } else {
    EXPECT_EQ(game.GetSubState(), before);
    EXPECT_EQ(fake.Count(InGameCall::kSetPauseMenuPort), 0);
    EXPECT_EQ(fake.Count(InGameCall::kShowPauseMenu), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(StartButton, InGameStartButtonTest, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST_F(InGameTest, AStartPressWhilePausedNeitherShowsNorClearsTheMenuRequest) {
  EnterAndRunFirstFrame();
  game.StartMission();
  fake.startPort = 0;
  game.Update();  // paused with the menu asked for
  ASSERT_TRUE(game.IsPaused());
  fake.Clear();
  game.Update();  // pressed again: refused, so no show this frame
  EXPECT_EQ(fake.Count(InGameCall::kShowPauseMenu), 0);
  fake.startPort = -1;
  fake.Clear();
  game.Update();  // the request stood: the menu is asked for again
  EXPECT_EQ(fake.Count(InGameCall::kShowPauseMenu), 1);
  game.SetPaused(false);
  EXPECT_EQ(game.GetSubState(), kInGameRunning);
}

TEST_F(InGameTest, FinishedRequestsTheFrontEndOnceViewportZeroHasFaded) {
  EnterAndRunFirstFrame();
  game.StartMission();
  game.EndMission();
  EXPECT_EQ(game.GetSubState(), kInGameFinished);
  EXPECT_TRUE(game.IsLeaving());
  EXPECT_TRUE(game.IsGameLeft());
  EXPECT_EQ(fake.Find(InGameCall::kSetEntryReason)->index, cInGame::kEntryReasonLevelStats);
  EXPECT_EQ(fake.Count(InGameCall::kFadeViewport0Out), 1);
  EXPECT_EQ(fake.Count(InGameCall::kSetViewport0FadeLimit), 0);

  GameStateMachine::RequestState(&game);
  fake.fade = 2;
  game.Update();
  EXPECT_EQ(GameStateMachine::GetPendingState(), &game);
  fake.fade = cInGame::kFadeFaded;
  game.Update();
  // No front end is built: the request is for none.
  EXPECT_EQ(GameStateMachine::GetPendingState(), nullptr);
  EXPECT_FALSE(game.IsLeaving());
}

// A mission script that gives up while the state enters (a level the
// content lacks) asks for the front end: the request waits for the first
// frame, since one made during Enter would make the front end current
// without its own Enter.
TEST_F(InGameTest, AFrontEndAskedForWhileEnteringIsRequestedAtTheFirstFrame) {
  struct GivingUpScript : FakeServices {
    void Run(InGameCall call, float seconds, int32_t index) override {
      FakeServices::Run(call, seconds, index);
      if (call == InGameCall::kRunMissionScript && game != nullptr) game->RequestFrontEnd();
    }
    cInGame* game = nullptr;
  } script;
  cInGame entering{&script};
  script.game = &entering;
  GameStateMachine::RequestState(&entering);
  entering.Enter();
  EXPECT_EQ(script.Count(InGameCall::kRequestFrontEnd), 0);
  EXPECT_EQ(GameStateMachine::GetPendingState(), &entering);
  script.Clear();
  entering.Update();
  EXPECT_EQ(script.Names(), (std::vector<std::string>{"RequestFrontEnd"}));
  // No front end is built: the request is for none.
  EXPECT_EQ(GameStateMachine::GetPendingState(), nullptr);
  // Once entered, a request acts at once.
  GameStateMachine::RequestState(&entering);
  entering.RequestFrontEnd();
  EXPECT_EQ(GameStateMachine::GetPendingState(), nullptr);
}

TEST_F(InGameTest, EndMissionOfARaceWithoutHudLeavesAtOnceAndShowsTheNotice) {
  fake.activity = cInGame::kActivityRace;
  fake.fade = -1;
  EnterAndRunFirstFrame();
  game.StartMission();
  GameStateMachine::RequestState(&game);
  fake.Clear();
  game.EndMission();
  EXPECT_EQ(fake.Names(),
            (std::vector<std::string>{"ResetReplay", "SetEntryReason", "RequestFrontEnd", "ShowEndMissionNotice"}));
  EXPECT_EQ(GameStateMachine::GetPendingState(), nullptr);
  EXPECT_EQ(game.GetSubState(), kInGameRunning);
}

TEST_F(InGameTest, SlowMotionTakesItsTargetFromThePlayersControls) {
  EnterAndRunFirstFrame();
  game.StartMission();
  game.EnterSlowMotion(true);
  EXPECT_FLOAT_EQ(GetSimWorld()->mTargetTimeScale, 0.2f);
  fake.slowerInput = 0.5f;
  game.Update();
  EXPECT_FLOAT_EQ(GetSimWorld()->mTargetTimeScale, 0.2f * 0.5f + 0.05f * 0.5f);
  EXPECT_FLOAT_EQ(GetSimWorld()->mBlendTime, 0.5f);
  fake.slowerInput = 0.0f;
  fake.fasterInput = 1.0f;
  game.Update();
  EXPECT_FLOAT_EQ(GetSimWorld()->mTargetTimeScale, 1.0f);
  // The frame's scaled time follows the world's blended scale.
  EXPECT_FLOAT_EQ(game.GetScaledFrameTime(), game.GetRawFrameTime() * GetSimWorld()->GetTimeScale());
  game.LeaveSlowMotion(false);
  EXPECT_FALSE(game.IsSlowMotion());
}

TEST_F(InGameTest, RestartRequestedReloadsInPlaceAndStartsAgainFromTheIntro) {
  fake.stats = true;
  EnterAndRunFirstFrame();
  game.StartMission();
  game.RequestRestart();
  fake.Clear();
  game.Update();
  EXPECT_FALSE(game.IsRestartRequested());
  EXPECT_EQ(game.GetSubState(), kInGameIntro);
  const std::vector<std::string> names = fake.Names();
  const std::vector<std::string> restart = {"FadeSoundOut",      "PauseMusic",    "DeleteStatsListener",
                                            "ResetMissionState", "ShutdownLevel", "CreateStatsListener",
                                            "SettleWorld",       "Tick",          "Zero",
                                            "ResumeMusic"};
  auto at = std::search(names.begin(), names.end(), restart.begin(), restart.end());
  EXPECT_NE(at, names.end()) << "the restart runs after the vehicle change";
  EXPECT_EQ(at - names.begin(), 4);
  // The frame chose what steps before the restart; the next one steps only
  // the zones of the intro.
  fake.Clear();
  game.Update();
  EXPECT_EQ(fake.Count(InGameCall::kStepZones), 1);
  EXPECT_EQ(fake.Count(InGameCall::kStepWorld), 0);
}

TEST_F(InGameTest, ExitOfAVedarOdidLevelShowsItsNoticeForOneSecondEvenWithAStoppedClock) {
  struct ExitCase {
    float tick;
    int turns;
  };
  // A stopped clock counts one refresh period a turn; a crawling one is cut
  // off at the bound.
  for (const ExitCase& c : {ExitCase{0.0f, 60}, ExitCase{NAN, 60}, ExitCase{0.25f, 4}, ExitCase{1e-6f, 240}}) {
    fake.missionType = kMissionTypeRush;
    EnterAndRunFirstFrame();
    fake.tick = c.tick;
    game.Exit();
    EXPECT_EQ(fake.Count(InGameCall::kRenderDisplay), c.turns) << c.tick;
    EXPECT_EQ(fake.Count(InGameCall::kUnbindTextures), 2);
    EXPECT_EQ(fake.Count(InGameCall::kResetSoundVolumes), 1);
    EXPECT_EQ(game.GetActiveMode(), 0u);
  }
}

TEST_F(InGameTest, ExitStoresTheClocksAndUnloadsInOrder) {
  fake.stats = true;
  EnterAndRunFirstFrame();
  game.StartMission();
  game.Update();
  game.Update();
  fake.Clear();
  game.Exit();
  const std::vector<std::string> expected = {
      "KeepEffectsVolume",         "ResetReplay",  "FadeSoundOut",        "StopMusic",   "UpdateGameSound",
      "UpdateSoundTree",           "StoreRunTime", "DeleteStatsListener", "UnloadLevel", "DeleteObjectiveList",
      "DestroyParticleEffectList", "StartMusic",   "PopStreamVolume",     "SaveProgress"};
  EXPECT_EQ(fake.Names(), expected);
  EXPECT_FLOAT_EQ(fake.Find(InGameCall::kStoreRunTime)->seconds, 2.0f / 60.0f);
  EXPECT_FLOAT_EQ(fake.Find(InGameCall::kUpdateGameSound)->seconds, 0.1f);
}

TEST_F(InGameTest, TheSessionAndTheVehiclesAskTheStateItself) {
  GetGameSession().InstallHooks();
  EnterAndRunFirstFrame();
  game.StartMission();
  EXPECT_FALSE(GetVehicleServices().IsGamePaused());
  GetSessionFrameOps().SetPaused(true);
  EXPECT_TRUE(game.IsPaused());
  EXPECT_TRUE(GetVehicleServices().IsGamePaused());
  GetSessionFrameOps().SetPaused(false);
  game.RequestRestart();
  EXPECT_TRUE(GetSessionFrameOps().IsRestartRequested());
  // Without a HUD on viewport 0 the session leaves at once instead.
  fake.fade = -1;
  EXPECT_FALSE(GetSessionFrameOps().LeaveWithResults());
  EXPECT_TRUE(game.IsGameLeft());
  GetGameSession().RemoveHooks();
}

// The program's own services: the front end's play choice, the riders'
// word (the session's crash flag) and, with no level, a sky call that does
// nothing; none of them is a stand-in any more.
TEST(InGameProgramServices, PlayChoiceRiderWordAndSkyAreTheRealOnes) {
  InGameServices services;
  CurrentGameMode = 5;
  EXPECT_EQ(services.GetPlayChoice(), 5);
  CurrentGameMode = -1;
  EXPECT_EQ(services.GetPlayChoice(), -1);

  DebugCapture debug;
  GetGameSession().SetCrashFlag(1);
  services.Run(InGameCall::kClearRiderFlags, 0.0f, 0);
  EXPECT_EQ(GetGameSession().GetCrashFlag(), 0u);
  services.Run(InGameCall::kSkyFollowCamera, 0.0f, 0);
  EXPECT_FALSE(debug.Contains("not built yet")) << debug.Text();
}

// A mission's end hands the front end the page it opens on (a pending call
// here left the old reason, so a story mission came back to vehicle select).
TEST(InGameProgramServices, EntryReasonIsTheFrontEndsWord) {
  InGameServices services;
  const int32_t before = FrontEndEntryReason;
  DebugCapture debug;
  for (int32_t reason : {cInGame::kEntryReasonLevelStats, cInGame::kEntryReasonWorldMap}) {
    FrontEndEntryReason = 2;
    services.Run(InGameCall::kSetEntryReason, 0.0f, reason);
    EXPECT_EQ(FrontEndEntryReason, reason);
  }
  EXPECT_FALSE(debug.Contains("not built yet")) << debug.Text();
  FrontEndEntryReason = before;
}

TEST_F(InGameTest, HudOverrideKeepsItsDefaultsUntilApplied) {
  uint32_t first = 9, second = 9;
  game.GetHudOverride(&first, &second);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(second, 4u);
  game.ApplyHudOverride(1, 2);
  EXPECT_TRUE(game.IsHudOverrideSet());
  game.GetHudOverride(&first, &second);
  EXPECT_EQ(second, 2u);
  game.Enter();
  EXPECT_FALSE(game.IsHudOverrideSet());
  game.GetHudOverride(&first, &second);
  EXPECT_EQ(second, 4u);
}

}  // namespace
