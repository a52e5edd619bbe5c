// The two list widgets of the menus. cMenuList is a wrap-around carousel:
// its items stand in a column (or a row) around a centre slot, the
// selection glides to the centre with an eased scroll, items away from the
// centre fade and may shrink, and each item can carry a marker icon.
// cPlainMenuList is the simpler window of rows that starts at its top item,
// clamped at both ends, with the same eased scroll and fading but no wrap,
// no size change and no icons. Both place their item widgets every frame in
// their own -1..1 space.
//
// Rules:
// - Item and bar widgets (and icons) are children of the list and go with
//   it; the lists own only their per-item arrays.
// - At most kMaxItems items; a larger count is refused with a message.
// - An empty list never divides by its count or loops: indices wrap and
//   clamp to 0, and Update moves nothing.
// - Rows below 1 become 1; an even row count shows one row fewer; more than
//   11 show 11.
// - Kept as the game has them: in a vertical cMenuList SelectPrevious moves
//   to index + 1 (the item below) and SelectNext to index - 1 (Step hides
//   that from the pages), and
//   FitTextScale starts its minimum at the text size, so a list whose texts
//   all fit ends with the square of its size.
// - Indices outside the items are refused with a message.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"
#include "gui/display/Display.h"

class cDOWidget;

class cMenuList : public cDisplayObject {
 public:
  static constexpr int32_t kMaxItems = 255;
  static constexpr int32_t kMaxRows = 11;
  // The offset of an item outside the window.
  static constexpr float kOffscreen = -1000.0f;
  // Rows per second per row still to go.
  static constexpr float kScrollSpeed = 4.0f;

  // mode: 0 plain, 1 torn-page bars for enabled items, 2 doubled items.
  cMenuList(int32_t mode, const cRect& rect, int32_t visibleRows, int32_t horizontal, float spare, int32_t samePicture,
            float textSize);
  ~cMenuList() override;

  UpdateResult Update(float dt) override;
  // Slots 36 and 37.
  virtual void SelectPrevious();
  virtual void SelectNext();
  // Moves the selection one item on in index order (step > 0) or back
  // (step < 0), whichever way the list stands. The pages keep their own
  // index and step the list with this, so the item in the centre is always
  // the one the page acts on.
  void Step(int32_t step);

  // Item texture, count, an ignored value, one item's size in pixels of the
  // 640 x 480 screen, visible rows (-1: the item count). True when built.
  bool Build(const char* textureName, int32_t count, float ignored, float widthPx, float heightPx, int32_t visibleRows);
  // As Build; keeps the widgets when the count is unchanged and rebuild is 0.
  bool Rebuild(const char* textureName, int32_t count, float ignored, float widthPx, float heightPx,
               int32_t visibleRows, int32_t rebuild);
  void SetItemString(const char* text, int32_t index);
  cDOWidget* GetItem(int32_t index) const;
  const char* GetItemText(int32_t index) const;
  void SetItemState(int32_t index, int32_t state);
  void SetItemData(int32_t index, int32_t mark);
  void SetItemColours(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2);
  void SetOtherItemColours(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2);
  void SetMarkedItemColour(float r, float g, float b, float a);
  // The name the pages use for the colour of the unavailable items.
  void SetItemOffsets(float r, float g, float b, float a) { SetMarkedItemColour(r, g, b, a); }
  void FitTextScale();
  void CreateDisabledIcons(const char* textureName, float widthPx, float heightPx, int32_t side);
  void CreateSpecificIcons(int32_t index, const char* textureName, float widthPx, float heightPx, int32_t side);
  void SetSelection(int32_t index);
  int32_t GetSelectedIndex() const;

  // The walk of the window: item index -> row offset, kOffscreen when not met.
  float GetRowOffset(int32_t item) const;
  // Writes the item's rectangle (list space); returns the offset.
  float GetItemRect(int32_t item, cRect* rect);
  int32_t WrapIndex(int32_t index) const;
  void Scroll(float dt);
  void HideOffscreenItems();

