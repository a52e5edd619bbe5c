// Hud: the heads-up display of one viewport. It owns seventeen element slots
// (slot i always holds an element of kind i), decided once at construction
// from the mission type, the game-mode word and the session switches; it
// hides and shows them with nested per-slot hide counts, slides them off and
// on screen in single view (0.5 s, linear) and switches them at once in
// split screen, and keeps the mission-bar rows stacked through
// HudMessageSlot at every render.
//
// Rules:
// - Slot indices outside 0..16 are refused with a message; an empty slot
//   (an element not built, or not wanted) is skipped by every operation.
// - A hide count never goes below 0; a slot hidden before HideAll stays
//   hidden after ShowAll.
// - The scroll list and the credits roll would live on the display manager's
//   page; every other element is a child of the Hud, drawn in slot order.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cRect.h"
#include "gui/display/Display.h"

class Player;
class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cDSJitter;
class cDSSlide;
class cHudAftertouchIcon;
class HudEventRelay;

enum HudSlotIndex : int32_t {
  kHudTopCinemaBar = 0,
  kHudBottomCinemaBar = 1,
  kHudNitroGauge = 2,
  kHudStatsTable = 3,
  kHudBonusGameScores = 4,
  kHudZFGauge = 5,
  kHudLapsBar = 6,
  kHudScrollList = 7,
  kHudCountdown = 8,
  kHudRadar = 9,
  kHudScoreWatcherBar = 10,
  kHudItemCollectBar = 11,
  kHudTrickDisplay = 12,
  kHudScreenFade = 13,
  kHudNotices = 14,
  kHudPlayerItemBar0 = 15,
  kHudPlayerItemBar1 = 16,
  kHudSlotCount = 17,
};

struct HudSlot {
  enum : int32_t { kEmpty = 0, kShown = 1, kHidden = 2, kSlidingIn = 3, kSlidingOut = 4 };
  int32_t mCurrent = kEmpty;
  int32_t mTarget = kEmpty;
  int32_t mHideCount = 0;
  cRect mShownRect{0.0f, 0.0f, 0.0f, 0.0f};
  cRect mHiddenRect{0.0f, 0.0f, 0.0f, 0.0f};
  cDisplayObject* mpElement = nullptr;
  cDSSlide* mpSlide = nullptr;
};

class Hud : public cDisplayObject {
 public:
  static constexpr int32_t kMaxViewports = 4;
  static constexpr float kSlideSeconds = 0.5f;
  // Hide edges.
  enum : int32_t { kEdgeNone = 0, kEdgeTop = 2, kEdgeBottom = 3, kEdgeLeft = 4, kEdgeRight = 5 };

  // Null (with a message) for a viewport outside 0..3.
  static Hud* Create(int32_t viewport);
  explicit Hud(int32_t viewport);
  ~Hud() override;

  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;

  // Whether the mission type, game mode and switches call for the slot's
  // element (whether or not that element is built yet).
  static bool WantsElement(int32_t slot);
  // False for a slot outside 0..16.
  bool CreateElement(int32_t slot);
  bool ShowElement(int32_t slot, bool immediate);
  bool HideElement(int32_t slot, bool immediate);
  void HideAll(bool immediate);
  void ShowAll(bool immediate);
  bool IsElementHidden(int32_t slot) const;
  void RefreshMessageSlotFlags();
  void UpdateSlotTransitions();

  // The slot's element, or null (also for a slot outside 0..16).
  cDisplayObject* GetElement(int32_t slot) const;
  const HudSlot* GetSlot(int32_t slot) const;
  template <typename T>
  T* GetElementAs(int32_t slot) const {
    return dynamic_cast<T*>(GetElement(slot));
  }
  Player* GetViewportPlayer() const;
  bool IsTopRow() const;
  bool IsLeftColumn() const;
  bool IsSplitScreen() const { return mSplitScreen != 0; }
  // SessionViewports::HideAllHud / ShowAllHud.
  void SetHudOn(bool on);
  cHudAftertouchIcon* GetAftertouchIcon() const { return mpAftertouch; }

