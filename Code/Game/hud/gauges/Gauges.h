// The HUD's gauges wing, its public face: the nitro gauge (slot 2), the ZF
// gauge with the combo display (slot 5), the laps bar (slot 6), the radar
// (slot 9), the notices (slot 14) and the two player item bars (slots 15
// and 16). Each element is built whole in its constructor and reads the
// session, the race record and its viewport's player every frame.
//
// Rules:
// - Code outside this folder (and its tests) includes this header only.
// - A viewport without a player or vehicle leaves every gauge at its last
//   picture; nothing is called through a null player.
// - Session listeners are removed by the destructors; main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cRect.h"
#include "game/session/Session.h"
#include "game/setup/Setup.h"
#include "gui/display/Display.h"

class cDOLabel;
class cDOWidget;
class cDSJitter;
class cDSZoomTransition;
class cHudWarningSign;
class SessionListener;

// ---- Nitro gauge ----------------------------------------------------------------------------
class cHudNitroGauge : public cDisplayObject {
 public:
  static constexpr int32_t kSegments = 21;
  static constexpr int32_t kReducedSegments = 10;
  // Twelve degrees a segment.
  static constexpr float kSegmentAngle = 0.20943952f;
  static constexpr float kBlinkSeconds = 0.1f;
  static constexpr float kNoBalance = -1.9f;

  explicit cHudNitroGauge(int32_t viewport);
  ~cHudNitroGauge() override;
  UpdateResult Update(float dt) override;
  void AdjustForViewport() override;
  // The tank fraction f (0..1), the vehicle's nitro-state answer and its
  // crash flag; the frame's update reads them from the viewport's vehicle.
  void UpdateNitro(float dt, float f, bool nitroState, bool crashed);
  void UpdateBalance(float balance);
  // Whole twelve-degree steps below full of a needle angle.
  static int32_t LitSegments(float angle);

  int32_t mViewport = 0;
  int32_t mBlink = 0;
  float mBlinkTimer = kBlinkSeconds;
  int32_t mReduced = 0;
  float mNeedleAngle = 0.0f;
  float mNeedleTarget = 0.0f;
  float mSpinAngle = 0.0f;
  int32_t mSpin = 0;
  float mSegmentAlpha = 0.5f;
  int32_t mLit = 0;
  cDisplayObject* mpReducedHolder = nullptr;
  cDisplayObject* mpFullHolder = nullptr;
  cDOWidget* mpSideBar = nullptr;
  cDOWidget* mpDial = nullptr;
  cDOWidget* mpSegments[kSegments] = {};
  cDOWidget* mpNeedle = nullptr;
  cDOWidget* mpCase = nullptr;
  cDOWidget* mpOverlay = nullptr;
  cDOWidget* mpBalanceFill = nullptr;
  cDOWidget* mpBalanceArrow = nullptr;

 private:
  void BuildFull();
  void BuildReduced();
  void Blink(float dt, bool nitroState, bool warning, float f, bool crashed);
};

// ---- ZF gauge and combo display --------------------------------------------------------------
class cHudZFGauge : public cDisplayObject {
 public:
  enum Layout : int32_t { kLayoutA = 0, kLayoutB = 1, kLayoutC = 2 };
  static constexpr int32_t kTextBytes = 20;
  static constexpr float kPopSeconds = 0.9f;
  static constexpr float kGlowSeconds = 0.4f;

  explicit cHudZFGauge(int32_t viewport);
  ~cHudZFGauge() override;
  UpdateResult Update(float dt) override;
  void AdjustForViewport() override;

  void StartCombo();
  void ExtendCombo(int32_t pulses);
  void EndCombo(bool lost);
  void UpdateCombo(float dt);
  void ResetCombo();
  bool IsComboShown() const;
  void RefreshNumber();
  void UpdateFillColour();
  static Layout ChooseLayout();
  // The tier's fill colour (tiers outside 0..4 take the nearest).
  static void TierColour(int32_t tier, float rgb[3]);

  int32_t mViewport = 0;
  Layout mLayout = kLayoutB;
  cDOWidget* mpFill = nullptr;
  cDOWidget* mpLogo = nullptr;
  cDOWidget* mpBar[2] = {};
  cDOWidget* mpBarCap[2] = {};
  cDOLabel* mpNumber = nullptr;
  cDOLabel* mpCombo = nullptr;
  cDOLabel* mpGhost = nullptr;
  cDSJitter* mpJitter = nullptr;
  float mPopTimer = -1.0f;
  float mGlowTimer = -1.0f;
  int32_t mGlow = 0;
  int32_t mPulseCount = -1;
  int32_t mPulse = 0;
  float mPulseGrowth = 0.0f;
  float mComboClock = 0.0f;
  cDOWidget* mpFailIcon = nullptr;
  cRect mFailRect{0.0f, 0.0f, 0.0f, 0.0f};
  cDOWidget* mpScoreFail = nullptr;
  cDisplayObject* mpContainer = nullptr;
  int32_t mComboFailed = 0;
  char mNumberText[kTextBytes] = "";
  float mScale = 1.0f;
};

