// The front-end mode: the first state by entry reason, the boot choice by
// console language, the frame's order and its limiter, the movie of a
// frame, the shared text services and the host's start state.
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Language.h"
#include "frontend/spine/FrontEndTest.h"
#include "game/setup/Setup.h"
#include "support/DebugCapture.h"

namespace {

using fetest::FrontEndTest;

// Records the frame's calls; the stopwatch answers from a script of ticks.
class tServices : public FrontEndServices {
 public:
  // The movie's name is copied during the call, because the frame has emptied PendingMovieName by
  // the time a test can look at it.
  void Run(FrontEndCall call, float seconds) override {
    mCalls.push_back(GetFrontEndCallName(call));
    if (call == FrontEndCall::kPlayMovie) mMovies.push_back(PendingMovieName);
  }
  // Ticks are used up from the front. An exhausted script answers 0, which the limiter sees as a
  // clock that stands still.
  float TickStopwatch() override {
    mCalls.push_back("Tick");
    if (mTicks.empty()) return 0.0f;
    const float tick = mTicks.front();
    mTicks.erase(mTicks.begin());
    return tick;
  }
  void SetFrameTime(float seconds) override { mFrameTime = seconds; }
  float GetRefreshPeriod() override { return 0.02f; }

  std::vector<std::string> mCalls;
  std::vector<std::string> mMovies;
  std::vector<float> mTicks;
  // Starts at a value no test expects, so a frame time of 0 shows that SetFrameTime was really
  // called.
  float mFrameTime = -1.0f;
};

// Sets a movie during the state update.
class tMovieState : public cState {
 public:
  tMovieState() : cState("movie") {}
  void Update(float dt) override { SetPendingMovie("Movies\\qv1"); }
};

class FrontEndModeTest : public FrontEndTest {
 protected:
  // The language override, the start state and the euro flag are global and would otherwise carry
  // over into the next test.
  void TearDown() override {
    Platform::ClearLanguageOverride();
    SetFrontEndStartState(nullptr);
    GetGlobalTweaks().mbIsEuroVersion = 0;
    FrontEndTest::TearDown();
  }
  // Gives a printable name both when there is no machine and when the machine is empty.
  const char* FirstStateName(cFrontEnd& frontEnd) {
    cState* state = frontEnd.GetMachine() != nullptr ? frontEnd.GetMachine()->GetCurrentState() : nullptr;
    return state != nullptr ? state->GetName() : "(none)";
  }
  tServices mServices;
};

TEST_F(FrontEndModeTest, EachEntryReasonPicksItsFirstState) {
  struct ReasonCase {
    int32_t mReason;
    const char* mState;
    int32_t mInts[3];
  };
  // Reason 9 is the one that takes values from the game setup: its ints are 2, then the level 4
  // and the mission slot 1 set below. The two differ, so a swap would show.
  const ReasonCase cases[] = {
      {2, "ID_VEHICLESELECT_STATE", {2, 0, 0}}, {3, "ID_MISSIONSELECT_STATE", {0, 0, 0}},
      {7, "ID_QUICKLOAD_STATE", {0, 0, 0}},     {8, "ID_GLOBAL_ASSAULT_STATE", {0, 0, 0}},
      {9, "ID_LEVELSTATS_STATE", {2, 4, 1}},    {10, "ID_MULTIPLAYERGAMESELECT_STATE", {0, 0, 0}},
  };
  GetGameSetup().mLevel = 4;
  GetGameSetup().mMissionSlot = 1;
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.mState);
    FrontEndEntryReason = c.mReason;
    // Cleared for each case, so the 1 expected below must come from this run of the front end.
    PortWatchEnabled = 0;
    cFrontEnd frontEnd(&mServices);
    frontEnd.Init();
    EXPECT_STREQ(FirstStateName(frontEnd), c.mState);
    auto* state = static_cast<cFrontEndState*>(frontEnd.GetMachine()->GetCurrentState());
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(state->GetInt(i), c.mInts[i]);
    EXPECT_EQ(PortWatchEnabled, 1u);
    EXPECT_EQ(ActiveTopLevelMode, 1);
    // Shutdown has to undo the mode and the state table, since the next case builds a new front
    // end in the same process.
    frontEnd.Shutdown();
    EXPECT_EQ(ActiveTopLevelMode, 0);
    EXPECT_FALSE(IsFrontEndTableBuilt());
  }
  GetGameSetup().Reset();
}

TEST_F(FrontEndModeTest, TheMainMenuAfterAGameHasNoIndexOfItsOwn) {
  FrontEndEntryReason = 3;
  cFrontEnd frontEnd(&mServices);
  frontEnd.Init();
  // The state has a name but no index to be found by; the same name is refused as a start state
  // further down.
  EXPECT_EQ(cFrontEndState::FindStateIndex(FirstStateName(frontEnd)), -1);
  frontEnd.Shutdown();
}

