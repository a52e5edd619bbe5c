// cHudTrickDisplay: HUD element 12: the combo in progress as a stack of up
// to three trick rows with a running subtotal, and after a crash the bail
// readouts (distance and height dials), the injury x-rays, the blood bag
// and the blood-skid meter.
//
// Rules:
// - The children and strategies are updated twice per frame (once inside
//   the line step, once at the end); the subtotal, readouts, x-rays and
//   blood steps run once per frame.
// - Without a player the subtotal is empty and the stack, readouts, x-rays
//   and blood steps are skipped: nothing is read through a null player.
// - Only events of the attached player reach the display (3 crash begins,
//   5 crash ends, 20 blood mark).
// - The blood group's start delay is shared by every trick display.
// - Main thread only.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class Player;
class cDOLabel;
class cDOWidget;
class cDSSlide;
class cDSZoomTransition;
class cHudTrickLine;
template <typename Target>
class PlayerEventDelegate;

class cHudTrickDisplay : public cDisplayObject {
 public:
  static constexpr int32_t kLines = 3;
  static constexpr int32_t kXrays = 3;
  static constexpr int32_t kInjuryQueue = 10;
  static constexpr int32_t kBagParts = 6;
  static constexpr float kLineX = -0.672f;
  static constexpr float kTopLineY = -0.475f;
  static constexpr float kLineStep = 0.125f;
  static constexpr float kHoldSeconds = 2.0f;
  static constexpr float kXrayGap = 1.2f;
  static constexpr float kXrayHold = 5.0f;
  static constexpr int32_t kStartDelay = 4;
  enum BloodState : int32_t { kIdle = 0, kBagIn = 1, kDraining = 2, kCrashEnded = 3, kBagOut = 4, kFinish = 5 };

  explicit cHudTrickDisplay(int32_t viewport);
  ~cHudTrickDisplay() override;

  void Init(int32_t viewport);
  UpdateResult Update(float dt) override;
  void AdjustForViewport() override;

  void AttachPlayer(Player* player);
  void DetachPlayer(Player* player);
  void OnPlayerEvent(uint32_t eventId, uint32_t playerNumber, uint32_t value);

  // ---- The stack ----
  void UpdateLines(float dt);
  void PlaceLine(int32_t line, int32_t depth);
  void StartLineHold(float timeLeft);
  void ClearLines();
  int32_t SlideLinesOff();
  int32_t GetCurrentLinePoints() const;
  void SetLineValue(int32_t value);

  // ---- Readouts and x-rays ----
  void UpdateBailTextSize();
  void UpdateBailSummary(float dt);
  bool UpdateXrays(float dt);
  void ShowNextXray();
  void SetXrayFrame(int32_t kind);
  void ResetXrays();

  // ---- Blood ----
  int32_t UpdateBlood(float dt);
  bool IsRiderSettled() const;
  void UpdateSkidMeter();
  void HideBloodBag();
  void HideSkidMeter();

  Player* GetPlayer() const;
  static int32_t& SharedStartDelay();

  // ---- Fields (read by the tests, the bench and the Hud) ----
  int32_t mViewport = 0;
  uint32_t mBloodOn = 1;
  uint32_t mXraysOn = 1;
  uint32_t mBailSummaryOn = 1;
  uint32_t mSubtotalOn = 1;
  uint32_t mManyViewports = 0;
  float mBaseTextSize = 1.0f;

  // Subtotal.
  cDOLabel* mpSubtotal = nullptr;
  float mSubtotalPulse = 1.0f;
  uint32_t mTargetMet = 0;
  int32_t mSubtotalRising = 0;
  int32_t mSubtotal = 0;
  char mSubtotalText[16] = {};

  // Stack.
  cDisplayObject* mpLineContainer = nullptr;
  cHudTrickLine* mpLines[kLines] = {};
  cDSSlide* mpMoveSlides[kLines] = {};
  cDSSlide* mpOffSlides[kLines] = {};
  cDSZoomTransition* mpLineZooms[kLines] = {};
  int32_t mPushCount = 0;
  int32_t mCurrentLine = 0;
  int32_t mLastEntry = -1;
  int32_t mLineActive = 0;
  float mHoldTime = kHoldSeconds;
  int32_t mSlideOffSetup = 1;
  int32_t mSlideOffRequest = 0;
  int32_t mLinesCleared = 0;
  int32_t mClearRequest = 0;