  // ---- The bail view, overlays and events ----
  // The player-events listener on the viewport player's events 5, 4 and 6,
  // and the trick display attached to the same player.
  // The player the viewport is given (null: the one it follows now).
  void SubscribePlayerEvents(Player* player = nullptr);
  void UnsubscribePlayerEvents();
  void OnPlayerEvent(uint32_t eventId, uint32_t playerNumber, uint32_t value);
  void OnSessionEvent(int32_t eventId, intptr_t value);
  // Leaves the bail view at once, without slides.
  void EndBailView();
  bool CanShowUnlockNotice() const;
  void UpdateBailView();
  void UpdateSplitScreenFade(float dt);
  void UpdateReplayIcon(float dt);
  // The story-mode reminder to open the level's briefing (dt: seconds).
  void UpdateTaskReminder(float dt);
  // Its cycle with the conditions already judged.
  void StepTaskReminder(float dt, bool wanted);
  bool IsTaskReminderShown() const { return mReminderShown != 0; }
  float GetTaskReminderWait() const { return mReminderWait; }
  float GetTaskReminderShowTime() const { return mReminderShowTime; }
  bool IsBailView() const { return mBailView != 0; }
  float GetSplitFade() const { return mSplitFade; }
  cButtonLegend* GetLegend() const { return mpLegend; }
  cDOWidget* GetReplayIcon() const { return mpReplayIcon; }
  cDOLabel* GetReplayText() const { return mpReplayText; }
  cDSJitter* GetReplayJitter() const { return mpReplayJitter; }
  bool IsItemBarHeld(int32_t bar) const { return bar >= 0 && bar < 2 && mItemBarHeld[bar] != 0; }
  // Session event 19 in the stunt fight: the caption by the game mode's state.
  void UpdateStuntFightText();
  cDOLabel* GetStuntCaption() const { return mpStuntCaption; }
  const char* GetStuntCaptionText() const { return mCaptionText; }

 private:
  void Init();
  void CreateStuntFightText();
  void CreateAftertouchIcon();
  // Whether the task reminder may run this update.
  bool TaskReminderWanted() const;
  void PlaceShown(HudSlot& slot, bool visible);
  void PlaceHidden(HudSlot& slot);
  static void Stop(HudSlot& slot);
  static void StartSlide(HudSlot& slot, const cRect& to);

  HudSlot mSlots[kHudSlotCount];
  uint32_t mBailView = 0;
  int32_t mViewport = 0;
  cHudAftertouchIcon* mpAftertouch = nullptr;
  uint32_t mHudOn = 1;
  uint32_t mSplitScreen = 0;
  uint32_t mLegendWanted = 1;
  uint32_t mCaptionWanted = 0;
  uint32_t mAftertouchWanted = 1;
  float mTextScale = 1.0f;
  float mSplitFade = 1.0f;
  uint32_t mItemBarHeld[2] = {};
  cDOLabel* mpDebugLabel = nullptr;
  // The bail view's overlays and listeners (HudBailView.cpp).
  void CreateOverlays();
  // Slot 12, with the switches split screen and mission type 12 clear.
  cDisplayObject* CreateTrickDisplay();
  void DestroyListeners();
  cButtonLegend* mpLegend = nullptr;
  cDOWidget* mpReplayIcon = nullptr;
  cDOLabel* mpReplayText = nullptr;
  cDSJitter* mpReplayJitter = nullptr;
  float mReplayFlicker = 0.0f;
  float mReplayFlickerPeriod = 0.05f;
  uint32_t mLegendRefresh = 0;
  // The bail legend's buttons last said in the log: bit 0 A, bit 1 B.
  uint32_t mLegendLogged = 0;
  HudEventRelay* mpPlayerListener = nullptr;
  HudEventRelay* mpSessionListener = nullptr;
  Player* mpSubscribed = nullptr;
  cDOLabel* mpStuntCaption = nullptr;
  char mCaptionText[52] = {};
  int32_t mReminderId = -1;
  uint32_t mReminderShown = 0;
  float mReminderWait = 0.0f;
  float mReminderShowTime = 10.0f;
};
