// The in-game state against a fake of its device, its disk and what it
// reads of the game: what a frame steps in each sub-state, the pause, the
// mission start, the way out, and the clocks, seen through their effects on
// the world, the HUD, the pause menu, the session's events, the front end's
// word and the device.
#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/shell/Shell.h"
#include "game/objectives/Objectives.h"
#include "game/session/GameSession.h"
#include "game/session/InGame.h"
#include "game/setup/Setup.h"
#include "physics/sim/SimWorldClient.h"
#include "physics/sim/cSimWorld.h"
#include "support/DebugCapture.h"
#include "vehicles/VehicleServices.h"

namespace {

// The device and the disk as words, in order; the game as the test sets it.
class FakeServices : public InGameServices {
 public:
  float TickStopwatch() override {
    calls.push_back("Tick");
    if (ticks.empty()) return tick;
    const float next = ticks.front();
    ticks.pop_front();
    return next;
  }
  void ZeroStopwatchFrameTime() override { calls.push_back("Zero"); }
  void InitDeviceStates() override { calls.push_back("InitDeviceStates"); }
  void Present() override { calls.push_back("Present"); }
  void ResetRenderStates() override { calls.push_back("ResetRenderStates"); }
  void ClearTarget(uint32_t flags) override { calls.push_back("Clear " + std::to_string(flags)); }
  void RenderDisplay() override { calls.push_back("Render"); }
  void CallFrameHook() override { calls.push_back("FrameHook"); }
  void UnbindTextures() override { calls.push_back("Unbind"); }
  void SaveProgress(bool autoSaveOnly) override { calls.push_back(autoSaveOnly ? "AutoSave" : "SaveAsking"); }

  int32_t CountLocalPlayers() override { return localPlayers; }
  bool HasAIPlayer() override { return false; }
  int32_t GetViewportCount() override { return viewports; }
  int32_t GetMissionType() override { return missionType; }
  int32_t GetActivity() override { return activity; }
  bool IsStoryRace() override { return storyRace; }
  bool WantsProfileStats() override { return stats; }
  bool TracksLevelTime() override { return false; }
  bool SavesLevelState() override { return false; }
  bool HasObjectives() override { return false; }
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
  bool IsTaskListPressed() override { return false; }
  bool IsAnyViewportVehicleCrashed() override { return crashed; }
  bool IsAnyRiderInRagdoll() override { return false; }
  bool IsCutsceneEntityActive() override { return cutsceneEntity; }
  bool IsPauseMenuOpen() override { return false; }
  bool IsPauseMenuBusy() override { return false; }

  int Count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }

