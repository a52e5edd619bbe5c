// The HUD's hooks for the game.
#include "hud/frame/HudFrameHooks.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/setup/Setup.h"
#include "gui/display/Display.h"
#include "hud/elements/Elements.h"
#include "hud/frame/Hud.h"
#include "hud/gauges/Gauges.h"
#include "hud/layout/Layout.h"
#include "hud/tricks/Tricks.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

// Set only after the display manager has accepted the message. The manager can delete its objects
// on its own, so DestroyCentreMessage looks the pointer up in the page's list before removing it.
cViewportMessage* gpMessage = nullptr;
// Function pointers for screens built elsewhere. Any of them may be null, and each use tests its
// pointer first.
HudScreenMakers gScreenMakers;

// The viewport's element in a slot, null without a HUD or that element.
template <class T>
T* ElementOf(int32_t viewport, int32_t slot) {
  // The cast inside GetElementAs is a checked one, so an element of another type also comes back
  // as null instead of being misread.
  Hud* hud = GetViewportHud(viewport);
  return hud != nullptr ? hud->GetElementAs<T>(slot) : nullptr;
}

cHudNotices* NoticesOf(int32_t viewport) { return ElementOf<cHudNotices>(viewport, kHudNotices); }

cHudZFGauge* GaugeOf(int32_t viewport) { return ElementOf<cHudZFGauge>(viewport, kHudZFGauge); }

cHudTrickDisplay* TricksOf(int32_t viewport) { return ElementOf<cHudTrickDisplay>(viewport, kHudTrickDisplay); }

cHudScrollList* ScrollListOf(int32_t viewport) { return ElementOf<cHudScrollList>(viewport, kHudScrollList); }

cHudScreenFade* FadeOf(int32_t viewport) { return ElementOf<cHudScreenFade>(viewport, kHudScreenFade); }

