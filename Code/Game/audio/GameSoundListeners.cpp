// GameSoundSystem: listeners, the vehicle and rider sound-set slots and the
// audibility of vehicles (see GameSoundSystem.h). In game there is one
// listener per viewport on its camera; elsewhere one at the origin facing
// +x. The local players' vehicles are always heard, the others when they are
// few or among the four nearest to any listener.
//
// Rules: the listeners registered with the sound manager are always the
// first mNumListeners of the four; more than four viewports get the first
// four listeners (said once). Nothing is allocated per frame.
#include "Kiln/DebugOutput.h"
#include "audio/GameSoundHooks.h"
#include "audio/GameSoundSystem.h"
#include "audio/SoundManager.h"

void GameSoundSystem::RegisterListeners(int32_t count) {
  SoundManager* manager = SoundManager::Instance();
  for (int32_t i = 0; i < mNumListeners; ++i) manager->RemoveListener(mpListeners[i]);
  mNumListeners = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (mpListeners[i] == nullptr) break;
    manager->AddListener(mpListeners[i]);
    ++mNumListeners;
  }
}

void GameSoundSystem::UpdateListeners(float) {
  const SoundGameHooks& hooks = GetSoundGameHooks();
  const bool inGame = hooks.activeMode != nullptr && hooks.activeMode() == kInGameMode;
  if (inGame) {
    // In game: one listener per viewport, on its camera.
    int32_t viewports = hooks.viewportCount != nullptr ? hooks.viewportCount() : 0;
    if (viewports < 0) viewports = 0;
    if (viewports > kListenerCount) {
      if (!mbViewportsWarned)
        DebugPrintf("GameSoundSystem: %d viewports; the first %d have listeners\n", int(viewports), kListenerCount);
      mbViewportsWarned = true;
      viewports = kListenerCount;
    }
    if (mNumListeners != viewports) RegisterListeners(viewports);
    for (int32_t i = 0; i < mNumListeners; ++i) {
      cSoundListener* listener = mpListeners[i];
      cVector3 position{0.0f, 0.0f, 0.0f}, forward{0.0f, 0.0f, 1.0f}, up{0.0f, 1.0f, 0.0f};
      if (hooks.viewportCamera != nullptr) hooks.viewportCamera(i, &position, &forward, &up);
      listener->SetPosition(position);
      listener->SetProbePosition(position);
      listener->SetFront(forward.x, forward.y, forward.z);
      listener->SetTop(up.x, up.y, up.z);
      cVector3 vehicle;
      if (mbListenerFollowsPlayer[i] != 0 && hooks.playerVehiclePosition != nullptr &&
          hooks.playerVehiclePosition(mpListenerPlayer[i], &vehicle))
        listener->SetProbePosition(vehicle);
    }
    // Which vehicles are heard.
    UpdateAudibility();
  } else {
    // Elsewhere: one listener at the origin, facing +x with +y up.
    if (mNumListeners != 1) RegisterListeners(1);
    if (cSoundListener* listener = mpListeners[0]) {
      listener->SetPosition(cVector3{0.0f, 0.0f, 0.0f});
      listener->SetProbePosition(cVector3{0.0f, 0.0f, 0.0f});
      listener->SetFront(1.0f, 0.0f, 0.0f);
      listener->SetTop(0.0f, 1.0f, 0.0f);
    }
  }
  // The listener's one-shots one unit in front of listener 0.
  if (mNumListeners > 0) {
    const cSoundListener* first = mpListeners[0];
    const cVector3 at = first->GetPosition() + first->GetFront();
    mListenerOneShots.SetPosition(at.x, at.y, at.z);
  }
}

