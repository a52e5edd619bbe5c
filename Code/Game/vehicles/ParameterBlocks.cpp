// The parameter fills' shared steps.
#include "vehicles/ParameterBlocks.h"

#include "core/shell/Shell.h"
#include "vehicles/VehiclePlayer.h"

// With the reload switch on, the flag is cleared and set again, so every call answers true;
// otherwise only a call that finds it clear does.
bool TakeParamsLoad(uint32_t& loaded) {
  if (GetDebugSwitches().mReloadVehicleOnRespot != 0) loaded = 0;
  if (loaded != 0) return false;
  loaded = 1;
  return true;
}

bool IsLocalPlayer(VehiclePlayer* player) {
  if (player == nullptr) return false;
  const int32_t type = player->GetControllerType();
  return type == VehiclePlayer::kControllerPad || type == VehiclePlayer::kControllerNone;
}
