// The game session's script functions: the level's loading screen
// (StartLoadingScreen, LoadingFinalise, EndLoadingScreen), the viewports
// (CreateViewports), the players and their vehicles (CreateTrike,
// CreateCar, CreateKart, CreateATV, MPCreateATV, CreateBike and the
// Assign functions on slot 0) and the game flow (SetMissionScript,
// SetMissionEvent).
//
// Rules: each function checks its arguments first (a mismatch is reported
// and the call goes on); numbers are truncated toward zero where the
// session takes integers. Players start at the origin with the identity
// orientation. A level name over 31 bytes, a mission script name over 511
// bytes and a viewport count outside 1..4 are refused with a message.
// Main thread only.
#pragma once

struct lua_State;

void RegisterLuaSessionBindings(lua_State* state);
