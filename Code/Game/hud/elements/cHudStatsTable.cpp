// The stats table, its headers and rows.
#include "hud/elements/cHudStatsTable.h"

#include <cstdio>
#include <new>

#include "Kiln/DebugOutput.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/HudText.h"

namespace {

// Builds a table out of labels: two headers that pair a title with a number, and eleven rows that
// start hidden. The constructor makes the whole tree once. After that SetPlayerTotal rewrites a
// header's number in place, and SetRows packs the non-zero counters into the rows from the top.
// SetRows only turns rows on, so a caller who wants a fresh list calls HideRows first. A piece
// that could not be made or added stays null and is passed over.
constexpr const char* kLimbNames[cHudStatsTable::kRows] = {
    "BROKEN_LIMB_TORSO",  "BROKEN_LIMB_HEAD",   "BROKEN_LIMB_ARM_UR", "BROKEN_LIMB_ARM_LR",
    "BROKEN_LIMB_ARM_UL", "BROKEN_LIMB_ARM_LL", "BROKEN_LIMB_LEG_UR", "BROKEN_LIMB_LEG_LR",
    "BROKEN_LIMB_LEG_UL", "BROKEN_LIMB_LEG_LL", "BROKEN_LIMB_DEATH"};
constexpr const char* kPlayerNames[4] = {"MP_PLAYER1", "MP_PLAYER2", "MP_PLAYER3", "MP_PLAYER4"};
constexpr float kTextSize = 0.55f;

// The table's pale blue, font register 1, left and bottom.
cDOLabel* MakeLabel(cDisplayObject* parent, const cRect& rect) {
  cDOLabel* label = new (std::nothrow) cDOLabel(rect, nullptr, kTextSize, 0);
  if (label == nullptr) return nullptr;
  if (cDSText* text = label->mpTextStrategy) {
    text->SetFontRegister(1);
    text->mLayout = 0;
    text->mTopColour = text->mBottomColour = cARGB(0.6588f, 0.8275f, 0.9137f, 1.0f);
    text->SetTextSize(kTextSize);
  }
  // A refused label is still ours, so it is deleted here and the caller gets null.
  if (!parent->AddChild(label, 0)) {
    delete label;
    return nullptr;
  }
  return label;
}

}  // namespace

cHudStatsHeader::cHudStatsHeader(const cRect& rect, int32_t viewport, int32_t kind)
    : cDisplayObject(rect, nullptr), mViewport(viewport) {
  mpTitle = MakeLabel(this, cRect(-1.0f, -1.0f, 1.0f, 2.0f));
  mpValue = MakeLabel(this, cRect(0.0f, -1.0f, 1.0f, 2.0f));
  // The range test guards the name array: kind 1 reads index 0, kind 4 index 3, and other kinds
  // get an empty title.
  if (mpTitle != nullptr) mpTitle->SetText(kind >= 1 && kind <= 4 ? HudText(kPlayerNames[kind - 1]) : "");
  if (mpValue != nullptr) mpValue->SetText(mValueText);
}

cHudStatsHeader::~cHudStatsHeader() = default;

void cHudStatsHeader::SetValue(int32_t value) {
  // Twelve bytes fit the longest value, -2147483648: eleven characters and the terminator.
  std::snprintf(mValueText, sizeof mValueText, "%d", static_cast<int>(value));
  if (mpValue != nullptr) mpValue->SetText(mValueText);
}

cHudStatsRow::cHudStatsRow(const cRect& rect, int32_t viewport) : cDisplayObject(rect, nullptr), mViewport(viewport) {
  mpLabel = MakeLabel(this, cRect(-1.0f, -1.0f, 2.0f, 2.0f));
}

cHudStatsRow::~cHudStatsRow() = default;

void cHudStatsRow::SetText(const char* text) {
  if (mpLabel == nullptr) return;
  mpLabel->SetText(text);
  if (mpLabel->mpTextStrategy != nullptr) mpLabel->mpTextStrategy->SetTextSize(kTextSize);
}

cHudStatsTable::cHudStatsTable(int32_t viewport) : cDisplayObject(nullptr), mViewport(viewport) {
  const cRect headerRects[kColumns] = {{-0.85f, 0.7f, 0.6f, 0.1f}, {-0.85f, 0.6f, 0.6f, 0.1f}};
  for (int32_t c = 0; c < kColumns; ++c) {
    cHudStatsHeader* header = new (std::nothrow) cHudStatsHeader(headerRects[c], viewport, c + 1);
    if (header != nullptr && !AddChild(header, 0)) {
      delete header;
      header = nullptr;
    }
    mpHeaders[c] = header;
  }
  for (int32_t i = 0; i < kRows; ++i) {
    // Each row lies one row height below the last: row 0 at y 0.4, row 10 at -0.6.
    cHudStatsRow* row = new (std::nothrow) cHudStatsRow(cRect(-0.85f, 0.4f - 0.1f * float(i), 0.2f, 0.1f), viewport);
    if (row == nullptr) continue;
    row->SetText(HudText(kLimbNames[i]));
    row->SetVisible(false);
    if (!AddChild(row, 0)) {
      delete row;
      continue;
    }
    mpRows[i] = row;
  }
  DebugPrintf("HUD: viewport %d stats table made\n", static_cast<int>(mViewport));
}

cHudStatsTable::~cHudStatsTable() = default;

bool cHudStatsTable::SetPlayerTotal(int32_t column, int32_t value) {
  if (column < 0 || column >= kColumns) {
    DebugPrintf("cHudStatsTable::SetPlayerTotal: column %d refused (0 or 1)\n", int(column));
    return false;
  }
  // A missing header still gives true: the result speaks only of the column.
  if (mpHeaders[column] != nullptr) mpHeaders[column]->SetValue(value);
  return true;
}

void cHudStatsTable::SetRows(const int32_t counters[kRows]) {
  if (counters == nullptr) return;
  int32_t next = 0;
  for (int32_t i = 0; i < kRows; ++i) {
    // The counter's index picks the name and next picks the row, so zeros leave no gaps: counters
    // 0, 3, 0, 1 put name 1 in row 0 and name 3 in row 1.
    if (counters[i] == 0) continue;
    cHudStatsRow* row = mpRows[next++];
    if (row == nullptr) continue;
    row->SetText(HudText(kLimbNames[i]));
    row->SetVisible(true);
  }
}

void cHudStatsTable::HideRows() {
  for (cHudStatsRow* row : mpRows) {
    if (row != nullptr) row->SetVisible(false);
  }
}
