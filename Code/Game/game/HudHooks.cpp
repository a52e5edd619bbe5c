// The quiet HUD hooks, the session's HUD switches and the fade's follow-up.
#include "game/setup/Setup.h"

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/session/Session.h"
#include "worldfx/view/Viewport.h"

namespace {

HudHooks gQuiet;
HudHooks* gpHooks = &gQuiet;
HudSwitches gSwitches;
PauseMenuHooks gQuietPauseMenu;
PauseMenuHooks* gpPauseMenu = &gQuietPauseMenu;

}  // namespace

HudHooks::~HudHooks() = default;
cDisplayObject* HudHooks::CreateHud(int32_t) { return nullptr; }
void HudHooks::SubscribeHud(cDisplayObject*, Player*) {}
void HudHooks::UnsubscribeHud(cDisplayObject*) {}
bool HudHooks::CanShowUnlockNotice() { return false; }
int32_t HudHooks::GetTrickLinePoints(int32_t) { return 0; }
void HudHooks::SetTrickLineValue(int32_t, int32_t) {}
void HudHooks::HideAll(bool) {}
void HudHooks::ShowAll(bool) {}
void HudHooks::SetHudOn(bool) {}
void HudHooks::TriggerCountdowns() {}
bool HudHooks::FadeOut(int32_t, int32_t) { return false; }
bool HudHooks::FadeIn(int32_t) { return false; }
int32_t HudHooks::GetFadeState(int32_t) { return -1; }
void HudHooks::SetFadeInstant(int32_t, bool) {}
void HudHooks::SetFadeMaximum(int32_t, float) {}
void HudHooks::CreateCentreMessage() {}
void HudHooks::DestroyCentreMessage() {}
bool HudHooks::ShowCentreString(const char*) { return false; }
bool HudHooks::ShowCentreText(const char*) { return false; }
void HudHooks::CreateResultsTable(int32_t) {}
bool HudHooks::HasResultsTable(int32_t) { return false; }
bool HudHooks::SetResultsCell(int32_t, int32_t, int32_t, float, const char*, int32_t) { return false; }
bool HudHooks::ShowResultsTable(int32_t) { return false; }
bool HudHooks::CreateTaskList() { return false; }
bool HudHooks::ShowTaskList(bool) { return false; }
void HudHooks::ShowNoticeText(const char*, int32_t) {}
// Resolves the id through the string table and passes the text on to ShowNoticeText. With no table
// loaded, or no text for the id, nothing is shown and the caller is not told.
void HudHooks::ShowNoticeId(int32_t stringId, int32_t kind) {
  const StringTable* table = GetStringTable();
  const char* text = table != nullptr ? table->GetString(stringId) : nullptr;
  if (text != nullptr) ShowNoticeText(text, kind);
}
void HudHooks::ResetNotices() {}
void HudHooks::AnnounceRecord(const char*) {}
int32_t HudHooks::ShowIconMessage(int32_t, int32_t, const char*, int32_t) { return -1; }
void HudHooks::HideIconMessage(int32_t, int32_t) {}
bool HudHooks::IsIconMessageCurrent(int32_t, int32_t) { return false; }
void HudHooks::HidePrompts() {}
bool HudHooks::AreNoticesBusy(int32_t) { return false; }
void HudHooks::SetLapsCounter(int32_t, int32_t) {}
void HudHooks::ShowSplitTime(int32_t, float) {}
bool HudHooks::ShowElement(int32_t, int32_t, bool) { return false; }
void HudHooks::EndBailView(int32_t) {}
bool HudHooks::HideElement(int32_t, int32_t, bool) { return false; }
bool HudHooks::SetScoreWatcherScore(int32_t, int32_t) { return false; }
bool HudHooks::SetBonusScorePlayers(int32_t, int32_t) { return false; }
bool HudHooks::SetBonusScore(int32_t, int32_t, float) { return false; }
bool HudHooks::SetScrollListText(int32_t, const char*) { return false; }
bool HudHooks::HideScrollList(int32_t) { return false; }

// Stores the pointer without taking ownership, so the hooks must outlive their installation; pass
// null before destroying them, which puts the quiet hooks back.
void SetHudHooks(HudHooks* hooks) { gpHooks = hooks != nullptr ? hooks : &gQuiet; }
HudHooks& GetHudHooks() { return *gpHooks; }

PauseMenuHooks::~PauseMenuHooks() = default;
void PauseMenuHooks::Create() {}
void PauseMenuHooks::Open(int32_t) {}
bool PauseMenuHooks::IsOpen() { return false; }

// Same contract as SetHudHooks: the object stays the caller's, and null restores the quiet pause
// menu, so gpPauseMenu is never null.
void SetPauseMenuHooks(PauseMenuHooks* hooks) { gpPauseMenu = hooks != nullptr ? hooks : &gQuietPauseMenu; }
PauseMenuHooks& GetPauseMenuHooks() { return *gpPauseMenu; }

HudSwitches& GetHudSwitches() { return gSwitches; }
// Puts the switches back to their defaults except the game mode, which is saved first and written
// back. With a mode of 3 and several switches changed, the mode is still 3 afterwards and the rest
// are as constructed.
void ResetHudSwitches() {
  const int32_t mode = gSwitches.mGameMode;
  gSwitches = HudSwitches();
  gSwitches.mGameMode = mode;
}

// Runs what was waiting for a fade, chosen by the action code. The viewport matters to the
// continue action alone, since acknowledging the result applies to the session's mission as a
// whole; an unknown action does nothing.
void RunFadeFollowUp(int32_t viewport, int32_t action) {
  GameSession& session = GetGameSession();
  switch (action) {
    case HudHooks::kFadeActionContinuePlayer: {
      // Mended: a viewport without a player is skipped, never a null call.
      const Viewport* view = session.GetViewport(viewport);
      Player* player = view != nullptr ? view->GetPlayer() : nullptr;
      if (player != nullptr) player->Crash().ContinueAfterResult();
      return;
    }
    case HudHooks::kFadeActionAcknowledge: session.Mission().AcknowledgeResult(); return;
    default: return;
  }
}
