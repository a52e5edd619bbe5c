// cRushMessageBox: the modal checklist of a timed run: a tall panel between
// two torn bars listing the running mission's tasks, each with a box that is
// ticked when the task is done, under a title and above an A prompt. It runs
// the shared modal frame until A or START is pressed in a poll while it is
// open.
//
// Rules:
// - Made with new; it adds itself to the display manager, which deletes it
//   after RunModal.
// - The tasks come from the caller (the session reads its objective list):
//   at most kRows, further ones are not shown.
// - The first player's pad closes it; without a first player on a pad,
//   every active port may, and port 0 when no port is active, so that the
//   box always has a pad that closes it. A held button does not count: only
//   a press in a poll while the box is open.
// - A host quit request closes it.
#pragma once

#include <cstdint>

#include "gui/boxes/ModalLoop.h"
#include "gui/display/Display.h"

class cDOLabel;
class cDOWidget;

// One task: its name and detail as string ids of a string table (table 0:
// the current language's), and whether it is done.
struct RushTask {
  uint16_t mNameId = 0;
  uint16_t mDetailId = 0;
  uint16_t mTableId = 0;
  uint32_t mDone = 0;
};

class cRushMessageBox : public cDisplayObject, private cModalClient {
 public:
  static constexpr int32_t kRows = 7;
  static constexpr const char* kID = "ID_DEVIL_RUSH_MESSAGE_BOX";

  struct Row {
    cDOLabel* mpTask = nullptr;
    cDOLabel* mpDetail = nullptr;
    cDOWidget* mpBox = nullptr;
    cDOWidget* mpTick = nullptr;
  };

  cRushMessageBox(const RushTask* tasks, int32_t count);

  // Shows the box until it is closed; returns 1.
  int32_t RunModal();
  // A label of the box: a string reference (id in the low 16 bits, table in
  // the high 16) at a display-space rectangle, in the colour (R, G, B, A).
  cDOLabel* CreateRowLabel(const cRect& rect, float textSize, uint32_t stringRef, const float colour[4]);

  cDOWidget* mpBackground = nullptr;
  cDOWidget* mpTopBar = nullptr;
  cDOWidget* mpBottomBar = nullptr;
  cDOLabel* mpTitle = nullptr;
  cDOLabel* mpPrompt = nullptr;
  Row mRows[kRows];
  uint32_t mClosed = 0;

 private:
  void HandlePads(float dt) override;
  void UpdateBox(float dt) override;
  void DrawBox() override;
  void OnHostQuit() override;
};
