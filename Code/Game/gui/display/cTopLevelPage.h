// cTopLevelPage: the always-on page at the top of a display tree. The display
// manager holds two: the top-level page that pages, boxes and viewports are
// added to, and the debug layer above it.
//
// Rules: it never leaves ACTIVE, never hides and is always available; its
// focus fades complete at once; a message sent up from below it becomes a
// broadcast of the display manager.
#pragma once

#include "gui/display/cDisplayObject.h"

class cTopLevelPage : public cDisplayObject {
 public:
  static constexpr const char* kID = "ID_TOP_LEVEL_PAGE";

  // Created ACTIVE, FOCUSED, available, unparented, taking unfocused input.
  cTopLevelPage();
  ~cTopLevelPage() override = default;

  const char* GetClassName() const override { return "cTopLevelPage"; }
  void SetVisible(bool visible) override {}
  void SetAvailable(bool available) override { mAvailable = 1; }
  // Always reports kUpdateNone.
  UpdateResult Update(float dt) override;
  bool VetoStateChange(uint32_t newState) override { return mDisplayState == ACTIVE; }
  void GetScreenRect(cRect* rect) const override;
  bool SendMessage(const cDisplayMessage& message, uint32_t direction) override;
};
