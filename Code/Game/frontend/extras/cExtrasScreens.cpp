// The photo and movie screens of the extras page (see cExtrasScreens.h).
#include "frontend/extras/cExtrasScreens.h"

#include <new>

#include "frontend/extras/ExtrasGallery.h"
#include "frontend/extras/ExtrasParts.h"
#include "frontend/extras/cExtrasPage.h"
#include "frontend/extras/cPhotoStrip.h"
#include "frontend/spine/Spine.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// Two screens, each a state machine around a photo strip. HandleInput accepts input only in the
// resting states and answers it by setting a closing or fading state; Update waits for the doors
// to be idle, makes the change, reopens them and, at the next idle, returns to a resting state.
// Stepping between full-screen photos uses an alpha fade and leaves the doors alone. The movie
// screen covers itself with a blanker, hands over the movie's name, counts a few frames and closes
// again. Legend and Leave are the way to the page, and do nothing if it is not found.
const cRect kWholeScreen{-1.0f, -1.0f, 2.0f, 2.0f};
constexpr float kHalfPi = 1.5707964f;
constexpr const char* kStepCue = "UIbikeArrive";

void Legend(bool upDown, bool leftRight, bool select, bool back, bool strip) {
  if (cExtrasPage* page = FindExtrasPage()) page->SetLegend(upDown, leftRight, select, back, strip);
}

void Leave() {
  if (cExtrasPage* page = FindExtrasPage()) page->LeaveSubScreen();
}

// The gallery is loaded before the strip joins its owner. The result is null when memory runs out,
// which is why the screens test mpStrip before each use.
cPhotoStrip* MakeStrip(cDisplayObject* owner, int32_t gallery) {
  cPhotoStrip* strip = new (std::nothrow) cPhotoStrip();
  if (strip == nullptr) return nullptr;
  strip->Load(GetExtrasGallery(gallery));
  extras::Add(owner, strip);
  return strip;
}

}  // namespace

// ---- Photos --------------------------------------------------------------------------------

cExtrasPhotosScreen::cExtrasPhotosScreen() : cDisplayObject(kWholeScreen, kID) {
  extras::SearchPaths paths;
  mpFullScreen = extras::Sprite(0, 0, 640, 480, "idFullScreenPhoto", "GUI/Extras/babes_fs01", nullptr, false);
  extras::Add(this, mpFullScreen);
  mpStrip = MakeStrip(this, 0);
  mpArrows[0] = extras::Sprite(316, 110, 16, 16, "idPic", "fe_arrow", nullptr, true);
  mpArrows[1] = extras::Sprite(316, 314, 16, 16, "idPic", "fe_arrow", nullptr, true);
  for (int32_t i = 0; i < 2; ++i) {
    if (mpArrows[i] != nullptr && mpArrows[i]->mpSprite != nullptr) {
      // Both arrows use the same picture, so a quarter turn one way or the other, in radians,
      // makes the upper and the lower one.
      mpArrows[i]->mpSprite->mRotation = i == 0 ? -kHalfPi : kHalfPi;
    }
    extras::Add(this, mpArrows[i]);
  }
  Legend(true, true, true, true, true);
}

bool cExtrasPhotosScreen::HandleInput(const InputEvent& event) {
  const uint32_t action = event.mAction;
  // In the moving and fading states input is swallowed, so a step under way cannot be replaced by
  // another. The second test relies on the handled actions having codes no higher than
  // kActionRight.
  if ((mState != kBrowsing && mState != kFullScreen) || action > kActionRight) return true;
  const bool scrolling = mpStrip != nullptr && mpStrip->IsScrolling();
  switch (action) {
    case kActionSelect:
      if (mState == kBrowsing && !scrolling && ExtrasDoorsIdle()) {
        if (mpStrip == nullptr || mpStrip->IsCurrentLocked()) {
          extras::CueCancel();
        } else {
          mState = kClosingToFull;
          ExtrasDoorsClose();
        }
      }
      break;
    case kActionCancel:
      // Unlike up and down, back is dropped while the doors move. From the full-screen photo it
      // returns to the strip; only from the strip does it leave the screen.
      if (!ExtrasDoorsIdle()) break;
      if (mState == kFullScreen) {
        mState = kClosingToStrip;
        ExtrasDoorsClose();
      } else {
        Leave();
      }
      break;
    case kActionUp:
    case kActionDown:
      // The doors are not tested: a close refused now leaves the gallery to
      // change once they are idle.
      if (mState == kBrowsing && !scrolling) {
        mState = action == kActionUp ? kClosingToPrevious : kClosingToNext;
        ExtrasDoorsClose();
      }
      break;
    case kActionLeft:
    case kActionRight:
      if (mState == kBrowsing) {
        if (mpStrip != nullptr) mpStrip->StartScroll(kScrollSeconds, action == kActionLeft ? 1 : 0);
      } else {
        // The guard at the top leaves only kFullScreen for this branch. The photo is faded out
        // first, and Update picks the new one when the fade has ended.
        mState = action == kActionLeft ? kFadingToPrevious : kFadingToNext;
      }
      extras::CueNamed(kStepCue);
      break;
    default: break;
  }
  return true;
}

