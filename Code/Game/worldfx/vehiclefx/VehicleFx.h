// The vehicles' window on world rendering: installs the vehicles' render
// hooks (vehicles/VehicleRenderHooks.h) with real impostors, shadow casters,
// the current viewport, the weather tint, the effects manager's reset, the
// splash emitter and the vehicle's effects object (VehicleEffects.h: one
// family per vehicle kind, with its family emitter). The screen overlay is
// the vehicles' own drawing (the base answer), so it is not replaced.
//
// Rules: start-up installs the hooks once (CreateWorldEffectManagers);
// installing again changes nothing. An effects object is set up at its
// vehicle's first frame, on the game thread. Main thread only.
#pragma once

void InstallVehicleRenderHooks();
// Takes the hooks out again (tests and shutdown).
void RemoveVehicleRenderHooks();

class Vehicle;
// A player's vehicle change: the old vehicle's fire trail rings and light
// trail histories leave their renderers and its splash emitter leaves the
// water list, before the vehicle is deleted.
void ReleaseVehicleWorldEffects(Vehicle* vehicle);
