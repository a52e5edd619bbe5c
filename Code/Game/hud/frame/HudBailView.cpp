// Hud: the bail view (gauges out, cinema bars in while the rider crashes or
// the replay plays), its legend, the split-screen fade, the replay icon, the
// session and player events and the unlock-notice gate.
#include <cstdint>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"
#include "audio/GameSoundSystem.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "hud/elements/Elements.h"
#include "hud/frame/Hud.h"
#include "hud/gauges/Gauges.h"
#include "hud/layout/Layout.h"
#include "hud/tricks/Tricks.h"
#include "world/mapentity/MapEntities.h"

// The Hud's listener on the session's and the player's events.
class HudEventRelay : public PlayerEventListener, public SessionListener {
 public:
  // The relay keeps a plain pointer to the Hud and forwards both kinds of event to it, so the Hud
  // has to outlive the relay. One relay is made for the player's events and another for the
  // session's, which lets the player one be moved or dropped without touching the session
  // subscriptions.
  explicit HudEventRelay(Hud* hud) : mpHud(hud) {}
  void Invoke(uint32_t eventId, uint32_t playerNumber, uint32_t value) override {
    mpHud->OnPlayerEvent(eventId, playerNumber, value);
  }
  void OnSessionEvent(int32_t eventId, intptr_t value) override { mpHud->OnSessionEvent(eventId, value); }

 private:
  Hud* mpHud;
};

namespace {

// Slots that UpdateBailView hides on entering the bail view and shows again on leaving. Hides are
// counted per slot, so both directions, and EndBailView, have to walk this same list or a count is
// left unbalanced.
constexpr int32_t kGameplaySlots[] = {kHudNitroGauge, kHudLapsBar,        kHudScoreWatcherBar, kHudItemCollectBar,
                                      kHudRadar,      kHudPlayerItemBar0, kHudPlayerItemBar1};
// The gameplay slots plus the two cinema bars, that is, everything UpdateBailView sets moving. The
// legend waits for these, so a slot added to kGameplaySlots belongs here too.
constexpr int32_t kSlidingSlots[] = {kHudNitroGauge,      kHudLapsBar,        kHudScoreWatcherBar,
                                     kHudItemCollectBar,  kHudRadar,          kHudTopCinemaBar,
                                     kHudBottomCinemaBar, kHudPlayerItemBar0, kHudPlayerItemBar1};
// The gameplay slots plus the ZF gauge, without the cinema bars, which the fade leaves at their
// own alpha.
constexpr int32_t kFadeSlots[] = {kHudNitroGauge, kHudLapsBar, kHudScoreWatcherBar, kHudItemCollectBar,
                                  kHudRadar,      kHudZFGauge, kHudPlayerItemBar0,  kHudPlayerItemBar1};
// Subscribing and unsubscribing both walk this list, so an event added here is released as well.
// kRespotPrompt is delivered but falls to the default case of OnPlayerEvent.
constexpr int32_t kPlayerEvents[] = {PlayerEvents::kRunEnded, PlayerEvents::kRespotPrompt, PlayerEvents::kSplitTime};
constexpr int32_t kSessionEvents[] = {11, 7, 19};
constexpr int32_t kSessionObjectivePassed = 7;
constexpr int32_t kSessionViewportFlagChanged = 11;
constexpr int32_t kSessionStuntFight = 19;
constexpr float kTaskReminderWait = 60.0f;  // seconds between reminders
constexpr float kTaskReminderShow = 5.0f;   // seconds each later one stays
constexpr int32_t kLegendA = 7, kLegendB = 6, kLegendLeftTrigger = 2, kLegendRightTrigger = 3;

// Gives -1 when there is no string table, so a caller that narrows the index has to test for a
// negative value first.
int32_t StringId(const char* name) {
  StringTable* table = GetStringTable();
  return table != nullptr ? table->FindIndexByName(name) : -1;
}

GameSoundSystem* Sound() { return GetGameSoundSystem(); }

}  // namespace

cDisplayObject* Hud::CreateTrickDisplay() {
  cHudTrickDisplay* display = new (std::nothrow) cHudTrickDisplay(mViewport);
  if (display == nullptr) return nullptr;
  // In single view the display keeps the settings from its own constructor. Split screen clears
  // three switches, and mission type 12 clears the subtotal as well, but only together with split
  // screen.
  if (mSplitScreen != 0) {
    display->mBloodOn = 0;
    display->mXraysOn = 0;
    display->mBailSummaryOn = 0;
    if (GetGameSetup().mMissionType == 12) display->mSubtotalOn = 0;
  }
  return display;
}