UpdateResult cExtrasPhotosScreen::Update(float dt) {
  const bool idle = ExtrasDoorsIdle();
  cDSSprite* photo = mpFullScreen != nullptr ? mpFullScreen->mpSprite : nullptr;
  switch (mState) {
    case kClosingToFull:
    case kClosingToStrip:
      if (idle) ShowFullScreen(mState == kClosingToFull);
      break;
    case kOpeningFull:
    case kOpeningStrip:
      if (idle) mState = mState == kOpeningFull ? kFullScreen : kBrowsing;
      break;
    case kFadingIn:
      if (photo != nullptr) {
        // At 60 updates a second each step adds (1/60) / 0.5, about 0.033, so the fade takes about
        // 30 updates. The clamp keeps a long dt from overshooting. Without a photo sprite the
        // state moves on at once.
        photo->mColour.a += dt / kFadeSeconds;
        if (photo->mColour.a >= 1.0f) photo->mColour.a = 1.0f;
      }
      if (photo == nullptr || photo->mColour.a >= 1.0f) mState = kFullScreen;
      break;
    case kClosingToPrevious:
    case kClosingToNext:
      if (idle) StepGallery(mState == kClosingToNext);
      break;
    case kFadingToPrevious:
    case kFadingToNext: {
      if (photo != nullptr) {
        photo->mColour.a -= dt / kFadeSeconds;
        if (photo->mColour.a <= 0.0f) photo->mColour.a = 0.0f;
      }
      // The texture changes only at alpha 0, so the swap is not seen. Without a photo sprite there
      // is nothing to wait for.
      if (photo != nullptr && photo->mColour.a > 0.0f) break;
      const int32_t direction = mState == kFadingToPrevious ? 1 : 0;
      // Locked photos are skipped; the view is only reached from an
      // unlocked one, so the walk ends (and stops after one lap at worst).
      for (int32_t step = 0; mpStrip != nullptr && step < mpStrip->GetCount(); ++step) {
        // The strip moves along with the view, so that its current item is the photo being shown
        // and going back finds the strip on it. Moving comes before the lock test; testing first
        // would stop on the photo just faded out.
        mpStrip->Rotate(direction);
        mpStrip->StepCurrent(direction);
        mpStrip->PlaceThumbnails(0.0f);
        mpStrip->SetZoom(0.0f);
        if (!mpStrip->IsCurrentLocked()) break;
      }
      if (mpStrip != nullptr) {
        extras::SetSpriteTexture(mpFullScreen,
                                 mpStrip->IsCurrentLocked() ? kExtrasLockedPicture : mpStrip->GetCurrentPicture());
      }
      mState = kFadingIn;
      break;
    }
    default: break;
  }
  return cDisplayObject::Update(dt);
}

void cExtrasPhotosScreen::ShowFullScreen(bool show) {
  // The second argument stays true in both views, so that part of the strip is kept on screen with
  // the full-screen photo.
  if (mpStrip != nullptr) mpStrip->ShowParts(!show, true, !show);
  for (cDOWidget* arrow : mpArrows) {
    if (arrow != nullptr) arrow->SetVisible(!show);
  }
  if (mpFullScreen != nullptr) {
    mpFullScreen->SetVisible(show);
    if (show && mpStrip != nullptr) {
      extras::SetSpriteTexture(mpFullScreen,
                               mpStrip->IsCurrentLocked() ? kExtrasLockedPicture : mpStrip->GetCurrentPicture());
      extras::SetAlpha(mpFullScreen, 1.0f);
    }
  }
  mState = show ? kOpeningFull : kOpeningStrip;
  // Select and up/down are offered only with the strip, matching HandleInput, which ignores them
  // in the full-screen view.
  Legend(!show, true, !show, true, true);
  ExtrasDoorsOpen();
}

