// The registrar of both script states: the four registration routines, in
// their order (globals, level bindings, the Sound table, the Object table).
// The start-up hands it to the Lua host, which runs it for each new state.
//
// Rules: main thread only. Routines not built yet keep their places and say
// once that they installed nothing; of the globals only SetSoundVolume,
// the level's loading functions and the game session's functions
// (LuaSessionBindings.h) are installed so far, of the level bindings the
// Fog, Sun, HeatHaze and Halo tables.
#pragma once

struct lua_State;

void RegisterScriptBindings(lua_State* state);