void GameSoundSystem::UpdateAudibility() {
  for (VehicleSoundSet* set : mVehicleSets)
    if (set != nullptr && set->GetVehicle()->IsPlayerLocal()) set->SetAudibility(VehicleSoundSet::kLocal);
  const bool few = mNumVehicleSets - mNumPlayerVehicleSets <= kAudibleOthers;
  // The nearest four, ascending; a tie keeps the earlier slot.
  float nearest[kAudibleOthers];
  int32_t slots[kAudibleOthers];
  int32_t listed = 0;
  for (int32_t slot = 0; slot < kSoundSetSlots; ++slot) {
    VehicleSoundSet* set = mVehicleSets[slot];
    if (set == nullptr || set->GetVehicle()->IsPlayerLocal()) continue;
    if (few) {
      set->SetAudibility(VehicleSoundSet::kHeard);
      continue;
    }
    set->SetAudibility(VehicleSoundSet::kNotHeard);
    const cVector3 position = set->GetVehicle()->GetSoundPosition();
    float distance = kFarListener;
    for (int32_t i = 0; i < mNumListeners; ++i) {
      const float d = (position - mpListeners[i]->GetPosition()).Length();
      if (d < distance) distance = d;
    }
    int32_t at = 0;
    while (at < listed && !(distance < nearest[at])) ++at;
    if (at >= kAudibleOthers) continue;
    const int32_t last = listed < kAudibleOthers ? listed : kAudibleOthers - 1;
    for (int32_t j = last; j > at; --j) {
      nearest[j] = nearest[j - 1];
      slots[j] = slots[j - 1];
    }
    nearest[at] = distance;
    slots[at] = slot;
    if (listed < kAudibleOthers) ++listed;
  }
  for (int32_t i = 0; i < listed; ++i) mVehicleSets[slots[i]]->SetAudibility(VehicleSoundSet::kHeard);
}

// ---- Sound sets -----------------------------------------------------------------------------

void GameSoundSystem::AddVehicleSounds(SoundVehicle* vehicle) {
  if (vehicle == nullptr) return;
  for (int32_t slot = 0; slot < kSoundSetSlots; ++slot) {
    if (mVehicleSets[slot] != nullptr) continue;
    VehicleSoundSet* set = new VehicleSoundSet(vehicle);
    if (set == nullptr) return;
    mVehicleSets[slot] = set;
    SoundManager::Instance()->AddObject(set);
    set->OwnParams().SetVolume(1.0f);
    const bool local = vehicle->IsPlayerLocal();
    mbPlayerVehicle[slot] = local ? 1 : 0;
    if (local) ++mNumPlayerVehicleSets;
    set->SetAudibility(local ? VehicleSoundSet::kLocal : VehicleSoundSet::kHeard);
    ++mNumVehicleSets;
    return;
  }
}

void GameSoundSystem::RemoveVehicleSounds(SoundVehicle* vehicle) {
  for (int32_t slot = 0; slot < kSoundSetSlots; ++slot) {
    VehicleSoundSet* set = mVehicleSets[slot];
    if (set == nullptr || set->GetVehicle() != vehicle) continue;
    SoundManager::Instance()->RemoveObject(set);
    delete set;
    mVehicleSets[slot] = nullptr;
    if (mbPlayerVehicle[slot] != 0) --mNumPlayerVehicleSets;
    mbPlayerVehicle[slot] = 0;
    --mNumVehicleSets;
    return;
  }
}

void GameSoundSystem::AddRiderSounds(SoundRider* rider) {
  if (rider == nullptr) return;
  for (RiderSoundSet*& slot : mRiderSets) {
    if (slot != nullptr) continue;
    slot = new RiderSoundSet(rider);
    if (slot == nullptr) return;
    SoundManager::Instance()->AddObject(slot);
    slot->OwnParams().SetVolume(1.0f);
    return;
  }
}

void GameSoundSystem::RemoveRiderSounds(SoundRider* rider) {
  for (RiderSoundSet*& slot : mRiderSets) {
    if (slot == nullptr || slot->GetRider() != rider) continue;
    SoundManager::Instance()->RemoveObject(slot);
    delete slot;
    slot = nullptr;
    return;
  }
}

void GameSoundSystem::SetListenerFollowsPlayer(int32_t viewport, Player* player) {
  if (viewport < 0 || viewport >= kListenerCount) return;
  mpListenerPlayer[viewport] = player;
  mbListenerFollowsPlayer[viewport] = player != nullptr ? 1 : 0;
}
