// HudHooks: what the session, the in-game state and the players ask of the
// HUD, which stands a floor above the game library. The hud library installs
// its hooks at start-up (HudMessageSlot::Create); until then, and in tests
// that install none, every call is quiet: no HUD is made, nothing fades (the
// fade state reads -1) and hides and shows do nothing.
//
// HudSwitches: the session's switches that decide what a HUD builds and which
// mission-bar rows are in use (the game-mode word, the score-watcher and
// rush-score flags, the per-viewport item-bar flags, the radar switch and the
// mission timer). Written by scripts, map entities and tests; read by the HUD.
//
// Rules:
// - An installed hooks object must outlive its installation; SetHudHooks
//   (null) puts the quiet default back. GetHudHooks never returns null.
// - Viewport indices outside 0..3 are refused by every operation that takes
//   one (the quiet answer).
// - Main thread only.
#pragma once

#include <cstdint>

class Player;
class cDisplayObject;

class HudHooks {
 public:
  static constexpr int32_t kMaxViewports = 4;
  // Screen fade follow-up actions.
  static constexpr int32_t kFadeActionNone = 0;
  static constexpr int32_t kFadeActionContinuePlayer = 1;
  static constexpr int32_t kFadeActionAcknowledge = 2;

  virtual ~HudHooks();

  // ---- Life of a viewport's Hud ----
  // A new Hud for the viewport (the viewport adds it as its child), or null.
  virtual cDisplayObject* CreateHud(int32_t viewport);
  virtual void SubscribeHud(cDisplayObject* hud, Player* player);
  virtual void UnsubscribeHud(cDisplayObject* hud);
  // Viewport 0's Hud lets an unlock notice show (false without a HUD).
  virtual bool CanShowUnlockNotice();
  // The viewport's trick display: the points of its current row (0 without
  // one), and a row value that makes those points blink.
  virtual int32_t GetTrickLinePoints(int32_t viewport);
  virtual void SetTrickLineValue(int32_t viewport, int32_t value);

  // ---- Every viewport's Hud ----
  // Hud::HideAll / Hud::ShowAll (the pause).
  virtual void HideAll(bool immediate);
  virtual void ShowAll(bool immediate);
  // SessionViewports::HideAllHud (false) and ShowAllHud (true): the HUD-on flag
  // with the Hud's visibility.
  virtual void SetHudOn(bool on);
  // cHudCountdown::Trigger on every viewport's countdown.
  virtual void TriggerCountdowns();

  // ---- A viewport's screen fade ----
  // False when the viewport has no fade.
  virtual bool FadeOut(int32_t viewport, int32_t action);
  virtual bool FadeIn(int32_t viewport);
  // 0 idle, 1 fading out, 2 fading in, 3 held dark; -1 without a fade.
  virtual int32_t GetFadeState(int32_t viewport);
  virtual void SetFadeInstant(int32_t viewport, bool instant);
  // The darkness the fade stops at (0..1).
  virtual void SetFadeMaximum(int32_t viewport, float level);

  // ---- The screen centre message (one per session) ----
  virtual void CreateCentreMessage();
  virtual void DestroyCentreMessage();
  // The string of the text table with this name, for five seconds; false
  // for an unknown name or without a message.
  virtual bool ShowCentreString(const char* stringName);
  // The given text for five seconds (it must outlive the message); false
  // without a message.
  virtual bool ShowCentreText(const char* text);

  // ---- The in-game screens ----
  // GameSession::LoadingFinalise: the hidden results table of the mission
  // types that have one (7, 8, 10, 12, 16, 17).
  virtual void CreateResultsTable(int32_t missionType);
  // The mission type's results table: whether the level has it, one cell
  // (false when refused), and its show.
  virtual bool HasResultsTable(int32_t missionType);
  virtual bool SetResultsCell(int32_t missionType, int32_t valueKind, int32_t row, float value, const char* text,
                              int32_t port);
  virtual bool ShowResultsTable(int32_t missionType);
  // The task list page "ID_DEPORTATION_LIST", made hidden; its show, and
  // its hiding with its fades stopped. False without a page.
  virtual bool CreateTaskList();
  virtual bool ShowTaskList(bool show);

