// The results table: the race and tag tables' cells, the player symbol
// before a rider, the refused cells and rows, and where each answer to the
// question leads (the stream volume always given back), and the question's
// dimmed background.
#include <gtest/gtest.h>

#include <string>

#include "core/shell/Shell.h"
#include "game/setup/Setup.h"
#include "gui/boxes/Boxes.h"
#include "gui/widgets/Widgets.h"
#include "hud/screens/Screens.h"
#include "tests/gui/boxes/BoxTestSupport.h"
#include "tests/hud/HudDrawFixture.h"
#include "tests/hud/HudTestSupport.h"

namespace {

// Fixture with just the texts the table looks up, in words short enough to compare. Answering a
// table writes the global FrontEndEntryReason, so its value is kept here and put back in
// TearDown().
class ResultsTableTest : public hudtest::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    const std::string strings =
        "RACEPOS1 1st\nRACEPOS2 2nd\nRACEPOS3 3rd\nRACEPOS4 Also ran\nRESULTS_POS Pos\nRESULTS_RIDER Rider\n"
        "RESULTS_TIME Time\nRESULTS_BESTLAP Best\nRESULTS_TIMEFLAG Held\nRESULTS_RACETITLE Race\n"
        "RESULTS_TAGTITLE Tag\nSELECT Select\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
    mSavedReason = FrontEndEntryReason;
  }
  void TearDown() override {
    FrontEndEntryReason = mSavedReason;
    GetStringTable()->Unload();
    HudTest::TearDown();
  }
  int32_t mSavedReason = 0;
};

TEST_F(ResultsTableTest, PositionsReadAsWordsAndBeyondThirdAllAlike) {
  // Every position outside 1 to 3 reads as the fourth text, including 0.
  for (auto [position, text] :
       {std::pair{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "Also ran"}, {7, "Also ran"}, {0, "Also ran"}}) {
    char out[32];
    FormatRacePosition(position, out, sizeof(out));
    EXPECT_STREQ(out, text) << position;
  }
}

TEST_F(ResultsTableTest, RaceAndTagTablesFillTheirOwnColumns) {
  cHudResultsTable* race = cHudResultsTable::Create(12);
  ASSERT_NE(race, nullptr);
  EXPECT_FALSE(race->IsVisible());
  EXPECT_EQ(race->mTableKind, 2);
  // Row 0 holds the headings. GetCellText() takes the row first and then the column, while
  // SetCell() takes the kind of value and then the row.
  EXPECT_STREQ(race->GetCellText(0, 3), "Best");
  EXPECT_TRUE(race->mpHeaderGraphic->IsVisible()) << "the skull over the count";
  // Numbers go in as a float and are turned into text by kind, so 1.0 becomes "1st". A rider
  // passes text instead, and the last argument is the player whose symbol is shown, -1 for none.
  EXPECT_TRUE(race->SetCell(cHudResultsTable::kPosition, 1, 1.0f, nullptr, -1));
  EXPECT_TRUE(race->SetCell(cHudResultsTable::kRider, 2, -1.0f, "Player 2", 1));
  EXPECT_TRUE(race->SetCell(cHudResultsTable::kTime, 1, 125.5f, nullptr, -1));
  EXPECT_TRUE(race->SetCell(cHudResultsTable::kBestLap, 1, 75.25f, nullptr, -1));
  EXPECT_TRUE(race->SetCell(cHudResultsTable::kCount, 1, 3.9f, nullptr, -1));
  EXPECT_STREQ(race->GetCellText(1, 0), "1st");
  EXPECT_STREQ(race->GetCellText(2, 1), "Player 2");
  // 125.5 seconds are 2 minutes, 5 seconds and 50 hundredths.
  EXPECT_STREQ(race->GetCellText(1, 2), "002:05:50");
  EXPECT_STREQ(race->GetCellText(1, 3), "001:15:25");
  // The count is cut off and not rounded: 3.9 reads as 3.
  EXPECT_STREQ(race->GetCellText(1, 4), "3");
  EXPECT_TRUE(race->mRowUsed[1] && race->mRowUsed[2]);
  EXPECT_FALSE(race->mRowUsed[3]);

  cRect rider, plain, icon;
  race->GetCell(2, 1)->GetRect(&rider);
  race->GetCell(3, 1)->GetRect(&plain);
  // The symbols are indexed by player and not by row: index 1 is the player passed for the rider
  // in row 2.
  race->mpPlayerIcons[1]->GetRect(&icon);
  EXPECT_TRUE(race->mpPlayerIcons[1]->IsVisible());
  EXPECT_FALSE(race->mpPlayerIcons[0]->IsVisible());
  // Row 3 has no symbol and serves as the reference for where a name normally starts.
  EXPECT_NEAR(rider.x - plain.x, icon.w, 1e-5f) << "the name starts one symbol further right";

  cHudResultsTable* tag = cHudResultsTable::Create(7);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->mTableKind, 3);
  EXPECT_FALSE(tag->mpHeaderGraphic->IsVisible());
  EXPECT_STREQ(tag->GetCellText(0, 4), "Held");
  EXPECT_TRUE(tag->SetCell(cHudResultsTable::kTime, 1, 75.25f, nullptr, -1));
  // The same kTime kind lands in column 4 here but in column 2 of the race table, and the minutes
  // have two digits instead of three.
  EXPECT_STREQ(tag->GetCellText(1, 4), "01:15:25") << "held time in the short form";
  EXPECT_FALSE(tag->SetCell(cHudResultsTable::kBestLap, 1, 1.0f, nullptr, -1)) << "no best-lap column";
  EXPECT_FALSE(tag->SetCell(cHudResultsTable::kCount, 1, 1.0f, nullptr, -1));
  // Only column 4 was filled, so every other cell below the headings has to be empty. A refused
  // value that slipped into a wrong column would show up here.
  for (int32_t c = 0; c < cHudResultsTable::kColumns; ++c) {
    for (int32_t r = 0; r < cHudResultsTable::kRows; ++r) {
      if (c != 4 && r != 0) {
        EXPECT_STREQ(tag->GetCellText(r, c), "") << "a refused kind writes no other cell";
      }
    }
  }

  // Row 0 belongs to the headings, and the others lie outside the table.
  for (int32_t row : {0, 9, -1, 100}) EXPECT_FALSE(race->SetCell(cHudResultsTable::kPosition, row, 1.0f, nullptr, -1));
  EXPECT_EQ(cHudResultsTable::Create(1), nullptr) << "free ride has no table";
}