  std::vector<std::string> calls;
  std::deque<float> ticks;
  float tick = 1.0f / 60.0f;
  int32_t localPlayers = 1;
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

// What the frame does to the HUD, the pause menu, the world step and the
// session's events, as words in one log.
struct EffectLog {
  std::vector<std::string> words;
  int Count(const std::string& word) const { return int(std::count(words.begin(), words.end(), word)); }
  bool Has(const std::string& word) const { return Count(word) > 0; }
};

class RecordingHud : public HudHooks {
 public:
  explicit RecordingHud(EffectLog* log) : mpLog(log) {}
  void HideAll(bool immediate) override { mpLog->words.push_back(immediate ? "hud hide now" : "hud hide"); }
  void ShowAll(bool immediate) override { mpLog->words.push_back(immediate ? "hud show now" : "hud show"); }
  void SetHudOn(bool on) override { mpLog->words.push_back(on ? "hud on" : "hud off"); }
  void TriggerCountdowns() override { mpLog->words.push_back("countdowns"); }
  bool FadeOut(int32_t viewport, int32_t) override {
    mpLog->words.push_back("fade out " + std::to_string(viewport));
    return true;
  }
  void SetFadeInstant(int32_t viewport, bool) override {
    mpLog->words.push_back("fade jump " + std::to_string(viewport));
  }
  void SetFadeMaximum(int32_t viewport, float level) override {
    mpLog->words.push_back("fade limit " + std::to_string(viewport));
    mFadeLimit = level;
  }
  void ResetNotices() override { mpLog->words.push_back("notices closed"); }
  EffectLog* mpLog;
  float mFadeLimit = -1.0f;
};

class RecordingPauseMenu : public PauseMenuHooks {
 public:
  explicit RecordingPauseMenu(EffectLog* log) : mpLog(log) {}
  void Open(int32_t port) override { mpLog->words.push_back("pause menu " + std::to_string(port)); }
  bool IsOpen() override { return false; }
  EffectLog* mpLog;
};

// A full step runs the forces; a held world only its map entities.
class RecordingSimClient : public cSimWorldClient {
 public:
  explicit RecordingSimClient(EffectLog* log) : mpLog(log) {}
  void ForcesPass(float dt) override {
    mpLog->words.push_back("world step");
    mLastDt = dt;
  }
  void UpdateMapEntities(float) override {
    if (mpLog->words.empty() || mpLog->words.back() != "world step") mpLog->words.push_back("zones step");
  }
  EffectLog* mpLog;
  float mLastDt = 0.0f;
};

class EventLog : public SessionListener {
 public:
  explicit EventLog(EffectLog* log) : mpLog(log) {}
  void OnSessionEvent(int32_t eventId, intptr_t) override {
    mpLog->words.push_back("event " + std::to_string(eventId));
  }
  EffectLog* mpLog;
};

class InGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalTweaks();
    GameStateMachine::Reset();
    mpPriorClient = GetSimWorldClient();
    SetSimWorldClient(&sim);
    SetHudHooks(&hud);
    SetPauseMenuHooks(&pauseMenu);
    GetGameSession().Subscribe(kMissionStarted, &events);
    mEntryReason = FrontEndEntryReason;
  }
  void TearDown() override {
    GetGameSession().Unsubscribe(kMissionStarted, &events);
    SetPauseMenuHooks(nullptr);
    SetHudHooks(nullptr);
    SetSimWorldClient(mpPriorClient);
    FrontEndEntryReason = mEntryReason;
    GameStateMachine::Reset();
  }

  // Entered, with its first frame run, what it did forgotten.
  void EnterAndRunFirstFrame() {
    game.Enter();
    game.Update();
    Forget();
  }
  void Forget() {
    fake.calls.clear();
    log.words.clear();
  }

  FakeServices fake;
  EffectLog log;
  RecordingHud hud{&log};
  RecordingPauseMenu pauseMenu{&log};
  RecordingSimClient sim{&log};
  EventLog events{&log};
  cSimWorldClient* mpPriorClient = nullptr;
  int32_t mEntryReason = 0;
  cInGame game{&fake};
};

TEST_F(InGameTest, ARunningFrameStepsTheWorldDrawsOnceAndRunsTheClocks) {
  EnterAndRunFirstFrame();
  game.StartMission();
  Forget();
  game.Update();
  // The device: the last frame shown first, then one drawing.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"Tick", "Present", "ResetRenderStates", "Render", "FrameHook"}));
  EXPECT_TRUE(log.Has("world step"));
  EXPECT_FALSE(log.Has("zones step"));
  EXPECT_FALSE(log.Has("hud off"));
  // The world clock keeps what the step left over.
  EXPECT_EQ(GetSimWorld()->mCarriedTime, GetSimWorld()->mRemainder);
  EXPECT_FLOAT_EQ(game.GetLevelClock(), 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(game.GetRunClock(), 1.0f / 60.0f);
}

TEST_F(InGameTest, EnterSetsTheLevelUpAndEndsWithAFrameOfNoLength) {
  fake.stats = true;
  fake.ticks = {3.5f, 1.0f / 60.0f};  // the loading time, then one frame
  GetGameSession().SetCrashFlag(1);
  game.Enter();
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"InitDeviceStates", "Tick", "Zero"}));
  // The riders' shared word (the session's crash flag) starts clear.
  EXPECT_EQ(GetGameSession().GetCrashFlag(), 0u);
  EXPECT_NE(GetObjectiveList(), nullptr);
  EXPECT_EQ(game.GetSubState(), kInGameIntro);
  EXPECT_EQ(game.GetActiveMode(), 2u);
  EXPECT_FALSE(game.IsWorldRunning());
  EXPECT_EQ(game.GetScaledFrameTime(), 0.0f);

  // The first frame steps the zones by its own time, not the loading time,
  // and the intro keeps the HUD off.
  Forget();
  game.Update();
  EXPECT_TRUE(log.Has("zones step"));
  EXPECT_FALSE(log.Has("world step"));
  EXPECT_TRUE(log.Has("hud off"));
  EXPECT_FLOAT_EQ(game.GetRawFrameTime(), 1.0f / 60.0f);
  game.Exit();
  EXPECT_EQ(GetObjectiveList(), nullptr);
}

