// The photo strip (see cPhotoStrip.h).
#include "frontend/extras/cPhotoStrip.h"

#include <cmath>

#include "Kiln/DebugOutput.h"
#include "frontend/extras/ExtrasGallery.h"
#include "frontend/extras/ExtrasParts.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// Shows a row of thumbnails that wraps round, with an enlarged picture of the current item and its
// caption. Load builds the widgets from a gallery record and puts them at rest. StartScroll only
// arms a timer; Update then turns elapsed time into positions and zoom, and swaps the large
// picture and caption past the halfway point. When the time is up it rotates the element arrays,
// so that element 0 is the current item again. The box, arrows and labels live in file-level
// tables that belong to the strip that loaded last, with sOwner naming it.
constexpr float kPi = 3.14159265f;
constexpr float kCaptionScale = 0.5f;
constexpr int32_t kCaptionFont = 1;
constexpr uint32_t kCentred = 1;
constexpr uint32_t kSqueezed = 3;

// The shared widgets: the caption box fill and frame, the two arrows, and
// the title and caption labels.
cDOWidget* sDecorations[cPhotoStrip::kDecorations] = {};
cDOLabel* sLabels[2] = {};
const cPhotoStrip* sOwner = nullptr;

// A pixel rect (y from the top) in display space.
cRect ScreenRect(float x, float y, float w, float h) {
  // Display space runs from -1 to 1 with y upwards, and a rect starts at its bottom edge, hence
  // the extra subtraction of the height. The full 640 by 480 screen gives x -1, y -1, w 2, h 2.
  return cRect{x * 2.0f / 640.0f - 1.0f, (480.0f - y) * 2.0f / 480.0f - 1.0f - h * 2.0f / 480.0f, w * 2.0f / 640.0f,
               h * 2.0f / 480.0f};
}

// A null widget is skipped, so callers can pass slots that hold nothing.
void Place(cDisplayObject* widget, const cRect& rect) {
  if (widget == nullptr) return;
  widget->SetPosition(rect.x, rect.y);
  widget->SetSize(rect.w, rect.h);
}

cRect Blend(const cRect& a, const cRect& b, float t) {
  return cRect{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.w + (b.w - a.w) * t, a.h + (b.h - a.h) * t};
}

}  // namespace

cPhotoStrip::cPhotoStrip() : cDisplayObject(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, "idPhotoStrip") { Reset(); }

// Only the owner clears the tables; a strip that lost ownership must leave the new owner's entries
// alone.
cPhotoStrip::~cPhotoStrip() {
  // The children go with the display object; the shared tables forget them.
  if (sOwner == this) {
    for (cDOWidget*& decoration : sDecorations) decoration = nullptr;
    for (cDOLabel*& label : sLabels) label = nullptr;
    sOwner = nullptr;
  }
}

// Forgets the pointers without destroying any widget, so Load has to remove the children first.
// The shared tables are not touched here.
void cPhotoStrip::Reset() {
  mpRecord = nullptr;
  mItemCount = 0;
  mStep = 0.0f;
  mFrameSlot = mPhotoSlot = mLargeOut = mLargeFull = mLargeFrameOut = mLargeFrameFull = cRect{};
  for (int32_t i = 0; i < kMaxItems; ++i) {
    mpThumbnails[i] = mpFrames[i] = nullptr;
    mItemOfElement[i] = 0;
  }
  mpLargeFrame = mpLargePicture = nullptr;
  mScrollDuration = mScrollElapsed = 0.0f;
  mScrollDirection = 0;
  mCurrent = 0;
}

cDOLabel* cPhotoStrip::GetTitleLabel() const { return sOwner == this ? sLabels[0] : nullptr; }
cDOLabel* cPhotoStrip::GetCaptionLabel() const { return sOwner == this ? sLabels[1] : nullptr; }

// An index out of range, or a strip with no record, counts as not locked.
bool cPhotoStrip::IsItemLocked(int32_t item) const {
  if (mpRecord == nullptr || item < 0 || item >= mItemCount) return false;
  return !IsExtrasItemUnlocked(mpRecord->mItems[item].mUnlockItem);
}

bool cPhotoStrip::IsCurrentLocked() const { return IsItemLocked(mCurrent); }

// Needs a loaded record and an item in range, because the lock test answers false for a bad index
// and the record is then read.
const char* cPhotoStrip::ThumbnailOf(int32_t item) const {
  return IsItemLocked(item) ? kExtrasLockedPicture : mpRecord->mItems[item].mpThumbnail;
}

