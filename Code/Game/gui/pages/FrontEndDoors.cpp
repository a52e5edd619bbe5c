// The shared door words and the cue seam.
#include "gui/pages/FrontEndDoors.h"

#include "audio/GameSoundSystem.h"

namespace {

FrontEndDoorWords sDoors;
FrontEndCuePlayer sCuePlayer = nullptr;

}  // namespace

FrontEndDoorWords& GetFrontEndDoors() { return sDoors; }

int32_t TakePreviousStateIndex() {
  const int32_t index = sDoors.mPreviousStateIndex;
  sDoors.mPreviousStateIndex = -1;
  return index;
}

void SetFrontEndCuePlayer(FrontEndCuePlayer player) { sCuePlayer = player; }

void PlayFrontEndCue(const char* name) {
  if (sCuePlayer != nullptr) {
    sCuePlayer(name);
    return;
  }
  // Without a sound system (tools, tests) the cue is simply not heard.
  if (GameSoundSystem* sound = GameSoundSystem::Existing()) sound->PlayUICueByName(name);
}
