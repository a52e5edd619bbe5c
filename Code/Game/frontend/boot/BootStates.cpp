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

constexpr int32_t kLanguageSelect = 0;
constexpr int32_t kTestingHz = 1;
constexpr int32_t kDeveloperSplash = 4;
constexpr int32_t kLegal = 5;
constexpr int32_t kNotAtHome = 6;
constexpr int32_t kSoundLogo = 7;
constexpr int32_t kPressStart = 8;

cDisplayObject* MakeLanguagePage(const char* pageID, const int32_t*, int32_t) {
  return new (std::nothrow) cLanguageSelectPage(pageID);
}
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

void PlaySplashMovies(cFrontEndState* state) {
  MusicPlayer::StopMusic();
  GameSoundSystem::PauseAllSounds();
  for (const char* movie : kSplashMovies) PlayFrontEndMovie(movie);
  GameSoundSystem::ResumeAllSounds();
  MusicPlayer::StartMusic();
  state->RequestStateChange(state->mPageID, kNotAtHome, nullptr);
}

}  // namespace

void RunBootStateStep(cFrontEndState* state, float dt) {
  switch (state->GetIndex()) {
    case kDeveloperSplash: PlaySplashMovies(state); return;
    case kLegal:
    case kNotAtHome:
    case kSoundLogo: {
      state->mTimer += dt;
      if (state->mTimer <= kBootScreenSeconds) return;
      const int32_t next =
          state->GetIndex() == kLegal ? kDeveloperSplash : (state->GetIndex() == kNotAtHome ? kPressStart : kNotAtHome);
      state->RequestStateChange(state->mPageID, next, nullptr);
      return;
    }
    case kPressStart:
      // The doors run from the accept on.
      if (GetFrontEndDoors().mDoorsEnabled == 1) state->DoorStep(dt);
      return;
    default:
      // The other boot states change at once: no door step.
      return;
  }
}

void InstallBootStates() {
  SetFrontEndPageMaker(kLanguageSelect, &MakeLanguagePage);
  SetFrontEndPageMaker(kTestingHz, &MakeTestingHzPage);
  for (int32_t index = 2; index <= kSoundLogo; ++index) SetFrontEndPageMaker(index, &MakePlainPage);
  SetFrontEndPageMaker(kPressStart, &MakePressStartPage);
  for (int32_t index = kLanguageSelect; index <= kPressStart; ++index) SetFrontEndStateStep(index, &RunBootStateStep);
}
