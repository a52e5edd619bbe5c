// The save dialog's box on the GUI's popup.
#include "game/profiles/ProfilesPopupBox.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "gui/boxes/Boxes.h"

namespace {

// The popup's opening time, seconds.
constexpr float kOpenTime = 0.2f;

ProfilesPopupBox gBox;

}  // namespace

ProfilesPopupBox& GetProfilesPopupBox() { return gBox; }

uint32_t ProfilesPopupBox::OnFrame(cPopupBox* popup, float dt, void* self) {
  auto* box = static_cast<ProfilesPopupBox*>(self);
  if (!box->mpCallback(box, dt, box->mpContext)) return 0;
  // The last question counts as answered (WasConfirmPressed took its press),
  // so that it no longer holds the popup open.
  popup->mAnswered = 1;
  return 1;
}

bool ProfilesPopupBox::RunModal(const char* title, Callback callback, void* context) {
  if (callback == nullptr || mpPopup != nullptr) return false;
  cPopupBox* popup = new (std::nothrow) cPopupBox(kOpenTime, kPopupId);
  if (popup == nullptr) {
    DebugPrintf("Profiles: no memory for the dialog's box; the dialog is not shown\n");
    return false;
  }
  mpPopup = popup;
  mpCallback = callback;
  mpContext = context;
  SetTitle(title);
  popup->SetCallback(&ProfilesPopupBox::OnFrame, this);
  // The popup runs until the callback is done or the host ends it (which
  // counts as done too); the display manager deletes it as it closes.
  popup->RunModal();
  mpPopup = nullptr;
  mpCallback = nullptr;
  mpContext = nullptr;
  return true;
}

void ProfilesPopupBox::SetTitle(const char* stringName) {
  if (mpPopup != nullptr) mpPopup->SetTitle(stringName != nullptr ? BoxString(stringName) : nullptr);
}

void ProfilesPopupBox::SetMessage(const char* stringName) {
  if (mpPopup != nullptr && stringName != nullptr) mpPopup->SetMessage(BoxString(stringName));
}

void ProfilesPopupBox::SetMessageFormatted(const char* stringName, int32_t value) {
  if (mpPopup != nullptr && stringName != nullptr) mpPopup->SetMessageFormatted(BoxString(stringName), value);
}

void ProfilesPopupBox::ShowYesNo(bool enable, bool defaultNo) {
  if (mpPopup != nullptr) mpPopup->ShowYesNo(enable ? 1u : 0u, defaultNo ? 1u : 0u);
}

void ProfilesPopupBox::SetYesNo(bool enable, bool defaultNo, const char* first, const char* second) {
  if (mpPopup == nullptr) return;
  mpPopup->SetYesNo(enable ? 1u : 0u, defaultNo ? 1u : 0u, BoxString(first != nullptr ? first : "YES"),
                    BoxString(second != nullptr ? second : "NO"));
}

void ProfilesPopupBox::SetPulse(float amplitude) {
  if (mpPopup != nullptr) mpPopup->mPulseSize = amplitude;
}

void ProfilesPopupBox::SetWaitForPress(bool wait) {
  if (mpPopup != nullptr) mpPopup->mPromptWanted = wait ? 1u : 0u;
}

bool ProfilesPopupBox::WasConfirmPressed() {
  if (mpPopup == nullptr || mpPopup->mAnswered == 0) return false;
  mpPopup->mAnswered = 0;
  return true;
}

bool ProfilesPopupBox::IsFirstAnswerSelected() { return mpPopup != nullptr && mpPopup->mYesHighlighted != 0; }
