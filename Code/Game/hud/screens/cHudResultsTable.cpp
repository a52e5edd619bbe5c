// The results table: its build, its cells and the question after it.
#include "hud/screens/cHudResultsTable.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/base/Base.h"
#include "gui/boxes/Boxes.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"
#include "render/texstore/Texstore.h"

namespace {

constexpr float kAmber[4] = {1.0f, 0.757f, 0.0118f, 1.0f};
constexpr float kCream[4] = {0.949f, 0.863f, 0.663f, 1.0f};
// Left edges and widths in the 640 by 480 layout. Each column starts where the one before ends (74
// + 51 = 125, 125 + 165 = 290), so changing a width means moving every edge to its right.
constexpr float kColumnX[cHudResultsTable::kColumns] = {74.0f, 125.0f, 290.0f, 388.0f, 490.0f};
constexpr float kColumnW[cHudResultsTable::kColumns] = {51.0f, 165.0f, 98.0f, 102.0f, 75.0f};
constexpr const char* kPlayerFrames[4] = {"player 1", "player 2", "player 3", "player 4"};

// Ties a mission type to its table. The kind picks a row of kColumnsByKind and the header texts,
// so several mission types can share one layout, as 10 and 16 do.
struct TableType {
  int32_t missionType;
  const char* id;
  const char* title;
  int32_t kind;
};
constexpr TableType kTypes[] = {
    {7, "ID_MPRESULTS_TAG", "RESULTS_TAGTITLE", 3},
    {8, "ID_MPRESULTS_THEFT", "RESULTS_THEFTTITLE", 3},
    {10, "ID_MPRESULTS_STUNTCONTEST", "RESULTS_STUNTCONTESTTITLE", 1},
    {12, "ID_MPRESULTS_RACE", "RESULTS_RACETITLE", 2},
    {16, "ID_MPRESULTS_STUNTCONTEST", "RESULTS_STUNTCONTESTTITLE", 1},
    {17, "ID_MPRESULTS_CRASHGRAB", "RESULTS_CRASHGRABTITLE", 4},
};

// Value kind -> column, for table kinds 1 to 4 (-1: not shown).
constexpr int32_t kColumnsByKind[5][cHudResultsTable::kValueKinds] = {
    {-1, -1, -1, -1, -1, -1, -1}, {-1, -1, 0, 1, -1, -1, 4}, {-1, -1, 0, 1, 2, 3, 4},
    {-1, -1, 0, 1, 4, -1, -1},    {-1, -1, 0, 1, -1, -1, 4},
};

// Gives -1 when there is no string table, so callers must test the sign before using the result as
// an id.
int32_t StringId(const char* name) {
  StringTable* table = GetStringTable();
  return table != nullptr ? table->FindIndexByName(name) : -1;
}

cRect Pixels(float x, float y, float w, float h) {
  cRect rect(x, y, w, h);
  PixelRectToScreenRect(&rect, 640.0f, 480.0f);
  return rect;
}

// Add and remove must pair up. Build adds the folder before its first texture name and removes it
// as its last step, so an early return between the two would leave the folder on the shared search
// path.
void SearchPath(bool add) {
  cTextureManager* textures = GetTextureManager();
  if (textures == nullptr) return;
  if (add) {
    textures->GetSearchPaths().AddPath("FrontEnd/GUI");
  } else {
    textures->GetSearchPaths().RemovePath("FrontEnd/GUI");
  }
}

}  // namespace

// The outputs are written only on a match, which is why Create gives them starting values.
bool cHudResultsTable::Describe(int32_t missionType, const char** id, const char** title, int32_t* kind) {
  for (const TableType& type : kTypes) {
    if (type.missionType != missionType) continue;
    *id = type.id;
    *title = type.title;
    *kind = type.kind;
    return true;
  }
  return false;
}

cHudResultsTable* cHudResultsTable::Create(int32_t missionType) {
  const char* id = nullptr;
  const char* title = nullptr;
  int32_t kind = 0;
  DisplayManager* manager = DisplayManager::Get();
  if (!Describe(missionType, &id, &title, &kind) || manager == nullptr) return nullptr;
  auto* table = new (std::nothrow) cHudResultsTable(cRect(-1.0f, -1.0f, 2.0f, 2.0f), id, title, kind, kRows);
  if (table == nullptr) {
    DebugPrintf("cHudResultsTable: no memory for the table of mission type %d\n", int(missionType));
    return nullptr;
  }
  // Needs the cells and the column map, so it must come after the constructor has run Build. It
  // shows the header cells themselves, while the table as a whole is hidden below.
  table->FillHeaderRow();
  manager->AddObject(table, 0);
  table->SetVisible(false);
  return table;
}