// ---- Laps bar -----------------------------------------------------------------------------------
class cHudLapsBar : public cDisplayObject {
 public:
  static constexpr int32_t kTextBytes = 100;
  static constexpr int32_t kShortText = 10;
  // Sign, up to ten minute digits of any 32-bit count, two dots, five
  // more digits and the terminator.
  static constexpr int32_t kSplitBytes = 24;
  static constexpr float kSplitSeconds = 2.0f;
  static constexpr float kFlashSeconds = 0.7f;

  cHudLapsBar(int32_t viewport, bool racePresent);
  ~cHudLapsBar() override;
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  void AdjustForViewport() override;

  void ShowSplitTime(float difference);
  void SetCounter(int32_t n);
  void OnSessionEvent(int32_t eventId, intptr_t value);
  void UpdateTime(float dt);
  void UpdateDistance();
  void UpdateRaceProgress(float dt);
  // The position and lap rows from a racer's place and completed laps.
  void ShowRaceState(int32_t position, int32_t completedLaps);
  // The time label's text for whole seconds t (split as an unsigned value).
  void ShowClock(int64_t t);
  // The split text of a difference in seconds into out.
  static void FormatSplit(float difference, char* out, int32_t size);

  int32_t mViewport = 0;
  int32_t mBeeped[6] = {};
  int32_t mTimeShown = 0;
  int32_t mDistanceShown = 0;
  int32_t mRace = 0;
  int32_t mCounterStrip = 0;
  int32_t mShownTime = 0;
  int32_t mShownDistance = 0;
  int32_t mDigits[4] = {};
  cDisplayObject* mpContainer = nullptr;
  cDisplayObject* mpTimeRow[4] = {};
  cDisplayObject* mpCounterRow[4] = {};
  cDisplayObject* mpLapRow[5] = {};
  cDisplayObject* mpPosRow[5] = {};
  cDOWidget* mpSplitIcon = nullptr;
  cDOLabel* mpSplitLabel = nullptr;
  cDOWidget* mpSkull = nullptr;
  int32_t mShownLap = 0;
  int32_t mShownPosition = 0;
  int32_t mLapTotal = 0;
  int32_t mRacerCount = 0;
  char mTimeText[kTextBytes] = "";
  char mLapText[kShortText] = "";
  char mPositionText[kShortText] = "";
  char mLapTotalText[kShortText] = "";
  char mRacerText[kShortText] = "";
  char mSplitText[kSplitBytes] = "";
  char mCounterText[kShortText] = "";
  float mSplitTimer = 0.0f;
  float mFactor = 1.0f;
  float mFlashTimer = kFlashSeconds;
  SessionListener* mpListener = nullptr;

 private:
  cDOLabel* Label(int32_t slot) const;
};

// ---- Player item bar ------------------------------------------------------------------------------
class cHudPlayerItemBar : public cDisplayObject {
 public:
  static constexpr int32_t kTextBytes = 16;

  cHudPlayerItemBar(int32_t viewport, int32_t item);
  ~cHudPlayerItemBar() override;
  UpdateResult Update(float dt) override;
  void Refresh();
  void OnSessionEvent(int32_t eventId, intptr_t value);

  int32_t mViewport = 0;
  int32_t mItem = 0;
  int32_t mRefreshPending = 0;
  cDOWidget* mpBar = nullptr;
  cDOWidget* mpCap = nullptr;
  cDOWidget* mpIcon = nullptr;
  cDOLabel* mpCount = nullptr;
  cDOLabel* mpTotal = nullptr;
  cRect mCountRect{0.0f, 0.0f, 0.0f, 0.0f};
  float mBaseWidth = 0.0f;
  int32_t mCount = 0;
  int32_t mTotal = 0;
  char mCountText[kTextBytes] = "";
  char mTotalText[kTextBytes] = "";
  SessionListener* mpListener = nullptr;
};

// ---- Notices --------------------------------------------------------------------------------------
class cHudNotices : public cDisplayObject {
 public:
  static constexpr int32_t kObjectiveQueue = 3;
  static constexpr int32_t kRecordQueue = 15;
  static constexpr int32_t kPassedIds = 23;
  static constexpr int32_t kTextBytes = 256;
  static constexpr float kBarOut = -256.0f;
  static constexpr float kBarSpeed = 512.0f;
  struct Entry {
    const char* mpText = nullptr;
    int32_t mKind = -1;
    float mTimer = -1.0f;
  };

