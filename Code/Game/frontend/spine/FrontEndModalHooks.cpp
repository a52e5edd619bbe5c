// The modal boxes' notice, replay and language services (see FrontEndModalHooks.h).
#include "frontend/spine/FrontEndModalHooks.h"

#include "Kiln/cGenString.h"
#include "frontend/spine/FrontEndWords.h"
#include "game/objectives/Objectives.h"
#include "game/replay/Replay.h"
#include "gui/boxes/Boxes.h"

namespace {

// Connects the modal boxes to the unlock notices, the replay reset and the language; a null target
// returns before a notice is popped, so the notice stays queued.
bool PopUnlockNotice(cGenString* out) {
  char text[UnlockManager::kNoticeBytes];
  if (out == nullptr || !UnlockManager::Get().PopNoticeText(text)) return false;
  return out->Assign(text);
}

void ResetReplay() { ReplayRecorder::Reset(); }

int32_t FrontEndLanguage() { return GameLanguage; }

}  // namespace

void InstallFrontEndModalHooks() {
  // Starting from the current hooks keeps the ones not assigned here when the whole set is written
  // back.
  ModalHooks modal = GetModalHooks();
  modal.popNoticeText = PopUnlockNotice;
  modal.resetReplay = ResetReplay;
  modal.gameLanguage = FrontEndLanguage;
  SetModalHooks(&modal);
}