// Returns the full picture whether or not the item is locked; callers that care must ask
// IsCurrentLocked. A missing name becomes an empty string, never null.
const char* cPhotoStrip::GetCurrentPicture() const {
  if (mpRecord == nullptr || mItemCount == 0) return "";
  const char* picture = mpRecord->mItems[mCurrent].mpFullPicture;
  return picture != nullptr ? picture : "";
}

const char* cPhotoStrip::GetCurrentCaption() const {
  if (mpRecord == nullptr || mItemCount == 0) return nullptr;
  const ExtrasGalleryItem& item = mpRecord->mItems[mCurrent];
  return IsCurrentLocked() ? item.mpLockedCaption : item.mpCaption;
}

// The old strip is torn down before the new record is checked, so a refused record leaves the
// strip empty. A null record just empties it and counts as success. The record is kept by pointer,
// not copied, and must outlive its use here.
bool cPhotoStrip::Load(const ExtrasGallery* record) {
  if (mpRecord != nullptr) {
    for (int32_t i = 0; i < kMaxItems; ++i) {
      if (mpThumbnails[i] != nullptr) RemoveChild(mpThumbnails[i], cDisplayObjectList::kRemoveDestroy);
      if (mpFrames[i] != nullptr) RemoveChild(mpFrames[i], cDisplayObjectList::kRemoveDestroy);
    }
    if (sOwner == this) {
      for (cDOWidget*& decoration : sDecorations) {
        if (decoration != nullptr) RemoveChild(decoration, cDisplayObjectList::kRemoveDestroy);
        decoration = nullptr;
      }
      for (cDOLabel*& label : sLabels) {
        if (label != nullptr) RemoveChild(label, cDisplayObjectList::kRemoveDestroy);
        label = nullptr;
      }
    }
    if (mpLargeFrame != nullptr) RemoveChild(mpLargeFrame, cDisplayObjectList::kRemoveDestroy);
    if (mpLargePicture != nullptr) RemoveChild(mpLargePicture, cDisplayObjectList::kRemoveDestroy);
    Reset();
  }
  if (record == nullptr) return true;
  // The arrays hold 32 entries: a record beyond them, or an empty one, would
  // index past them or divide by nothing.
  if (record->mItemCount < 1 || record->mItemCount > kMaxItems) {
    DebugPrintf("cPhotoStrip::Load: a gallery of %d items is refused (1 to %d); the strip stays empty\n",
                int(record->mItemCount), int(kMaxItems));
    return false;
  }
  extras::SearchPaths paths;
  mpRecord = record;
  mItemCount = record->mItemCount;
  // A distance, not a position, so it is scaled without the -1 offset: 160 pixels become 0.5.
  mStep = record->mStep * 2.0f / 640.0f;
  mCurrent = 0;
  mFrameSlot = ScreenRect(record->mX, record->mY, record->mFrameW, record->mFrameH);
  mPhotoSlot = ScreenRect(record->mX + record->mInsetX, record->mY + record->mInsetY, record->mThumbW, record->mThumbH);

  for (int32_t i = 0; i < mItemCount; ++i) {
    mpThumbnails[i] =
        extras::Sprite(0.0f, 0.0f, record->mThumbW, record->mThumbH, "idPhoto", ThumbnailOf(i), nullptr, true);
    extras::Add(this, mpThumbnails[i]);
    mItemOfElement[i] = i;
  }
  for (int32_t i = 0; i < mItemCount; ++i) {
    mpFrames[i] = extras::Sprite(0.0f, 0.0f, record->mThumbW, record->mThumbH, "idFrame", record->mpThumbFrameTexture,
                                 nullptr, true);
    extras::Add(this, mpFrames[i]);
  }

  const float* l = record->mLarge;
  const float* f = record->mLargeFrame;
  const float z = record->mZoom;
  mLargeFull = ScreenRect(l[0], l[1], l[2], l[3]);
  // The zoomed-out rect is scaled by z about the same centre. With x 100, width 200 and z 0.5 it
  // starts at 150 and is 100 wide, still centred on 200.
  mLargeOut = ScreenRect(l[0] + (l[2] - z * l[2]) / 2.0f, l[1] + (l[3] - z * l[3]) / 2.0f, z * l[2], z * l[3]);
  mLargeFrameFull = ScreenRect(f[0], f[1], f[2], f[3]);
  mLargeFrameOut = ScreenRect(f[0] + (f[2] - z * f[2]) / 2.0f, f[1] + (f[3] - z * f[3]) / 2.0f, z * f[2], z * f[3]);
  mpLargePicture = extras::Sprite(l[0], l[1], l[2], l[3], "idPhoto", ThumbnailOf(0), nullptr, true);
  if (mpLargePicture != nullptr && mpLargePicture->mpSprite != nullptr) {
    // The record gives degrees and the sprite gets radians: 90 becomes about 1.571.
    mpLargePicture->mpSprite->mRotation = record->mRotation * kPi / 180.0f;
  }
  mpLargeFrame = extras::Sprite(f[0], f[1], f[2], f[3], "idFrame", record->mpLargeFrameTexture, nullptr, true);
  extras::Add(this, mpLargePicture);
  extras::Add(this, mpLargeFrame);

  sOwner = this;
  sDecorations[0] = extras::Sprite(60, 340, 521, 140, "idPic", "deportation_window_fill", nullptr, true);
  sDecorations[1] = extras::Sprite(51, 332, 542, 148, "idPic", "deportation_window", nullptr, true);
  sDecorations[2] = extras::Sprite(69, 353, 16, 16, "idPic", "fe_arrow", nullptr, true);
  sDecorations[3] = extras::Sprite(557, 353, 16, 16, "idPic", "fe_arrow", nullptr, true);
  if (sDecorations[3] != nullptr) sDecorations[3]->FlipHorizontal();
  for (cDOWidget*& decoration : sDecorations) extras::Add(this, decoration);
  mpTitleText = extras::Text("EXTRAS_TITLE");
  sLabels[0] = extras::Label(233, 275, 200, 37, "idTxt", 0.8f, kCentred, extras::kGold);
  sLabels[1] = extras::Label(94, 320, 452, 48, "idTxt", 0.8f, kCentred, extras::kGold);
  for (cDOLabel*& label : sLabels) extras::Add(this, label);

  PlaceThumbnails(0.0f);
  SetZoom(0.0f);
  UpdateCaption();
  mpTitleText = extras::Text(record->mpTitle);
  if (sLabels[0] != nullptr) sLabels[0]->SetText(mpTitleText);
  return true;
}

