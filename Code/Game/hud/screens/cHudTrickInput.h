// cHudTrickInput: the pause menu's trick list page: which buttons perform
// which tricks, eight rows at a time out of eighteen (eight air tricks, a
// heading, four ground tricks, a heading, four bail poses), scrolled with up
// and down, closed with B.
//
// Rules:
// - The trick ids are read from the trick table's list at every redraw; an
//   id without a display name shows an empty row text.
// - Input before the first update is ignored; headings are never the
//   cursor's row; up at the top wraps to the bottom and down at the bottom
//   to the top.
// - Hiding the page brings it back to the top.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;

class cHudTrickInput : public cFrontEndPage {
 public:
  static constexpr int32_t kScreenRows = 8;
  static constexpr int32_t kListRows = 18;
  static constexpr int32_t kLastFirstRow = kListRows - kScreenRows;
  static constexpr int32_t kRowBytes = 100;
  static constexpr float kArrowSeconds = 0.35f;
  static constexpr const char* kID = "ID_TRICKLISTPAGE";
  enum : int32_t { kScrollRedraw = -1, kScrollDown = 0, kScrollUp = 1 };

  cHudTrickInput(const cRect& rect, const char* id);
  ~cHudTrickInput() override;

  // The page the pause menu opens for a pad: over the full screen, added
  // hidden to the display manager, taking input from that port only (every
  // port for a port outside 0..3). Null without a display manager.
  static cHudTrickInput* Open(int32_t port);

  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;
  void OnBecomeInvisible() override;

  void Scroll(int32_t direction);
  // The air-trick names into the eight rows, in gold.
  void RefreshRows();
  static bool IsHeading(int32_t listRow) { return listRow == 8 || listRow == 13; }
  // The text list row r shows (empty outside 0..17).
  static const char* RowText(int32_t listRow);

  uint32_t mActive = 0;
  cDOWidget* mpHeaderBar = nullptr;
  cDOWidget* mpRowBars[kScreenRows] = {};
  cDOWidget* mpButtons[kScreenRows] = {};
  cDOLabel* mpPluses[kScreenRows] = {};
  cDOWidget* mpSeconds[kScreenRows] = {};
  cDOWidget* mpUpArrow = nullptr;
  cDOWidget* mpDownArrow = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cDOLabel* mpHeader = nullptr;
  cDOLabel* mpRowLabels[kScreenRows] = {};
  int32_t mCursor = 0;
  int32_t mFirstRow = 0;
  float mArrowTimer = kArrowSeconds;
  char mRowTexts[kScreenRows][kRowBytes] = {};

 private:
  void Build();
  void Redraw();
  void Highlight();
};
