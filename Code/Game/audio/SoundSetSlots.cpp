// SoundSetSlots: the sound-set slots and vehicle audibility (see
// SoundSetSlots.h).
#include "audio/SoundSetSlots.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "audio/SoundListeners.h"
#include "audio/SoundManager.h"

// Gives each vehicle and rider a sound set in a fixed array of slots, links the set under the
// sound manager, and chooses which vehicles are audible. Adding takes the first free slot and
// silently does nothing when none is left; removing unlinks the set before deleting it. The
// vehicle counts change together with the slots, and UpdateAudibility uses them to decide whether
// the other vehicles must compete by distance.
void SoundSetSlots::AddVehicle(SoundVehicle* vehicle) {
  if (vehicle == nullptr) return;
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    if (mVehicleSets[slot] != nullptr) continue;
    VehicleSoundSet* set = new (std::nothrow) VehicleSoundSet();
    if (set == nullptr) return;
    mVehicleSets[slot] = set;
    SoundManager::Instance()->AddObject(set);
    set->OwnParams().SetVolume(1.0f);
    const bool local = vehicle->IsPlayerLocal();
    mbPlayerVehicle[slot] = local ? 1 : 0;
    if (local) ++mNumPlayerVehicleSets;
    ++mNumVehicleSets;
    set->SetVehicle(vehicle);
    return;
  }
}

void SoundSetSlots::RemoveVehicle(SoundVehicle* vehicle) {
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    VehicleSoundSet* set = mVehicleSets[slot];
    if (set == nullptr || set->GetVehicle() != vehicle) continue;
    SoundManager::Instance()->RemoveObject(set);
    delete set;
    mVehicleSets[slot] = nullptr;
    // Uses the flag stored by AddVehicle rather than asking the vehicle again, so the count drops
    // only if this slot raised it.
    if (mbPlayerVehicle[slot] != 0) --mNumPlayerVehicleSets;
    mbPlayerVehicle[slot] = 0;
    --mNumVehicleSets;
    return;
  }
}

void SoundSetSlots::AddRider(SoundRider* rider) {
  if (rider == nullptr) return;
  for (RiderSoundSet*& slot : mRiderSets) {
    if (slot != nullptr) continue;
    // A failed allocation leaves the slot null, and therefore still free for a later call.
    slot = new (std::nothrow) RiderSoundSet();
    if (slot == nullptr) return;
    SoundManager::Instance()->AddObject(slot);
    slot->OwnParams().SetVolume(1.0f);
    slot->SetRider(rider);
    return;
  }
}

void SoundSetSlots::RemoveRider(SoundRider* rider) {
  for (RiderSoundSet*& slot : mRiderSets) {
    if (slot == nullptr || slot->GetRider() != rider) continue;
    SoundManager::Instance()->RemoveObject(slot);
    delete slot;
    slot = nullptr;
    return;
  }
}

void SoundSetSlots::RemoveAll() {
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    // RemoveVehicle deletes the first slot with this vehicle. Lower slots are already empty at
    // this point, so that is this slot even if a vehicle was added twice.
    if (mVehicleSets[slot] != nullptr) RemoveVehicle(mVehicleSets[slot]->GetVehicle());
    if (mRiderSets[slot] != nullptr) RemoveRider(mRiderSets[slot]->GetRider());
  }
}

void SoundSetSlots::UpdateAudibility(const SoundListeners& listeners) {
  for (VehicleSoundSet* set : mVehicleSets)
    if (set != nullptr && set->GetVehicle()->IsPlayerLocal()) set->SetAudibility(VehicleSoundSet::kLocal);
  // When the others fit within the limit, each is heard and no distances are measured, so the list
  // below stays empty.
  const bool few = mNumVehicleSets - mNumPlayerVehicleSets <= kAudibleOthers;
  if (!few && mbCompetingSaid == 0) {
    mbCompetingSaid = 1;
    DebugPrintf("Sound sets: %d other vehicles; the %d nearest a listener are heard\n",
                static_cast<int>(mNumVehicleSets - mNumPlayerVehicleSets), static_cast<int>(kAudibleOthers));
  }
  // The nearest four, ascending; a tie keeps the earlier slot.
  float nearest[kAudibleOthers];
  int32_t slots[kAudibleOthers];
  int32_t listed = 0;
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    VehicleSoundSet* set = mVehicleSets[slot];
    if (set == nullptr || set->GetVehicle()->IsPlayerLocal()) continue;
    if (few) {
      set->SetAudibility(VehicleSoundSet::kHeard);
      continue;
    }
    // Starts as not heard; only sets still listed after the whole pass are switched to heard,
    // because a nearer vehicle in a later slot can push an earlier one out.
    set->SetAudibility(VehicleSoundSet::kNotHeard);
    // Distances are capped at kFarListener, so vehicles beyond it tie and the earlier slots win.
    const float distance = listeners.NearestDistance(set->GetVehicle()->GetSoundPosition(), kFarListener);
    int32_t at = 0;
    while (at < listed && !(distance < nearest[at])) ++at;
    if (at >= kAudibleOthers) continue;
    // Picks the entry to overwrite: the next free one, or the farthest once the list is full. With
    // distances 2, 4, 6, 8 and a new 5, at is 2 and last is 3; 6 moves over 8 and the list becomes
    // 2, 4, 5, 6.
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
