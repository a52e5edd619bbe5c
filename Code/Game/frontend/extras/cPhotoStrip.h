// cPhotoStrip: the gallery widget of the photo and movie screens. From one
// gallery record it builds a row of framed thumbnails, a large framed
// picture of the current item over the row's centre, a caption box with
// arrows and a title. A scroll moves the row one slot in its duration while
// the large picture shrinks, changes item at the midpoint and grows back.
//
// Rules:
// - The strip decides nothing about input: its owner starts scrolls.
// - Widgets are children of the strip; the decorations and labels are held
//   in shared tables, so only one strip exists at a time.
// - A record whose item count is outside 1..32 is refused with a message
//   and leaves the strip cleared.
// - Main thread only.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

struct ExtrasGallery;
class cDOLabel;
class cDOWidget;

class cPhotoStrip : public cDisplayObject {
 public:
  static constexpr int32_t kMaxItems = 32;
  static constexpr int32_t kDecorations = 4;

  cPhotoStrip();
  ~cPhotoStrip() override;

  const char* GetClassName() const override { return "cPhotoStrip"; }
  UpdateResult Update(float dt) override;

  // Builds the strip for the record (null only clears it). False, with the
  // strip cleared, for a record whose count is outside 1..32.
  bool Load(const ExtrasGallery* record);
  // One step of duration seconds; direction 1 moves the row right and steps
  // to the previous item, 0 left to the next. False while one runs.
  bool StartScroll(float duration, int32_t direction);
  bool IsScrolling() const { return mScrollDuration != 0.0f || mScrollElapsed != 0.0f; }
  void StepCurrent(int32_t direction);
  void Rotate(int32_t direction);
  // shift in slots.
  void PlaceThumbnails(float shift);
  // 0 full size, 1 zoomed out.
  void SetZoom(float amount);
  void ShowParts(bool thumbnails, bool decorations, bool title);
  bool IsCurrentLocked() const;
  bool IsItemLocked(int32_t item) const;
  // Empty without a record.
  const char* GetCurrentPicture() const;
  // The string name of the caption shown (the locked one for a locked item).
  const char* GetCurrentCaption() const;
  int32_t GetCurrent() const { return mCurrent; }
  int32_t GetCount() const { return mItemCount; }
  // The slot of thumbnail element i (0 the centre).
  int32_t SlotOf(int32_t element) const;
  // Which item element i shows.
  int32_t ItemOfElement(int32_t element) const { return mItemOfElement[element]; }
  cDOWidget* GetThumbnail(int32_t element) const { return mpThumbnails[element]; }
  cDOLabel* GetTitleLabel() const;
  cDOLabel* GetCaptionLabel() const;

 private:
  void Reset();
  void UpdateCaption();
  const char* ThumbnailOf(int32_t item) const;

  int32_t mItemCount = 0;
  float mStep = 0.0f;  // display units
  cRect mFrameSlot;
  cRect mPhotoSlot;
  cRect mLargeOut, mLargeFull, mLargeFrameOut, mLargeFrameFull;
  cDOWidget* mpThumbnails[kMaxItems] = {};
  cDOWidget* mpFrames[kMaxItems] = {};
  int32_t mItemOfElement[kMaxItems] = {};
  cDOWidget* mpLargeFrame = nullptr;
  cDOWidget* mpLargePicture = nullptr;
  float mScrollDuration = 0.0f;  // seconds; 0 when idle
  float mScrollElapsed = 0.0f;
  int32_t mScrollDirection = 0;
  const ExtrasGallery* mpRecord = nullptr;
  int32_t mCurrent = 0;
  const char* mpCaptionText = nullptr;
  const char* mpTitleText = nullptr;
  uint32_t mCaptionAlignment = 1;
};