  explicit cHudNotices(int32_t viewport);
  ~cHudNotices() override;
  UpdateResult Update(float dt) override;

  void ShowMessage(const char* text, int32_t kind);
  void ShowString(uint32_t textReference, int32_t kind);
  int32_t ShowIconMessage(uint16_t stringIndex, const char* buttonFrame, int32_t iconKind);
  void HideIconMessage(int32_t number);
  void HidePrompt();
  void Reset();
  bool IsBusy() const;
  void ShowObjectivePassed(int32_t stringIndex);
  // The pieces the Hud adds to itself before this element.
  cDOLabel* GetObjectiveLabel() const { return mpObjective; }
  cHudWarningSign* GetFirstSign() const { return mpFirstSign; }
  // Copies text into the notice buffer, cut on a character boundary.
  static void CopyNoticeText(char* out, const char* text);

  int32_t mViewport = 0;
  int32_t mIconKind = 0;
  cRect mPromptRect{-1.0f, 0.17f, 2.0f, 0.4f};
  cDOLabel* mpPrompt = nullptr;
  bool mPromptShown = false;
  float mPromptTimer = 0.0f;
  int32_t mIconCounter = 0;
  cDOWidget* mpBar = nullptr;
  cDOWidget* mpCap = nullptr;
  cDOWidget* mpButton = nullptr;
  cDOLabel* mpBarText = nullptr;
  float mButtonAspect = 1.0f;
  float mBarTarget = kBarOut;
  float mBarX = kBarOut;
  float mExtension = 0.0f;
  float mButtonBox[4] = {0.0f, 0.0f, 24.0f, 24.0f};
  cRect mObjectiveRect{0.0f, 0.0f, 0.0f, 0.0f};
  cRect mFirstSignRect{0.0f, 0.0f, 0.0f, 0.0f};
  cDOLabel* mpObjective = nullptr;
  cHudWarningSign* mpFirstSign = nullptr;
  cHudWarningSign* mpSecondSign = nullptr;
  cDOLabel* mpRight = nullptr;
  bool mPassedActive = false;
  float mPassedTimer = 0.0f;
  int32_t mPassedCount = 0;
  int32_t mPassedIds[kPassedIds] = {};
  char mText[kTextBytes] = "";
  cDOWidget* mpGlobe = nullptr;
  cDOWidget* mpPassport = nullptr;
  cDSZoomTransition* mpGlobeZoom = nullptr;
  cDSZoomTransition* mpPassportZoom = nullptr;
  Entry mObjectives[kObjectiveQueue];
  int32_t mObjectiveCount = 0;
  Entry mRecords[kRecordQueue];
  int32_t mRecordCount = 0;
  // The objective line and first sign go to the Hud; until then (or when
  // it refused them) they are ours to delete.
  bool mOwnsObjectivePieces = true;

 private:
  void UpdateBar(float dt);
  void UpdateObjectives(float dt);
  void UpdateRightNotice(float dt);
  void ApplyObjectiveLook(int32_t entryKind);
};

// ---- Radar ------------------------------------------------------------------------------------------
class cHudRadar : public cDisplayObject, public SessionViewports::MarkerSink {
 public:
  static constexpr int32_t kTargets = 25;
  static constexpr float kRange = 0.475f;
  static constexpr float kRing = 0.675f;
  static constexpr float kLevelHeight = 3.0f;
  static constexpr float kBlinkSeconds = 0.5f;

  explicit cHudRadar(int32_t viewport);
  ~cHudRadar() override;
  UpdateResult Update(float dt) override;
  void AdjustForViewport() override;
  // Session event 9: the radar shown or hidden by the session's flag.
  void OnRadarEvent(int32_t eventId, intptr_t value);

  // One marker against the reference position P and camera direction
  // (fx, fz): the next target slot; a 26th in one frame is ignored.
  void AddTargetFrom(const cVector3& target, uint32_t blink, float dt, const cVector3& player, float fx, float fz);
  void HideSpareTargets();
  // MarkerSink: markers of SessionViewports::DrawMarkers, against the viewport's
  // player and camera (nothing without a player).
  void AddTarget(const cVector3& position, uint32_t kind, int32_t argument) override;
  void FinishTargets() override { HideSpareTargets(); }

  int32_t mViewport = 0;
  uint8_t mShown = 0;
  cDisplayObject* mpContainer = nullptr;
  cDOWidget* mpBase = nullptr;
  cDOWidget* mpDot = nullptr;
  cDOWidget* mpTargets[kTargets] = {};
  int32_t mUsed = 0;
  float mBlinkTimer = 0.0f;
  float mFrameDt = 0.0f;
  // The last bearing and radius placed (tests and the debug view).
  float mLastBearing = 0.0f;
  float mLastRadius = 0.0f;
  SessionListener* mpListener = nullptr;
};
