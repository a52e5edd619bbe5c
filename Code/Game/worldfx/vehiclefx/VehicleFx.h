// The vehicles' window on world rendering: installs the vehicles' render
// hooks (vehicles/VehicleRenderHooks.h) with real impostors, shadow casters
// and the current viewport. The weather tint, the effects manager, the
// splash emitter, the effects object and the screen overlay are not built
// yet: their neutral answers stand (each says so once).
//
// Rules: start-up installs the hooks once (CreateWorldEffectManagers);
// installing again changes nothing. Main thread only.
#pragma once

void InstallVehicleRenderHooks();
// Takes the hooks out again (tests and shutdown).
void RemoveVehicleRenderHooks();
