// The carousel menu list and the plain window list.
#include "gui/boxes/cMenuList.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "Kiln/DebugOutput.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"
#include "render/device/Device.h"

namespace {

// Builds and moves two lists of picture items with captions: a wheel that wraps around its current
// item, and a plain window that stops at both ends. Both get their widgets from ItemMaker, and the
// setters for single items refuse an index outside the built count, so a build comes first.
// Selecting changes mSelectedIndex alone; Update lets Scroll bring mCurrentIndex after it through
// mScrollFraction, then asks GetItemRect where each row lies and sets its place, fade and colours.
// An item outside the window is reported as kOffscreen and hidden.
constexpr const char* kListID = "ID_SCROLLING_PIC";
constexpr const char* kItemID = "ID_SCROLLINGPIC_SPRITE";
constexpr const char* kBarID = "ID_OVERLAY";
constexpr const char* kBarTexture = "Gui\\goat";
constexpr const char* kTornPage = "Gui\\garvins_t_page";
constexpr const char* kWhiteBar = "Gui\\Init\\White";
// Factor on the picture's brightness for items whose state is 0, except in mode 1.
constexpr float kDisabledGrey = 0.2f;
const cRect kWhole(-1.0f, -1.0f, 2.0f, 2.0f);

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void FillColours(float* colours, int32_t n, float value) {
  for (int32_t i = 0; i < n; ++i) colours[i] = value;
}

void StoreColours(float* out, float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2) {
  const float in[8] = {r1, g1, b1, a1, r2, g2, b2, a2};
  for (int32_t i = 0; i < 8; ++i) out[i] = in[i];
}

void CaptionColours(cDOWidget* item, const float* c) {
  item->SetCaptionColours(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
}

// Uses the same four values for both halves of the caption's colour pair, so c needs four floats
// here and eight in CaptionColours.
void MarkedCaption(cDOWidget* item, const float* c) {
  item->SetCaptionColours(c[0], c[1], c[2], c[3], c[0], c[1], c[2], c[3]);
}

void SetPictureColour(cDOWidget* widget, float r, float g, float b, float a) {
  if (widget != nullptr && widget->mpSprite != nullptr) widget->mpSprite->SetColour(r, g, b, a);
}

// Rows: -1 (where allowed) the item count, even made odd, at most 11, at
// least 1.
int32_t NormaliseRows(int32_t rows, int32_t count, bool allowAll) {
  // An odd number gives the wheel a true middle row: -1 with 8 items becomes 7. Where -1 is not
  // allowed it falls through to 1.
  if (allowAll && rows == -1) rows = count;
  if (rows > 0 && rows % 2 == 0) rows -= 1;
  if (rows > cMenuList::kMaxRows) rows = cMenuList::kMaxRows;
  return rows < 1 ? 1 : rows;
}

// Guards the allocations and loops that follow; 0 is a valid count and makes an empty list.
bool CheckCount(int32_t count, const char* list) {
  if (count >= 0 && count <= cMenuList::kMaxItems) return true;
  DebugPrintf("%s: %d items refused (0 to %d)\n", list, int(count), int(cMenuList::kMaxItems));
  return false;
}

// The item and bar widgets of one build, with their texture cells: the cell
// size comes from the first item (and the first of a doubled list's second
// half); without same picture successive items take successive cells.
struct ItemMaker {
  cDisplayObject* list;
  const char* texture;
  float widthPx, heightPx;
  int32_t count, half;
  bool samePicture, tiled;
  float captionSize;

  // With reuse the existing widgets keep their texture and caption, and just their cells, alpha
  // and bar visibility are set again. On failure it stops at once, leaving the widgets made so far
  // in the arrays and in the list.
  bool Make(cDOWidget** items, cDOWidget** bars, bool reuse) const {
    float a = 0.0f, b = 0.0f, c = 1.0f, d = 1.0f;
    for (int32_t i = 0; i < count; ++i) {
      cDOWidget* item = reuse ? items[i] : nullptr;
      if (item == nullptr) {
        item = tiled ? new (std::nothrow) cDOWidget(kWhole, kItemID, texture, 1.0f, 1.0f, captionSize)
                     : new (std::nothrow) cDOWidget(kWhole, kItemID, texture, nullptr, captionSize);
        if (item == nullptr) return false;
        items[i] = item;
        list->AddChild(item, 0);
      }
      // The second half of a doubled list starts again at the first cell, so each copy shows the
      // same picture as its original.
      if (i == 0 || (half > 0 && i == half)) {
        const cTexture* t = item->mpSprite != nullptr ? item->mpSprite->mpTexture : nullptr;
        // Without a texture size the cell stays as it was, at first the whole texture; the test
        // also prevents a division by zero.
        if (t != nullptr && t->GetWidth() > 0 && t->GetHeight() > 0) {
          // A 160 px item on a 640 px wide texture gives c = 0.25, so four items fill one row of
          // cells and the fifth starts the next row.
          c = widthPx / float(t->GetWidth());
          d = heightPx / float(t->GetHeight());
        }
        a = b = 0.0f;
      }
      if (item->mpSprite != nullptr) item->mpSprite->SetUVRect(a, b, a + c, b + d);
      if (!samePicture) {
        a += c;
        if (a >= 1.0f) {
          a = 0.0f;
          b += d;
        }
      }
      // Items and bars start transparent, since their rectangle is still the whole area until
      // Update places them.
      item->mAlpha = 0.0f;
      cDOWidget* bar = reuse ? bars[i] : nullptr;
      if (bar == nullptr) {
        bar = new (std::nothrow) cDOWidget(kWhole, kBarID, kBarTexture, nullptr, 1.0f);
        if (bar == nullptr) return false;
        bars[i] = bar;
        list->AddChild(bar, 0);
      }
      bar->SetVisible(true);
      bar->mAlpha = 0.0f;
    }
    return true;
  }
};

// The count must be the one the array was built with, so callers clear mItemCount after this and
// not before. An array that was not allocated is skipped.
void RemoveWidgets(cDisplayObject* list, cOwnedArray<cDOWidget*>& widgets, int32_t count) {
  if (widgets == nullptr) return;
  for (int32_t i = 0; i < count; ++i)
    if (widgets[i] != nullptr) list->RemoveChild(widgets[i], 0);
  widgets.Reset();
}

}  // namespace

// ---- cMenuList -------------------------------------------------------------------------------------

cMenuList::cMenuList(int32_t mode, const cRect& rect, int32_t visibleRows, int32_t horizontal, float spare,
                     int32_t samePicture, float textSize)
    : cDisplayObject(rect, kListID),
      mVisibleRows(visibleRows),
      mMode(mode),
      mSpare(spare),
      mSamePicture(samePicture),
      mHorizontal(horizontal),
      mTextSize(textSize) {
  Init(horizontal);
}

cMenuList::~cMenuList() = default;

void cMenuList::Init(int32_t horizontal) {
  mHorizontal = horizontal;
  mItemCount = 0;
  mMarkerIconsMade = 0;
  mIconSide = 1;
  mCurrentIndex = mSelectedIndex = 0;
  mScrollFraction = 0.0f;
  mScrollDirection = 0;
  FillColours(mSelectedColours, 8, 1.0f);
  FillColours(mOtherColours, 8, 1.0f);
  mMarkedColour[0] = mMarkedColour[1] = mMarkedColour[2] = 0.333f;
  mMarkedColour[3] = 0.65f;
  mColoursSet = 0;
  // The gain with which Update turns distance from the middle into transparency; a larger value
  // leaves fewer rows visible.
  mFadeGain = 2.0f;
  mSizeGain = 1.0f;
  mShrinking = 0;
  mOpaqueSprite = 0;
  mSpacing = 1.5f;
  mTakesUnfocusedInput = 1;
}

bool cMenuList::CheckIndex(int32_t index, const char* operation) const {
  if (index >= 0 && index < mItemCount) return true;
  DebugPrintf("cMenuList::%s: item %d refused (%d items)\n", operation, int(index), int(mItemCount));
  return false;
}

// The widgets go first because their removal needs mItemCount. Clearing mMarkerIconsMade lets
// CreateDisabledIcons work again for the next set of items.
void cMenuList::DeleteItems() {
  RemoveWidgets(this, mItems, mItemCount);
  RemoveWidgets(this, mBars, mItemCount);
  RemoveWidgets(this, mMarkerIcons, mItemCount);
  RemoveWidgets(this, mSpecificIcons, mItemCount);
  mStates.Reset();
  mMarks.Reset();
  mSpecificPresent.Reset();
  mMarkerIconsMade = 0;
  mItemCount = 0;
}

bool cMenuList::Build(const char* textureName, int32_t count, float ignored, float widthPx, float heightPx,
                      int32_t visibleRows) {
  return Rebuild(textureName, count, ignored, widthPx, heightPx, visibleRows, 1);
}

// A refused count returns before anything is deleted, so the old items stay. When rebuild is 0 and
// the number of items is unchanged the widgets are kept, otherwise all are made anew; either way
// selection, states and marks are reset.
bool cMenuList::Rebuild(const char* textureName, int32_t count, float, float widthPx, float heightPx,
                        int32_t visibleRows, int32_t rebuild) {
  if (!CheckCount(count, "cMenuList::Build")) return false;
  // Mode 2 holds every item twice, so 5 items make 10 widgets. The count is checked before
  // doubling, which keeps the product from overflowing, and again after it.
  const int32_t items = mMode == 2 ? count * 2 : count;
  if (!CheckCount(items, "cMenuList::Build (doubled)")) return false;
  const bool reuse = rebuild == 0 && items == mItemCount && mItems != nullptr;
  if (!reuse) {
    DeleteItems();
    // One element more than needed keeps the request above zero for an empty list.
    if (!mItems.Allocate(size_t(items) + 1) || !mBars.Allocate(size_t(items) + 1) ||
        !mStates.Allocate(size_t(items) + 1) || !mMarks.Allocate(size_t(items) + 1)) {
      DebugPrintf("cMenuList::Build: out of memory for %d items\n", int(items));
      DeleteItems();
      return false;
    }
  }
  mItemCount = items;
  mCurrentIndex = mSelectedIndex = 0;
  mScrollFraction = 0.0f;
  mScrollDirection = 0;
  mVisibleRows = NormaliseRows(visibleRows, items, true);
  const ItemMaker maker{this, textureName, widthPx, heightPx, items, mMode == 2 ? count : 0, mSamePicture != 0,
                        true, mTextSize};
  const bool made = maker.Make(mItems.Get(), mBars.Get(), reuse);
  // Runs even when widgets are lacking, as the count stays set and Update skips null items but
  // reads the states of the rest.
  for (int32_t i = 0; i < items; ++i) {
    mStates[i] = 1;
    mMarks[i] = 0;
  }
  if (!made) DebugPrintf("cMenuList::Build: out of memory for the item widgets\n");
  return made;
}

void cMenuList::SetItemString(const char* text, int32_t index) {
  if (CheckIndex(index, "SetItemString") && mItems[index] != nullptr) mItems[index]->SetCaption(text);
}

cDOWidget* cMenuList::GetItem(int32_t index) const {
  return index >= 0 && index < mItemCount ? mItems[index] : nullptr;
}

const char* cMenuList::GetItemText(int32_t index) const {
  const cDOWidget* item = GetItem(index);
  return item != nullptr ? item->mpLabelText : nullptr;
}

// In mode 2 the state of an item in the first half also goes to its copy: of 10 widgets, index 2
// also sets 7. An index in the second half sets that one alone.
void cMenuList::SetItemState(int32_t index, int32_t state) {
  if (!CheckIndex(index, "SetItemState")) return;
  const int32_t half = mItemCount / 2;
  for (int32_t i : {index, mMode == 2 && index < half ? index + half : -1}) {
    if (i < 0) continue;
    mStates[i] = state;
    cDOWidget* bar = mBars[i];
    if (bar == nullptr || bar->mpSprite == nullptr) continue;
    // Mode 1 reverses the choice: there a non-zero state gets the kTornPage texture, in other
    // modes state 0 does.
    const bool torn = mMode == 1 ? state != 0 : state == 0;
    bar->mpSprite->SetTextureByName(torn ? kTornPage : kWhiteBar);
    bar->mpSprite->mColour.a = 0.0f;
  }
}

// Any non-zero mark gives the caption the marked colour in Update, but the marker icon appears for
// the value 1 alone.
void cMenuList::SetItemData(int32_t index, int32_t mark) {
  if (CheckIndex(index, "SetItemData")) mMarks[index] = mark;
}

void cMenuList::SetItemColours(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2) {
  StoreColours(mSelectedColours, r1, g1, b1, a1, r2, g2, b2, a2);
  // Until this is set Update leaves the captions of unmarked items alone, so colours given to
  // SetOtherItemColours take effect only after SetItemColours has been called.
  mColoursSet = 1;
}

void cMenuList::SetOtherItemColours(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2) {
  StoreColours(mOtherColours, r1, g1, b1, a1, r2, g2, b2, a2);
}

void cMenuList::SetMarkedItemColour(float r, float g, float b, float a) {
  mMarkedColour[0] = r;
  mMarkedColour[1] = g;
  mMarkedColour[2] = b;
  mMarkedColour[3] = a;
}

void cMenuList::FitTextScale() {
  cTextRenderer* text = GetTextRenderer();
  if (text == nullptr) return;
  const float s = mTextSize;
  // Text is measured at the list's own size, so the widths can be compared with the item's width.
  text->mXScale = text->mYScale = s;
  float m = s;
  for (int32_t i = 0; i < mItemCount; ++i) {
    const char* itemText = GetItemText(i);
    if (itemText == nullptr || itemText[0] == 0) continue;
    cTextRenderer::Bounds bounds{0.0f, 0.0f, 0.0f};
    if (!text->MeasureText(itemText, &bounds)) continue;
    if (bounds.mWidth > mRect.w && bounds.mWidth > 0.0f) {
      const float fit = mRect.w / bounds.mWidth;
      if (fit < m) m = fit;
    }
  }
  mTextSize = s * m;
}

// Turns pixels of a 640 by 480 screen into units of a screen 2 wide, then scales by 2 over the
// list's side: 32 px is 0.1, and 0.4 in a list 0.5 wide. A side of 0 gives 0 instead of a division
// by zero.
void cMenuList::IconSize(float widthPx, float heightPx, float* w, float* h) const {
  *w = mRect.w != 0.0f ? (widthPx * 2.0f / 640.0f) * 2.0f / mRect.w : 0.0f;
  *h = mRect.h != 0.0f ? (heightPx * 2.0f / 480.0f) * 2.0f / mRect.h : 0.0f;
}

// Side 0 puts the icon against the item's right edge, any other value against its left edge.
float cMenuList::IconX(const cRect& rect, float iconWidth) const {
  return mIconSide == 0 ? rect.x + rect.w : rect.x - iconWidth;
}

// Needs built items and works once per set of them; further calls do nothing until DeleteItems.
void cMenuList::CreateDisabledIcons(const char* textureName, float widthPx, float heightPx, int32_t side) {
  if (mItemCount == 0 || mMarkerIconsMade != 0) return;
  if (!mMarkerIcons.Allocate(size_t(mItemCount))) return;
  mIconSide = side;
  // Set after the allocation has succeeded, so a failed call can be tried again.
  mMarkerIconsMade = 1;
  float w, h;
  IconSize(widthPx, heightPx, &w, &h);
  for (int32_t i = 0; i < mItemCount; ++i) {
    cRect rect;
    // An item outside the window has no row position, so its last rectangle serves until Update
    // places the icon.
    if (GetItemRect(i, &rect) == kOffscreen) mItems[i]->GetRect(&rect);
    cDOWidget* icon = new (std::nothrow)
        cDOWidget(cRect(IconX(rect, w), rect.y, w, h), "ID_DISABLEDICON", textureName, nullptr, 1.0f);
    if (icon == nullptr) continue;
    // Hidden until Update finds the item marked and calls PlaceIcon.
    icon->SetVisible(false);
    mMarkerIcons[i] = icon;
    AddChild(icon, 0);
  }
}

// Gives one item an icon of its own; a second call for the same item moves the icon and changes
// its texture instead of adding another.
void cMenuList::CreateSpecificIcons(int32_t index, const char* textureName, float widthPx, float heightPx,
                                    int32_t side) {
  if (!CheckIndex(index, "CreateSpecificIcons")) return;
  if (mSpecificIcons == nullptr &&
      (!mSpecificIcons.Allocate(size_t(mItemCount)) || !mSpecificPresent.Allocate(size_t(mItemCount)))) {
    // The two arrays exist together or not at all: if the second allocation fails the first is
    // dropped, so the null test above tries both again next time.
    mSpecificIcons.Reset();
    return;
  }
  // The side is shared by all icons of the list, so the latest call also moves the icons made
  // earlier.
  mIconSide = side;
  float w, h;
  IconSize(widthPx, heightPx, &w, &h);
  cRect rect;
  if (GetItemRect(index, &rect) == kOffscreen) mItems[index]->GetRect(&rect);
  const cRect place(IconX(rect, w), rect.y, w, h);
  cDOWidget* icon = mSpecificIcons[index];
  if (icon != nullptr) {
    icon->SetRect(place);
    if (icon->mpSprite != nullptr) icon->mpSprite->SetTextureByName(textureName);
    return;
  }
  char id[32];
  // The longest result, 15 letters plus an 11 character number and the terminator, is 27 bytes and
  // fits.
  std::snprintf(id, sizeof id, "ID_SPECIFICICON%d", int(index));
  icon = new (std::nothrow) cDOWidget(place, id, textureName, nullptr, 1.0f);
  if (icon == nullptr) return;
  icon->SetVisible(false);
  mSpecificIcons[index] = icon;
  mSpecificPresent[index] = 1;
  AddChild(icon, 0);
}

// Jumps without scrolling. Any integer is accepted because it wraps, and a scroll under way ends
// since Scroll then finds no distance left.
void cMenuList::SetSelection(int32_t index) {
  mCurrentIndex = mSelectedIndex = WrapIndex(index);
  mScrollFraction = 0.0f;
  HideOffscreenItems();
}

// Maps both copies of a doubled list to the same item: with 10 widgets, 7 gives 2.
int32_t cMenuList::GetSelectedIndex() const {
  if (mMode == 2) {
    const int32_t half = mItemCount / 2;
    return half > 0 ? mSelectedIndex % half : 0;
  }
  return mSelectedIndex;
}

// Handles negative indices too: with 6 items, -1 becomes 5. An empty list gives 0, which is not a
// valid item there.
int32_t cMenuList::WrapIndex(int32_t index) const {
  if (mItemCount <= 0) return 0;
  const int32_t wrapped = index % mItemCount;
  return wrapped < 0 ? wrapped + mItemCount : wrapped;
}

// Walks the visible rows from the top and returns the item's distance from the middle row plus the
// scroll fraction, or kOffscreen. With 8 items, 5 rows and item 0 current, item 6 is at -2 and
// item 1 at 1.
float cMenuList::GetRowOffset(int32_t item) const {
  const int32_t half = mVisibleRows / 2;
  int32_t index = mCurrentIndex - half;
  int32_t row = 0;
  int32_t rows = mVisibleRows;
  // Between two rows one more is partly in view: above the first for a positive fraction, below
  // the last for a negative one. Update widens its loop the same way, and the two must agree.
  if (mScrollFraction > 0.0f) {
    --index;
    row = -1;
    ++rows;
  } else if (mScrollFraction < 0.0f) {
    ++rows;
  }
  // With fewer items than rows an item comes round twice: the row nearer
  // the current one wins (the first on a tie), so a short wheel shows the
  // next item below the current one, not two rows above it.
  int32_t best = 0;
  bool found = false;
  for (int32_t n = 0; n < rows; ++n, ++index, ++row) {
    if (WrapIndex(index) != item) continue;
    const int32_t step = row - half;
    // With 3 items, 5 rows and item 0 current, item 1 is met at -2 and then at 1; 1 is nearer and
    // is kept.
    if (!found || std::abs(step) < std::abs(best)) best = step;
    found = true;
  }
  return found ? float(best) + mScrollFraction : kOffscreen;
}

// Leaves the rectangle untouched when it returns kOffscreen, so callers must test for that first.
// It also sets the caption's size, so a call made just to learn the position resizes the text.
float cMenuList::GetItemRect(int32_t item, cRect* rect) {
  const float o = GetRowOffset(item);
  if (o == kOffscreen) return o;
  // The middle row has factor 1, its neighbours 0.667 and the next ones 0.5. Captions follow it in
  // any case, the rectangle just when mShrinking is set.
  const float k = 1.0f / (std::fabs(o) * 0.5f + 1.0f);
  // A gain above 1 keeps near rows at full size: with 1.5, offset 1 is clamped to 1 and offset 2
  // gives 0.75.
  const float s = mShrinking != 0 ? Clamp01(mSizeGain * k) : 1.0f;
  rect->w = mRect.w * s;
  rect->h = mRect.h * s;
  if (mHorizontal == 0) {
    rect->x = -rect->w * 0.5f;
    // Subtracting half the height centres the item on its row; a larger offset lies lower.
    rect->y = -(mSpacing * o) - rect->h * 0.5f;
  } else {
    rect->x = mSpacing * o - rect->w * 0.5f;
    rect->y = -rect->h * 0.5f;
  }
  if (cDSText* caption = mItems[item] != nullptr ? mItems[item]->GetCaption() : nullptr)
    caption->SetTextSize(mTextSize * k);
  return o;
}

// Update visits just the rows in the window, so an item that has left it must be hidden here
// whenever mCurrentIndex changes.
void cMenuList::HideOffscreenItems() {
  for (int32_t i = 0; i < mItemCount; ++i) {
    if (GetRowOffset(i) != kOffscreen) continue;
    if (mItems[i] != nullptr) {
      mItems[i]->SetVisible(false);
      mItems[i]->mAlpha = 0.0f;
    }
    if (mBars[i] != nullptr) mBars[i]->mAlpha = 0.0f;
  }
}

void cMenuList::Scroll(float dt) {
  int32_t d = 0;
  if (mScrollDirection != 0) {
    int32_t selected = mSelectedIndex;
    // The wrap is undone in the direction of travel: with 8 items, going up from 7 to 0 counts 0
    // as 8, a distance of 1. Without this the wheel would roll back over seven items.
    if (mScrollDirection > 0 && selected < mCurrentIndex) selected += mItemCount;
    if (mScrollDirection < 0 && selected > mCurrentIndex) selected -= mItemCount;
    d = selected - mCurrentIndex;
    if (d == 0) mScrollDirection = 0;
  }
  // Speed grows with the distance, so several quick presses are caught up faster, and the wheel
  // slows as it nears its goal.
  const float speed = kScrollSpeed * float(d < 0 ? -d : d);
  if (d != 0) {
    // Moving to a higher index makes the fraction negative: item c at -1 looks the same as item c
    // + 1 at 0, so the index can change there without a jump.
    mScrollFraction += d > 0 ? -speed * dt : speed * dt;
    if (mScrollFraction >= 1.0f || mScrollFraction <= -1.0f) {
      mCurrentIndex = WrapIndex(mScrollFraction >= 1.0f ? mCurrentIndex - 1 : mCurrentIndex + 1);
      // What goes beyond a whole row is dropped, so one update moves the current index by one at
      // most, however long the frame.
      mScrollFraction = 0.0f;
      HideOffscreenItems();
    }
  } else if (mScrollFraction > 0.0f) {
    // A selection reversed in mid-row leaves a fraction with no distance to go; it runs back to 0
    // and is stopped there so that it can't swing past.
    mScrollFraction -= kScrollSpeed * dt;
    if (mScrollFraction < 0.0f) mScrollFraction = 0.0f;
  } else if (mScrollFraction < 0.0f) {
    mScrollFraction += kScrollSpeed * dt;
    if (mScrollFraction > 0.0f) mScrollFraction = 0.0f;
  }
}

void cMenuList::SelectPrevious() {
  // The direction is stored along with the index because after a wrap the two indices alone don't
  // tell Scroll which way to turn.
  mScrollDirection = mHorizontal != 0 ? -1 : 1;
  mSelectedIndex = WrapIndex(mSelectedIndex + mScrollDirection);
}

void cMenuList::SelectNext() {
  mScrollDirection = mHorizontal != 0 ? 1 : -1;
  mSelectedIndex = WrapIndex(mSelectedIndex + mScrollDirection);
}

void cMenuList::Step(int32_t step) {
  if (step == 0) return;
  // A vertical list's SelectPrevious is the item below (index + 1); a
  // horizontal list's SelectNext is the item to the right (index + 1).
  const bool onward = step > 0;
  // Both orientations end at index + 1 for a positive step and index - 1 for a negative one. The
  // size of step is ignored: 3 moves one item, like 1.
  if ((mHorizontal != 0) == onward) {
    SelectNext();
  } else {
    SelectPrevious();
  }
}

// Keeps the icon's own size and moves it beside the item, with the item's brightness and fade.
void cMenuList::PlaceIcon(cDOWidget* icon, const cRect& rect, float g, float a) const {
  cRect own;
  icon->GetRect(&own);
  icon->SetPosition(IconX(rect, own.w), rect.y);
  icon->SetVisible(true);
  SetPictureColour(icon, g, g, g, a);
  icon->mAlpha = a;
}

UpdateResult cMenuList::Update(float dt) {
  if (mItemCount > 0) {
    Scroll(dt);
    const int32_t half = mVisibleRows / 2;
    int32_t index = mCurrentIndex - half;
    int32_t rows = mVisibleRows;
    if (mScrollFraction > 0.0f) --index;
    if (mScrollFraction != 0.0f) ++rows;
    for (int32_t n = 0; n < rows; ++n, ++index) {
      const int32_t i = WrapIndex(index);
      cDOWidget* item = mItems[i];
      if (item == nullptr) continue;
      cRect rect;
      const float o = GetItemRect(i, &rect);
      if (o == kOffscreen) {
        item->SetVisible(false);
        item->mAlpha = 0.0f;
        continue;
      }
      // With 5 rows and a gain of 2, offset 1 gives 1 / 3.5 * 2 = 0.57, so alpha 0.43; offset 2
      // exceeds 1 and is clamped to fully transparent.
      const float t = Clamp01(std::fabs(o) / (float(mVisibleRows + 2) * 0.5f) * mFadeGain);
      const float a = 1.0f - t;
      item->SetVisible(true);
      item->SetRect(rect);
      item->mAlpha = a;
      float g = Clamp01(a);
      if (mStates[i] == 0 && mMode != 1) g *= kDisabledGrey;
      // A non-zero mOpaqueSprite sets the picture's colour alpha to 0, while the item's own alpha
      // still follows the fade.
      SetPictureColour(item, g, g, g, mOpaqueSprite != 0 ? 0.0f : a);
      // A mark takes precedence over the selection colours.
      if (mMarks[i] != 0) {
        MarkedCaption(item, mMarkedColour);
      } else if (mColoursSet != 0) {
        // Compares with the goal of the scroll, so the highlight changes on the press and not on
        // arrival.
        CaptionColours(item, i == mSelectedIndex ? mSelectedColours : mOtherColours);
      }
      if (mBars[i] != nullptr) mBars[i]->SetRect(rect);
      if (mMarkerIcons != nullptr && mMarkerIcons[i] != nullptr) {
        if (mMarks[i] == 1) {
          PlaceIcon(mMarkerIcons[i], rect, g, a);
        } else {
          mMarkerIcons[i]->SetVisible(false);
        }
      }
      // Where marker icons exist, an item's own icon is placed just while the item is unmarked.
      if (mSpecificIcons != nullptr && mSpecificIcons[i] != nullptr && (mMarkerIcons == nullptr || mMarks[i] == 0))
        PlaceIcon(mSpecificIcons[i], rect, g, a);
    }
  }
  return cDisplayObject::Update(dt);
}

// ---- cPlainMenuList --------------------------------------------------------------------------------

cPlainMenuList::cPlainMenuList(int32_t mode, const cRect& rect, int32_t visibleRows, int32_t horizontal, float spare,
                               int32_t samePicture)
    : cDisplayObject(rect, kListID),
      mVisibleRows(visibleRows),
      mMode(mode),
      mSpare(spare),
      mSamePicture(samePicture),
      mHorizontal(horizontal) {
  FillColours(mSelectedColours, 8, 1.0f);
  FillColours(mOtherColours, 8, 1.0f);
  mMarkedColour[0] = mMarkedColour[1] = mMarkedColour[2] = 0.333f;
  mMarkedColour[3] = 0.65f;
  mTakesUnfocusedInput = 1;
}

cPlainMenuList::~cPlainMenuList() = default;

bool cPlainMenuList::CheckIndex(int32_t index, const char* operation) const {
  if (index >= 0 && index < mItemCount) return true;
  DebugPrintf("cPlainMenuList::%s: item %d refused (%d items)\n", operation, int(index), int(mItemCount));
  return false;
}

void cPlainMenuList::DeleteItems() {
  RemoveWidgets(this, mItems, mItemCount);
  RemoveWidgets(this, mBars, mItemCount);
  mStates.Reset();
  mMarks.Reset();
  mOwnColour.Reset();
  mItemCount = 0;
}

// The old items are deleted before the count is checked, so a refused count leaves an empty list,
// unlike cMenuList::Rebuild.
bool cPlainMenuList::Make(const char* textureName, int32_t count, float widthPx, float heightPx) {
  DeleteItems();
  if (!CheckCount(count, "cPlainMenuList::Build")) return false;
  if (!mItems.Allocate(size_t(count) + 1) || !mBars.Allocate(size_t(count) + 1) ||
      !mStates.Allocate(size_t(count) + 1) || !mMarks.Allocate(size_t(count) + 1) ||
      !mOwnColour.Allocate(size_t(count) + 1)) {
    DebugPrintf("cPlainMenuList::Build: out of memory for %d items\n", int(count));
    DeleteItems();
    return false;
  }
  mItemCount = count;
  mCurrentIndex = mSelectedIndex = 0;
  mScrollFraction = 0.0f;
  // In mode 2 the caller's count already includes both halves, so it is halved here and not
  // doubled as in cMenuList.
  const ItemMaker maker{this,  textureName, widthPx, heightPx, count, mMode == 2 ? count / 2 : 0, mSamePicture != 0,
                        false, 1.0f};
  const bool made = maker.Make(mItems.Get(), mBars.Get(), false);
  for (int32_t i = 0; i < count; ++i) {
    mStates[i] = 1;
    mMarks[i] = 0;
    mOwnColour[i] = 0;
  }
  return made;
}

// Has no value for all rows: -1 becomes 1.
bool cPlainMenuList::Build(const char* textureName, int32_t count, float, float widthPx, float heightPx,
                           int32_t visibleRows) {
  mVisibleRows = NormaliseRows(visibleRows, count, false);
  return Make(textureName, count, widthPx, heightPx);
}

bool cPlainMenuList::BuildAt(const char* textureName, int32_t count, float, float widthPx, float heightPx,
                             int32_t visibleRows) {
  if (visibleRows < 1) visibleRows = 1;
  // Stores one row less because GetItemRect includes both ends of its window: 5 rows are stored as
  // 4 and show offsets 0 to 4. A request of 1 is stored as 0 and shows the current item alone.
  mVisibleRows = visibleRows - 1 > 10 ? 10 : visibleRows - 1;
  return Make(textureName, count, widthPx, heightPx);
}

// Sets the layout, flags and size of one caption along with its text. Update doesn't touch the
// size here, so it lasts, whereas the wheel resizes its captions for each row.
void cPlainMenuList::SetItem(const char* text, int32_t index, float textSize) {
  if (!CheckIndex(index, "SetItem") || mItems[index] == nullptr) return;
  cDOWidget* item = mItems[index];
  cDSText* caption = item->GetCaption();
  if (caption == nullptr) return;
  caption->mLayout = 0x11;
  caption->mFlags = cDSText::kMarkup;
  item->mCaptionFit = 0;
  caption->SetTextSize(textSize);
  item->SetCaption(text);
  caption->SetFontRegister(1);
}

cDOWidget* cPlainMenuList::GetItem(int32_t index) const {
  return index >= 0 && index < mItemCount ? mItems[index] : nullptr;
}

// Stores the state and no more; Update reads it to grey the picture, and the bar's texture stays
// the same.
void cPlainMenuList::SetItemState(int32_t index, int32_t state) {
  if (CheckIndex(index, "SetItemState")) mStates[index] = state;
}

void cPlainMenuList::SetItemData(int32_t index, int32_t mark) {
  if (CheckIndex(index, "SetItemData")) mMarks[index] = mark;
}

// A non-zero value keeps Update from putting the common colours on this caption; a mark still
// overrides it.
void cPlainMenuList::SetOwnColour(int32_t index, int32_t own) {
  if (CheckIndex(index, "SetOwnColour")) mOwnColour[index] = own;
}

int32_t cPlainMenuList::GetSelectedIndex() const {
  if (mMode == 2) {
    const int32_t half = mItemCount / 2;
    return half > 0 ? mSelectedIndex % half : 0;
  }
  return mSelectedIndex;
}

void cPlainMenuList::SetItemColours(float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2) {
  StoreColours(mSelectedColours, r1, g1, b1, a1, r2, g2, b2, a2);
  mColoursSet = 1;
}

void cPlainMenuList::SetOtherItemColours(float r1, float g1, float b1, float a1, float r2, float g2, float b2,
                                         float a2) {
  StoreColours(mOtherColours, r1, g1, b1, a1, r2, g2, b2, a2);
}

void cPlainMenuList::SetMarkedItemColour(float r, float g, float b, float a) {
  mMarkedColour[0] = r;
  mMarkedColour[1] = g;
  mMarkedColour[2] = b;
  mMarkedColour[3] = a;
}

void cPlainMenuList::SetSelectionImmediate(int32_t index) {
  if (mItemCount <= 0) index = 0;
  // For an empty list this gives -1, which the next test brings back to 0, so the index ends at 0
  // and not below.
  if (index >= mItemCount) index = mItemCount - 1;
  if (index < 0) index = 0;
  mCurrentIndex = mSelectedIndex = index;
  mScrollFraction = 0.0f;
  HideOffscreenItems();
}

// Stops at the first item instead of wrapping, and lowers the index in either orientation, unlike
// the wheel.
void cPlainMenuList::SelectPrevious() {
  if (mSelectedIndex > 0) --mSelectedIndex;
}

void cPlainMenuList::SelectNext() {
  if (mSelectedIndex < mItemCount - 1) ++mSelectedIndex;
}

// The current item is the first row of the window and not its middle; earlier items count as off
// screen. The offset is returned negated, so callers use its absolute value or compare it with
// kOffscreen.
float cPlainMenuList::GetItemRect(int32_t item, cRect* rect) const {
  if (item < mCurrentIndex || item > mCurrentIndex + mVisibleRows) return kOffscreen;
  const float o = float(item - mCurrentIndex) + mScrollFraction;
  // While the list moves on, the first row vanishes once it is more than half a row out: at
  // fraction -0.6 the current item is hidden. At the far end a row may lie just 0.05 beyond the
  // window.
  if (o < -0.5f || o > float(mVisibleRows) + 0.05f) return kOffscreen;
  rect->w = mRect.w;
  rect->h = mRect.h;
  if (mHorizontal == 0) {
    rect->x = -rect->w * 0.5f;
    rect->y = -o - rect->h * 0.5f;
  } else {
    rect->x = -1.5f * o - rect->w * 0.5f;
    rect->y = -rect->h * 0.5f;
  }
  return -o;
}

void cPlainMenuList::HideOffscreenItems() {
  for (int32_t i = 0; i < mItemCount; ++i) {
    cRect rect;
    if (GetItemRect(i, &rect) != kOffscreen) continue;
    if (mItems[i] != nullptr) {
      mItems[i]->SetVisible(false);
      mItems[i]->mAlpha = 0.0f;
    }
    if (mBars[i] != nullptr) mBars[i]->mAlpha = 0.0f;
  }
}

// There is no wrap here, so the sign of the difference is the direction and none needs storing.
void cPlainMenuList::Scroll(float dt) {
  const int32_t d = mSelectedIndex - mCurrentIndex;
  const float speed = cMenuList::kScrollSpeed * float(d < 0 ? -d : d);
  if (d != 0) {
    mScrollFraction += d > 0 ? -speed * dt : speed * dt;
    if (mScrollFraction >= 1.0f || mScrollFraction <= -1.0f) {
      // As in the wheel, one update moves by one row at most; the clamps below keep the index
      // inside the list.
      mCurrentIndex += mScrollFraction >= 1.0f ? -1 : 1;
      if (mCurrentIndex > mItemCount - 1) mCurrentIndex = mItemCount - 1;
      if (mCurrentIndex < 0) mCurrentIndex = 0;
      mScrollFraction = 0.0f;
      HideOffscreenItems();
    }
  } else if (mScrollFraction > 0.0f) {
    mScrollFraction -= cMenuList::kScrollSpeed * dt;
    if (mScrollFraction < 0.0f) mScrollFraction = 0.0f;
  } else if (mScrollFraction < 0.0f) {
    mScrollFraction += cMenuList::kScrollSpeed * dt;
    if (mScrollFraction > 0.0f) mScrollFraction = 0.0f;
  }
}

UpdateResult cPlainMenuList::Update(float dt) {
  if (mItemCount > 0) {
    Scroll(dt);
    // Starts half a window above the current item and runs to the end of the list, so items that
    // have dropped out on either side are hidden as it passes.
    const int32_t first = mCurrentIndex - mVisibleRows / 2 > 0 ? mCurrentIndex - mVisibleRows / 2 : 0;
    for (int32_t i = first; i < mItemCount; ++i) {
      cDOWidget* item = mItems[i];
      if (item == nullptr) continue;
      cRect rect;
      const float o = GetItemRect(i, &rect);
      if (o == kOffscreen) {
        item->SetVisible(false);
        item->mAlpha = 0.0f;
        continue;
      }
      // Not clamped, as the game has it: rows near the far edge may fade
      // below 0, which draws as nothing.
      const float t = std::fabs(o) / (float(mVisibleRows + 2) * 0.5f) * mFadeGain;
      item->SetVisible(true);
      item->SetRect(rect);
      // The item's own alpha stays at 1, unlike in the wheel; the fade goes to the picture and the
      // bar.
      item->mAlpha = 1.0f;
      const float g = mStates[i] == 0 && mMode != 1 ? kDisabledGrey : 1.0f;
      SetPictureColour(item, g, g, g, mOpaqueSprite != 0 ? 0.0f : 1.0f - t);
      if (mMarks[i] != 0) {
        // The order is mark, then own colour, then common colour: an item with its own colour is
        // left alone unless it is marked.
        MarkedCaption(item, mMarkedColour);
      } else if (mOwnColour[i] == 0) {
        CaptionColours(item, mOtherColours);
      }
      if (cDOWidget* bar = mBars[i]) {
        bar->SetRect(rect);
        bar->mAlpha = 1.0f - t;
        // With mOpaqueSprite set the bar's picture keeps the colour it has, and just the bar's own
        // alpha fades.
        if (mOpaqueSprite == 0) SetPictureColour(bar, 1.0f, 1.0f, 1.0f, 1.0f - t);
      }
    }
  }
  return cDisplayObject::Update(dt);
}