// What each sub-state steps.
struct SubStateCase {
  const char* name;
  void (*enter)(cInGame&);
  int32_t localPlayers;
  bool world, zones, clocks, hudOff;
};

const SubStateCase kSubStateCases[] = {
    {"Intro", [](cInGame&) {}, 1, false, true, false, true},
    {"Paused", [](cInGame& g) { g.SetPaused(true); }, 1, false, false, false, false},
    {"RaceStart", [](cInGame& g) { g.BeginRaceStart(); }, 1, false, false, false, false},
    {"Running", [](cInGame& g) { g.StartMission(); }, 1, true, false, true, false},
    {"CutsceneStill", [](cInGame& g) { g.PauseForCutscene(false); }, 1, false, false, false, false},
    {"CutsceneWorldRuns", [](cInGame& g) { g.PauseForCutscene(true); }, 1, false, true, false, false},
    {"Ending", [](cInGame& g) { g.StopForEnding(); }, 1, true, false, true, false},
    {"FinishedOneLocalPlayer", [](cInGame& g) { g.Finish(); }, 1, false, false, false, false},
    {"FinishedTwoLocalPlayers", [](cInGame& g) { g.Finish(); }, 2, true, false, true, false},
};

class InGameSubStateTest : public InGameTest, public ::testing::WithParamInterface<SubStateCase> {};

TEST_P(InGameSubStateTest, StepsWhatTheSubStateLets) {
  const SubStateCase& c = GetParam();
  fake.localPlayers = c.localPlayers;
  EnterAndRunFirstFrame();
  c.enter(game);
  Forget();
  game.Update();
  EXPECT_EQ(log.Has("world step"), c.world);
  EXPECT_EQ(log.Has("zones step"), c.zones);
  EXPECT_EQ(game.GetLevelClock() > 0.0f, c.clocks);
  EXPECT_EQ(log.Has("hud off"), c.hudOff);
  // Whatever steps, the display is drawn once.
  EXPECT_EQ(fake.Count("Render"), 1);
  EXPECT_EQ(fake.Count("FrameHook"), 1);
}

INSTANTIATE_TEST_SUITE_P(SubStates, InGameSubStateTest, ::testing::ValuesIn(kSubStateCases),
                         [](const ::testing::TestParamInfo<SubStateCase>& info) { return info.param.name; });

TEST_F(InGameTest, PlaybackStepsNoWorldButRunsTheClocks) {
  EnterAndRunFirstFrame();
  game.StartMission();
  fake.replayPlaying = true;
  Forget();
  game.Update();
  EXPECT_FALSE(log.Has("world step"));
  EXPECT_FALSE(log.Has("zones step"));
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

  // Resuming while not paused leaves the HUD alone.
  Forget();
  game.SetPaused(false);
  EXPECT_EQ(game.GetSubState(), kInGameRunning);
  EXPECT_TRUE(log.words.empty());
}