// Runs behind closed doors and reloads the existing strip instead of making a new one. With four
// galleries, back from 0 gives (0 - 1 + 4) % 4 = 3.
void cExtrasPhotosScreen::StepGallery(bool forward) {
  mGallery = (mGallery + (forward ? 1 : -1) + kExtrasPhotoGalleries) % kExtrasPhotoGalleries;
  if (mpStrip != nullptr) {
    extras::SearchPaths paths;
    mpStrip->Load(GetExtrasGallery(mGallery));
  }
  mState = kOpeningStrip;
  ExtrasDoorsOpen();
}

// ---- Movies --------------------------------------------------------------------------------

cExtrasMoviesScreen::cExtrasMoviesScreen() : cDisplayObject(kWholeScreen, kID) {
  extras::SearchPaths paths;
  mpStrip = MakeStrip(this, kExtrasMovieGallery);
  mpBlanker = extras::Sprite(0, 0, 640, 480, "idBlanker", "GUI/gen_tint", nullptr, false);
  extras::Add(this, mpBlanker);
  Legend(false, true, true, true, true);
}

bool cExtrasMoviesScreen::HandleInput(const InputEvent& event) {
  // The press that ends a movie is not meant for the strip.
  if (MoviePlayedFlag == 1) {
    MoviePlayedFlag = 0;
    return false;
  }
  const uint32_t action = event.mAction;
  if ((mState != kBrowsing && mState != kCountingDown) || action > kActionRight) return true;
  const bool scrolling = mpStrip != nullptr && mpStrip->IsScrolling();
  switch (action) {
    case kActionSelect:
      if (mState == kBrowsing && !scrolling && ExtrasDoorsIdle()) {
        if (mpStrip == nullptr || mpStrip->IsCurrentLocked()) {
          extras::CueCancel();
        } else {
          mState = kClosingToMovie;
          ExtrasDoorsClose();
        }
      }
      break;
    case kActionCancel:
      if (!ExtrasDoorsIdle()) break;
      if (mState == kCountingDown) {
        mState = kClosingAfter;
        ExtrasDoorsClose();
      } else {
        Leave();
      }
      break;
    case kActionLeft:
    case kActionRight:
      if (mState == kBrowsing && mpStrip != nullptr) mpStrip->StartScroll(0.333f, action == kActionLeft ? 1 : 0);
      extras::CueNamed(kStepCue);
      break;
    default: break;
  }
  return true;
}

UpdateResult cExtrasMoviesScreen::Update(float dt) {
  const bool idle = ExtrasDoorsIdle();
  switch (mState) {
    case kCountingDown:
      // Counts updates, not seconds: starting from 5, the fifth call reaches 0 and starts the
      // close. Back may start the same close earlier.
      if (--mCountdown < 1) {
        mState = kClosingAfter;
        ExtrasDoorsClose();
      }
      break;
    case kClosingToMovie:
    case kClosingAfter:
      if (idle) ShowBlanker(mState == kClosingToMovie);
      break;
    case kOpeningBlanker:
      if (idle) {
        mState = kCountingDown;
        mCountdown = kCountdownFrames;
        // The movie is handed over only when the doors have opened on the blanker, by which time
        // the strip is hidden. For this gallery the current picture's name serves as the movie's
        // name.
        if (mpStrip != nullptr) SetPendingMovie(mpStrip->GetCurrentPicture());
      }
      break;
    case kOpeningStrip:
      if (idle) mState = kBrowsing;
      break;
    default: break;
  }
  // Repeated on each update, after the state step, so the title stays hidden whatever that step
  // did to the strip's parts.
  if (mpStrip != nullptr && mpStrip->GetTitleLabel() != nullptr) mpStrip->GetTitleLabel()->SetVisible(false);
  return cDisplayObject::Update(dt);
}

void cExtrasMoviesScreen::ShowBlanker(bool show) {
  if (mpStrip != nullptr) mpStrip->ShowParts(!show, !show, !show);
  if (mpBlanker != nullptr) mpBlanker->SetVisible(show);
  mState = show ? kOpeningBlanker : kOpeningStrip;
  Legend(!show, !show, !show, !show, !show);
  ExtrasDoorsOpen();
}