cHudResultsTable::cHudResultsTable(const cRect& rect, const char* id, const char* titleName, int32_t kind,
                                   int32_t rowCount)
    : cFrontEndPage(rect, id, false) {
  mTableKind = kind;
  // The count includes the header row. Anything outside 1..9 becomes 9, which keeps every r +
  // kRows * c index inside the cell arrays.
  mRowCount = rowCount > 0 && rowCount <= kRows ? rowCount : kRows;
  Build(titleName);
}

// Covers a table destroyed without an answer: vibration comes back on here, and the stream volume
// is popped if Answer has not already done so.
cHudResultsTable::~cHudResultsTable() {
  delete mpLegend;
  ControllerPortManager::Get().EnableVibration(1, -1);
  RestoreStreams();
}

void cHudResultsTable::Build(const char* titleName) {
  SearchPath(true);
  if (cTextRenderer* r = GetTextRenderer()) r->mpFont = r->GetFontRegister(0);
  SetBackground("gui/bground_texture3");
  SetTableKind(mTableKind);
  mTakesUnfocusedInput = 1;
  const int32_t titleId = StringId(titleName);
  // The sign test matters because the mask would turn a missing string's -1 into 65535, which
  // looks like a real id.
  if (titleId >= 0) SetTitle(uint32_t(titleId) & 0xFFFFu, 0);
  if (mpTitleText != nullptr) mpTitleText->mZedOffset = -1.0f;
  // Rows are 31 pixels apart and bars 27 high, leaving a gap of 4. The header bar is at y 109 and
  // the last of nine rows at 109 + 8 * 31 = 357.
  for (int32_t r = 0; r < mRowCount; ++r) {
    cDOWidget* bar =
        new (std::nothrow) cDOWidget(Pixels(64.0f, 109.0f + 31.0f * float(r), 510.0f, 27.0f), "ID_RESULTS_ROW",
                                     r == 0 ? "gui/table_header" : "gui/table_bar", nullptr, 1.0f);
    mpRowBars[r] = bar;
    if (bar == nullptr) continue;
    bar->mZedOffset = -1.0f;
    AddChild(bar, 0);
    bar->SetVisible(true);
  }
  // Sits over the last column and stays hidden until FillHeaderRow shows it for the kinds whose
  // last column has no header text.
  mpHeaderGraphic = new (std::nothrow) cDOWidget(Pixels(kColumnX[4] + 30.0f, 109.0f, 34.0f, 34.0f),
                                                 "ID_RESULTS_HEADERGFX", "gui/gen_mini_skull", nullptr, 1.0f);
  if (mpHeaderGraphic != nullptr) {
    mpHeaderGraphic->mZedOffset = -1.0f;
    AddChild(mpHeaderGraphic, 0);
    mpHeaderGraphic->SetVisible(false);
  }
  for (int32_t c = 0; c < kColumns; ++c) {
    for (int32_t r = 0; r < mRowCount; ++r) {
      cDOLabel* cell = new (std::nothrow)
          cDOLabel(Pixels(kColumnX[c], 105.0f + 31.0f * float(r), kColumnW[c], 27.0f), "ID_RESULTS_ENTRYTEXT", 0.5f, 0);
      // Cells are stored column by column, with kRows as the stride even when the table has fewer
      // rows: row 2 of column 3 is 2 + 9 * 3 = 29. mCellTexts uses the same index.
      mpCells[r + kRows * c] = cell;
      if (cell == nullptr) continue;
      if (cDSText* text = cell->mpTextStrategy) {
        // Only row 1, the first player row, is cream; the header and the other rows are amber.
        const float* colour = r == 1 ? kCream : kAmber;
        text->mTopColour = text->mBottomColour = cARGB(colour[0], colour[1], colour[2], colour[3]);
        if (r > 0) text->SetFontRegister(1);
        text->mLayout = r > 0 && c == 4 ? 2 : 0;
        text->SetTextSize(0.5f);
      }
      cell->SetText(mCellTexts[r + kRows * c]);
      cell->mZedOffset = -1.0f;
      AddChild(cell, 0);
      cell->SetVisible(false);
    }
  }
  // One symbol per controller port, not per row. They wait hidden at the origin until SetCell
  // moves one beside its rider's name.
  for (int32_t p = 0; p < 4; ++p) {
    cDOWidget* icon = new (std::nothrow)
        cDOWidget(Pixels(0.0f, 0.0f, 27.0f, 27.0f), "ID_PLAYERICON", "gui/mp_skulls", kPlayerFrames[p], 1.0f);
    mpPlayerIcons[p] = icon;
    if (icon == nullptr) continue;
    AddChild(icon, 0);
    icon->SetVisible(false);
  }
  mpLegend = new (std::nothrow) cButtonLegend(this);
  if (mpLegend != nullptr) {
    mpLegend->SetEntry(7, StringId("SELECT"), true);
    mpLegend->SetEntry(0, -1, true);
    if (cDOWidget* icon = mpLegend->GetEntryIcon(7)) icon->SetAlphaFade(0.5f);
    if (cDOLabel* text = mpLegend->GetEntryText(7)) text->SetAlphaFade(0.5f);
  }
  mZedOffset = -1.0f;
  SearchPath(false);
}