  // X-rays.
  cDOWidget* mpXrays[kXrays] = {};
  cDSZoomTransition* mpXrayZooms[kXrays] = {};
  int32_t mInjuryQueue[kInjuryQueue] = {};
  int32_t mQueueWrite = 0;
  int32_t mQueueRead = 0;
  float mXrayTimer = 0.0f;
  int32_t mXrayPending = 0;
  int32_t mXraySlot = 0;
  int32_t mTilt = 1;
  int32_t mLastInjuryEntry = -1;
  float mXrayHold = kXrayHold;
  int32_t mPicturesShown = 0;
  int32_t mDoa = 0;

  // Readouts.
  cDisplayObject* mpDistWrapper = nullptr;
  cDOWidget* mpDistDial = nullptr;
  cDisplayObject* mpHeightWrapper = nullptr;
  cDOWidget* mpHeightDial = nullptr;
  cDOWidget* mpLeftArrow = nullptr;
  cDOWidget* mpRightArrow = nullptr;
  cDOWidget* mpHeightArrow = nullptr;
  cDOLabel* mpDistNumber = nullptr;
  cDOLabel* mpHeightNumber = nullptr;
  cDSZoomTransition* mpDistZoom = nullptr;
  cDSZoomTransition* mpHeightZoom = nullptr;
  int32_t mBailDistance = 0;
  int32_t mBailHeight = 0;
  char mDistText[16] = {};
  char mHeightText[16] = {};
  float mHeightAngle = 0.0f;
  float mDistAngle = 0.0f;
  int32_t mClosing = 0;
  int32_t mEnded = 0;
  int32_t mSizeMode = 0;

  // Blood.
  cDisplayObject* mpBloodContainer = nullptr;
  cDOWidget* mpBagParts[kBagParts] = {};
  float mSavedBloodUV[4] = {};
  cRect mSavedBloodRect{0.0f, 0.0f, 0.0f, 0.0f};
  float mHookUV[2] = {};
  char mBagLabelText[8] = {};
  cDOWidget* mpWhiteBar = nullptr;
  cDOWidget* mpBloodBar = nullptr;
  cDOLabel* mpSkidTitle = nullptr;
  cDOWidget* mpMarker = nullptr;
  cDOLabel* mpCounter = nullptr;
  cRect mMarkerRect{0.0f, 0.0f, 0.0f, 0.0f};
  char mCounterText[16] = {};
  cDSSlide* mpBloodSlide = nullptr;
  int32_t mBloodState = kIdle;
  int32_t mBloodTotal = 0;
  int32_t mUnitsShown = 0;
  int32_t mDrained = 0;
  int32_t mSkidLength = 0;
  int32_t mCounterValue = 0;
  float mSkidScroll = 1.0f;
  float mMeterLevel = 0.1f;
  float mMeterValue = 0.0f;
  float mMeterTime = 0.0f;
  float mMeterStep = 0.0f;
  // Set once state 3 has scored the skids, so a container that stays off
  // does not score them again every update.
  int32_t mSkidsScored = 0;

  PlayerEventDelegate<cHudTrickDisplay>* mpDelegate = nullptr;
  Player* mpAttached = nullptr;

 private:
  void BuildLines();
  void BuildSubtotal();
  void BuildXrays();
  void BuildReadouts();
  void BuildLineStrategies();
  void BuildBlood();
  void FinishLineMoves();
  void UpdateSubtotal(float dt);
  void PlaceMarker();
  void MeterStep(float dt);
  void ScoreSkids(Player& player);
  void StartBag();
  // The child added to the parent, or null (and deleted) when it was not.
  template <typename T>
  static T* Adopt(cDisplayObject* parent, T* child) {
    if (child == nullptr) return nullptr;
    if (!parent->AddChild(child, 0)) {
      delete child;
      return nullptr;
    }
    return child;
  }
};
