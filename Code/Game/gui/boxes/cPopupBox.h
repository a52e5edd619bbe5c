// cPopupBox: the small modal dialog that zooms open in the middle of the
// screen over a dark tint: a title, up to six lines of wrapped text and, when
// asked, the answers Yes and No or an A prompt. A callback of the caller's
// runs once per frame while the popup is fully open and decides when it is
// done; RunModal runs the popup in a frame loop of its own (the shared modal
// frame) until the question is answered or the callback is done, and the
// popup has zoomed shut again.
//
// Rules:
// - Made with new; it adds itself to the display manager, which deletes it
//   after RunModal.
// - The title is kept by pointer (a string-table text); message lines are
//   copies.
// - SetMessage and SetMessageFormatted take at most kMessageBytes - 1
//   bytes: a longer text or format is refused and the lines stay. A
//   formatted text is cut at a character boundary to fit, and a format other
//   than one integer conversion ("%d", "%i", "%u", "%x", "%X", "%o", "%c"
//   with flags and a width, or none at all) is refused.
// - A message longer than the lines in use is cut: words that no longer fit
//   are dropped.
// - There is no back answer; a host quit request ends the popup as done.
// - Pads are read, and the callback called, only while fully open, so
//   nothing can be answered during the zoom.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"
#include "gui/boxes/ModalLoop.h"
#include "gui/display/Display.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cPopupBox;

// The caller's per-frame function: the popup, the frame time in seconds and
// the caller's context; non-zero when the popup is done.
using PopupCallback = uint32_t (*)(cPopupBox* popup, float dt, void* context);

// The shared line text scale of every popup: 0.45 and 0.5.
void SetPopupSmallText();
void SetPopupNormalText();

// The rectangle (x, y, w, h in pixels of the 640 x 480 screen, y from the
// top) scaled about (cx, cy) by a and turned into display space.
cRect ScaleRectAbout(float x, float y, float w, float h, float cx, float cy, float a);

class cPopupBox : public cDisplayObject, private cModalClient {
 public:
  static constexpr int32_t kLines = 10;
  static constexpr int32_t kMessageBytes = 256;
  // Lines wider than this (display units) go on to the next one.
  static constexpr float kLineWidth = 1.05625f;

  // openTime: seconds to zoom open or shut (every caller gives 0.2).
  cPopupBox(float openTime, const char* id);
  ~cPopupBox() override;

  void SetTitle(const char* text);
  void SetCallback(PopupCallback callback, void* context);
  // False when refused (see the rules above).
  bool SetMessage(const char* text);
  bool SetMessageFormatted(const char* format, int32_t value);
  void SetYesNo(uint32_t show, uint32_t highlightNo, const char* yesText, const char* noText);
  void ShowYesNo(uint32_t show, uint32_t highlightNo);
  // 1 when Yes was highlighted at the answer (or no question was shown), 0
  // when No was.
  int32_t RunModal();
  // The layout of the message into the lines in use; the lines filled.
  int32_t LayoutMessage(const char* text);
  const char* GetLine(int32_t index) const;
  // Whether the popup wants to be open.
  bool WantsOpen() const;

  UpdateResult Update(float dt) override;

  float mPulseSize = 0.15f;
  int32_t mLineCount = 6;
  uint32_t mYesNoShown = 0;
  uint32_t mYesHighlighted = 0;
  uint32_t mAnswered = 0;
  uint32_t mPrevStickUp = 0, mPrevStickDown = 0;
  uint32_t mDone = 0;
  PopupCallback mpCallback = nullptr;
  void* mpContext = nullptr;
  float mOpenAmount = 0.0f;
  float mOpenTime = 0.2f;
  float mPulsePhase = 0.0f;
  cDOWidget* mpPanel = nullptr;
  cDOWidget* mpTint = nullptr;
  cDOLabel* mpTitle = nullptr;
  cDOLabel* mpLines[kLines] = {};
  cGenString mLineTexts[kLines];
  cDOLabel* mpYes = nullptr;
  cDOLabel* mpNo = nullptr;
  cButtonLegend* mpLegend = nullptr;
  uint32_t mPromptWanted = 0;

 private:
  void ColourAnswers();
  void SetLineText(int32_t line, const char* text);

  float BeforePads(float dt) override;
  void HandlePads(float dt) override;
  void UpdateBox(float dt) override;
  void DrawBox() override;
  void OnHostQuit() override;
};
