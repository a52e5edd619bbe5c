// The extras' static tables: the five gallery records of the photo strip
// (four photo galleries and the movies), the three categories of the extras
// menu and the five riders of the bios.
//
// Rules:
// - The records are built once, on first use, and never change; every
//   record's item count is checked against 1..kMaxItems as it is built.
// - Texts are string names, resolved through the string table when shown.
// - Main thread only.
#pragma once

#include <cstdint>

struct ExtrasGalleryItem {
  int32_t mUnlockItem = -1;
  const char* mpThumbnail = nullptr;
  const char* mpCaption = nullptr;        // string name
  const char* mpLockedCaption = nullptr;  // string name
  // A full-screen texture for photos, a movie name for movies.
  const char* mpFullPicture = nullptr;
};

struct ExtrasGallery {
  static constexpr int32_t kMaxItems = 32;

  const char* mpTitle = nullptr;  // string name
  // Pixels of the 640 x 480 screen, y from the top.
  float mX = 0.0f, mY = 0.0f;
  float mInsetX = 0.0f, mInsetY = 0.0f;
  float mFrameW = 0.0f, mFrameH = 0.0f;
  float mThumbW = 0.0f, mThumbH = 0.0f;
  float mStep = 0.0f;
  float mLarge[4] = {};
  float mLargeFrame[4] = {};
  float mZoom = 1.0f;      // size of the large picture at full zoom-out
  float mRotation = 0.0f;  // degrees
  const char* mpLargeFrameTexture = nullptr;
  const char* mpThumbFrameTexture = nullptr;
  int32_t mItemCount = 0;
  ExtrasGalleryItem mItems[kMaxItems];
};

constexpr int32_t kExtrasGalleryCount = 5;
constexpr int32_t kExtrasPhotoGalleries = 4;
constexpr int32_t kExtrasMovieGallery = 4;
constexpr const char* kExtrasLockedPicture = "photos_video_locked";

// Null outside 0..4.
const ExtrasGallery* GetExtrasGallery(int32_t index);

// An extras item counts as unlocked when it is never locked or any named
// profile has unlocked it (the current profile alone does not decide).
bool IsExtrasItemUnlocked(int32_t item);

struct ExtrasCategory {
  const char* mpLabel;
  const char* mpDescription;
};
constexpr int32_t kExtrasCategoryCount = 3;
extern const ExtrasCategory kExtrasCategories[kExtrasCategoryCount];

struct ExtrasRider {
  int32_t mBioItem;
  const char* mpPortraitStem;  // "GUI/Extras/bio_morcar" + "01".."05"
  int32_t mValueRider;         // the n of "BIO_<field>_RIDER<n>"
  const char* mpHint;
};
constexpr int32_t kExtrasRiderCount = 5;
constexpr int32_t kExtrasPortraits = 5;
extern const ExtrasRider kExtrasRiders[kExtrasRiderCount];

struct ExtrasBioField {
  const char* mpLabel;
  const char* mpField;
  const char* mpHeading;  // null: none before the field
};
constexpr int32_t kExtrasBioFields = 23;
extern const ExtrasBioField kExtrasBioFieldTable[kExtrasBioFields];