TEST_F(InGameTest, StartMissionWithTwoViewportsStartsTheRaceOnTheSecondCall) {
  fake.viewports = 2;
  EnterAndRunFirstFrame();
  game.BeginRaceStart();
  EXPECT_EQ(log.words, (std::vector<std::string>{"hud on", "countdowns", "event 17"}));
  Forget();
  game.StartMission();
  EXPECT_EQ(game.GetSubState(), kInGameRaceStart);
  EXPECT_FALSE(game.IsWorldRunning());
  EXPECT_TRUE(log.words.empty());
  game.StartMission();
  EXPECT_EQ(game.GetSubState(), kInGameRunning);
  EXPECT_TRUE(game.IsWorldRunning());
  EXPECT_EQ(log.words, (std::vector<std::string>{"hud on", "event 17"}));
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
  Forget();
  game.Update();
  EXPECT_FALSE(log.Has("world step"));
  game.SetPaused(false);
  EXPECT_EQ(game.GetSubState(), kInGameRunning);
}

TEST_F(InGameTest, StartMissionInACutsceneKeepsItButRunsTheWorld) {
  EnterAndRunFirstFrame();
  game.PauseForCutscene(false);
  Forget();
  game.StartMission();
  EXPECT_EQ(game.GetSubState(), kInGameCutscene);
  EXPECT_TRUE(game.IsWorldRunning());
  EXPECT_EQ(log.words, (std::vector<std::string>{"event 17"}));
}

