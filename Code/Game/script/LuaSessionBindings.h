// The game session's family of script functions (ScriptFamilies.h): the
// level's loading screen (StartLoadingScreen, LoadingFinalise,
// EndLoadingScreen), the viewports (CreateViewports, SetViewportDriver,
// GetViewportDriver), the players and their vehicles (the Create and
// Assign functions, MPCreateATV, CreateDevFreerideVehicle,
// SetDriverControllerPort, GetVehiclePosition, MoveVehicle,
// MoveVehicleToCamera, LoadParams, ShowVehicle, IsDriverCrashing) and the
// game flow (SetMissionScript, SetMissionEvent, SetMissionLevel,
// StartAtVehicleSelectScreen).
//
// Rules: each function checks its arguments first (a mismatch is reported
// and the call goes on); numbers are truncated toward zero where the
// session takes integers. Players start at the origin with the identity
// orientation. Refused with the warning of ScriptArgs.h: a background name
// over 31 bytes, a loading-page level outside -1..7, a mission script name
// over 511 bytes, a viewport, player or vehicle that does not exist, a port
// outside 0..3, a non-finite position. Main thread only.
#pragma once

#include "script/ScriptFamilies.h"