  // ---- The notices and the gauges (the HUD's gauges) ----
  // A text of the notices on every viewport (kinds 0 and 1 the prompt line,
  // 2 to 4 the objective line, 5 a record); the text must outlive it.
  virtual void ShowNoticeText(const char* text, int32_t kind);
  // A string of the table by its index on every viewport's notices; by
  // default its text through ShowNoticeText, nothing for an unknown index.
  virtual void ShowNoticeId(int32_t stringId, int32_t kind);
  // The objective line of every viewport's notices cleared (mission start).
  virtual void ResetNotices();
  // A broken record's text on viewport 0's notices.
  virtual void AnnounceRecord(const char* text);
  // The viewport's button-press bar with a text of the string table; the
  // message's number, -1 when none was shown.
  virtual int32_t ShowIconMessage(int32_t viewport, int32_t stringIndex, const char* frame, int32_t iconKind);
  virtual void HideIconMessage(int32_t viewport, int32_t number);
  // The number names the bar in view (or sliding in).
  virtual bool IsIconMessageCurrent(int32_t viewport, int32_t number);
  // Every viewport's prompt line hidden.
  virtual void HidePrompts();
  // The viewport's notices still show or hold something (false without).
  virtual bool AreNoticesBusy(int32_t viewport);
  // The laps bar's smash counter and split time of a viewport.
  virtual void SetLapsCounter(int32_t viewport, int32_t count);
  virtual void ShowSplitTime(int32_t viewport, float difference);

  // ---- A viewport's element slots (the map entities' bars) ----
  // Hud::ShowElement / Hud::HideElement of a slot (nested hide counts);
  // false without the Hud or the slot's element.
  virtual bool ShowElement(int32_t viewport, int32_t slot, bool immediate);
  virtual bool HideElement(int32_t viewport, int32_t slot, bool immediate);
  // Hud::EndBailView: the gauges back and the cinema bars away at once (the
  // failure notice over a crashed player).
  virtual void EndBailView(int32_t viewport);
  // The number the viewport's score-watcher bar shows; false without one.
  virtual bool SetScoreWatcherScore(int32_t viewport, int32_t value);
  // The viewport's bonus-game score table (slot 4): its lines rebuilt for a
  // number of players, and one player's score; false without one.
  virtual bool SetBonusScorePlayers(int32_t viewport, int32_t count);
  virtual bool SetBonusScore(int32_t viewport, int32_t player, float score);
  // The viewport's scroll list (slot 7): its message set, and the panel put
  // away; the slot's show and hide stay the caller's. False without one.
  virtual bool SetScrollListText(int32_t viewport, const char* text);
  virtual bool HideScrollList(int32_t viewport);
};

void SetHudHooks(HudHooks* hooks);
HudHooks& GetHudHooks();

// The pause menu, one per level, in the HUD's screens: made when a level has
// loaded, opened by START for the pad that pressed it. Quiet (nothing made,
// never open) until the hud installs its own; the same rules as HudHooks.
class PauseMenuHooks {
 public:
  virtual ~PauseMenuHooks();
  virtual void Create();
  // Pauses the game and opens the menu for the port; nothing while it is open.
  virtual void Open(int32_t port);
  virtual bool IsOpen();
};

void SetPauseMenuHooks(PauseMenuHooks* hooks);
PauseMenuHooks& GetPauseMenuHooks();

struct HudSwitches {
  static constexpr int32_t kViewportFlags = 6;
  // 0 story, 1 Vedar Odid, 2 free ride, 4 bonus game, 5 multiplayer, 6 credits.
  int32_t mGameMode = 0;
  uint32_t mScoreWatcher = 0;
  uint32_t mRushScore = 0;
  uint32_t mViewportFlags[kViewportFlags] = {};
  uint32_t mRadarEnabled = 0;
  uint32_t mMissionTimerShown = 0;
  // The level has a race (its RaceRecord exists).
  uint32_t mRacePresent = 0;
  // Set one bar before "go" when a race exists.
  uint32_t mRaceStarted = 0;
};

HudSwitches& GetHudSwitches();
// Back to the start values for a new level; the game-mode word, which the
// front end writes before the level starts, is kept.
void ResetHudSwitches();

// The screen fade's follow-up once dark: action 1 continues the viewport's
// player after its result (nothing without a player), action 2 acknowledges
// the result (the vehicle change's fade while one is under way).
void RunFadeFollowUp(int32_t viewport, int32_t action);
