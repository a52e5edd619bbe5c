// cHudScrollList: HUD element 7, the panel that slides up from the foot of
// the screen on a torn strip and shows a longer message word-wrapped into
// lines, two at a time with the next one dimmed below, scrolled with up and
// down while arrows show whether more lies above or below.
//
// Rules:
// - It lives on the display manager's page, not in its Hud, so that it
//   draws over the whole screen; the Hud still hides and shows it by slot.
// - A line holds at most kLineBytes - 1 bytes and a message at most
//   kMaxLines lines: a longer word is cut at a character boundary and goes
//   on in the next line; lines past the last are dropped.
// - A markup tag is never split and never breaks a line.
// - Up and down do nothing for a message of fewer than three lines, and
//   nothing at all while the panel is off.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cButtonLegend;
class cDOWidget;
class cDSSlide;
class cPlainMenuList;

class cHudScrollList : public cDisplayObject {
 public:
  static constexpr int32_t kLineBytes = 256;
  static constexpr int32_t kMaxLines = 255;
  static constexpr float kHighlightSeconds = 0.35f;
  static constexpr int32_t kStepNone = -1;
  static constexpr int32_t kStepUp = 5;
  static constexpr int32_t kStepDown = 6;

  cHudScrollList();
  ~cHudScrollList() override;

  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;

  void Build();
  // Shows the message (the caller then shows the element).
  void SetItems(const char* text);
  void Hide();
  // The message into the line texts; returns their number.
  int32_t WrapText(const char* text);
  // Line i of the current message ("" outside it).
  const char* GetLine(int32_t i) const;

  cButtonLegend* mpLegend = nullptr;
  cDSSlide* mpSlide = nullptr;
  cDOWidget* mpStrip = nullptr;
  cPlainMenuList* mpList = nullptr;
  int32_t mLineCount = 1;
  float mTextSize = 0.5f;
  float mWrapWidth = 0.75f;
  cDOWidget* mpUpArrow = nullptr;
  cDOWidget* mpDownArrow = nullptr;
  cDOWidget* mpUpHighlight = nullptr;
  cDOWidget* mpDownHighlight = nullptr;
  float mHighlightTimer = 0.0f;
  int32_t mLastStep = kStepNone;

 private:
  using Line = char[kLineBytes];
  // Made on first use, kept for later messages.
  Line* mpLines = nullptr;
};