void Hud::CreateOverlays() {
  mpReplayIcon = CreateSpriteWidget(526.0f, 84.0f, 64.0f, 64.0f, "ID_REPLAYICON", "gui/film", nullptr);
  // AddChild can refuse the object, and until it succeeds the object still belongs to this
  // function. Each overlay is therefore deleted and its member set back to null on refusal, and
  // the update methods test the member before use.
  if (mpReplayIcon != nullptr && !AddChild(mpReplayIcon, 0)) {
    delete mpReplayIcon;
    mpReplayIcon = nullptr;
  }
  if (mpReplayIcon != nullptr) mpReplayIcon->SetVisible(false);
  mpReplayText = CreateTextLabel(526.0f, 81.0f, 64.0f, 64.0f, 1, 0.85f, "R", "ID_REPLAYTEXT");
  if (mpReplayText != nullptr) {
    if (cDSText* text = mpReplayText->mpTextStrategy) {
      // Both colours get the same value, so the letter has one flat colour from top to bottom.
      text->mTopColour = text->mBottomColour = cARGB(0.949f, 0.863f, 0.663f, 1.0f);
      text->mLayout = 0x11;
    }
    mpReplayText->SetVisible(false);
    if (!AddChild(mpReplayText, 0)) {
      delete mpReplayText;
      mpReplayText = nullptr;
    }
  }
  if (mpReplayText != nullptr) {
    cDSJitter* jitter = new (std::nothrow) cDSJitter();
    if (jitter != nullptr) {
      // The jitter starts disabled; UpdateReplayIcon switches it on while a replay plays and off
      // again afterwards.
      jitter->mEnabled = 0;
      jitter->mOffsetX = jitter->mOffsetY = 0.0f;
      jitter->mAmplitudeX = 0.01f;
      jitter->mAmplitudeY = 0.1f;
      jitter->mPeriod = 0.05f;
      jitter->mState = 2;
      jitter->mStop = 0.0f;
      jitter->mHold = 0;
      jitter->mRestart = 1;
      jitter->mRising = 1;
      // The pointer is kept in mpReplayJitter only once the label has accepted the strategy, so
      // UpdateReplayIcon cannot reach a deleted one.
      if (mpReplayText->AddStrategy(jitter, 0)) {
        mpReplayJitter = jitter;
      } else {
        delete jitter;
      }
    }
  }
  if (mLegendWanted != 0) {
    mpLegend = new (std::nothrow) cButtonLegend(this);
    if (mpLegend != nullptr && !AddChild(mpLegend, 0)) {
      delete mpLegend;
      mpLegend = nullptr;
    }
    if (mpLegend != nullptr) {
      // The four entries are set up switched off, and UpdateBailView turns them on. The left
      // trigger is given -1 in place of a string index, so the SLOWMO text comes from the right
      // trigger's entry, placed beside it at the same height.
      mpLegend->SetEntry(kLegendA, StringId("RESPOT"), false);
      mpLegend->SetEntry(kLegendLeftTrigger, -1, false);
      mpLegend->SetEntry(kLegendRightTrigger, StringId("SLOWMO"), false);
      mpLegend->SetEntry(kLegendB, StringId("REPLAY"), false);
      mpLegend->SetEntryPosition(kLegendLeftTrigger, -0.9f, -0.85f);
      mpLegend->SetEntryPosition(kLegendRightTrigger, -0.776f, -0.85f);
    }
  }
  // The HUD switch decides over the caption and the aftertouch icon only; the replay icon, the
  // legend and the session listener do not depend on it.
  if (mHudOn != 0) {
    if (mCaptionWanted != 0) CreateStuntFightText();
    if (mAftertouchWanted != 0) CreateAftertouchIcon();
  }
  mpSessionListener = new (std::nothrow) HudEventRelay(this);
  if (mpSessionListener != nullptr) {
    // One relay serves all three session events, so DestroyListeners has to unsubscribe it from
    // each of them before deleting it.
    for (int32_t event : kSessionEvents) GetGameSession().Subscribe(event, mpSessionListener);
  }
}