  int32_t mVisibleRows;
  int32_t mMode;
  cOwnedArray<cDOWidget*> mItems;
  cOwnedArray<cDOWidget*> mBars;
  cOwnedArray<int32_t> mStates;
  int32_t mItemCount = 0;
  float mSpare;
  int32_t mSamePicture;
  cOwnedArray<cDOWidget*> mMarkerIcons;
  cOwnedArray<cDOWidget*> mSpecificIcons;
  int32_t mMarkerIconsMade = 0;
  cOwnedArray<int32_t> mSpecificPresent;
  int32_t mIconSide = 1;
  int32_t mCurrentIndex = 0;
  int32_t mSelectedIndex = 0;
  float mScrollFraction = 0.0f;
  int32_t mHorizontal;
  int32_t mScrollDirection = 0;
  float mSelectedColours[8];
  float mOtherColours[8];
  cOwnedArray<int32_t> mMarks;
  float mMarkedColour[4];
  int32_t mColoursSet = 0;
  float mFadeGain = 2.0f;
  float mSizeGain = 1.0f;
  int32_t mShrinking = 0;
  int32_t mOpaqueSprite = 0;
  float mSpacing = 1.5f;
  float mTextSize;

 private:
  void Init(int32_t horizontal);
  void DeleteItems();
  bool CheckIndex(int32_t index, const char* operation) const;
  void PlaceIcon(cDOWidget* icon, const cRect& rect, float g, float a) const;
  float IconX(const cRect& rect, float iconWidth) const;
  void IconSize(float widthPx, float heightPx, float* w, float* h) const;
};

class cPlainMenuList : public cDisplayObject {
 public:
  static constexpr int32_t kMaxItems = cMenuList::kMaxItems;
  static constexpr int32_t kMaxRows = 11;
  static constexpr float kOffscreen = cMenuList::kOffscreen;

  cPlainMenuList(int32_t mode, const cRect& rect, int32_t visibleRows, int32_t horizontal, float spare,
                 int32_t samePicture);
  ~cPlainMenuList() override;

  UpdateResult Update(float dt) override;
  // Slots 36 and 37: one row up or down, clamped.
  virtual void SelectPrevious();
  virtual void SelectNext();

  bool Build(const char* textureName, int32_t count, float ignored, float widthPx, float heightPx, int32_t visibleRows);
  // Deletes the items first; the window is the top row and visibleRows - 1
  // rows below it (at most 10).
  bool BuildAt(const char* textureName, int32_t count, float ignored, float widthPx, float heightPx,
               int32_t visibleRows);
  void SetItem(const char* text, int32_t index, float textSize);
  cDOWidget* GetItem(int32_t index) const;
  void SetItemState(int32_t index, int32_t state);
  void SetItemData(int32_t index, int32_t mark);
  void SetOwnColour(int32_t index, int32_t own);
  int32_t GetSelectedIndex() const;
  void SetItemColours(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2);
  void SetOtherItemColours(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2);
  void SetMarkedItemColour(float r, float g, float b, float a);
  void SetSelectionImmediate(int32_t index);

  float GetItemRect(int32_t item, cRect* rect) const;
  void Scroll(float dt);
  void HideOffscreenItems();

  int32_t mVisibleRows;
  int32_t mMode;
  cOwnedArray<cDOWidget*> mItems;
  cOwnedArray<cDOWidget*> mBars;
  cOwnedArray<int32_t> mStates;
  cOwnedArray<int32_t> mMarks;
  cOwnedArray<int32_t> mOwnColour;
  int32_t mItemCount = 0;
  float mSpare;
  int32_t mSamePicture;
  int32_t mCurrentIndex = 0;
  int32_t mSelectedIndex = 0;
  float mScrollFraction = 0.0f;
  int32_t mHorizontal;
  float mSelectedColours[8];
  float mOtherColours[8];
  float mMarkedColour[4];
  int32_t mColoursSet = 0;
  float mFadeGain = 2.0f;
  int32_t mOpaqueSprite = 0;

 private:
  bool Make(const char* textureName, int32_t count, float widthPx, float heightPx);
  void DeleteItems();
  bool CheckIndex(int32_t index, const char* operation) const;
};
