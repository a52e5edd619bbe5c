// The boot states' page makers and updates.
#include "frontend/boot/BootStates.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "audio/GameSoundSystem.h"
#include "audio/MusicPlayer.h"
#include "frontend/boot/cLanguageSelectPage.h"
#include "frontend/boot/cPressStartPage.h"
#include "frontend/boot/cTestingHzPage.h"
#include "frontend/spine/Spine.h"
#include "gui/pages/Pages.h"

namespace {

// Builds the pages of the boot states and moves the states on. InstallBootStates puts one page
// maker and one shared step for each state into the spine's tables, keyed by state index. The step
// runs the timed screens: legal leads to the splash movies, these to not-at-home and that to press
// start, while the sound logo joins at not-at-home. For the language and display-mode states it
// does nothing, as their pages act on input and send messages.
cDisplayObject* MakeLanguagePage(const char* pageID, const int32_t*, int32_t) {
  return new (std::nothrow) cLanguageSelectPage(pageID);
}
// With nothrow a maker returns null when memory runs out instead of throwing, so its caller can
// receive a null page.
cDisplayObject* MakeTestingHzPage(const char* pageID, const int32_t*, int32_t) {
  return new (std::nothrow) cTestingHzPage(pageID);
}
cDisplayObject* MakePressStartPage(const char* pageID, const int32_t*, int32_t) {
  return new (std::nothrow) cPressStartPage(pageID);
}
// The splash, legal, safety and sound-logo screens: plain pages; the state
// puts the legal and safety pictures on them.
cDisplayObject* MakePlainPage(const char* pageID, const int32_t*, int32_t) {
  return new (std::nothrow) cFrontEndPage(pageID, false);
}

// Sound goes quiet before the first movie call and returns after the last. No flag records that
// the movies were played, so the request at the end is what keeps a later step from playing them
// again.
void PlaySplashMovies(cFrontEndState* state) {
  MusicPlayer::StopMusic();
  GameSoundSystem::PauseAllSounds();
  for (const char* movie : kSplashMovies) PlayFrontEndMovie(movie);
  GameSoundSystem::ResumeAllSounds();
  MusicPlayer::StartMusic();
  state->RequestStateChange(state->mPageID, kFrontEndStateNotAtHome, nullptr);
}

}  // namespace

void RunBootStateStep(cFrontEndState* state, float dt) {
  switch (state->GetIndex()) {
    case kFrontEndStateDeveloperSplash: PlaySplashMovies(state); return;
    case kFrontEndStateLegal:
    case kFrontEndStateNotAtHome:
    case kFrontEndStateSoundLogo: {
      // The limit itself does not pass: with steps of 0.5 s the tenth reaches 5.0 and waits, the
      // eleventh moves on. Nothing here sets the timer back, so each state has to begin with it at
      // zero to get its full time.
      state->mTimer += dt;
      if (state->mTimer <= kBootScreenSeconds) return;
      const int32_t next =
          state->GetIndex() == kFrontEndStateLegal
              ? kFrontEndStateDeveloperSplash
              : (state->GetIndex() == kFrontEndStateNotAtHome ? kFrontEndStatePressStart : kFrontEndStateNotAtHome);
      state->RequestStateChange(state->mPageID, next, nullptr);
      return;
    }
    case kFrontEndStatePressStart:
      // The doors run from the accept on.
      if (GetFrontEndDoors().mDoorsEnabled == 1) state->DoorStep(dt);
      return;
    default:
      // The other boot states change at once: no door step.
      return;
  }
}

void InstallBootStates() {
  SetFrontEndPageMaker(kFrontEndStateLanguageSelect, &MakeLanguagePage);
  SetFrontEndPageMaker(kFrontEndStateTestingHz, &MakeTestingHzPage);
  // Both loops walk the indices by counting, so the boot states must keep consecutive values in
  // this order.
  for (int32_t index = kFrontEndStatePublisherSplash; index <= kFrontEndStateSoundLogo; ++index)
    SetFrontEndPageMaker(index, &MakePlainPage);
  SetFrontEndPageMaker(kFrontEndStatePressStart, &MakePressStartPage);
  for (int32_t index = kFrontEndStateLanguageSelect; index <= kFrontEndStatePressStart; ++index)
    SetFrontEndStateStep(index, &RunBootStateStep);
}