void Hud::CreateStuntFightText() {
  mpStuntCaption = new (std::nothrow) cDOLabel(cRect(-1.0f, 0.2f, 2.0f, 0.3f), "ID_STUNTTEXT", 0.85f * mTextScale, 0);
  if (mpStuntCaption == nullptr) return;
  strnformat(mCaptionText, sizeof(mCaptionText), "Stunt Fight");
  mpStuntCaption->SetText(mCaptionText);
  if (cDSText* text = mpStuntCaption->mpTextStrategy) {
    text->SetFontRegister(1);
    text->mLayout = 1;
    text->mTopColour = text->mBottomColour = cARGB(0.847f, 0.886f, 0.886f, 1.0f);
    text->SetTextSize(0.85f * mTextScale);
  }
  // The caption is built with a starting text but hidden; it comes into view when session event 19
  // reaches UpdateStuntFightText in state 2, 4 or 5.
  mpStuntCaption->SetVisible(false);
  if (!AddChild(mpStuntCaption, 0)) {
    delete mpStuntCaption;
    mpStuntCaption = nullptr;
  }
}

void Hud::CreateAftertouchIcon() {
  mpAftertouch = new (std::nothrow) cHudAftertouchIcon(mViewport);
  if (mpAftertouch != nullptr && !AddChild(mpAftertouch, 0)) {
    delete mpAftertouch;
    mpAftertouch = nullptr;
  }
}

void Hud::DestroyListeners() {
  UnsubscribePlayerEvents();
  if (mpSessionListener != nullptr) {
    // The unsubscribing comes before the delete, otherwise the session would be left holding a
    // pointer to a dead listener.
    for (int32_t event : kSessionEvents) GetGameSession().Unsubscribe(event, mpSessionListener);
    delete mpSessionListener;
    mpSessionListener = nullptr;
  }
}

void Hud::SubscribePlayerEvents(Player* player) {
  // With neither a given player nor one in the viewport the call returns before anything is
  // changed, so an earlier subscription stays in place.
  if (player == nullptr) player = GetViewportPlayer();
  if (player == nullptr) return;
  // A second subscribe (a new driver without the old one let go) moves the
  // listener instead of leaving it on two players.
  if (mpPlayerListener != nullptr) UnsubscribePlayerEvents();
  mpPlayerListener = new (std::nothrow) HudEventRelay(this);
  if (mpPlayerListener == nullptr) return;
  for (int32_t event : kPlayerEvents) player->GetEvents().AddListener(event, mpPlayerListener);
  // Remembered because the viewport may follow another player later; UnsubscribePlayerEvents and
  // OnPlayerEvent work from this pointer. The trick display is attached to the same player so that
  // both are released together.
  mpSubscribed = player;
  if (cHudTrickDisplay* tricks = GetElementAs<cHudTrickDisplay>(kHudTrickDisplay)) tricks->AttachPlayer(player);
}

void Hud::UnsubscribePlayerEvents() {
  if (mpPlayerListener == nullptr) return;
  // The player the listener was put on, which the viewport may have let go.
  if (Player* player = mpSubscribed) {
    // The stored player is used directly here, so this has to run while that player still exists.
    // The listener comes off every event before it is deleted below.
    for (int32_t event : kPlayerEvents) player->GetEvents().RemoveListener(event, mpPlayerListener);
    if (cHudTrickDisplay* tricks = GetElementAs<cHudTrickDisplay>(kHudTrickDisplay)) tricks->DetachPlayer(player);
  }
  delete mpPlayerListener;
  mpPlayerListener = nullptr;
  mpSubscribed = nullptr;
}

void Hud::OnPlayerEvent(uint32_t eventId, uint32_t playerNumber, uint32_t) {
  // An event is accepted only when its number matches the subscribed player's, or the viewport
  // player's when nobody is subscribed, so news of another player does not reach this viewport's
  // elements.
  const Player* player = mpSubscribed != nullptr ? mpSubscribed : GetViewportPlayer();
  if (player == nullptr || static_cast<int32_t>(playerNumber) != player->mPlayerNumber) return;
  switch (static_cast<int32_t>(eventId)) {
    case PlayerEvents::kRunEnded:
      if (cHudNotices* notices = GetElementAs<cHudNotices>(kHudNotices)) notices->HidePrompt();
      if (GameSoundSystem* sound = Sound()) sound->SetSlowmoHeartLoop(false);
      return;
    case PlayerEvents::kSplitTime:
      // The gap is read from the player, not from the event's value, which this method ignores.
      if (cHudLapsBar* laps = GetElementAs<cHudLapsBar>(kHudLapsBar)) laps->ShowSplitTime(player->mSplitGap);
      return;
    default: return;
  }
}

