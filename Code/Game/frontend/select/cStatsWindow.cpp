// The stats grid: border, row labels and segment sprites.
#include "frontend/select/cStatsWindow.h"

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "frontend/select/SelectText.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// Draws ratings as a grid: an optional border, a text label per row and a line of small sprites
// that are recoloured or hidden to show a value. The colours and layouts are stored first, then
// BuildWidgets creates the widgets as children at positions worked out from them. After that
// SetRowLabel, LightRow and GreyAll only alter existing widgets, which they reach through GetLabel
// and GetIcon; both answer null for a bad index or a widget that could not be made.
const cRect kFullScreen{-1.0f, -1.0f, 2.0f, 2.0f};
constexpr float kBorderPixels[4] = {363.0f, 288.0f, 512.0f, 120.0f};
constexpr int32_t kLabelFontRegister = 1;

// x, y, width, height, x step, y step.
enum { kX, kY, kW, kH, kXStep, kYStep };

// Adds the child or deletes it; the pointer is null when it did not join.
template <typename T>
T* Adopt(cDisplayObject* parent, T* child) {
  if (child == nullptr) return nullptr;
  child->SetVisible(true);
  if (parent->AddChild(child, 0)) return child;
  delete child;
  return nullptr;
}

// Through a packed colour, as the sprites keep bytes.
cARGB ByteRounded(const cARGB& colour) {
  cARGB rounded;
  rounded.SetFromPacked(PackedColour(colour.a, colour.r, colour.g, colour.b));
  return rounded;
}

}  // namespace

cStatsWindow::cStatsWindow(int32_t rows, int32_t columns, const char* id)
    : cDisplayObject(kFullScreen, id), mRows(rows > 0 ? rows : 0), mColumns(columns > 0 ? columns : 0) {
  mZedOffset = kZed;
  // Without memory for the colours the column count drops to 0, so neither the loops nor
  // SetColumnColour reach the missing array.
  if (mColumns > 0 && !mColumnColours.Allocate(size_t(mColumns))) mColumns = 0;
  for (int32_t c = 0; c < mColumns; ++c) mColumnColours[c] = cARGB(1.0f, 1.0f, 1.0f, 1.0f);
}

void cStatsWindow::SetUnlitColour(float r, float g, float b, float a) { mUnlitColour = cARGB(r, g, b, a); }

// Only stores the numbers. BuildWidgets reads them once, so a call after it moves nothing.
void cStatsWindow::SetLabelLayout(float x, float y, float width, float height, float xStep, float yStep) {
  const float values[6] = {x, y, width, height, xStep, yStep};
  for (int i = 0; i < 6; ++i) mLabelLayout[i] = values[i];
}

void cStatsWindow::SetIconLayout(float x, float y, float width, float height, float xStep, float yStep) {
  const float values[6] = {x, y, width, height, xStep, yStep};
  for (int i = 0; i < 6; ++i) mIconLayout[i] = values[i];
}

void cStatsWindow::SetColumnColour(int32_t column, float r, float g, float b, float a) {
  if (column < 0 || column >= mColumns) return;
  mColumnColours[column] = cARGB(r, g, b, a);
}

