// cScalingMessageBox: the modal question and notice box. Show does not
// return until the player has answered: the box runs its own frames (the
// shared modal frame) while the caller's loop waits. Three forms, by the
// number of answers given at construction: a Yes/No box (two), a list box
// (one, or more than two, in a cMenuList) and a notice box (none: a long text
// wrapped into a cPlainMenuList the player scrolls). The answer goes to the
// integer the caller names: Yes 0 and No 1, a list's index, 0 for a notice,
// -1 for B or BACK.
//
// Rules:
// - Made with new; it adds itself to the display manager, which deletes it
//   after Show. The caller does not touch it after Show.
// - Titles and answers are kept by pointer: they must outlive the box (the
//   string table's texts do). Notice lines are the box's own copies.
// - Answers come on the release of a button; a button held when the box
//   opens must be released once first.
// - Only a notice box takes the pending unlock notices after its own; a
//   Yes/No or list box keeps its answer and leaves them pending.
// - WrapText fills at most kMaxLines lines of at most kLineBytes - 1 bytes:
//   a word longer than a line is cut at a character boundary, further lines
//   are dropped, and markup is never broken; an unclosed "![" runs to the
//   text's end.
// - A host quit request ends the box as B would (-1), back enabled or not.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"
#include "Kiln/cOwnedArray.h"
#include "gui/base/Base.h"
#include "gui/boxes/ModalLoop.h"
#include "gui/display/Display.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cMenuList;
class cPlainMenuList;

class cScalingMessageBox : public cDisplayObject, private cModalClient {
 public:
  static constexpr int32_t kMaxLines = 255;
  static constexpr int32_t kLineBytes = 256;
  static constexpr int32_t kSpeechBytes = 256;
  static constexpr int32_t kBindings = 16;
  static constexpr const char* kID = "MESSAGE_BOX";
  // Frames a held direction waits before a notice scrolls again.
  static constexpr int32_t kRepeatFrames = 10;

  // optionCount: 2 Yes/No, 0 notice (with large), else a list. extraHeight
  // makes the title taller. languageScale: German text at 0.8.
  cScalingMessageBox(int32_t optionCount, uint32_t large, float extraHeight, uint32_t languageScale);
  ~cScalingMessageBox() override;

  void AddOption(const char* text);
  void SetTitle(const char* text);
  void SetResultTarget(int32_t* target) { mpResultTarget = target; }
  void SetSpeech(const char* name);
  void SetSelection(uint32_t selection);
  void SetNoticeText(const char* text);
  // Runs the box to its answer; returns 0.
  int32_t Show();
  // Wraps text into the line table; the line count.
  int32_t WrapText(const char* text);
  const char* GetLine(int32_t index) const;

  float mWrapWidth = 0.6f;
  float mLineTextScale = 0.45f;
  PadBinding mBindings[kBindings];
  cButtonLegend* mpLegend = nullptr;
  uint32_t mDim = 0;
  uint32_t mRunning = 1;
  int32_t* mpResultTarget = nullptr;
  int32_t mOptionCount = 0;
  uint32_t mDoubled = 0;
  uint32_t mAcceptEnabled = 1;
  uint32_t mBackEnabled = 1;
  float mExtraHeight = 0.0f;
  uint32_t mPrevAccept = 0, mPrevBack = 0, mPrevUp = 1, mPrevDown = 1;
  int32_t mUpRepeat = 0, mDownRepeat = 0;
  uint32_t mAcceptHeld = 1, mBackHeld = 1;
  uint32_t mHasOptions = 0;
  uint32_t mNavigation = 0;
  cDOWidget* mpPanel = nullptr;
  cDOWidget* mpBackdrop = nullptr;
  cDOWidget* mpUpArrow = nullptr;
  cDOWidget* mpDownArrow = nullptr;
  cDOWidget* mpUpArrowHighlight = nullptr;
  cDOWidget* mpDownArrowHighlight = nullptr;
  cPlainMenuList* mpPlainList = nullptr;
  cMenuList* mpMenuList = nullptr;
  cDOLabel* mpTitle = nullptr;
  cDOLabel* mpYes = nullptr;
  cDOLabel* mpNo = nullptr;
  float mPulsePhase = 0.0f;
  uint32_t mNoticeMode = 0;
  float mTextScale = 1.0f;
  cOwnedArray<cGenString> mLines;
  int32_t mLineCount = 0;
  uint32_t mSpeechFlag = 0;
  char mSpeechName[kSpeechBytes] = {};
  uint32_t mLarge = 0;
  uint32_t mYesNoMode = 0;
  uint32_t mSelection = 1;
  // The host asked to quit: no further notice is taken.
  uint32_t mQuit = 0;

 private:
  void Build(int32_t optionCount, float extraHeight, uint32_t languageScale);
  void MakeArrows();
  void ColourAnswers();
  void Toggle();
  void Answer(int32_t value);
  bool Pressed(int32_t binding) const;

  // The modal frame's steps.
  float BeforePads(float dt) override;
  void HandlePads(float dt) override;
  void AfterTreeRender() override;
  void UpdateBox(float dt) override;
  void DrawBox() override;
  void OnHostQuit() override;
};

// The session's two uses, as its callers make them: a notice (a large box,
// dimmed, back off) of a title and a text, with an optional speech line; and
// a question of count answers (dimmed, back as the caller says). Both run the
// box to its answer and return it. The texts must outlive the call.
int32_t ShowNoticeBox(const char* title, const char* text, const char* speech);
int32_t ShowQuestionBox(const char* title, const char* const* answers, int32_t count, bool backEnabled);