// Maps an element to its signed distance from the centre, the second half wrapping to the left.
// With 5 items, elements 0 to 4 give 0, 1, 2, -2, -1.
int32_t cPhotoStrip::SlotOf(int32_t element) const {
  return element <= mItemCount / 2 ? element : element - mItemCount;
}

// The shift is in steps: 1 moves the whole row one slot to the right, 0 is the rest position.
void cPhotoStrip::PlaceThumbnails(float shift) {
  for (int32_t i = 0; i < mItemCount; ++i) {
    const float k = float(SlotOf(i));
    cRect photo = mPhotoSlot, frame = mFrameSlot;
    photo.x += k * mStep + shift * mStep;
    frame.x += -k * mStep + shift * mStep;
    Place(mpThumbnails[i], photo);
    Place(mpFrames[i], frame);
  }
}

// An amount of 0 gives the full-size rects, 1 the zoomed-out ones.
void cPhotoStrip::SetZoom(float amount) {
  Place(mpLargePicture, Blend(mLargeFull, mLargeOut, amount));
  Place(mpLargeFrame, Blend(mLargeFrameFull, mLargeFrameOut, amount));
}

void cPhotoStrip::UpdateCaption() {
  mpCaptionText = extras::Text(GetCurrentCaption());
  cDOLabel* caption = GetCaptionLabel();
  const float width = extras::Measure(mpCaptionText, kCaptionFont, kCaptionScale);
  cRect rect{};
  if (caption != nullptr) caption->GetRect(&rect);
  // A text exactly as wide as the label still counts as fitting.
  mCaptionAlignment = caption == nullptr || rect.w >= width ? kCentred : kSqueezed;
  if (caption == nullptr) return;
  caption->SetText(mpCaptionText);
  // Uses the scale the width was measured at, so the fit test above matches the text set.
  if (caption->mpTextStrategy != nullptr) caption->mpTextStrategy->SetTextSize(kCaptionScale);
  extras::SetLabelLayout(caption, 0x10 | mCaptionAlignment);
}