// Fills the map for all kinds, and GetColumn then picks the row by mTableKind. Kind 0 leaves
// everything at -1, so such a table refuses every value.
void cHudResultsTable::SetTableKind(int32_t kind) {
  mTableKind = kind;
  for (auto& row : mColumnMap)
    for (int32_t& column : row) column = -1;
  if (kind == 0) return;
  for (int32_t k = 1; k < kTableKinds; ++k)
    for (int32_t v = 0; v < kValueKinds; ++v) mColumnMap[k][v] = kColumnsByKind[k][v];
}

// The same value can land in different columns: a time (4) goes to column 2 in kind 2, to column 4
// in kind 3, and gives -1 in kind 1.
int32_t cHudResultsTable::GetColumn(int32_t valueKind) const {
  if (mTableKind < 0 || mTableKind >= kTableKinds || valueKind < 0 || valueKind >= kValueKinds) return -1;
  return mColumnMap[mTableKind][valueKind];
}

// Null can mean a place outside the table or a label that could not be allocated, so callers test
// it either way.
cDOLabel* cHudResultsTable::GetCell(int32_t row, int32_t column) const {
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return nullptr;
  return mpCells[row + kRows * column];
}

const char* cHudResultsTable::GetCellText(int32_t row, int32_t column) const {
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return "";
  return mCellTexts[row + kRows * column];
}

// Writes row 0 directly, since SetCell refuses that row. Index kRows * column is the top cell of a
// column.
void cHudResultsTable::FillHeaderRow() {
  auto header = [this](int32_t column, const char* name, uint32_t layout) {
    std::snprintf(mCellTexts[kRows * column], kCellBytes, "%s", BoxString(name));
    if (cDOLabel* cell = GetCell(0, column)) {
      if (cell->mpTextStrategy != nullptr) cell->mpTextStrategy->mLayout = layout;
      cell->SetText(mCellTexts[kRows * column]);
      cell->SetVisible(true);
    }
  };
  header(0, "RESULTS_POS", 0);
  header(1, "RESULTS_RIDER", 0);
  if (mTableKind == 2) {
    header(2, "RESULTS_TIME", 0);
    header(3, "RESULTS_BESTLAP", 0);
  }
  if (mTableKind == 3) header(4, "RESULTS_TIMEFLAG", 2);
  if (mpHeaderGraphic != nullptr && (mTableKind == 1 || mTableKind == 2 || mTableKind == 4))
    mpHeaderGraphic->SetVisible(true);
}

// Takes exactly one source: a negative value with text, or a value of zero or more with null text.
// Both or neither gives false. Zero counts as a real value.
bool cHudResultsTable::SetCell(int32_t valueKind, int32_t row, float value, const char* text, int32_t port) {
  const int32_t column = GetColumn(valueKind);
  // Mended: a kind without a column, or a row past the table, would write
  // another cell (or past the cells).
  if (column < 0 || row < 1 || row >= mRowCount) {
    DebugPrintf("cHudResultsTable::SetCell: value kind %d in row %d refused (table kind %d)\n", int(valueKind),
                int(row), int(mTableKind));
    return false;
  }
  if (mpRowBars[row] != nullptr) mpRowBars[row]->SetVisible(true);
  mRowUsed[row] = 1;
  const int32_t index = row + kRows * column;
  cDOLabel* cell = mpCells[index];
  char* out = mCellTexts[index];
  if (value < 0.0f && text != nullptr) {
    if (valueKind == kRider && port >= 0 && port < 4 && mpPlayerIcons[port] != nullptr && cell != nullptr) {
      cDOWidget* icon = mpPlayerIcons[port];
      cRect iconRect;
      icon->GetRect(&iconRect);
      // Worked out afresh from the layout rather than from the label's current place, so filling
      // the same row again does not push the name further right.
      cRect cellRect = Pixels(kColumnX[column], 105.0f + 31.0f * float(row), kColumnW[column], 27.0f);
      cellRect.x += iconRect.w;
      cell->SetRect(cellRect);
      const cRect bar = Pixels(kColumnX[column], 109.0f + 31.0f * float(row), 27.0f, 27.0f);
      icon->SetPosition(bar.x, bar.y);
      icon->SetVisible(true);
    }
    std::snprintf(out, kCellBytes, "%s", text);
  } else if (value >= 0.0f && text == nullptr) {
    switch (valueKind) {
      case kPosition: FormatRacePosition(int32_t(value), out, kCellBytes); break;
      case kTime:
      // The last argument is true only for kind 3, whose time stands in the last column.
      case kBestLap: FormatRaceTime(value, out, kCellBytes, mTableKind == 3); break;
      case kCount: std::snprintf(out, kCellBytes, "%d", int(value)); break;
      default: std::snprintf(out, kCellBytes, "%s", ""); break;
    }
  } else {
    return false;
  }
  if (cell != nullptr) {
    cell->SetText(out);
    cell->SetVisible(true);
  }
  return true;
}