TEST_F(FrontEndModeTest, TheBootChoiceFollowsTheConsoleLanguage) {
  struct BootCase {
    uint32_t mConsole;
    int32_t mEuro;
    const char* mState;
    int32_t mLanguage;
  };
  // Only Japanese depends on the euro flag here: with it the language page comes first, without it
  // the legal page. The other languages go straight to the legal page with their own number.
  const BootCase cases[] = {
      {Platform::kLanguageJapanese, 1, "ID_LANGUAGESELECT_STATE", 0},
      {Platform::kLanguageJapanese, 0, "ID_ZORVEXLEGAL_STATE", 0},
      {Platform::kLanguageGerman, 1, "ID_ZORVEXLEGAL_STATE", 3},
      {Platform::kLanguageFrench, 0, "ID_ZORVEXLEGAL_STATE", 2},
      {Platform::kLanguageSpanish, 0, "ID_ZORVEXLEGAL_STATE", 4},
      {Platform::kLanguageItalian, 1, "ID_ZORVEXLEGAL_STATE", 5},
      {Platform::kLanguageEnglish, 1, "ID_ZORVEXLEGAL_STATE", 0},
  };
  for (const BootCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mConsole) + (c.mEuro != 0 ? " euro" : ""));
    Platform::SetLanguageOverride(c.mConsole);
    GetGlobalTweaks().mbIsEuroVersion = c.mEuro;
    FrontEndEntryReason = 0;
    // No case expects -1, so even a language of 0 proves that the boot choice wrote it.
    GameLanguage = -1;
    cFrontEnd frontEnd(&mServices);
    frontEnd.Init();
    EXPECT_STREQ(FirstStateName(frontEnd), c.mState);
    EXPECT_EQ(GameLanguage, c.mLanguage);
    EXPECT_EQ(PortWatchEnabled, 0u);
    frontEnd.Shutdown();
  }
}

TEST_F(FrontEndModeTest, TheHostsStartStateReplacesTheBootChoice) {
  // Being the name of a real state is not enough: this one is refused just like an unknown name,
  // and neither call leaves a start state behind.
  EXPECT_FALSE(SetFrontEndStartState("ID_MISSIONSELECT_STATE"));
  EXPECT_FALSE(SetFrontEndStartState("ID_NOTHING"));
  EXPECT_EQ(GetFrontEndStartState(), nullptr);
  ASSERT_TRUE(SetFrontEndStartState("ID_PLAYLISTSELECT_STATE"));
  cFrontEnd frontEnd(&mServices);
  frontEnd.Init();
  EXPECT_STREQ(FirstStateName(frontEnd), "ID_PLAYLISTSELECT_STATE");
  EXPECT_EQ(mManager->FindObject("ID_MUSICSELECTPAGE"), nullptr) << "no page maker here: the state has no page";
  frontEnd.Shutdown();
}

TEST_F(FrontEndModeTest, TheFrameRunsInItsOrderAndAMovieSetInItPlaysAtItsEnd) {
  FrontEndEntryReason = 2;
  cFrontEnd frontEnd(&mServices);
  frontEnd.Init();
  EXPECT_EQ(mServices.mCalls, (std::vector<std::string>{"ResetDeviceStates", "LoadParticles", "RestartStopwatch",
                                                        "SetPresentFlag", "Tick"}));
  EXPECT_FLOAT_EQ(mServices.mFrameTime, 0.0f);
  // A null request pops the current state, but only at the next Update. Once the level is empty
  // the movie state is installed at once; without these steps it would still be pending during the
  // frame under test.
  frontEnd.GetMachine()->ChangeState(nullptr);
  frontEnd.GetMachine()->Update(0.0f);
  frontEnd.GetMachine()->ChangeState(new tMovieState());
  mServices.mCalls.clear();
  // The limiter: 0.01 s, then a yield and 0.015 s more.
  mServices.mTicks = {0.01f, 0.015f};
  // The first tick of 0.01 is short of the 0.02 refresh period, so the limiter yields and ticks
  // again. The sum, 0.025, is past the period and is kept whole as the frame time.
  frontEnd.Frame();
  EXPECT_FLOAT_EQ(frontEnd.GetFrameTime(), 0.025f);
  EXPECT_FLOAT_EQ(mServices.mFrameTime, 0.025f);
  // The time is settled before anything is updated, and the movie plays after the display is drawn
  // and the hook is called. SetFrameTime and the state's own update leave no entry in this list.
  EXPECT_EQ(mServices.mCalls, (std::vector<std::string>{
                                  "PollPads", "Present", "Tick", "Yield", "Tick", "AnimUpdateAll",
                                  "UpdateControllerPorts", "AnimPostUpdateAll", "ResetRenderStates", "ClearTarget",
                                  "UpdateDisplay", "RenderDisplay", "RenderDebugOverlay", "CallFrameHook", "PlayMovie",
                                  "SetSlowMoOff", "UpdateGameSound", "UpdateSoundTree", "UpdateMovieTextures"}));
  EXPECT_EQ(mServices.mMovies, (std::vector<std::string>{"Movies\\qv1"}));
  EXPECT_EQ(MoviePlayedFlag, 1u);
  // The name is emptied once played, so a movie plays again only if something sets it again.
  EXPECT_STREQ(PendingMovieName, "");
  frontEnd.Shutdown();
  EXPECT_EQ(MoviePlayedFlag, 1u);
}