TEST_F(ResultsTableTest, EveryAnswerGivesTheVolumeBackAndQuitsGoByGame) {
  struct Case {
    int32_t gameMode;
    int32_t answer;
    int32_t reason;  // -1: unchanged (retry)
  };
  // Answers 1 and -1 both quit, with the reason picked by game mode: 9 for mode 0, 10 for mode 5
  // and 3 for mode 2. Answer 0 retries.
  for (const Case& c : {Case{0, 1, 9}, Case{5, 1, 10}, Case{0, -1, 9}, Case{2, 1, 3}, Case{5, 0, -1}}) {
    GetHudSwitches().mGameMode = c.gameMode;
    // 77 is a reason that no quit in these cases gives, so a retry can be seen to leave it alone.
    FrontEndEntryReason = 77;
    cHudResultsTable* table = cHudResultsTable::Create(12);
    ASSERT_NE(table, nullptr);
    table->SetVisible(true);
    // The stream volume is pushed during the update after the table is shown. Answer() pops it at
    // once, without another frame.
    mManager->Update(hudtest::kFrame);
    EXPECT_EQ(table->mStreamsPushed, 1u);
    table->Answer(c.answer);
    EXPECT_EQ(table->mStreamsPushed, 0u) << c.gameMode << " " << c.answer;
    EXPECT_EQ(FrontEndEntryReason, c.reason < 0 ? 77 : c.reason) << c.gameMode << " " << c.answer;
  }
}

// A on the table asks whether to retry, in a box that dims the level behind
// it; B answers it as a quit.
using ResultsQuestionTest = boxtest::BoxTest;

