// GameSoundSystem: listening and the sound-set slots (see SoundListeners.h
// and SoundSetSlots.h). In game there is one listener per viewport on its
// camera; elsewhere one at the origin facing +x. The listener's one-shots
// stand one unit in front of listener 0.
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"

void GameSoundSystem::UpdateListeners(float) {
  const SoundInGameHooks& hooks = GetSoundInGameHooks();
  const bool inGame = hooks.activeMode != nullptr && hooks.activeMode() == kInGameMode;
  if (inGame) {
    mListeners.PlaceInGame(GetSoundSessionHooks(), GetSoundPlayerHooks());
    mSoundSets.UpdateAudibility(mListeners);
  } else {
    mListeners.PlaceAtOrigin();
  }
  if (mListeners.Count() > 0) {
    const cSoundListener* first = mListeners.Get(0);
    const cVector3 at = first->GetPosition() + first->GetFront();
    mListenerOneShots.SetPosition(at.x, at.y, at.z);
  }
}

void GameSoundSystem::AddVehicleSounds(SoundVehicle* vehicle) { mSoundSets.AddVehicle(vehicle); }
void GameSoundSystem::RemoveVehicleSounds(SoundVehicle* vehicle) { mSoundSets.RemoveVehicle(vehicle); }
void GameSoundSystem::AddRiderSounds(SoundRider* rider) { mSoundSets.AddRider(rider); }
void GameSoundSystem::RemoveRiderSounds(SoundRider* rider) { mSoundSets.RemoveRider(rider); }

void GameSoundSystem::SetListenerFollowsPlayer(int32_t viewport, Player* player) {
  mListeners.SetFollowsPlayer(viewport, player);
}
