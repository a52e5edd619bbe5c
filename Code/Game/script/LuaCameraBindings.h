// The camera bindings of the script states: the tables Camera and
// ParticleEditor and the globals SetFollowCamera, SetFreeCamera,
// SetFreeCameraSpeed, SetCameraMaxHeight, GetCameraPosition, SetScales,
// SetCamBuffering and SetFirstPersonCamera.
//
// Rules: each function checks its arguments first (a mismatch is reported
// and the call goes on). A viewport index the session lacks is refused with
// a message and the call does nothing (readers give nothing back). Main
// thread only.
#pragma once

struct lua_State;

void RegisterLuaCameraBindings(lua_State* state);