void Hud::UpdateStuntFightText() {
  GameMode* mode = GameMode::GetCurrent();
  // The caption is null when it was not wanted, when the HUD was off at creation or when building
  // it failed, so the event is dropped in those cases.
  if (mpStuntCaption == nullptr || mode == nullptr) return;
  // The 52-byte caption takes a long localised text cut at a character.
  switch (mode->GetState()) {
    case 2: strnformat(mCaptionText, sizeof(mCaptionText), "    %s   ", HudText("MP_GO_VERB")); break;
    case 3: mpStuntCaption->SetVisible(false); return;
    case 4:
      strnformat(mCaptionText, sizeof(mCaptionText), "%s : %d", HudText("MP_SCORE_TO_PASS"), mode->GetScoreToPass());
      break;
    case 5: {
      const Player* turn = static_cast<const Player*>(mode->GetCurrentPlayer());
      // Player numbers count from 0 and the caption from 1: mPlayerNumber 1 is written as 2.
      // Without a current player the number 1 is written.
      strnformat(mCaptionText, sizeof(mCaptionText), "%s %d", HudText("MP_PLAYER_NOUN"),
                 turn != nullptr ? turn->mPlayerNumber + 1 : 1);
      break;
    }
    // A state without a text of its own leaves the caption as it is, both its words and its
    // visibility.
    default: return;
  }
  mpStuntCaption->SetText(mCaptionText);
  mpStuntCaption->SetVisible(true);
}

void Hud::OnSessionEvent(int32_t eventId, intptr_t value) {
  if (eventId == kSessionStuntFight) {
    UpdateStuntFightText();
    return;
  }
  if (eventId == kSessionObjectivePassed) {
    const ObjectiveList* list = GetObjectiveList();
    // Mended: an index the list does not hold is ignored.
    if (list == nullptr || value < 0 || value >= list->GetCount()) return;
    // The range was tested on the full-width value above, before this narrowing cast, so a large
    // value cannot wrap round into a valid index.
    const Objective* objective = list->GetObjective(static_cast<int32_t>(value));
    cHudNotices* notices = GetElementAs<cHudNotices>(kHudNotices);
    if (objective != nullptr && notices != nullptr) notices->ShowObjectivePassed(objective->mShortDescription);
    return;
  }
  if (eventId != kSessionViewportFlagChanged || value < 0 || value > 1) return;
  const int32_t i = static_cast<int32_t>(value);
  const bool set = GetGameSession().Viewports().GetViewportFlag(i) != 0;
  // The value is the viewport index, 0 or 1, and also picks the item bar. mItemBarHeld records
  // that this handler holds one hide on that bar, so repeated events with an unchanged flag do
  // nothing. Two events with the flag clear add one hide, and the next event with it set takes
  // that one away, leaving hides from other callers counted.
  if (set && mItemBarHeld[i] != 0) {
    ShowElement(kHudPlayerItemBar0 + i, true);
    mItemBarHeld[i] = 0;
  } else if (!set && mItemBarHeld[i] == 0) {
    HideElement(kHudPlayerItemBar0 + i, true);
    mItemBarHeld[i] = 1;
  }
}

