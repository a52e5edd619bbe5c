// cHudStatsTable: the gym contest's table (HUD slot 3): two player totals and
// the body parts the rider broke in the current turn, one row each.
//
// Rules: a column outside 0..1 is refused; the value texts hold any 32-bit
// value.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOLabel;

class cHudStatsHeader : public cDisplayObject {
 public:
  static constexpr int32_t kValueBytes = 12;
  // kind 1..4: the title MP_PLAYER1..4.
  cHudStatsHeader(const cRect& rect, int32_t viewport, int32_t kind);
  ~cHudStatsHeader() override;
  void SetValue(int32_t value);

  int32_t mViewport = 0;
  char mValueText[kValueBytes] = "0";
  cDOLabel* mpTitle = nullptr;
  cDOLabel* mpValue = nullptr;
};

class cHudStatsRow : public cDisplayObject {
 public:
  cHudStatsRow(const cRect& rect, int32_t viewport);
  ~cHudStatsRow() override;
  virtual void SetText(const char* text);

  int32_t mViewport = 0;
  cDOLabel* mpLabel = nullptr;
};

class cHudStatsTable : public cDisplayObject {
 public:
  static constexpr int32_t kRows = 11;
  static constexpr int32_t kColumns = 2;

  explicit cHudStatsTable(int32_t viewport);
  ~cHudStatsTable() override;

  // False for a column outside 0..1.
  bool SetPlayerTotal(int32_t column, int32_t value);
  void SetRows(const int32_t counters[kRows]);
  void HideRows();

  int32_t mViewport = 0;
  cHudStatsHeader* mpHeaders[kColumns] = {};
  cHudStatsRow* mpRows[kRows] = {};
};
