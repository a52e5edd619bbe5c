// The rider animation manager by vehicle type.
#include "anim/RiderAnimFactory.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/AtvRiderAnimManager.h"
#include "anim/BikeRiderAnimManager.h"
#include "anim/GenericRiderAnimManager.h"

namespace {

// Chooses the rider animation manager class for a vehicle type and allocates it without throwing,
// so null can mean a failed allocation as well as a type without a manager. CreateRiderAnimManager
// wraps this switch and gives seated managers their type after construction, while
// ResetRiderAnimShared restores state that outlives single managers.
RiderAnimManager* MakeRiderAnimManager(int32_t vehicleType, RiderAnimInputs* player) {
  switch (vehicleType) {
    case kVehicleATV: return new (std::nothrow) AtvRiderAnimManager(player);
    case kVehicleSupermoto: return new (std::nothrow) BikeRiderAnimManager(player);
    case kVehicleDirtBike: return new (std::nothrow) DirtBikeRiderAnimManager(player);
    case kVehicleGoKart: return new (std::nothrow) GoKartRiderAnimManager(player);
    case kVehicleTruck: return new (std::nothrow) TruckRiderAnimManager(player);
    case kVehicleLawnMower: return new (std::nothrow) MowerRiderAnimManager(player);
    case kVehicleTrike: return new (std::nothrow) TrikeRiderAnimManager(player);
    case kVehicleBeachBuggy: return new (std::nothrow) BeachBuggyRiderAnimManager(player);
    case kVehicleIceCreamVan: return new (std::nothrow) IceCreamVanRiderAnimManager(player);
    case kVehicleMiniCar: return new (std::nothrow) MiniCarRiderAnimManager(player);
    case kVehicleGolfKart: return new (std::nothrow) GolfKartRiderAnimManager(player);
    case kVehicleMiniMoto: return new (std::nothrow) MiniMotoRiderAnimManager(player);
    // A known type, so it returns null without the log line of the default case.
    case kVehicleVoviv: return nullptr;
    default:
      DebugPrintf("CreateRiderAnimManager: vehicle type %d is not one of the game's (0 to 12); no rider animation\n",
                  static_cast<int>(vehicleType));
      return nullptr;
  }
}

}  // namespace

RiderAnimManager* CreateRiderAnimManager(int32_t vehicleType, RiderAnimInputs* player) {
  RiderAnimManager* manager = MakeRiderAnimManager(vehicleType, player);
  // The cast gives null both for a null manager and for a class outside the generic family, so
  // either is returned as it is.
  if (auto* seated = dynamic_cast<GenericRiderAnimManager*>(manager)) seated->SetVehicleType(vehicleType);
  return manager;
}

void ResetRiderAnimShared() {
  RiderAnimManager::ResetSharedRandom();
  BikeRiderAnimManager::ResetSharedState();
}
