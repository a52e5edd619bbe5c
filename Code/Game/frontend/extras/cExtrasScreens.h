// The photo and movie screens of the extras page. The photo screen browses
// the four photo galleries in a photo strip and shows the chosen photo full
// screen, stepping to the next unlocked photo with a fade; the movie screen
// browses the movie gallery and hands the chosen movie to the front end's
// pending movie. Both make their changes behind the page's doors and wait
// for the doors to be idle between steps.
//
// Rules:
// - Made by the page's host, deleted when the page leaves the screen; the
//   strip and the widgets are children.
// - A locked item is refused with the cancel cue; accept and back do
//   nothing while the doors move.
// - Main thread only.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOWidget;
class cPhotoStrip;

class cExtrasPhotosScreen : public cDisplayObject {
 public:
  static constexpr const char* kID = "idExtrasSubScreenPhotos";
  static constexpr float kScrollSeconds = 0.333f;
  static constexpr float kFadeSeconds = 0.5f;
  enum State : int32_t {
    kBrowsing = 0,
    kFullScreen = 1,
    kClosingToFull = 2,
    kOpeningFull = 3,
    kClosingToStrip = 4,
    kOpeningStrip = 5,
    kFadingIn = 6,
    kClosingToPrevious = 7,
    kClosingToNext = 9,
    kFadingToPrevious = 11,
    kFadingToNext = 13,
  };

  cExtrasPhotosScreen();
  const char* GetClassName() const override { return "cExtrasPhotosScreen"; }
  UpdateResult Update(float dt) override;
  bool HandleInput(const InputEvent& event) override;

  void ShowFullScreen(bool show);
  void StepGallery(bool forward);

  int32_t GetState() const { return mState; }
  int32_t GetGallery() const { return mGallery; }
  cPhotoStrip* GetStrip() const { return mpStrip; }
  cDOWidget* GetFullScreenPhoto() const { return mpFullScreen; }

 private:
  cDOWidget* mpFullScreen = nullptr;
  cPhotoStrip* mpStrip = nullptr;
  cDOWidget* mpArrows[2] = {};
  int32_t mGallery = 0;
  int32_t mState = kBrowsing;
};

class cExtrasMoviesScreen : public cDisplayObject {
 public:
  static constexpr const char* kID = "idExtrasSubScreenMovies";
  static constexpr int32_t kCountdownFrames = 5;
  enum State : int32_t {
    kBrowsing = 0,
    kCountingDown = 1,
    kClosingToMovie = 2,
    kOpeningBlanker = 3,
    kClosingAfter = 4,
    kOpeningStrip = 5,
  };

  cExtrasMoviesScreen();
  const char* GetClassName() const override { return "cExtrasMoviesScreen"; }
  UpdateResult Update(float dt) override;
  bool HandleInput(const InputEvent& event) override;

  void ShowBlanker(bool show);

  int32_t GetState() const { return mState; }
  cPhotoStrip* GetStrip() const { return mpStrip; }

 private:
  cPhotoStrip* mpStrip = nullptr;
  int32_t mState = kBrowsing;
  cDOWidget* mpBlanker = nullptr;
  int32_t mCountdown = 0;
};