// Turns the game's calls into calls on the HUD elements of a viewport. Methods without a viewport
// argument mostly walk every viewport and skip those without a Hud or element; the others act on
// the one given. A missing element makes a void call do nothing, and the calls that return a value
// answer false, 0 or -1.
class HudFrameHooks : public HudHooks {
 public:
  cDisplayObject* CreateHud(int32_t viewport) override { return Hud::Create(viewport); }
  void SubscribeHud(cDisplayObject* hud, Player* player) override {
    // The game holds the HUD as a plain display object, so the type is checked here and anything
    // that is not a Hud is ignored.
    if (Hud* h = dynamic_cast<Hud*>(hud)) h->SubscribePlayerEvents(player);
  }
  void UnsubscribeHud(cDisplayObject* hud) override {
    if (Hud* h = dynamic_cast<Hud*>(hud)) h->UnsubscribePlayerEvents();
  }
  int32_t GetTrickLinePoints(int32_t viewport) override {
    const cHudTrickDisplay* tricks = TricksOf(viewport);
    return tricks != nullptr ? tricks->GetCurrentLinePoints() : 0;
  }
  void SetTrickLineValue(int32_t viewport, int32_t value) override {
    if (cHudTrickDisplay* tricks = TricksOf(viewport)) tricks->SetLineValue(value);
  }
  bool CanShowUnlockNotice() override {
    // The first viewport's HUD decides for the whole game, and without it no notice may be shown.
    const Hud* hud = GetViewportHud(0);
    return hud != nullptr && hud->CanShowUnlockNotice();
  }
  void HideAll(bool immediate) override {
    for (int32_t v = 0; v < HudViewportCount(); ++v) {
      // Hides are counted per slot, so each HideAll needs its own ShowAll. After two HideAll calls
      // one ShowAll leaves the elements hidden.
      if (Hud* hud = GetViewportHud(v)) hud->HideAll(immediate);
    }
  }
  void ShowAll(bool immediate) override {
    for (int32_t v = 0; v < HudViewportCount(); ++v) {
      if (Hud* hud = GetViewportHud(v)) hud->ShowAll(immediate);
    }
  }
  void SetHudOn(bool on) override {
    for (int32_t v = 0; v < HudViewportCount(); ++v) {
      if (Hud* hud = GetViewportHud(v)) hud->SetHudOn(on);
    }
  }
  void TriggerCountdowns() override {
    for (int32_t v = 0; v < HudViewportCount(); ++v) {
      if (cHudCountdown* countdown = ElementOf<cHudCountdown>(v, kHudCountdown)) countdown->Trigger();
    }
  }
  bool FadeOut(int32_t viewport, int32_t action) override {
    cHudScreenFade* fade = FadeOf(viewport);
    // On false the action has not been handed to anything, so the caller must not wait for the
    // fade to carry it out.
    if (fade == nullptr) return false;
    fade->FadeOut(action);
    return true;
  }
  bool FadeIn(int32_t viewport) override {
    cHudScreenFade* fade = FadeOf(viewport);
    if (fade == nullptr) return false;
    fade->FadeIn();
    return true;
  }
  int32_t GetFadeState(int32_t viewport) override {
    const cHudScreenFade* fade = FadeOf(viewport);
    // The -1 stands for a missing fade element; the player's hooks pass the same answer on.
    return fade != nullptr ? fade->mState : -1;
  }
  void SetFadeInstant(int32_t viewport, bool instant) override {
    if (cHudScreenFade* fade = FadeOf(viewport)) fade->mInstant = instant ? 1 : 0;
  }
  void SetFadeMaximum(int32_t viewport, float level) override {
    // A level that is no number, or outside 0..1, is kept to 0..1.
    const float clamped = level >= 0.0f ? (level <= 1.0f ? level : 1.0f) : 0.0f;
    if (cHudScreenFade* fade = FadeOf(viewport)) fade->mMaximum = clamped;
  }
  void CreateCentreMessage() override {
    // Removes an earlier message first, so a second call does not leave two on the page. It also
    // sets gpMessage to null, which is what the failure returns below rely on.
    DestroyCentreMessage();
    DisplayManager* display = DisplayManager::Get();
    if (display == nullptr) return;
    cViewportMessage* message = new (std::nothrow) cViewportMessage("ID_VIEWPORT_MESSAGE");
    if (message == nullptr) {
      DebugPrintf("Hud: no memory for the screen centre message\n");
      return;
    }
    message->SetRect(cRect(-1.0f, -1.0f, 2.0f, 2.0f));
    // A refused message still belongs to this method and is deleted here; once accepted, the
    // display manager holds it.
    if (!display->AddObject(message, 0)) {
      delete message;
      return;
    }
    gpMessage = message;
  }
  void DestroyCentreMessage() override {
    cViewportMessage* message = gpMessage;
    // Cleared before any of the early returns, so later ShowCentreText calls find null whichever
    // way this method ends.
    gpMessage = nullptr;
    DisplayManager* display = DisplayManager::Get();
    // The display manager may have deleted it with all its objects already.
    if (message == nullptr || display == nullptr || display->GetTopLevelPage() == nullptr) return;
    // The pointer may already be dead, so it is only looked for in the list and not followed. A
    // message that is found is removed and destroyed in one step.
    if (display->GetTopLevelPage()->GetChildList()->Contains(message)) {
      display->RemoveObject(message, cDisplayObjectList::kRemoveDestroy);
    }
  }
  bool ShowCentreString(const char* stringName) override {
    // False covers both a missing message object and the message's own refusal of the string name.
    return gpMessage != nullptr && gpMessage->ShowString(stringName);
  }
  bool ShowCentreText(const char* text) override {
    if (gpMessage == nullptr || text == nullptr) return false;
    gpMessage->ShowText(text);
    return true;
  }
  void CreateResultsTable(int32_t missionType) override {
    if (gScreenMakers.resultsTable != nullptr) gScreenMakers.resultsTable(missionType);
  }
  bool HasResultsTable(int32_t missionType) override { return FindResults(missionType) != nullptr; }
  bool SetResultsCell(int32_t missionType, int32_t valueKind, int32_t row, float value, const char* text,
                      int32_t port) override {
    cDisplayObject* table = FindResults(missionType);
    // The table is found first and then handed to the maker's function, so a cell is written only
    // when both the table and that function exist.
    return table != nullptr && gScreenMakers.setResultsCell != nullptr &&
           gScreenMakers.setResultsCell(table, valueKind, row, value, text, port);
  }
  bool ShowResultsTable(int32_t missionType) override {
    cDisplayObject* table = FindResults(missionType);
    if (table == nullptr) return false;
    table->SetVisible(true);
    return true;
  }
  bool CreateTaskList() override {
    if (gScreenMakers.taskList == nullptr) return false;
    // The result says whether a list was made; the pointer itself is not kept, and ShowTaskList
    // finds the page again by its id.
    return gScreenMakers.taskList() != nullptr;
  }
  bool ShowTaskList(bool show) override {
    DisplayManager* display = DisplayManager::Get();
    // Looked up on every call because the page belongs to the display manager and may be gone
    // since the last one.
    cDisplayObject* page = display != nullptr ? display->FindObject(kTaskListId) : nullptr;
    if (page == nullptr) return false;
    page->SetVisible(show);
    // The fades are stopped on hiding only, after the page has been made invisible.
    if (!show && gScreenMakers.stopTaskListFades != nullptr) gScreenMakers.stopTaskListFades(page);
    return true;
  }