void Hud::UpdateBailView() {
  TrickDisplayQueries& queries = GetTrickDisplayQueries();
  const Player* player = GetViewportPlayer();
  // A crashed vehicle, a rider who is down or a playing replay each open the view. The replay test
  // stands outside the player test, so a replay opens it even for a viewport without a player.
  const bool bail = (player != nullptr && (queries.IsVehicleCrashed(player) || queries.IsRiderDown(player))) ||
                    queries.IsReplayPlaying();
  GameSoundSystem* sound = Sound();
  // mBailView makes the two branches run once per change. Without it every update would add
  // another hide to the gameplay slots, and one pass of shows on leaving would not bring them
  // back.
  if (!bail && mBailView != 0) {
    if (sound != nullptr) sound->PlaySlowmo(false);
    for (int32_t slot : kGameplaySlots) ShowElement(slot, false);
    HideElement(kHudTopCinemaBar, false);
    HideElement(kHudBottomCinemaBar, false);
    mBailView = 0;
    // Holds the legend back until a slide has been seen. The requests just made change the slots'
    // targets, so the scan below normally finds that at once.
    mLegendRefresh = 1;
  } else if (bail && mBailView == 0) {
    if (sound != nullptr) {
      sound->PlaySlowmo(true);
      sound->SetSlowmoHeartLoop(true);
    }
    for (int32_t slot : kGameplaySlots) HideElement(slot, false);
    ShowElement(kHudTopCinemaBar, false);
    ShowElement(kHudBottomCinemaBar, false);
    mBailView = 1;
    mLegendRefresh = 1;
  }
  bool sliding = false;
  for (int32_t slot : kSlidingSlots) {
    const HudSlot& s = mSlots[slot];
    // A slide counts while its progress lies strictly between 0 and 1, so one resting at either
    // end does not hold the legend back.
    if (s.mpSlide != nullptr && s.mpSlide->mTriggered != 0 && s.mpSlide->mProgress > 0.0f &&
        s.mpSlide->mProgress < 1.0f) {
      sliding = true;
    }
    // A slide asked for this update starts at the next transition step.
    if (s.mpElement != nullptr && s.mCurrent != s.mTarget) sliding = true;
  }
  // Seeing movement releases the hold. In that same update sliding is still true, so the entries
  // below are switched off; they come on in a later update, when no listed slot is moving.
  // Example: entering the view sets the flag, the scan sees the bars' new targets and clears it,
  // the legend is off during the slides and A appears after they end.
  if (mLegendRefresh != 0 && sliding) mLegendRefresh = 0;
  if (mpLegend == nullptr || mLegendRefresh != 0) return;
  const bool respot = mBailView != 0 && !sliding;
  // The replay and slow-motion entries need everything the respot entry needs plus an initialised
  // replay, so A can stand alone but B cannot.
  const bool replay = respot && queries.IsReplayInitialised();
  mpLegend->SetEntry(kLegendLeftTrigger, -1, replay);
  mpLegend->SetEntry(kLegendRightTrigger, StringId("SLOWMO"), replay);
  mpLegend->SetEntry(kLegendA, StringId("RESPOT"), respot);
  mpLegend->SetEntry(kLegendB, StringId("REPLAY"), replay);
  // Bit 0 is A and bit 1 is B, so both together give 3. Comparing with the last logged value
  // writes a line on a change and not on every update.
  const uint32_t shown = (respot ? 1u : 0u) | (replay ? 2u : 0u);
  if (shown != mLegendLogged) {
    mLegendLogged = shown;
    DebugPrintf("HUD: viewport %d bail legend:%s%s%s\n", static_cast<int>(mViewport), respot ? " A respot" : "",
                replay ? ", B replay" : "", shown == 0 ? " hidden" : "");
  }
}

void Hud::EndBailView() {
  // Without this test the shows below would take away hides that the bail view had not added.
  if (mBailView == 0) return;
  if (GameSoundSystem* sound = Sound()) sound->PlaySlowmo(false);
  for (int32_t slot : kGameplaySlots) ShowElement(slot, true);
  HideElement(kHudTopCinemaBar, true);
  HideElement(kHudBottomCinemaBar, true);
  // Dropping the hold lets the next UpdateBailView switch the legend entries off even though no
  // slide is running. If the crash or the replay still holds then, that same update enters the
  // bail view again.
  mLegendRefresh = 0;
  mBailView = 0;
  DebugPrintf("HUD: viewport %d bail view ended at once\n", static_cast<int>(mViewport));
}

void Hud::UpdateSplitScreenFade(float dt) {
  TrickDisplayQueries& queries = GetTrickDisplayQueries();
  const Player* player = GetViewportPlayer();
  const bool down = (player != nullptr && queries.IsRiderDown(player)) || queries.IsReplayPlaying();
  // The fade moves by dt in either direction and keeps its value between updates, so it takes one
  // second from end to end and turns round smoothly. With dt 0.1, a rider down for three updates
  // brings 1.0 to 0.7, and three updates later it is back at 1.0.
  mSplitFade += down ? -dt : dt;
  if (mSplitFade < 0.0f) mSplitFade = 0.0f;
  // The limits also stop time from piling up: after a long stay at 0 the gauges begin to return on
  // the first update after the rider is up.
  if (mSplitFade > 1.0f) mSplitFade = 1.0f;
  for (int32_t slot : kFadeSlots) {
    if (mSlots[slot].mpElement != nullptr) mSlots[slot].mpElement->mAlpha = mSplitFade;
  }
}