void cHudResultsTable::OnBecomeVisible() {
  cFrontEndPage::OnBecomeVisible();
  int32_t rows = 0;
  for (int32_t r = 1; r < mRowCount; ++r) rows += mRowUsed[r] != 0 ? 1 : 0;
  DebugTrace("Results table: open (table kind %d, %d rows)\n", int(mTableKind), int(rows));
  for (int32_t r = 1; r < mRowCount; ++r) {
    if (mRowUsed[r] == 0) continue;
    // Room for five cells of 99 characters, four separators of 3 and the terminator: 508 of 515
    // bytes.
    char line[kColumns * (kCellBytes + 3)];
    size_t used = 0;
    line[0] = '\0';
    for (int32_t c = 0; c < kColumns; ++c) {
      const char* cell = mCellTexts[r + kRows * c];
      if (cell[0] == '\0' || used + 1 >= sizeof(line)) continue;
      const int written = std::snprintf(line + used, sizeof(line) - used, "%s%s", used != 0 ? " | " : "", cell);
      // snprintf returns the length it wanted, not what it wrote, so the clamp keeps used inside
      // the buffer.
      if (written > 0) used = std::min(sizeof(line) - 1, used + size_t(written));
    }
    DebugTrace("Results table: row %d: %s\n", int(r), line);
  }
  // The flag keeps the mute to one push if the table becomes visible again before RestoreStreams
  // has popped it.
  if (mStreamsPushed == 0) {
    ModalMuteStreams();
    mStreamsPushed = 1;
  }
  if (DisplayManager* manager = DisplayManager::Get()) manager->BringToFront(this);
}

void cHudResultsTable::RestoreStreams() {
  if (mStreamsPushed == 0) return;
  ModalRestoreStreams();
  mStreamsPushed = 0;
}

UpdateResult cHudResultsTable::Update(float dt) {
  // HandleInput ignores everything until this is set, so a press cannot answer the table before
  // its first update.
  mActive = 1;
  ControllerPortManager::Get().EnableVibration(0, -1);
  return cDisplayObject::Update(dt);
}

void cHudResultsTable::Render(const cDisplayContext& context) {
  if (mpLegend != nullptr) mpLegend->Refresh();
  cFrontEndPage::Render(context);
}

bool cHudResultsTable::HandleInput(const InputEvent& event) {
  if (mActive == 0 || GetDisplayState() == INACTIVE) return false;
  if (event.mPressed == 0) return cDisplayObject::HandleInput(event);
  if (event.mAction != kActionSelect) return false;
  SetVisible(false);
  // Stays -1 if the box cannot be allocated, and Answer then takes the quit route instead of
  // leaving the player with a hidden table.
  int32_t answer = -1;
  auto* box = new (std::nothrow) cScalingMessageBox(2, 0, 0.0f, 1);
  if (box != nullptr) {
    // The question dims the level behind it; B answers too (quit).
    box->mDim = 1;
    box->AddOption(BoxString("MESSAGEBOX_RETRY"));
    box->AddOption(BoxString("MESSAGEBOX_QUITTOMAIN"));
    // The box is given the address of a local that Answer reads straight after Show, so this
    // relies on Show returning only once the question is settled.
    box->SetResultTarget(&answer);
    box->Show();
  }
  Answer(answer);
  return true;
}

void cHudResultsTable::Answer(int32_t answer) {
  // Every way out gives back the volume pushed when the table showed.
  RestoreStreams();
  // 0 is the first option added to the box, retry. The pause is lifted before the restart is
  // requested.
  if (answer == 0) {
    if (cInGame* game = GetInGame()) {
      game->SetPaused(false);
      game->RequestRestart();
    }
    ControllerPortManager::Get().EnableVibration(1, -1);
    return;
  }
  const int32_t mode = GetHudSwitches().mGameMode;
  // Mended: a game neither story nor multiplayer goes back to the main menu
  // rather than leaving the player on a hidden table.
  if (mode == kGameModeStory) {
    FrontEndEntryReason = 9;
  } else if (mode == kGameModeMultiplayer) {
    FrontEndEntryReason = 10;
  } else {
    FrontEndEntryReason = 3;
  }
  GetGameSession().ExitToFrontEnd(false);
}
