// The press-start page: the start text, the attract movie and the accept.
#include "frontend/boot/cPressStartPage.h"

#include <cstring>
#include <new>

#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "gui/strategies/Strategies.h"
#include "gui/text/Text.h"
#include "gui/widgets/Widgets.h"

namespace {

// Shows the start text, plays the attract movie when the idle time runs out, and turns A or Start
// into the accept. Update owns the idle clock and opens or closes input through mbInputReady;
// HandleInput obeys that and also drops the event that follows a movie, using the global
// MoviePlayedFlag. OnAccept sets the acting port and opens the load dialog before it tells the
// state.
constexpr const char* kBackground = "GUI/bground_start";
constexpr float kStartScale = 0.55f;
constexpr float kStartY = -0.82722f;
constexpr float kStartHeight = 0.222222f;
constexpr float kZed = -0.8f;
constexpr uint32_t kLoadRequest = 1;

// The width of the text at the scale with font register 0, in display
// units; 0 without a renderer or font.
float MeasureWidth(const char* text, float scale) {
  cTextRenderer* r = GetTextRenderer();
  if (r == nullptr || text == nullptr) return 0.0f;
  // The measurement uses the renderer's current font and scale, so both are set first. They are
  // not put back, so later users of the renderer must set their own.
  r->mpFont = r->GetFontRegister(0);
  r->mXScale = r->mYScale = scale;
  cTextRenderer::Bounds bounds;
  return r->MeasureText(text, &bounds) ? bounds.mWidth : 0.0f;
}

}  // namespace

cPressStartPage::cPressStartPage(const char* pageID) : cFrontEndPage(pageID, false) {
  SetBackground(kBackground);
  StringTable* table = GetStringTable();
  // The text is fetched once, so the language has to be loaded before this page is made. In a
  // loaded table an unknown name gives id -1, which reads as the missing-text marker.
  const char* text = table != nullptr ? table->GetString(table->FindIndexByName("START_CONTINUE")) : nullptr;
  const float w = MeasureWidth(text, kStartScale);
  // Starting at minus half the width centres the label on x = 0: a width of 0.5 spans -0.25 to
  // 0.25.
  mpStartLabel =
      new (std::nothrow) cDOLabel(cRect{-w / 2.0f, kStartY, w, kStartHeight}, "ID_STARTSTRING", kStartScale, 0);
  if (mpStartLabel != nullptr) {
    if (mpStartLabel->mpTextStrategy != nullptr) {
      mpStartLabel->mpTextStrategy->mLayout = 0;
      mpStartLabel->mpTextStrategy->SetFontRegister(0);
    }
    mpStartLabel->SetText(text);
    if (!AddChild(mpStartLabel, 0)) {
      delete mpStartLabel;
      mpStartLabel = nullptr;
    }
  }
  mZedOffset = kZed;
}

UpdateResult cPressStartPage::Update(float dt) {
  // The idle clock stands still while a movie is pending. The request sets the count to 0, the
  // next update makes it 1, and the one after makes it 2 and clears the flags; idle time grows
  // again from the update after that.
  if (mbMoviePending == 0) {
    mIdleTime += dt;
  } else if (++mPendingUpdates >= 2) {
    // One update after the frame that played it: the press that ended it
    // has been swallowed (or none came).
    mbMoviePending = 0;
    mPendingUpdates = 0;
    MoviePlayedFlag = 0;
  }
  if (mIdleTime > mIdleLimit) {
    // The bare name is copied in anew each time, with its end zero, because MakeMoviePath works on
    // this same buffer.
    std::memcpy(mMovieName, kAttractMovie, std::strlen(kAttractMovie) + 1);
    if (MakeMoviePath(mMovieName, sizeof mMovieName)) SetPendingMovie(mMovieName);
    mbMoviePending = 1;
    mPendingUpdates = 0;
    // Restarted even when no path could be made, so the next attempt waits a full idle period
    // instead of coming on every update.
    mIdleTime = 0.0f;
    mbInputReady = 0;
  } else {
    mbInputReady = 1;
  }
  return cFrontEndPage::Update(dt);
}

bool cPressStartPage::HandleInput(const InputEvent& event) {
  // Set before any test, so events that are swallowed below count as seen too.
  mbInputSeen = 1;
  if (mbInputReady == 0) return true;
  // Uses up one event, press or release, and clears the flag so that the next one counts.
  if (MoviePlayedFlag != 0) {
    MoviePlayedFlag = 0;
    return true;
  }
  if (event.mPressed != 0 && (event.mAction == kActionSelect || event.mAction == kActionStart)) {
    if (GameSoundSystem* sound = GetGameSoundSystem()) sound->PlayUIAccept();
    OnAccept(event);
  }
  return true;
}

bool cPressStartPage::OnAccept(const InputEvent& event) {
  // Repeats the test from HandleInput, so a direct call is refused as well while input is closed.
  if (mbInputReady == 0) return false;
  ControllerPortManager& ports = ControllerPortManager::Get();
  // Clearing must come before adding, or the port of the player who pressed would be lost too.
  ports.Clear();
  ports.Add(event.mPlayer);
  if (GameDataManager* profiles = GetGameDataManager()) profiles->OpenLoadDialog(kLoadRequest);
  const cGenString sender(mID);
  SendMessage(cDisplayMessage(sender.Text(), kCodeStart, event.mPlayer, 0, 0, 0.0f, sender.Text()), 0);
  return cDisplayObject::OnAccept(event);
}
