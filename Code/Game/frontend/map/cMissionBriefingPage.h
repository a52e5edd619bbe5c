// cMissionBriefingPage: the briefing of the mission the game setup names:
// its title, the country caption, three pictures and the description,
// wrapped into lines and shown three at a time with scroll arrows. Accept
// and back only tell the state.
//
// Rules:
// - Everything shown is fixed at build; the page writes nothing.
// - The wrap is bounded by the line array (255 lines) and the line buffer
//   (255 bytes and its end); a line that cannot be made ends the wrap and
//   the lines made so far are shown.
// - Input only after the first update. Main thread only.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cGenString;
class cPlainMenuList;

// The width of a piece of text in display units; context is the caller's.
using BriefingMeasure = float (*)(const char* text, void* context);

// Cuts text into lines no wider than width: breaks at the last space of a
// line, at line feeds (two in a row give an empty line), and inside a word
// that is wider than the line on its own. Whole UTF-8 sequences are taken
// at a time, so a line never ends inside a character. Each line is a new
// cGenString in lines[0..result); at most maxLines are made.
int32_t WrapBriefingText(const char* text, float width, BriefingMeasure measure, void* context, cGenString** lines,
                         int32_t maxLines);

class cMissionBriefingPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_MISSIONBRIEFING_PAGE";
  static constexpr int32_t kMaxLines = 255;
  static constexpr int32_t kLineBytes = 256;
  static constexpr int32_t kVisibleLines = 3;
  static constexpr int32_t kRepeatFrames = 10;

  cMissionBriefingPage(const char* pageID, const cRect& rect);
  ~cMissionBriefingPage() override;

  const char* GetClassName() const override { return "cMissionBriefingPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // The description wrapped anew into the page's lines and list (the build
  // does it once; tests give their own texts).
  void SetDescription(const char* text);
  const char* GetLine(int32_t index) const;

  cGenString* mLines[kMaxLines] = {};
  int32_t mLineCount = 0;
  float mTextScale = 0.45f;
  float mWrapWidth = 1.0f;  // display units
  uint32_t mbScrolling = 0;
  int32_t mScrollPosition = 0;
  int32_t mUpDelay = 0;    // frames
  int32_t mDownDelay = 0;  // frames
  cPlainMenuList* mpList = nullptr;
  cDOLabel* mpCountry = nullptr;
  char mCountryName[64] = "";  // the caption shows this buffer
  cDOWidget* mpPictures[3] = {};
  cDOWidget* mpUpArrow = nullptr;
  cDOWidget* mpDownArrow = nullptr;
  cDOWidget* mpUpHighlight = nullptr;
  cDOWidget* mpDownHighlight = nullptr;
  cDOWidget* mpBox = nullptr;
  cButtonLegend* mpLegend = nullptr;

 private:
  void FreeLines();
};