void cPhotoStrip::StepCurrent(int32_t direction) {
  if (mItemCount == 0) return;
  // Adding the count keeps the remainder from going negative: stepping back from item 0 of 5 gives
  // (0 - 1 + 5) % 5 = 4.
  mCurrent = (mCurrent + (direction != 0 ? -1 : 1) + mItemCount) % mItemCount;
  extras::SetSpriteTexture(mpLargePicture, ThumbnailOf(mCurrent));
  UpdateCaption();
}

// Renumbers the elements after a full step so that the row can return to shift 0 without a visible
// jump. With a nonzero direction the row moved right, so the last element, at slot -1, now stands
// in the centre and becomes element 0. Frames stay put, since they all use the same texture.
void cPhotoStrip::Rotate(int32_t direction) {
  if (mItemCount < 2) return;
  const int32_t n = mItemCount;
  if (direction != 0) {
    cDOWidget* last = mpThumbnails[n - 1];
    const int32_t lastItem = mItemOfElement[n - 1];
    for (int32_t i = n - 1; i > 0; --i) {
      mpThumbnails[i] = mpThumbnails[i - 1];
      mItemOfElement[i] = mItemOfElement[i - 1];
    }
    mpThumbnails[0] = last;
    mItemOfElement[0] = lastItem;
  } else {
    cDOWidget* first = mpThumbnails[0];
    const int32_t firstItem = mItemOfElement[0];
    for (int32_t i = 0; i < n - 1; ++i) {
      mpThumbnails[i] = mpThumbnails[i + 1];
      mItemOfElement[i] = mItemOfElement[i + 1];
    }
    mpThumbnails[n - 1] = first;
    mItemOfElement[n - 1] = firstItem;
  }
}

bool cPhotoStrip::StartScroll(float duration, int32_t direction) {
  // A zero duration means idle, and Update divides by it, so zero or negative values are refused,
  // as is a start during a running scroll.
  if (mScrollDuration != 0.0f || duration <= 0.0f) return false;
  mScrollDirection = direction;
  mScrollDuration = duration;
  mScrollElapsed = 0.0f;
  return true;
}

UpdateResult cPhotoStrip::Update(float dt) {
  if (mScrollDuration != 0.0f) {
    const float previous = mScrollElapsed;
    // Clamped so that t never passes 1, however long the frame was.
    mScrollElapsed = std::fmin(mScrollElapsed + dt, mScrollDuration);
    const float t = mScrollElapsed / mScrollDuration;
    // True in just one update per scroll, even if a single long frame jumps from 0 to the end. For
    // a duration of 0.4, going from 0.19 to 0.21 takes the ratio from 0.475 to 0.525 and triggers
    // it.
    if (previous / mScrollDuration <= 0.5f && t > 0.5f) StepCurrent(mScrollDirection);
    PlaceThumbnails(mScrollDirection != 0 ? t : -t);
    // Zooms out and back in, 0.5 at t 0.25, 1 at 0.5 and 0.5 at 0.75, so the picture changes when
    // it is near its smallest.
    SetZoom(t <= 0.5f ? 2.0f * t : 2.0f * (1.0f - t));
    if (mScrollElapsed >= mScrollDuration) {
      Rotate(mScrollDirection);
      PlaceThumbnails(0.0f);
      SetZoom(0.0f);
      mScrollDuration = mScrollElapsed = 0.0f;
      mScrollDirection = 0;
    }
  }
  return cDisplayObject::Update(dt);
}

// The thumbnails flag also governs the large picture and its frame, and the decorations flag the
// caption label. The shared widgets change only if this strip owns them.
void cPhotoStrip::ShowParts(bool thumbnails, bool decorations, bool title) {
  if (sOwner == this) {
    for (cDOWidget* decoration : sDecorations) {
      if (decoration != nullptr) decoration->SetVisible(decorations);
    }
    if (sLabels[1] != nullptr) sLabels[1]->SetVisible(decorations);
    if (sLabels[0] != nullptr) sLabels[0]->SetVisible(title);
  }
  for (int32_t i = 0; i < mItemCount; ++i) {
    if (mpThumbnails[i] != nullptr) mpThumbnails[i]->SetVisible(thumbnails);
    if (mpFrames[i] != nullptr) mpFrames[i]->SetVisible(thumbnails);
  }
  if (mpLargeFrame != nullptr) mpLargeFrame->SetVisible(thumbnails);
  if (mpLargePicture != nullptr) mpLargePicture->SetVisible(thumbnails);
  PlaceThumbnails(0.0f);
  SetZoom(0.0f);
}