void Hud::UpdateReplayIcon(float dt) {
  const bool playing = GetTrickDisplayQueries().IsReplayPlaying();
  if (mpReplayIcon != nullptr) mpReplayIcon->SetVisible(playing);
  if (mpReplayText != nullptr) mpReplayText->SetVisible(playing);
  if (mpReplayJitter != nullptr) mpReplayJitter->mEnabled = playing ? 1 : 0;
  // The aftertouch icon gives way to the replay icon, so its visibility is set here on every
  // update, playing or not.
  if (mpAftertouch != nullptr) mpAftertouch->SetVisible(!playing);
  if (!playing) return;
  mReplayFlicker += dt;
  // The counter goes back to 0 and drops the remainder, so there is at most one new alpha per
  // update. With dt 0.02 and the period 0.05 it reaches 0.06 on the third update and picks a new
  // alpha then.
  if (mReplayFlicker > mReplayFlickerPeriod) {
    mReplayFlicker = 0.0f;
    if (mpReplayText != nullptr) mpReplayText->mAlpha = 0.5f + GetGuiRandom().GetFloat(0.5f);
  }
}

bool Hud::CanShowUnlockNotice() const {
  TrickDisplayQueries& queries = GetTrickDisplayQueries();
  if (GetGameSession().IsMissionRunning() || queries.IsReplayPlaying()) return false;
  if (const cHudNotices* notices = GetElementAs<cHudNotices>(kHudNotices); notices != nullptr && notices->IsBusy())
    return false;
  if (queries.IsVehicleCrashed(GetHudViewportPlayer(0))) return false;
  // The combo label of the ZF gauge, read through the player's HUD hooks.
  if (mSlots[kHudZFGauge].mpElement == nullptr) return false;
  return !GetPlayerHudOps().IsComboShown(mViewport);
}

bool Hud::TaskReminderWanted() const {
  const cInGame* game = GetInGame();
  if (game == nullptr || game->GetSubState() != kInGameRunning) return false;
  if (GetHudSwitches().mGameMode != kGameModeStory || GetGameSession().IsMissionRunning()) return false;
  const int32_t level = GetGameSetup().mLevel;
  GameDataManager* data = GetGameDataManager();
  const ProfileRecord* profile = data != nullptr ? data->GetCurrentProfile() : nullptr;
  // The level indexes the profile's array just below, so it is held to 0..kLevelCount - 1 first.
  if (profile == nullptr || level < 0 || level >= ProfileRecord::kLevelCount) return false;
  if (profile->mTaskReminderSeen[level] != 0) return false;
  const ObjectiveList* list = GetObjectiveList();
  if (list == nullptr || list->GetCount() == 0) return false;
  // Another icon message in view keeps the bar; ours may be re-shown.
  const cHudNotices* notices = GetElementAs<cHudNotices>(kHudNotices);
  // A bar target of 0 means an icon message is in view. It counts as another's unless a reminder
  // is up and the counter still equals its number: with mReminderId 7, a counter of 8 means a
  // newer message has taken the bar.
  const bool otherIcon = notices != nullptr && notices->mBarTarget == 0.0f &&
                         (mReminderShown == 0 || notices->mIconCounter != mReminderId);
  return !otherIcon;
}

void Hud::UpdateTaskReminder(float dt) { StepTaskReminder(dt, TaskReminderWanted()); }

void Hud::StepTaskReminder(float dt, bool wanted) {
  cHudNotices* notices = GetElementAs<cHudNotices>(kHudNotices);
  if (notices == nullptr) return;
  if (wanted) {
    mReminderWait -= dt;
    // The wait runs down first, then the show time. A new Hud starts with wait 0 and show time 10,
    // so if the conditions hold from its first step the reminder appears at once and stays about
    // ten seconds. If they fail even once, the next one comes after 60 seconds and stays about 5.
    if (mReminderWait <= 0.0f && mReminderShowTime >= 0.0f) {
      mReminderShowTime -= dt;
      // A table without the text shows its missing-text mark, as other texts do.
      const int32_t text = StringId("HUD_TASK_REMINDER");
      // The message is asked for again on each update of the show time, and the newest number is
      // kept because the hide below and TaskReminderWanted compare by it.
      mReminderId = notices->ShowIconMessage(static_cast<uint16_t>(text >= 0 ? text : 0xFFFF), "button back", 1);
      mReminderShown = 1;
      return;
    }
    // Reached while waiting as well as after showing, so the negative show time tells that a
    // showing has just run out and a new cycle is due.
    if (mReminderShowTime < 0.0f) {
      mReminderWait = kTaskReminderWait;
      mReminderShowTime = kTaskReminderShow;
    }
  } else {
    mReminderWait = kTaskReminderWait;
    mReminderShowTime = kTaskReminderShow;
  }
  // The hide is sent once per showing, by number, whether the time ran out or the conditions
  // ended.
  if (mReminderShown != 0) {
    notices->HideIconMessage(mReminderId);
    mReminderShown = 0;
  }
}
