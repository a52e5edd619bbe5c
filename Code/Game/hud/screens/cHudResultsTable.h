// cHudResultsTable: the end-of-game table of the multiplayer games: a title,
// a header row and up to eight player rows of up to five columns (position,
// rider with the player's symbol, time, best lap, a count under a skull), by
// the table's kind; A asks whether to play again or go back to the menus.
//
// Rules:
// - Made hidden when such a level has loaded (Create), filled and shown at
//   the mission's end; the display manager owns it.
// - A value kind the table's kind has no column for, and a row outside
//   1..8 (0 is the header), are refused with a message; nothing is written.
// - Every way out of the question pops the stream volume the table pushed
//   when it was shown; B counts as quitting. A quit goes to the level
//   statistics in story mode, to the multiplayer game select in
//   multiplayer, and to the main menu from any other game.
// - Vibration stays off while the table is up.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;

class cHudResultsTable : public cFrontEndPage {
 public:
  static constexpr int32_t kRows = 9;
  static constexpr int32_t kColumns = 5;
  static constexpr int32_t kCells = kRows * kColumns;
  static constexpr int32_t kValueKinds = 7;
  static constexpr int32_t kTableKinds = 5;
  static constexpr int32_t kCellBytes = 100;
  enum : int32_t { kPosition = 2, kRider = 3, kTime = 4, kBestLap = 5, kCount = 6 };

  // The table for a mission type (7, 8, 10, 12, 16, 17), added hidden to
  // the display manager with its header row; null for another type or
  // without a display manager.
  static cHudResultsTable* Create(int32_t missionType);
  // The table's id, title string name and kind for a mission type; false
  // for a type without a table.
  static bool Describe(int32_t missionType, const char** id, const char** title, int32_t* kind);

  cHudResultsTable(const cRect& rect, const char* id, const char* titleName, int32_t kind, int32_t rowCount);
  ~cHudResultsTable() override;

  UpdateResult Update(float dt) override;
  void OnBecomeVisible() override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;

  void SetTableKind(int32_t kind);
  void FillHeaderRow();
  // value < 0 with text: the text (the rider with port's symbol); value >=
  // 0 without text: the value in the kind's form. False when refused.
  bool SetCell(int32_t valueKind, int32_t row, float value, const char* text, int32_t port);
  int32_t GetColumn(int32_t valueKind) const;
  cDOLabel* GetCell(int32_t row, int32_t column) const;
  const char* GetCellText(int32_t row, int32_t column) const;

  // What the question's answer does (0 retry; anything else quits).
  void Answer(int32_t answer);

  uint32_t mActive = 0;
  uint32_t mRowUsed[kRows] = {};
  int32_t mTableKind = 0;
  cDOLabel* mpCells[kCells] = {};
  cDOWidget* mpRowBars[kRows] = {};
  cDOWidget* mpHeaderGraphic = nullptr;
  cDOWidget* mpPlayerIcons[4] = {};
  cButtonLegend* mpLegend = nullptr;
  int32_t mRowCount = kRows;
  int32_t mColumnMap[kTableKinds][kValueKinds] = {};
  char mCellTexts[kCells][kCellBytes] = {};
  // The stream volume pushed when shown, not yet popped.
  uint32_t mStreamsPushed = 0;

 private:
  void Build(const char* titleName);
  void RestoreStreams();
};