void cStatsWindow::BuildWidgets(const char* iconTexture, const char* iconFrame, const char* borderTexture) {
  if (borderTexture != nullptr) {
    mpBorder = Adopt(this, CreateSpriteWidget(kBorderPixels[0], kBorderPixels[1], kBorderPixels[2], kBorderPixels[3],
                                              "ID_STATSBORDER", borderTexture, nullptr));
    if (mpBorder != nullptr) mpBorder->mAlpha = 1.0f;
  }
  // A window without rows still gets its border, which was made above.
  if (mRows == 0) return;
  if (!mLabels.Allocate(size_t(mRows)) || !mTitles.Allocate(size_t(mRows)) ||
      (mColumns > 0 && !mIcons.Allocate(size_t(mRows) * size_t(mColumns)))) {
    DebugPrintf("cStatsWindow: no memory for the rows of '%s'\n", GetID());
    // Dropping all the arrays and setting mRows to 0 makes the getters and loops see an empty
    // grid, never a mix of present and missing arrays.
    mLabels.Reset();
    mTitles.Reset();
    mIcons.Reset();
    mRows = 0;
    return;
  }
  for (int32_t r = 0; r < mRows; ++r) {
    const float y = mLabelLayout[kY] + float(r) * mLabelLayout[kYStep];
    mLabels[r] = Adopt(this, CreateTextLabel(mLabelLayout[kX], y, mLabelLayout[kW], mLabelLayout[kH],
                                             kLabelFontRegister, 1.0f, nullptr, "ID_TITLE"));
    for (int32_t c = 0; c < mColumns; ++c) {
      // With the layout x 385, y 302 and steps 27 and 23, column 3 of row 2 sits at x 385 + 81 =
      // 466, y 302 + 46 = 348.
      cDOWidget* icon = CreateSpriteWidget(mIconLayout[kX] + float(c) * mIconLayout[kXStep],
                                           mIconLayout[kY] + float(r) * mIconLayout[kYStep], mIconLayout[kW],
                                           mIconLayout[kH], "ID_ICONSPRITE", iconTexture, iconFrame);
      if (icon != nullptr) {
        icon->mAlpha = 1.0f;
        if (icon->mpSprite != nullptr) {
          icon->mpSprite->SetColour(mUnlitColour.r, mUnlitColour.g, mUnlitColour.b, mUnlitColour.a);
        }
      }
      // Stored column after column: with 4 rows, column 3 of row 2 lands at 4 x 3 + 2 = 14.
      // GetIcon uses the same sum, so the two must change together.
      mIcons[size_t(mRows) * size_t(c) + size_t(r)] = Adopt(this, icon);
    }
  }
}

cDOWidget* cStatsWindow::GetIcon(int32_t column, int32_t row) const {
  if (mIcons == nullptr || column < 0 || column >= mColumns || row < 0 || row >= mRows) return nullptr;
  return mIcons[size_t(mRows) * size_t(column) + size_t(row)];
}

cDOLabel* cStatsWindow::GetLabel(int32_t row) const {
  return mLabels != nullptr && row >= 0 && row < mRows ? mLabels[row] : nullptr;
}

const char* cStatsWindow::GetRowTitle(int32_t row) const {
  return mTitles != nullptr && row >= 0 && row < mRows ? mTitles[row].mText : "";
}

void cStatsWindow::SetRowLabel(const char* title, float textScale, float r, float g, float b, float a, int32_t row,
                               bool flag) {
  // This also guards mTitles below: a label exists only when the row is in range and the arrays
  // were allocated.
  cDOLabel* label = GetLabel(row);
  if (label == nullptr) return;
  // The title comes from a file: copied as plain text, never formatted.
  char* kept = mTitles[row].mText;
  CopyTextBounded(kept, kTitleBytes, title);
  StringTable* table = GetStringTable();
  // The lookup uses the kept copy, so a title too long for the buffer is searched for in its cut
  // form. Without a string table the text is null.
  const char* text = table != nullptr ? table->GetString(table->FindIndexByName(kept)) : nullptr;
  label->mBaseTextSize = textScale;
  if (cDSText* strategy = label->mpTextStrategy) {
    strategy->SetTextSize(textScale);
    strategy->mTopColour = strategy->mBottomColour = cARGB(r, g, b, a);
    strategy->mLayout = flag ? 0u : 2u;
  }
  label->mFitToWidth = 1;
  label->SetText(text);
}

// A value of 3 in a row of 5 colours segments 0 to 2 and hides 3 and 4. Zero or less hides the
// whole row, and a value above the column count lights all of it.
void cStatsWindow::LightRow(int32_t row, int32_t value) {
  for (int32_t c = 0; c < mColumns; ++c) {
    cDOWidget* icon = GetIcon(c, row);
    if (icon == nullptr) continue;
    if (c < value) {
      const cARGB colour = ByteRounded(mColumnColours[c]);
      if (icon->mpSprite != nullptr) icon->mpSprite->SetColour(colour.r, colour.g, colour.b, colour.a);
      icon->SetVisible(true);
    } else {
      icon->SetVisible(false);
    }
  }
}

// Also brings back the segments LightRow had hidden, so the full length of each row can be seen.
void cStatsWindow::GreyAll() {
  for (int32_t r = 0; r < mRows; ++r) {
    for (int32_t c = 0; c < mColumns; ++c) {
      cDOWidget* icon = GetIcon(c, r);
      if (icon == nullptr) continue;
      if (icon->mpSprite != nullptr) {
        icon->mpSprite->SetColour(mUnlitColour.r, mUnlitColour.g, mUnlitColour.b, mUnlitColour.a);
      }
      icon->SetVisible(true);
    }
  }
}
