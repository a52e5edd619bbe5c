// The rider animation manager of a vehicle type (the numbering of the
// vehicle factory), and the reset of the state the managers share.
//
// Rules:
// - Types 0 to 11 have managers; Voviv (12) has none, nor has any other
//   type (a type outside 0 to 12 is also named in the log).
// - The caller owns the manager and deletes it.
// - Main thread only.
#pragma once

#include <cstdint>

class RiderAnimInputs;
class RiderAnimManager;

enum RiderVehicleType : int32_t {
  kVehicleATV = 0,
  kVehicleSupermoto = 1,
  kVehicleDirtBike = 2,
  kVehicleGoKart = 3,
  kVehicleTruck = 4,
  kVehicleLawnMower = 5,
  kVehicleTrike = 6,
  kVehicleBeachBuggy = 7,
  kVehicleIceCreamVan = 8,
  kVehicleMiniCar = 9,
  kVehicleGolfKart = 10,
  kVehicleMiniMoto = 11,
  kVehicleVoviv = 12,
};

// A new manager of the type's class for the player, or null.
RiderAnimManager* CreateRiderAnimManager(int32_t vehicleType, RiderAnimInputs* player);

// The shared random generator, reverse phase and boost marker as the game
// starts them.
void ResetRiderAnimShared();