TEST_F(FrontEndModeTest, AClockStandingStillGivesOneRefreshPeriod) {
  FrontEndEntryReason = 2;
  cFrontEnd frontEnd(&mServices);
  frontEnd.Init();
  mServices.mCalls.clear();
  // One scripted 0, then the empty script keeps answering 0. The limiter has to give up after
  // kStillTicks yields, or the frame would never end; it then takes the refresh period of 0.02 as
  // the time.
  mServices.mTicks = {0.0f};
  frontEnd.Frame();
  EXPECT_FLOAT_EQ(frontEnd.GetFrameTime(), 0.02f);
  int yields = 0;
  for (const std::string& call : mServices.mCalls) yields += call == "Yield" ? 1 : 0;
  EXPECT_EQ(yields, cFrontEnd::kStillTicks);
  frontEnd.Shutdown();
}

TEST_F(FrontEndTest, MovieNamesAreBounded) {
  DebugCapture capture;
  EXPECT_TRUE(SetPendingMovie("Movies\\qv2"));
  EXPECT_STREQ(PendingMovieName, "Movies\\qv2");
  // As many characters as the buffer has bytes leaves no room for the terminator, so this is the
  // shortest name that must be refused. The earlier name stays whole and the refusal is reported.
  const std::string tooLong(kPendingMovieBytes, 'x');
  EXPECT_FALSE(SetPendingMovie(tooLong.c_str()));
  EXPECT_STREQ(PendingMovieName, "Movies\\qv2");
  EXPECT_TRUE(capture.Contains("SetPendingMovie"));

  // The path is built in place: "Movies/int" takes 10 characters and a terminator, 11 bytes, which
  // fits in 12. A buffer of 10 would lose the terminator, so it is refused and left as it was.
  char path[12] = "int";
  EXPECT_TRUE(MakeMoviePath(path, sizeof path));
  EXPECT_STREQ(path, "Movies/int");
  char tight[10] = "int";
  EXPECT_FALSE(MakeMoviePath(tight, sizeof tight));
  EXPECT_STREQ(tight, "int");
}

TEST_F(FrontEndTest, TheLanguageSuffixFollowsTheGameLanguage) {
  const struct {
    int32_t mLanguage;
    // Languages 1 and 9 add nothing, yet the call still succeeds: having no suffix is not a
    // failure.
    const char* mName;
  } cases[] = {{0, "gui/legal_en_US"}, {1, "gui/legal"},    {2, "gui/legal_fr"}, {3, "gui/legal_de"},
               {4, "gui/legal_es"},    {5, "gui/legal_it"}, {9, "gui/legal"}};
  for (const auto& c : cases) {
    GameLanguage = c.mLanguage;
    char name[32] = "gui/legal";
    EXPECT_TRUE(AppendLanguageSuffix(name, sizeof name));
    EXPECT_STREQ(name, c.mName);
  }
  GameLanguage = 0;
  // The full name needs 9 + 6 characters and a terminator, 16 bytes. With only 12 the name is left
  // untouched rather than cut short.
  char tight[12] = "gui/legal";
  EXPECT_FALSE(AppendLanguageSuffix(tight, sizeof tight));
  EXPECT_STREQ(tight, "gui/legal");
}

// The pixel space is 640 x 480 and y is flipped: x maps to x / 320 - 1 and y to 1 - y / 240, so y
// = 120 gives 0.5.
TEST_F(FrontEndTest, PixelsConvertToTheDisplaySpace) {
  EXPECT_FLOAT_EQ(PixelXToClip(0), -1.0f);
  EXPECT_FLOAT_EQ(PixelXToClip(320), 0.0f);
  EXPECT_FLOAT_EQ(PixelXToClip(640), 1.0f);
  EXPECT_FLOAT_EQ(PixelYToClip(0), 1.0f);
  EXPECT_FLOAT_EQ(PixelYToClip(480), -1.0f);
  EXPECT_FLOAT_EQ(PixelYToClip(120), 0.5f);
}

}  // namespace
