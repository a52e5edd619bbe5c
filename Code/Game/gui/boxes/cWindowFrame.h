// cWindowFrame: the framed race-result window: nine pieces of one atlas
// (background, four edges, four corners), a title, four body lines and a
// prompt, fading in over one second and waiting on the shared modal frame
// until A or START is pressed on any pad.
//
// Rules:
// - Made with new; it adds itself to the display manager, which deletes it
//   after RunModal.
// - The body wraps into kLines lines; the rest of a longer text is lost.
//   ShowPosition keeps its heading to two lines, so that the time heading
//   and the time always have theirs.
// - The press is read from the first modal frame on, during the fade too; a
//   host quit request closes the window.
// - The title is the caller's text, kept alive by it.
#pragma once

#include <cstdint>

#include "gui/boxes/ModalLoop.h"
#include "gui/display/Display.h"

class cDOLabel;
class cDOWidget;

class cWindowFrame : public cDisplayObject, private cModalClient {
 public:
  static constexpr int32_t kLines = 4;
  static constexpr int32_t kLineBytes = 256;
  static constexpr int32_t kHeadingLines = 2;
  static constexpr int32_t kPieces = 9;
  static constexpr float kWrapWidth = 1.16875f;
  static constexpr const char* kAtlas = "gui/mini_vehicle_icons";
  // Piece order: background, bottom, top, left, right edge, then the
  // top-left, top-right, bottom-left and bottom-right corners.
  enum : int32_t {
    kBackground = 0,
    kBottomEdge,
    kTopEdge,
    kLeftEdge,
    kRightEdge,
    kTopLeft,
    kTopRight,
    kBottomLeft,
    kBottomRight
  };

  cWindowFrame(float openTime, const char* id);
  ~cWindowFrame() override = default;

  void SetTitle(const char* text);
  // Wraps text into the body lines from the first; the current line ends
  // after the last one written.
  void SetBodyText(const char* text);
  // The position heading (a congratulation for 1) and the overall-time
  // heading.
  void ShowPosition(int32_t position);
  // The time on the current line, which stays current.
  void SetTimeLine(float seconds);
  // Shows the window until it is dismissed; returns 1.
  int32_t RunModal();
  // The per-frame update: the fade, the prompt and the running time.
  void Tick(float dt);

  const char* GetLineText(int32_t line) const;

  int32_t mLineCount = kLines;
  uint32_t mDismissed = 0;
  float mShownAmount = 0.0f;
  float mOpenTime = 0.0f;
  float mRunningTime = 0.0f;
  cDOWidget* mpPieces[kPieces] = {};
  cDOLabel* mpTitle = nullptr;
  cDOLabel* mpLines[kLines] = {};
  int32_t mCurrentLine = 0;
  cDOLabel* mpPrompt = nullptr;
  uint32_t mResultShown = 0;
  uint32_t mRunning = 1;
  float mFadeClock = 0.0f;

 private:
  void HandlePads(float dt) override;
  void UpdateBox(float dt) override { Tick(dt); }
  void DrawBox() override;
  void OnHostQuit() override;
  // Gives line its label's text; false past the last line.
  bool Flush(int32_t line);
  void Append(int32_t line, const char* text);

  char mLineTexts[kLines][kLineBytes] = {};
};
