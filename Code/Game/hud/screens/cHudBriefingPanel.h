// cHudBriefingPanel: the objectives screen of a level (free ride with
// deportation objectives, and the timed run): the objectives five rows at a
// time, each with a tick or a cross, its name and the vehicle it needs, a
// progress bar of done against required, and, on A, the objective's brief
// (title, wrapped description with a count of its own tasks, vehicle and a
// slideshow changing every 5 s). Y restarts the selected objective or quits
// the running one.
//
// Rules:
// - The objectives and the session's answers come through a BriefingSource
//   the caller keeps alive; without one the list is empty.
// - Fewer than five objectives leave the other rows empty; none shows no
//   bars and no selection to open. Texts are cut to their buffers at a
//   character boundary; a brief keeps at most kBriefLines lines.
// - Opening pushes the stream volume and closing pops it; the Back press
//   that opens the panel arrives as a Cancel too and is swallowed.
// - The selected row's vehicle icon breathes by frames, not by time.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cDSZoomTransition;
class cPlainMenuList;

// One objective as the panel reads it; texts are string ids of table 0.
struct BriefingObjective {
  int32_t mShortText = -1;
  int32_t mLongText = -1;
  int32_t mLongText2 = -1;
  bool mSecret = false;
  bool mDone = false;
  int32_t mVehicle = 0;  // 0 any, 1 to 11 a vehicle
  int32_t mImageId = 0;
  int32_t mImageCount = 1;
  uint32_t mStartPoint = 0;  // entity id, 0 none
  int32_t mMissionId = -1;
  int32_t mSubTasks = 0;
  int32_t mSubTasksDone = 0;
};

class BriefingSource {
 public:
  virtual ~BriefingSource() = default;
  virtual int32_t GetObjectiveCount() = 0;
  virtual bool GetObjective(int32_t index, BriefingObjective* out) = 0;
  virtual int32_t GetRequiredCount() { return 0; }
  virtual bool IsMissionRunning() { return false; }
  virtual int32_t GetRunningMissionId() { return -1; }
  virtual bool GetProgressFlagB(int32_t) { return false; }
  virtual bool GetProgressFlagC(int32_t) { return false; }
  virtual int32_t GetLevelIndex() { return 0; }
  virtual int32_t GetMissionType() { return 1; }
  // Y on a restartable objective; on the running one, its quit message.
  virtual void RestartObjective(const BriefingObjective&) {}
  virtual void QuitRunningMission() {}
  // Closing from the list resumes the game unless the pause menu is up.
  virtual void Resume() {}
};

class cHudBriefingPanel : public cFrontEndPage {
 public:
  static constexpr int32_t kRows = 5;
  static constexpr int32_t kMaxObjectives = 24;
  static constexpr int32_t kRowBytes = 100;
  static constexpr int32_t kBriefBytes = 256;
  static constexpr int32_t kBriefLines = 128;
  static constexpr int32_t kLineBytes = 256;
  static constexpr int32_t kProgressBytes = 64;
  static constexpr float kSlideSeconds = 5.0f;
  static constexpr const char* kID = "ID_DEPORTATION_LIST";
  enum : int32_t { kList = 0, kListOut, kBriefIn, kBrief, kBriefOut, kListIn };

  cHudBriefingPanel(const cRect& rect, const char* id, BriefingSource* source);
  ~cHudBriefingPanel() override;

  UpdateResult Update(float dt) override;
  void OnBecomeVisible() override;
  void OnBecomeInvisible() override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  void StopFades();
  void Refresh();
  void MoveSelection(bool up);
  // The slideshow picture's name for the selected objective.
  void SlideName(char* out, int32_t size) const;
  void LoadSlide();
  int32_t WrapText(const char* text);
  int32_t GetSelected() const { return mTop + mSelected; }
  bool CanRestart(const BriefingObjective& o) const;

  BriefingSource* mpSource = nullptr;
  uint32_t mOpen = 0;
  uint32_t mSwallowCancel = 0;
  cDisplayObject* mpListPage = nullptr;
  cDisplayObject* mpBriefPage = nullptr;
  cDSZoomTransition* mpListZoom = nullptr;
  cDSZoomTransition* mpBriefZoom = nullptr;
  cDOWidget* mpBars[kRows] = {};
  cDOWidget* mpTicks[kRows] = {};
  cDOWidget* mpVehicles[kRows] = {};
  cDOLabel* mpRowLabels[kRows] = {};
  int32_t mPulseFalling = 0;
  int32_t mPulseStep = 0;
  cDOLabel* mpProgressLabel = nullptr;
  cDOWidget* mpProgress[4] = {};
  char mProgressText[kProgressBytes] = " ";
  float mRequiredFraction = 0.0f;
  cDOWidget* mpUpArrow = nullptr;
  cDOWidget* mpDownArrow = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cDOLabel* mpBriefTitle = nullptr;
  cDOWidget* mpBriefVehicle = nullptr;
  cDOWidget* mpSlideshow = nullptr;
  float mSlideTimer = 0.0f;
  int32_t mSlideIndex = 0;
  char mSlideName[128] = {};
  cPlainMenuList* mpBriefList = nullptr;
  int32_t mLineCount = 1;
  float mBriefTextSize = 0.55f;
  float mWrapWidth = 0.75f;
  int32_t mSelected = 0;
  int32_t mTop = 0;
  int32_t mState = kList;
  uint32_t mRunningSelected = 0;
  char mRowTexts[kMaxObjectives][kRowBytes] = {};
  char mBriefText[kBriefBytes] = {};
  // The stream volume pushed at opening, not yet popped.
  uint32_t mStreamsPushed = 0;

 private:
  void Build();
  void Relist();
  int32_t Count() const;
  bool Objective(int32_t index, BriefingObjective* out) const;
  void SetTitleFor(bool brief);
  void UpdateLegend();

  using Line = char[kLineBytes];
  Line* mpLines = nullptr;
};
