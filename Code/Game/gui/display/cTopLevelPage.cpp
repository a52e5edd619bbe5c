// cTopLevelPage: the pages' parent at the top of the display tree.
#include "gui/display/cTopLevelPage.h"

#include "gui/display/DisplayManager.h"

// Sets up and runs a page that starts in its final state, active and fully focused, with no fade
// to wait for. Update settles any pending focus change in one step before it updates the children.
cTopLevelPage::cTopLevelPage() : cDisplayObject(kID) {
  mDisplayState = ACTIVE;
  mFocusState = FOCUSED;
  mFocusAmount = 1.0f;
  mAvailable = 1;
  mTakesUnfocusedInput = 1;
}

UpdateResult cTopLevelPage::Update(float dt) {
  if (mFocusState == GAINING_FOCUS) {
    mFocusState = FOCUSED;
    mFocusAmount = 1.0f;
  } else if (mFocusState == LOSING_FOCUS) {
    mFocusState = UNFOCUSED;
    mFocusAmount = 0.0f;
  }
  mChildList.RefreshFocus(mChildList.GetFocus());
  mChildList.Update(dt);
  return kUpdateNone;
}

void cTopLevelPage::GetScreenRect(cRect* rect) const {
  // Origin and size, not two corners: both axes run from -1 to 1.
  if (rect != nullptr) *rect = cRect(-1.0f, -1.0f, 2.0f, 2.0f);
}

bool cTopLevelPage::SendMessage(const cDisplayMessage& message, uint32_t direction) {
  if (direction == 0) {
    DisplayManager* manager = DisplayManager::Get();
    return manager != nullptr && manager->BroadcastMessage(message);
  }
  // Direction 1 goes down to the focused child only; without one the message counts as unhandled.
  if (direction == 1) {
    cDisplayObject* focused = mChildList.GetFocus();
    return focused != nullptr && focused->SendMessage(message, 1);
  }
  return false;
}