TEST_F(InGameTest, StartMissionInTheIntroOfAStoryRaceHidesTheHudAndHoldsTheWorld) {
  fake.storyRace = true;
  EnterAndRunFirstFrame();
  game.StartMission();
  EXPECT_EQ(game.GetSubState(), kInGameRunning);
  EXPECT_FALSE(game.IsWorldRunning());
  EXPECT_EQ(log.words, (std::vector<std::string>{"hud off", "event 17"}));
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
  Forget();
  game.Update();
  if (c.pauses) {
    EXPECT_TRUE(game.IsPaused());
    EXPECT_EQ(game.GetSavedSubState(), before);
    // The menu opens for the port that pressed, over a hidden HUD.
    EXPECT_EQ(log.Count("pause menu 2"), 1);
    EXPECT_EQ(log.Count("hud hide"), 1);
  } else {
    EXPECT_EQ(game.GetSubState(), before);
    EXPECT_FALSE(log.Has("pause menu 2"));
    EXPECT_FALSE(log.Has("hud hide"));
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
  Forget();
  game.Update();  // pressed again: refused, so no show this frame
  EXPECT_FALSE(log.Has("pause menu 0"));
  fake.startPort = -1;
  Forget();
  game.Update();  // the request stood: the menu is asked for again
  EXPECT_EQ(log.Count("pause menu 0"), 1);
  game.SetPaused(false);
  EXPECT_EQ(game.GetSubState(), kInGameRunning);
}

// The menu pauses again as it opens (the flag still asks for it): the hide
// counts nest, so a second hide would outlast the resume's one show and keep
// the HUD, its screen fade with it, hidden for good.
TEST_F(InGameTest, TheMenusOwnPauseHidesTheHudOnlyOnceAndEachResumeShowsIt) {
  EnterAndRunFirstFrame();
  game.StartMission();
  for (int open = 1; open <= 2; ++open) {
    fake.startPort = 0;
    game.Update();
    fake.startPort = -1;
    game.SetPaused(true);  // the menu's own pause as it opens
    ASSERT_EQ(log.Count("hud hide"), open);
    game.SetPaused(false);  // the menu's resume
    EXPECT_EQ(log.Count("hud show"), open);
    game.Update();  // the request ends with the pause
  }
  // A later pause of the game's own (a vehicle change) leaves the HUD alone.
  game.SetPaused(true);
  game.SetPaused(false);
  EXPECT_EQ(log.Count("hud hide"), 2);
  EXPECT_EQ(log.Count("hud show"), 2);
}

TEST_F(InGameTest, FinishedRequestsTheFrontEndOnceViewportZeroHasFaded) {
  EnterAndRunFirstFrame();
  game.StartMission();
  game.EndMission();
  EXPECT_EQ(game.GetSubState(), kInGameFinished);
  EXPECT_TRUE(game.IsLeaving());
  EXPECT_TRUE(game.IsGameLeft());
  EXPECT_EQ(FrontEndEntryReason, cInGame::kEntryReasonLevelStats);
  EXPECT_EQ(log.Count("fade out 0"), 1);
  EXPECT_FALSE(log.Has("fade limit 0"));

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

// A Vedar Odid's end goes back to the world map at once, and the task list
// comes again on the next frame over closed notices.
TEST_F(InGameTest, EndMissionOfAVedarOdidGoesToTheWorldMap) {
  fake.missionType = kMissionTypeRush;
  EnterAndRunFirstFrame();
  game.StartMission();
  GameStateMachine::RequestState(&game);
  FrontEndEntryReason = 2;
  Forget();
  game.EndMission();
  EXPECT_EQ(FrontEndEntryReason, cInGame::kEntryReasonWorldMap);
  EXPECT_EQ(GameStateMachine::GetPendingState(), nullptr);
  EXPECT_TRUE(game.IsGameLeft());
  EXPECT_FALSE(log.Has("fade out 0"));
  game.Update();
  EXPECT_EQ(log.Count("notices closed"), 1);
  game.Update();
  EXPECT_EQ(log.Count("notices closed"), 1);
}

// A mission script that gives up while the state enters (a level the
// content lacks) asks for the front end: the request waits for the first
// frame, since one made during Enter would make the front end current
// without its own Enter.
TEST_F(InGameTest, AFrontEndAskedForWhileEnteringIsRequestedAtTheFirstFrame) {
  DebugCapture debug;
  SetMissionScript("NoSuchMission.lua");
  GameStateMachine::RequestState(&game);
  game.Enter();
  SetMissionScript("");
  EXPECT_EQ(GameStateMachine::GetPendingState(), &game);
  Forget();
  game.Update();
  // The frame does nothing else.
  EXPECT_TRUE(fake.calls.empty());
  // No front end is built: the request is for none.
  EXPECT_EQ(GameStateMachine::GetPendingState(), nullptr);
  // Once entered, a request acts at once.
  GameStateMachine::RequestState(&game);
  game.RequestFrontEnd();
  EXPECT_EQ(GameStateMachine::GetPendingState(), nullptr);
}

TEST_F(InGameTest, EndMissionOfARaceWithoutHudLeavesAtOnce) {
  fake.activity = cInGame::kActivityRace;
  fake.fade = -1;
  EnterAndRunFirstFrame();
  game.StartMission();
  GameStateMachine::RequestState(&game);
  Forget();
  game.EndMission();
  EXPECT_EQ(FrontEndEntryReason, cInGame::kEntryReasonLevelStats);
  EXPECT_TRUE(log.words.empty()) << "no fade without a HUD";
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
  const float scale = GetSimWorld()->GetTimeScale();
  game.Update();
  EXPECT_FLOAT_EQ(GetSimWorld()->mTargetTimeScale, 1.0f);
  // The frame's scaled time follows the world's blended scale as the frame
  // began (its step blends it on towards the target).
  EXPECT_FLOAT_EQ(game.GetScaledFrameTime(), game.GetRawFrameTime() * scale);
  EXPECT_GT(GetSimWorld()->GetTimeScale(), scale);
  game.LeaveSlowMotion(false);
  EXPECT_FALSE(game.IsSlowMotion());
}

TEST_F(InGameTest, RestartRequestedReloadsInPlaceAndStartsAgainFromTheIntro) {
  fake.stats = true;
  EnterAndRunFirstFrame();
  game.StartMission();
  game.RequestRestart();
  Forget();
  game.Update();
  EXPECT_FALSE(game.IsRestartRequested());
  EXPECT_EQ(game.GetSubState(), kInGameIntro);
  EXPECT_FALSE(game.IsWorldRunning());
  // The restart's frame of no length comes after the frame's present.
  EXPECT_EQ(fake.calls,
            (std::vector<std::string>{"Tick", "Present", "Tick", "Zero", "ResetRenderStates", "Render", "FrameHook"}));
  // The frame chose what steps before the restart; the next one steps only
  // the zones of the intro.
  Forget();
  game.Update();
  EXPECT_TRUE(log.Has("zones step"));
  EXPECT_FALSE(log.Has("world step"));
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
    EXPECT_EQ(fake.Count("Render"), c.turns) << c.tick;
    EXPECT_EQ(fake.Count("Clear 7"), c.turns) << c.tick;
    EXPECT_EQ(fake.Count("Unbind"), 2);
    // The run saved as it ended, asking first; no second save after the unload.
    EXPECT_EQ(fake.Count("SaveAsking"), 1);
    EXPECT_EQ(fake.Count("AutoSave"), 0);
    EXPECT_EQ(log.words, (std::vector<std::string>{"fade limit 0", "fade jump 0", "fade out 0"}));
    EXPECT_FLOAT_EQ(hud.mFadeLimit, cInGame::kExitFadeLimit);
    EXPECT_EQ(game.GetActiveMode(), 0u);
  }
}

TEST_F(InGameTest, ExitUnloadsAndSavesWhenTheRideKeptStatistics) {
  for (bool stats : {true, false}) {
    fake.stats = stats;
    EnterAndRunFirstFrame();
    game.StartMission();
    game.Update();
    Forget();
    game.Exit();
    EXPECT_EQ(fake.calls, stats ? std::vector<std::string>{"AutoSave"} : std::vector<std::string>{});
    EXPECT_EQ(GetObjectiveList(), nullptr);
    EXPECT_EQ(game.GetActiveMode(), 0u);
  }
}

TEST_F(InGameTest, TheSessionAndTheVehiclesAskTheStateItself) {
  GetGameSession().InstallHooks();
  EnterAndRunFirstFrame();
  game.StartMission();
  EXPECT_FALSE(GetVehicleServices().IsGamePaused());
  // The bike lays skid marks only while the vehicles see the game running.
  EXPECT_EQ(GetVehicleServices().GetInGameSubState(), static_cast<int32_t>(kInGameRunning));
  GetSessionFrameOps().SetPaused(true);
  EXPECT_TRUE(game.IsPaused());
  EXPECT_TRUE(GetVehicleServices().IsGamePaused());
  EXPECT_EQ(GetVehicleServices().GetInGameSubState(), static_cast<int32_t>(game.GetSubState()));
  EXPECT_NE(GetVehicleServices().GetInGameSubState(), static_cast<int32_t>(kInGameRunning));
  GetSessionFrameOps().SetPaused(false);
  game.RequestRestart();
  EXPECT_TRUE(GetSessionFrameOps().IsRestartRequested());
  // Without a HUD on viewport 0 the session leaves at once instead.
  fake.fade = -1;
  EXPECT_FALSE(game.LeaveWithResults());
  EXPECT_TRUE(game.IsGameLeft());
  GetGameSession().RemoveHooks();
}

// The program's own answer for the play choice is the front end's word.
TEST(InGameProgramServices, PlayChoiceIsTheFrontEndsWord) {
  InGameServices services;
  const int32_t before = CurrentGameMode;
  for (int32_t choice : {5, -1}) {
    CurrentGameMode = choice;
    EXPECT_EQ(services.GetPlayChoice(), choice);
  }
  CurrentGameMode = before;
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