  // ---- The notices and the gauges ----
  void ShowNoticeText(const char* text, int32_t kind) override {
    for (int32_t v = 0; v < HudViewportCount(); ++v) {
      if (cHudNotices* notices = NoticesOf(v)) notices->ShowMessage(text, kind);
    }
  }
  void ShowNoticeId(int32_t stringId, int32_t kind) override {
    const StringTable* table = GetStringTable();
    // An id without a string is dropped before the loop, so no viewport gets an empty notice.
    if (table == nullptr || table->GetString(stringId) == nullptr) return;
    for (int32_t v = 0; v < HudViewportCount(); ++v) {
      if (cHudNotices* notices = NoticesOf(v)) notices->ShowString(static_cast<uint32_t>(stringId), kind);
    }
  }
  void ResetNotices() override {
    for (int32_t v = 0; v < HudViewportCount(); ++v) {
      if (cHudNotices* notices = NoticesOf(v)) notices->Reset();
    }
  }
  void AnnounceRecord(const char* text) override {
    cHudNotices* notices = NoticesOf(0);
    // The log line takes at most 64 characters of the text and writes an empty one for null. It is
    // written even when viewport 0 has no notices, and says so.
    DebugPrintf("HUD: record notice \"%.64s\"%s\n", text != nullptr ? text : "",
                notices != nullptr ? "" : ": no notices");
    if (notices != nullptr) notices->ShowMessage(text, 5);
  }
  int32_t ShowIconMessage(int32_t viewport, int32_t stringIndex, const char* frame, int32_t iconKind) override {
    cHudNotices* notices = NoticesOf(viewport);
    // A negative index is refused before the cast, which would turn -1 into 65535. The number
    // returned is the one HideIconMessage and IsIconMessageCurrent take; -1 means nothing was
    // shown.
    return notices != nullptr && stringIndex >= 0
               ? notices->ShowIconMessage(static_cast<uint16_t>(stringIndex), frame, iconKind)
               : -1;
  }
  void HideIconMessage(int32_t viewport, int32_t number) override {
    if (cHudNotices* notices = NoticesOf(viewport)) notices->HideIconMessage(number);
  }
  bool IsIconMessageCurrent(int32_t viewport, int32_t number) override {
    const cHudNotices* notices = NoticesOf(viewport);
    // The message is current while the bar is in view, with target 0, and the counter still equals
    // its number. A newer message changes the counter, and the -1 of a failed ShowIconMessage is
    // refused by the range test.
    return notices != nullptr && number >= 0 && notices->mBarTarget == 0.0f && notices->mIconCounter == number;
  }
  void HidePrompts() override {
    for (int32_t v = 0; v < HudViewportCount(); ++v) {
      if (cHudNotices* notices = NoticesOf(v)) notices->HidePrompt();
    }
  }
  bool AreNoticesBusy(int32_t viewport) override {
    const cHudNotices* notices = NoticesOf(viewport);
    return notices != nullptr && notices->IsBusy();
  }
  void SetLapsCounter(int32_t viewport, int32_t count) override {
    if (cHudLapsBar* bar = ElementOf<cHudLapsBar>(viewport, kHudLapsBar)) bar->SetCounter(count);
  }
  void ShowSplitTime(int32_t viewport, float difference) override {
    if (cHudLapsBar* bar = ElementOf<cHudLapsBar>(viewport, kHudLapsBar)) bar->ShowSplitTime(difference);
  }
  void EndBailView(int32_t viewport) override {
    if (Hud* hud = GetViewportHud(viewport)) hud->EndBailView();
  }
  bool ShowElement(int32_t viewport, int32_t slot, bool immediate) override {
    Hud* hud = GetViewportHud(viewport);
    // GetElement comes first, so an empty slot or an index outside 0..16 answers false here before
    // ShowElement is called.
    return hud != nullptr && hud->GetElement(slot) != nullptr && hud->ShowElement(slot, immediate);
  }
  bool HideElement(int32_t viewport, int32_t slot, bool immediate) override {
    Hud* hud = GetViewportHud(viewport);
    // The hide adds to the slot's count, so a caller that hides an element has to show it once for
    // each hide.
    return hud != nullptr && hud->GetElement(slot) != nullptr && hud->HideElement(slot, immediate);
  }
  bool SetScoreWatcherScore(int32_t viewport, int32_t value) override {
    cHudScoreWatcherBar* bar = ElementOf<cHudScoreWatcherBar>(viewport, kHudScoreWatcherBar);
    if (bar == nullptr) return false;
    bar->SetScore(value);
    return true;
  }
  bool SetBonusScorePlayers(int32_t viewport, int32_t count) override {
    cHudBonusGameScores* table = ElementOf<cHudBonusGameScores>(viewport, kHudBonusGameScores);
    // False covers a missing table as well as a count that Build refuses.
    return table != nullptr && table->Build(count);
  }
  bool SetBonusScore(int32_t viewport, int32_t player, float score) override {
    cHudBonusGameScores* table = ElementOf<cHudBonusGameScores>(viewport, kHudBonusGameScores);
    return table != nullptr && table->SetPlayerScore(player, score);
  }
  bool SetScrollListText(int32_t viewport, const char* text) override {
    cHudScrollList* list = ScrollListOf(viewport);
    // Null text is refused here, so the list keeps its present items; HideScrollList is the call
    // that takes it away.
    if (list == nullptr || text == nullptr) return false;
    list->SetItems(text);
    return true;
  }
  bool HideScrollList(int32_t viewport) override {
    cHudScrollList* list = ScrollListOf(viewport);
    if (list == nullptr) return false;
    list->Hide();
    return true;
  }

