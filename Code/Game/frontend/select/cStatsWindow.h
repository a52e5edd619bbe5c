// cStatsWindow: the grid of a stats window: a framed border, one text label
// per row and one small sprite per segment of each row, lit up to the row's
// value in the column colours. The character and vehicle windows add the
// entries read from their settings files.
//
// Rules:
// - Every widget is a child of the window (the display tree owns them); the
//   window keeps pointers to reach them. Any of them may be null when
//   memory ran out: the setters check.
// - Icon of column c and row r is at index rows x c + r.
// - A row label's title is a string-table name, used as plain text (never
//   as a format), cut to kTitleBytes at a character boundary; the label
//   shows the table's text for it.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cOwnedArray.h"
#include "gui/display/Display.h"

class cDOLabel;
class cDOWidget;

class cStatsWindow : public cDisplayObject {
 public:
  static constexpr int32_t kTitleBytes = 64;
  static constexpr float kZed = -0.7f;

  cStatsWindow(int32_t rows, int32_t columns, const char* id);

  void SetUnlitColour(float r, float g, float b, float a);
  // Pixels of the 640 x 480 screen. The label x step is kept but not
  // applied: every label has the same x.
  void SetLabelLayout(float x, float y, float width, float height, float xStep, float yStep);
  void SetIconLayout(float x, float y, float width, float height, float xStep, float yStep);
  void SetColumnColour(int32_t column, float r, float g, float b, float a);
  // borderTexture null: no border.
  void BuildWidgets(const char* iconTexture, const char* iconFrame, const char* borderTexture);
  // flag set: alignment 0, else 2.
  void SetRowLabel(const char* title, float textScale, float r, float g, float b, float a, int32_t row, bool flag);

  int32_t GetRows() const { return mRows; }
  int32_t GetColumns() const { return mColumns; }
  cDOWidget* GetIcon(int32_t column, int32_t row) const;
  cDOLabel* GetLabel(int32_t row) const;
  cDOWidget* GetBorder() const { return mpBorder; }
  // The title row r was last given ("" before any).
  const char* GetRowTitle(int32_t row) const;
  bool IsLoaded() const { return mbLoaded; }

 protected:
  // Lights row r's first `value` segments in their column colours (rounded
  // to bytes) and hides the rest.
  void LightRow(int32_t row, int32_t value);
  // Every segment shown in the unlit colour.
  void GreyAll();

  int32_t mRows;
  int32_t mColumns;
  float mLabelLayout[6] = {};
  float mIconLayout[6] = {};
  cDOWidget* mpBorder = nullptr;
  cOwnedArray<cDOLabel*> mLabels;
  cOwnedArray<cDOWidget*> mIcons;
  cOwnedArray<cARGB> mColumnColours;
  struct Title {
    char mText[kTitleBytes];
  };
  // The titles the labels were given.
  cOwnedArray<Title> mTitles;
  cARGB mUnlitColour{0.8f, 0.8f, 0.8f, 0.5f};
  bool mbLoaded = false;
};
