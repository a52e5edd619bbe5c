// SoundSetSlots: the game sound system's eight vehicle sound sets and eight
// rider sound sets, and which vehicles are heard. The local players'
// vehicles are always heard; the others when they are four or fewer, else
// the four nearest to any listener.
//
// Rules: main thread only. The slots own their sets: each is in the sound
// manager's tree from its Add to its Remove (or to RemoveAll). A ninth
// vehicle or rider gets no set and changes no count.
#pragma once

#include <cstdint>

#include "audio/SoundSets.h"

class SoundListeners;

class SoundSetSlots {
 public:
  static constexpr int32_t kSlots = 8;
  static constexpr int32_t kAudibleOthers = 4;  // vehicles of other players heard at once
  static constexpr float kFarListener = 100000.0f;

  SoundSetSlots() = default;
  ~SoundSetSlots() { RemoveAll(); }
  SoundSetSlots(const SoundSetSlots&) = delete;
  SoundSetSlots& operator=(const SoundSetSlots&) = delete;

  void AddVehicle(SoundVehicle* vehicle);
  void RemoveVehicle(SoundVehicle* vehicle);
  void AddRider(SoundRider* rider);
  void RemoveRider(SoundRider* rider);
  void RemoveAll();
  // Every set's audibility for this frame, measured against the registered
  // listeners.
  void UpdateAudibility(const SoundListeners& listeners);

  VehicleSoundSet* GetVehicleSet(int32_t slot) const {
    return slot >= 0 && slot < kSlots ? mVehicleSets[slot] : nullptr;
  }
  RiderSoundSet* GetRiderSet(int32_t slot) const { return slot >= 0 && slot < kSlots ? mRiderSets[slot] : nullptr; }
  int32_t GetVehicleSetCount() const { return mNumVehicleSets; }
  int32_t GetPlayerVehicleSetCount() const { return mNumPlayerVehicleSets; }

 private:
  VehicleSoundSet* mVehicleSets[kSlots] = {};
  RiderSoundSet* mRiderSets[kSlots] = {};
  int32_t mbPlayerVehicle[kSlots] = {};
  int32_t mNumPlayerVehicleSets = 0;
  int32_t mNumVehicleSets = 0;
  int32_t mbCompetingSaid = 0;  // the first frame with more others than heard is logged
};
