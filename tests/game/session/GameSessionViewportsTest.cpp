// The session's viewports and split kinds, the multiplayer filler, the
// viewport values, the radar markers, the results fill rules and the choice
// of the effect targets.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/controls/Controls.h"
#include "game/session/GameSession.h"
#include "game/session/GameSessionResults.h"
#include "gui/display/Display.h"
#include "support/DebugCapture.h"
#include "tests/game/session/SessionFakes.h"
#include "worldfx/view/Viewport.h"

namespace {

using session_fakes::EventRecorder;

// Checks how the session divides the screen and keeps its viewport values and radar markers, then
// how result tables are filled and effect targets chosen. The viewport tests need a live
// DisplayManager before they create viewports, and they unload the level while it still exists.
// The results tests need no session: a fake source supplies the players, FillModeResults picks
// cells by mission type, and a recording table turns each cell into text that can be compared.
// Radar markers are captured in the same way, through a sink that logs each call in order.
class GameSessionViewportsTest : public session_fakes::SessionTest {
 protected:
  // Gathers the rectangles in viewport index order, so a comparison checks which player gets which
  // part as well as the shapes.
  std::vector<cRect> Rects() {
    std::vector<cRect> rects;
    for (int32_t i = 0; i < Session().GetViewportCount(); ++i) {
      cRect rect;
      Session().GetViewport(i)->GetRect(&rect);
      rects.push_back(rect);
    }
    return rects;
  }
};

// Edges count as outside because the comparisons are strict, so test points should lie well inside
// a quarter and not on a shared border.
bool Covers(const std::vector<cRect>& rects, float x, float y) {
  for (const cRect& r : rects) {
    if (x > r.x && x < r.x + r.w && y > r.y && y < r.y + r.h) return true;
  }
  return false;
}

TEST_F(GameSessionViewportsTest, SplitsGiveTheirKindsAndRectangles) {
  // Rectangles are x, y, width, height on a screen running from -1 to 1 with y pointing up, so
  // cRect(-1, 0, 2, 1) is the upper half. The horizontal switch is tried both ways for two
  // viewports, where it chooses between kinds 1 and 2.
  const struct {
    int32_t mCount;
    uint32_t mHorizontal;
    uint32_t mKind;
    std::vector<cRect> mRects;
  } cases[] = {
      {1, 1, 0, {cRect(-1, -1, 2, 2)}},
      {2, 1, 1, {cRect(-1, 0, 2, 1), cRect(-1, -1, 2, 1)}},
      {2, 0, 2, {cRect(-1, -1, 1, 2), cRect(0, -1, 1, 2)}},
      {3, 1, 3, {cRect(-1, 0, 1, 1), cRect(0, 0, 1, 1), cRect(-1, -1, 1, 1)}},
      {4, 0, 4, {cRect(-1, 0, 1, 1), cRect(0, 0, 1, 1), cRect(-1, -1, 1, 1), cRect(0, -1, 1, 1)}},
  };
  for (const auto& c : cases) {
    DisplayManager display(4, 0);
    GetGameSetup().mHorizontalSplit = c.mHorizontal;
    ASSERT_TRUE(Session().Viewports().CreateViewports(c.mCount)) << c.mCount;
    EXPECT_EQ(Session().Viewports().GetSplitKind(), c.mKind) << c.mCount;
    EXPECT_EQ(Rects(), c.mRects) << c.mCount << " horizontal " << c.mHorizontal;
    EXPECT_EQ(Covers(Rects(), 0.5f, -0.5f), c.mCount != 3) << "three leave the bottom right";
    // The viewports go before this case's display leaves scope, and the loading screen is started
    // again before the next case builds its own.
    Session().UnloadLevel();
    Session().StartLoadingScreen();
  }
}

// A drunk player's viewport stops taking input while another object has the
// focus; the other viewports keep theirs, and sobering up gives it back.
TEST_F(GameSessionViewportsTest, DrunkTurnsOffOnlyItsOwnViewportsUnfocusedInput) {
  DisplayManager display(4, 0);
  ASSERT_TRUE(Session().Viewports().CreateViewports(2));
  Player drunk;
  Player other;
  // The drunk player drives viewport 1, not 0, so a change that always hit the first viewport
  // would be caught.
  Session().GetViewport(0)->SetDriver(&other);
  Session().GetViewport(1)->SetDriver(&drunk);
  drunk.SetDrunk(1);
  EXPECT_EQ(Session().GetViewport(1)->mTakesUnfocusedInput, 0u);
  EXPECT_EQ(Session().GetViewport(0)->mTakesUnfocusedInput, 1u);
  drunk.SetDrunk(0);
  EXPECT_EQ(Session().GetViewport(1)->mTakesUnfocusedInput, 1u);
  // The players are locals, so the viewports let go of them before the level is unloaded.
  Session().GetViewport(0)->SetDriver(nullptr);
  Session().GetViewport(1)->SetDriver(nullptr);
  Session().UnloadLevel();
}

TEST_F(GameSessionViewportsTest, MultiplayerViewportsFillTheQuarterThreeLeave) {
  // Types 7 and 12 get one viewport per player, while 11 and 9 keep a single one however many
  // play. The filler is expected only where exactly three viewports exist.
  const struct {
    int32_t mType;
    int32_t mPlayers;
    int32_t mViewports;
    bool mFiller;
  } cases[] = {{7, 2, 2, false}, {7, 3, 3, true}, {12, 4, 4, false}, {11, 4, 1, false}, {9, 3, 1, false}};
  for (const auto& c : cases) {
    DisplayManager display(4, 0);
    GetGameSetup().mMissionType = c.mType;
    GetGameSetup().mPlayerCount = c.mPlayers;
    ASSERT_TRUE(Session().Viewports().CreateMPViewports());
    EXPECT_EQ(Session().GetViewportCount(), c.mViewports) << "type " << c.mType;
    cDisplayObject* filler = display.FindObject("BLANK_VIEWPORT_FILLER");
    EXPECT_EQ(filler != nullptr, c.mFiller) << "type " << c.mType << ", " << c.mPlayers << " players";
    if (filler != nullptr) {
      cRect rect;
      filler->GetRect(&rect);
      // The lower right quarter: x from 0 to 1 and y from -1 to 0, the one area that three
      // viewports leave open.
      EXPECT_EQ(rect, cRect(0, -1, 1, 1));
      EXPECT_EQ(display.GetTopLevelPage()->GetChildList()->GetLast(), filler) << "drawn over everything";
    }
    if (c.mViewports > 1) {
      EXPECT_FALSE(Session().GetViewport(1)->IsFilterEnabled());
    }
    Session().UnloadLevel();
    Session().StartLoadingScreen();
  }
}

TEST_F(GameSessionViewportsTest, ViewportValuesExistForViewportsZeroAndOne) {
  std::vector<std::string> log;
  EventRecorder events("session", &log);
  for (int32_t event : {kRadarChanged, kViewportFlagChanged, kViewportValuesChanged}) {
    ASSERT_TRUE(Session().Subscribe(event, &events));
  }
  DebugCapture debug;
  EXPECT_TRUE(Session().Viewports().SetViewportFlag(1, 1));
  EXPECT_TRUE(Session().Viewports().SetViewportValueA(0, 40));
  EXPECT_TRUE(Session().Viewports().SetViewportValueB(1, 7));
  // The values exist for two viewports, although up to four can be created, so 2 and 3 are refused
  // just like -1. Reading a refused index gives -1, the same answer as a value that has been
  // reset.
  for (int32_t bad : {-1, 2, 3}) {
    EXPECT_FALSE(Session().Viewports().SetViewportFlag(bad, 1));
    EXPECT_FALSE(Session().Viewports().SetViewportValueA(bad, 1));
    EXPECT_FALSE(Session().Viewports().SetViewportValueB(bad, 1));
    EXPECT_EQ(Session().Viewports().GetViewportValueA(bad), -1);
  }
  EXPECT_TRUE(debug.Contains("SetViewportFlag: viewport 2 refused (0 or 1)"));
  EXPECT_EQ(Session().Viewports().GetViewportFlag(1), 1);
  EXPECT_EQ(Session().Viewports().GetViewportValueA(0), 40);
  EXPECT_EQ(Session().Viewports().GetViewportValueB(1), 7);
  // The radar: a switch on sets the flag as well; off keeps it.
  Session().Viewports().SetRadarEnabled(0);
  Session().Viewports().SetRadarEnabled(1);
  EXPECT_EQ(Session().Viewports().GetRadarFlag(), 1);
  // Refused calls announce nothing. The value event carries 0 even for viewport 1, so a listener
  // cannot tell from it which viewport changed, and the two radar calls leave one entry between
  // them.
  EXPECT_EQ(log, (std::vector<std::string>{"session 11 1", "session 12 0", "session 12 0", "session 9 0"}));

  // A reset puts the values back to -1 and the flags to 0, but the radar itself stays enabled.
  Session().Mission().ResetMissionState();
  EXPECT_EQ(Session().Viewports().GetViewportFlag(1), 0);
  EXPECT_EQ(Session().Viewports().GetViewportValueA(0), -1);
  EXPECT_EQ(Session().Viewports().GetViewportValueB(1), -1);
  EXPECT_EQ(Session().Viewports().GetRadarFlag(), 0);
  EXPECT_TRUE(Session().Viewports().IsRadarEnabled());
  for (int32_t event : {kRadarChanged, kViewportFlagChanged, kViewportValuesChanged}) {
    Session().Unsubscribe(event, &events);
  }
}

class RecordingRadar : public SessionViewports::MarkerSink {
 public:
  // Markers are told apart by their x, cut to a whole number, so the tests place them at whole
  // positions.
  void AddTarget(const cVector3& position, uint32_t kind, int32_t argument) override {
    mTargets.push_back(std::to_string(static_cast<int>(position.x)) + " kind " + std::to_string(kind) + " arg " +
                       std::to_string(argument));
  }
  void FinishTargets() override { mTargets.push_back("finish"); }
  std::vector<std::string> mTargets;
};

TEST_F(GameSessionViewportsTest, MarkersNewestFirstAndAFullTableHandsOutAnIdNamingNothing) {
  const uint32_t first = Session().Viewports().AllocateMarkerId(cVector3(1, 0, 0));
  const uint32_t second = Session().Viewports().AllocateMarkerId(cVector3(2, 0, 0));
  EXPECT_NE(first, second);
  Session().Viewports().SetMarkerKind(second, true);
  Session().Viewports().SetMarkerPosition(first, cVector3(5, 0, 0));
  RecordingRadar radar;
  // The second argument is passed on unchanged with each marker, hence "arg 3" on both. The first
  // marker shows x = 5 because it was moved after it was allocated.
  Session().Viewports().DrawMarkers(radar, 3);
  EXPECT_EQ(radar.mTargets, (std::vector<std::string>{"2 kind 1 arg 3", "5 kind 0 arg 3", "finish"}));

  Session().Viewports().RemoveMarker(12345);
  EXPECT_EQ(Session().Viewports().GetMarkerCount(), 2) << "a missing marker changes nothing";
  Session().Viewports().RemoveMarker(first);
  // The id is already gone, so a second removal must not lower the count again: 2, then 1, then
  // still 1.
  Session().Viewports().RemoveMarker(first);
  EXPECT_EQ(Session().Viewports().GetMarkerCount(), 1) << "never below the markers in use";

  // Starts from the one marker left, so 24 more fill the table to its limit of 25.
  for (int32_t i = Session().Viewports().GetMarkerCount(); i < SessionViewports::kMaxMarkers; ++i) {
    Session().Viewports().AllocateMarkerId(cVector3(0, 0, 0));
  }
  ASSERT_EQ(Session().Viewports().GetMarkerCount(), 25);
  // A full table still returns an id. Callers can go on using it without a check, since moving or
  // removing it touches no real marker.
  const uint32_t spare = Session().Viewports().AllocateMarkerId(cVector3(9, 0, 0));
  EXPECT_EQ(Session().Viewports().GetMarkerCount(), 25);
  Session().Viewports().SetMarkerPosition(spare, cVector3(8, 0, 0));
  Session().Viewports().RemoveMarker(spare);
  EXPECT_EQ(Session().Viewports().GetMarkerCount(), 25) << "the 26th id names nothing";
  RecordingRadar full;
  Session().Viewports().DrawMarkers(full, 0);
  // 25 markers plus the closing "finish" entry.
  EXPECT_EQ(full.mTargets.size(), 26u);
}

// ---- The results fill rules ----------------------------------------------------------------

std::string Label(int32_t port) {
  char label[kLabelBytes];
  FormatPlayerLabel(port, label);
  return label;
}

// The initialisers below follow this field order: port, score, rank, place, time. A place of -1
// means the racer has not finished.
struct FakePlayerResult {
  int32_t mPort = 0;
  int32_t mScore = 0;
  int32_t mRank = 1;
  int32_t mPlace = -1;
  float mTime = 0.0f;
};

class FakeResults : public ResultsSource {
 public:
  explicit FakeResults(std::vector<FakePlayerResult> players) : mPlayers(std::move(players)) {}
  int32_t GetPlayerCount() override { return static_cast<int32_t>(mPlayers.size()); }
  int32_t GetPort(int32_t i) override { return mPlayers[i].mPort; }
  int32_t GetMissionScore(int32_t i) override { return mPlayers[i].mScore; }
  // Ten times the mission score, so a cell shows which of the two was read: 500 or 5000.
  int32_t GetModeScore(int32_t i) override { return mPlayers[i].mScore * 10; }
  int32_t GetRank(int32_t i) override { return mPlayers[i].mRank; }
  int32_t GetFinishPlace(int32_t i) override { return mPlayers[i].mPlace; }
  float GetRaceTime(int32_t i) override { return mPlayers[i].mTime; }
  // A third of the race time, so a 90 second race gives a best lap of 30 that cannot be mistaken
  // for the time itself.
  float GetBestLap(int32_t i) override { return mPlayers[i].mTime / 3.0f; }
  // Reports a different port from GetPort, 3 minus it, so a table built from participants is
  // recognisable: port 0 appears as 3.
  bool GetParticipant(int32_t i, int32_t* port, float* seconds) override {
    *port = 3 - mPlayers[i].mPort;
    *seconds = mPlayers[i].mTime;
    return true;
  }
  std::vector<FakePlayerResult> mPlayers;
};

class RecordingTable : public ResultsTable {
 public:
  // Logs a cell as column@row=content/pport, using the text when there is one and otherwise the
  // value cut to a whole number. A failed row check returns at once, so a bad cell is never
  // recorded.
  void SetCell(int32_t column, int32_t row, float value, const char* text, int32_t port) override {
    ASSERT_GE(row, 1);
    ASSERT_LT(row, kResultRows) << "never past the table";
    mCells.push_back(std::to_string(column) + "@" + std::to_string(row) + "=" +
                     (text != nullptr ? std::string(text) : std::to_string(static_cast<int>(value))) + "/p" +
                     std::to_string(port));
  }
  std::vector<std::string> mCells;
};

TEST(GameSessionResults, RankedTablesPutEqualRanksOnTheNextRow) {
  // The ranks are 1, 1 and 3. The second player would share row 1, so it moves to row 2 and is
  // shown as place 2, which leaves row 3 for rank 3.
  FakeResults players({{0, 500, 1}, {1, 500, 1}, {2, 100, 3}});
  RecordingTable table;
  FillModeResults(16, 0, players, table);
  EXPECT_EQ(table.mCells, (std::vector<std::string>{"2@1=1/p0", "3@1=" + Label(0) + "/p0", "6@1=500/p0", "2@2=2/p1",
                                                    "3@2=" + Label(1) + "/p1", "6@2=500/p1", "2@3=3/p2",
                                                    "3@3=" + Label(2) + "/p2", "6@3=100/p2"}));
  RecordingTable crash;
  FillModeResults(17, 0, players, crash);
  EXPECT_EQ(crash.mCells[2], "6@1=5000/p0") << "the mode's score";
}

TEST(GameSessionResults, UnfinishedRacersFillTheRowsAfterTheFinishers) {
  // Finishers are written in player order, each at the row of its place: port 1 at row 2, port 2
  // at row 1. Port 0 then takes row 2 + 1 = 3, without the time and best lap cells.
  FakeResults players({{0, 10, 1, -1, 0.0f}, {1, 20, 1, 2, 90.0f}, {2, 30, 1, 1, 60.0f}});
  RecordingTable table;
  FillModeResults(12, 0, players, table);
  EXPECT_EQ(table.mCells,
            (std::vector<std::string>{"2@2=2/p1", "3@2=" + Label(1) + "/p1", "4@2=90/p1", "5@2=30/p1", "6@2=20/p1",
                                      "2@1=1/p2", "3@1=" + Label(2) + "/p2", "4@1=60/p2", "5@1=20/p2", "6@1=30/p2",
                                      "2@3=3/p0", "3@3=" + Label(0) + "/p0", "6@3=10/p0"}));
  // A place past the table, and more racers than rows, write nothing past it.
  FakeResults many(std::vector<FakePlayerResult>(12, FakePlayerResult{0, 0, 1, 20, 1.0f}));
  RecordingTable bounded;
  FillModeResults(12, 0, many, bounded);
  EXPECT_TRUE(bounded.mCells.empty());
  FakeResults unfinished(std::vector<FakePlayerResult>(12, FakePlayerResult{}));
  // The table was still empty after the previous call, so the count below comes from this call
  // alone: 12 racers, of whom 8 get a row.
  FillModeResults(12, 0, unfinished, bounded);
  EXPECT_EQ(bounded.mCells.size(), 8u * 3u) << "eight rows of place, label and score";
}

TEST(GameSessionResults, TagTimesAreCappedAtTheGamesMinutes) {
  FakeResults players({{0, 0, 1, -1, 200.0f}, {1, 0, 1, -1, 45.0f}});
  RecordingTable table;
  // Here the second argument is the game length in minutes: 3 * 60 = 180 caps the 200 seconds,
  // while 45 stays as it is.
  FillModeResults(7, 3, players, table);
  EXPECT_EQ(table.mCells, (std::vector<std::string>{"2@1=1/p3", "3@1=" + Label(3) + "/p3", "4@1=180/p3", "2@2=2/p2",
                                                    "3@2=" + Label(2) + "/p2", "4@2=45/p2"}));
  RecordingTable none;
  FillModeResults(9, 3, players, none);
  FillModeResults(1, 3, players, none);
  EXPECT_TRUE(none.mCells.empty());
}

TEST(GameSessionResults, TheTwoHighestPrioritiesGetTheTargets) {
  // Only priorities above zero qualify, and -1 marks a target left unfilled. On a tie the lower
  // index wins, so {2, 2, 2} gives 0 and 1. When a better one turns up, the previous best becomes
  // second: {1, 2, 3} ends with 2 and 1.
  const struct {
    std::vector<float> mPriorities;
    int32_t mBest;
    int32_t mSecond;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0}, -1, -1},      {{0.5f, 0, 0, 0, 0, 0}, 0, -1}, {{1, 2, 3, 0, 0, 0}, 2, 1},
      {{3, 2, 1, 0, 0, 0}, 0, 1},        {{2, 2, 2, 0, 0, 0}, 0, 1},     {{1, 0, 5, 0, 3, 0}, 2, 4},
      {{-1, 0, -2, 0, 0, 0.25f}, 5, -1},
  };
  for (const auto& c : cases) {
    // Starting at 7 proves that both outputs are written even when nothing qualifies.
    int32_t best = 7;
    int32_t second = 7;
    ChooseEffectTargets(c.mPriorities.data(), 6, &best, &second);
    EXPECT_EQ(best, c.mBest);
    EXPECT_EQ(second, c.mSecond);
  }
}

}  // namespace