 private:
  static constexpr const char* kTaskListId = "ID_DEPORTATION_LIST";
  static cDisplayObject* FindResults(int32_t missionType) {
    // Every results call goes through this lookup, so without a finder function HasResultsTable,
    // SetResultsCell and ShowResultsTable all answer false.
    return gScreenMakers.findResultsTable != nullptr ? gScreenMakers.findResultsTable(missionType) : nullptr;
  }
};

// The address of this one object also serves as its identity: RemoveHudHooks compares against it.
// HudPlayerOps reads the fade state through it.
HudFrameHooks gHooks;

}  // namespace

void SetHudScreenMakers(const HudScreenMakers* makers) {
  // The set is copied, so the caller's structure need not outlive the call. Null puts back an
  // empty set, after which the results and task-list calls do nothing or answer false.
  gScreenMakers = makers != nullptr ? *makers : HudScreenMakers();
}

namespace {

// The player's view of its viewport's HUD: the screen fade and the ZF
// gauge's combo display; the results element and the message slot stay
// quiet.
class HudPlayerOps : public PlayerHudOps {
 public:
  int32_t GetFadeState(int32_t viewport) override { return gHooks.GetFadeState(viewport); }
  // The combo calls below do nothing without a gauge, so this is how the player's code can tell a
  // missing gauge from one that shows no combo.
  bool HasComboGauge(int32_t viewport) override { return GaugeOf(viewport) != nullptr; }
  void StartCombo(int32_t viewport) override {
    if (cHudZFGauge* gauge = GaugeOf(viewport)) gauge->StartCombo();
  }
  void ExtendCombo(int32_t viewport, int32_t amount) override {
    if (cHudZFGauge* gauge = GaugeOf(viewport)) gauge->ExtendCombo(amount);
  }
  void EndCombo(int32_t viewport, bool crashed) override {
    if (cHudZFGauge* gauge = GaugeOf(viewport)) gauge->EndCombo(crashed);
  }
  bool IsComboShown(int32_t viewport) override {
    const cHudZFGauge* gauge = GaugeOf(viewport);
    // False has two meanings, no gauge or no combo on it, which is why Hud::CanShowUnlockNotice
    // checks for the gauge itself first.
    return gauge != nullptr && gauge->IsComboShown();
  }
  // A banked combo: the cross goes.
  void ClearComboShown(int32_t viewport) override {
    if (cHudZFGauge* gauge = GaugeOf(viewport)) gauge->mComboFailed = 0;
  }
  void SetComboLost(int32_t viewport, bool lost) override {
    // Writes the same flag that ClearComboShown resets, so the later of the two calls wins.
    if (cHudZFGauge* gauge = GaugeOf(viewport)) gauge->mComboFailed = lost ? 1 : 0;
  }
  void ResetCombo(int32_t viewport) override {
    if (cHudZFGauge* gauge = GaugeOf(viewport)) gauge->ResetCombo();
  }
  void UpdateCombo(int32_t viewport, float dt) override {
    if (cHudZFGauge* gauge = GaugeOf(viewport)) gauge->UpdateCombo(dt);
  }
  // The player's result clears the rows of its viewport's trick display.
  void FlagResults(int32_t viewport) override {
    // Raises a request flag on the trick display; no row is cleared within this call.
    if (cHudTrickDisplay* tricks = TricksOf(viewport)) tricks->mClearRequest = 1;
  }
};

HudPlayerOps gPlayerOps;

}  // namespace

void InstallHudHooks() {
  // Both tables point at static objects, so nothing is allocated here and a repeated call sets the
  // same two addresses again.
  SetHudHooks(&gHooks);
  SetPlayerHudOps(&gPlayerOps);
}

void RemoveHudHooks() {
  // Each table is reset only while it still holds our object, so hooks that someone else installed
  // in the meantime stay in place, and the two are judged separately.
  if (&GetHudHooks() == &gHooks) SetHudHooks(nullptr);
  if (&GetPlayerHudOps() == &gPlayerOps) SetPlayerHudOps(nullptr);
}

Hud* GetViewportHud(int32_t viewport) {
  // The viewport hooks reach the HUD through this function, so this range test covers them: an
  // index outside 0..3 gives null and the hook takes its path for a missing element.
  if (viewport < 0 || viewport >= Hud::kMaxViewports) return nullptr;
  const Viewport* view = GetWorldRenderHost().GetViewport(viewport);
  // The checked cast gives null both for a viewport without a HUD and for a display object of
  // another type. Nothing is stored, so a HUD that has been replaced is picked up on the next
  // call.
  return view != nullptr ? dynamic_cast<Hud*>(view->GetHud()) : nullptr;
}
