// The menus' modal questions: the popup and message boxes by default, or
// the answers a test or host installed.
#include "frontend/menus/MenuQuestions.h"

#include <new>

#include "frontend/menus/MenuFrame.h"
#include "game/controls/Controls.h"
#include "gui/boxes/Boxes.h"

namespace {

// Sends each question through a table of function pointers and falls back to a modal box built
// here wherever an entry is null. Installed answers and real boxes can therefore be mixed. The
// boxes resolve their string names through MenuString and hold up the caller until there is an
// answer.
MenuQuestions sQuestions;
constexpr float kPopupOpenTime = 0.2f;  // seconds
constexpr const char* kPopupID = "cScalingMessageBox";
constexpr uint32_t kAcceptButton = 0x10;
constexpr uint32_t kBackButton = 0x20;
constexpr int32_t kPads = 4;

// SetYesNo pairs Yes with 1 and No with 0, and RunModal hands back the chosen value. A failed
// allocation counts as No.
bool PopupYesNo(const char* title, const char* message) {
  cPopupBox* popup = new (std::nothrow) cPopupBox(kPopupOpenTime, kPopupID);
  if (popup == nullptr) return false;
  popup->SetTitle(MenuString(title));
  popup->SetMessage(MenuString(message));
  popup->SetYesNo(1, 0, MenuString("YES"), MenuString("NO"));
  return popup->RunModal() == 1;
}

// An answer of 0 stands for Yes. When the box cannot be allocated the result is false, so the
// action asked about is not confirmed.
bool BoxYesNo(const char* title, const char* yes, const char* no, bool startOnNo) {
  cScalingMessageBox* box = new (std::nothrow) cScalingMessageBox(2, 0, 0.0f, 0);
  if (box == nullptr) return false;
  int32_t answer = 0;
  box->SetTitle(MenuString(title));
  box->AddOption(MenuString(yes));
  box->AddOption(MenuString(no));
  if (startOnNo) box->SetSelection(0);
  // The target must be set before Show, because the answer is read as soon as Show returns.
  box->SetResultTarget(&answer);
  box->Show();
  return answer == 0;
}

// Done when any pad presses accept or back.
uint32_t NoticeDone(cPopupBox*, float, void*) {
  PadManager* pads = GetPadManager();
  // Without a pad manager no press could ever arrive, so the notice ends at once instead of
  // waiting forever.
  if (pads == nullptr) return 1;
  for (int32_t pad = 0; pad < kPads; ++pad) {
    if (pads->IsPressed(pad, kAcceptButton) || pads->IsPressed(pad, kBackButton)) return 1;
  }
  return 0;
}

void Notice(const char* title, const char* message) {
  cPopupBox* popup = new (std::nothrow) cPopupBox(kPopupOpenTime, kPopupID);
  if (popup == nullptr) return;
  popup->SetTitle(MenuString(title));
  popup->SetMessage(MenuString(message));
  popup->SetCallback(&NoticeDone, nullptr);
  popup->RunModal();
}

}  // namespace

void SetMenuQuestions(const MenuQuestions* questions) {
  // The struct is copied, so the caller's need not outlive the call, though its functions must.
  // Null stores an empty table, which brings every default box back.
  sQuestions = questions != nullptr ? *questions : MenuQuestions{};
}

bool AskPopupYesNo(const char* title, const char* message) {
  return sQuestions.askPopupYesNo != nullptr ? sQuestions.askPopupYesNo(title, message) : PopupYesNo(title, message);
}

bool AskBoxYesNo(const char* title, const char* yes, const char* no, bool startOnNo) {
  return sQuestions.askBoxYesNo != nullptr ? sQuestions.askBoxYesNo(title, yes, no, startOnNo)
                                           : BoxYesNo(title, yes, no, startOnNo);
}

void ShowMenuNotice(const char* title, const char* message) {
  if (sQuestions.showNotice != nullptr) {
    sQuestions.showNotice(title, message);
  } else {
    Notice(title, message);
  }
}
