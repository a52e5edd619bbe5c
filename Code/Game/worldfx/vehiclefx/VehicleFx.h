// The vehicles' window on world rendering: installs the vehicles' render
// hooks (vehicles/VehicleRenderHooks.h) with real impostors, shadow casters,
// the current viewport, the weather tint, the splash emitter and a thin
// effects object that drives the vehicle's effect emitter each frame (its
// family emitter, VehicleEmitters.h). The effects manager's reset and the
// screen overlay are not built yet: their neutral answers stand.
//
// Rules: start-up installs the hooks once (CreateWorldEffectManagers);
// installing again changes nothing. Main thread only.
#pragma once

void InstallVehicleRenderHooks();
// Takes the hooks out again (tests and shutdown).
void RemoveVehicleRenderHooks();
