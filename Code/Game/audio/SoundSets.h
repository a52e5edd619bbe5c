// The vehicle and rider sound sets as the game sound system holds them in
// its eight slots each, and what a vehicle or rider lends them. A set is a
// group under the sound manager's root; the vehicle's engine and the other
// sounds of a set join with the code that plays them. Until then a vehicle
// set carries what listening needs: the vehicle's body position, whether its
// player is local, and its audibility.
//
// Rules: main thread only. A set belongs to the game sound system, which
// makes and deletes it with its vehicle or rider; the vehicle or rider must
// outlive its set.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"
#include "audio/SoundVehicle.h"
#include "audio/cSoundObject.h"

class VehicleSoundSet : public cSoundObject {
 public:
  // Audibility: heard fully (a local player's vehicle), heard (another
  // player's), not heard (its engine stops).
  enum : int32_t { kNotHeard = -1, kHeard = 0, kLocal = 1 };

  explicit VehicleSoundSet(SoundVehicle* vehicle) : mpVehicle(vehicle) {}

  SoundVehicle* GetVehicle() const { return mpVehicle; }
  int32_t GetAudibility() const { return mAudibility; }
  void SetAudibility(int32_t audibility) { mAudibility = audibility; }

 private:
  SoundVehicle* mpVehicle;
  int32_t mAudibility = kHeard;
};

class RiderSoundSet : public cSoundObject {
 public:
  explicit RiderSoundSet(SoundRider* rider) : mpRider(rider) {}
  SoundRider* GetRider() const { return mpRider; }

 private:
  SoundRider* mpRider;
};