TEST_F(ResultsQuestionTest, TheRetryQuestionDimsTheBackground) {
  const int32_t savedMode = GetHudSwitches().mGameMode;
  const int32_t savedReason = FrontEndEntryReason;
  GetHudSwitches().mGameMode = 5;
  cHudResultsTable* table = cHudResultsTable::Create(12);
  ASSERT_NE(table, nullptr);
  table->SetVisible(true);
  mManager->Update(hudtest::kFrame);
  // Neither starting value matches what is expected below, so the test fails if the frame callback
  // never finds the box.
  uint32_t dim = 0;
  float backdrop = -1.0f;
  // The box exists only while the question is running, so it has to be inspected from inside its
  // loop, at frame 6 and before the B of frame 10. An ASSERT in here leaves only the callback, not
  // the test.
  mOnFrame = [&](int frame) {
    if (frame != 6) return;
    auto* box = dynamic_cast<cScalingMessageBox*>(DisplayManager::Get()->FindObject("MESSAGE_BOX"));
    ASSERT_NE(box, nullptr);
    dim = box->mDim;
    const cDisplayObject* back = box->GetChildList()->FindByID("MESSAGEALPHABACKGROUND", true);
    ASSERT_NE(back, nullptr);
    backdrop = back->mAlpha;
  };
  // Queued first, because HandleInput() below does not return until the question has been
  // answered.
  Tap(10, "B");
  InputEvent select;
  select.mAction = kActionSelect;
  select.mPressed = 1;
  select.mTriggered = 1;
  EXPECT_TRUE(table->HandleInput(select));
  EXPECT_EQ(dim, 1u);
  EXPECT_FLOAT_EQ(backdrop, 0.5f) << "the level behind the question is dimmed";
  EXPECT_EQ(FrontEndEntryReason, 10) << "B quits to the multiplayer game select";
  GetHudSwitches().mGameMode = savedMode;
  FrontEndEntryReason = savedReason;
}

class ResultsTableDrawTest : public hudtest::HudDrawFixture {
 protected:
  void SetUp() override {
    HudDrawFixture::SetUp();
    const std::string strings =
        "RACEPOS1 1st\nRACEPOS2 2nd\nRACEPOS3 3rd\nRACEPOS4 Also ran\nRESULTS_POS Pos\nRESULTS_RIDER Rider\n"
        "RESULTS_TIME Time\nRESULTS_BESTLAP Best\nRESULTS_RACETITLE Race\nSELECT Select\nSELECT_BUTTON Press A\n"
        "ENDRACE_CONGRATULATIONS Well ridden\nENDRACE_YOUCAME You came\nENDRACE_OVERALLTIME Overall time\n";
    ASSERT_TRUE(GetStringTable()->LoadFromMemory(strings.data(), uint32_t(strings.size()), 0));
  }
  void TearDown() override {
    GetStringTable()->Unload();
    HudDrawFixture::TearDown();
  }
};

// A race of three: the header row, the positions as words, the player's
// symbol before the second rider, the times and the counts.
TEST_F(ResultsTableDrawTest, GoldenRaceResults) {
  UseDigitFont(true);
  cHudResultsTable* race = cHudResultsTable::Create(12);
  ASSERT_NE(race, nullptr);
  const char* riders[] = {"Rider A", "Player 2", "Rider C"};
  for (int32_t row = 1; row <= 3; ++row) {
    EXPECT_TRUE(race->SetCell(cHudResultsTable::kPosition, row, float(row), nullptr, -1));
    EXPECT_TRUE(race->SetCell(cHudResultsTable::kRider, row, -1.0f, riders[row - 1], row == 2 ? 1 : -1));
    // The times are 127.25, 134.5 and 141.75 seconds. The best laps below are 59.5, 60.5 and 61.5,
    // so the image has laps on both sides of a minute.
    EXPECT_TRUE(race->SetCell(cHudResultsTable::kTime, row, 120.0f + 7.25f * float(row), nullptr, -1));
    EXPECT_TRUE(race->SetCell(cHudResultsTable::kBestLap, row, 58.5f + float(row), nullptr, -1));
    EXPECT_TRUE(race->SetCell(cHudResultsTable::kCount, row, float(4 - row), nullptr, -1));
  }
  race->SetVisible(true);
  // The frames give the table time to fade in before the single draw.
  for (int i = 0; i < 60; ++i) mManager->Update(hudtest::kFrame);
  Fill(0xFF405060u);
  mManager->Render();
  ExpectGolden("results_race.tga");
  // The shown table has pushed the stream volume; answering gives it back before the test ends.
  race->Answer(0);
}

// The race result window of a winner: its frame, title, the position
// heading, the overall-time heading and the time, faded fully in.
TEST_F(ResultsTableDrawTest, GoldenRaceResultWindow) {
  UseDigitFont(true);
  cWindowFrame* window = Own(new cWindowFrame(1.0f, "ID_RESULTWINDOW"));
  window->SetTitle("Race");
  window->ShowPosition(1);
  window->SetTimeLine(125.5f);
  window->SetVisible(true);
  Settle(window);
  // The window is ticked and drawn by the test itself here, not through the manager's Update() and
  // Render().
  for (int i = 0; i < 120; ++i) window->Tick(hudtest::kFrame);
  Fill(0xFF405060u);
  window->Render(mManager->GetRootContext());
  ExpectGolden("race_result_window.tga");
}

}  // namespace
