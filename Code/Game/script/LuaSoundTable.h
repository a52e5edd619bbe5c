// The script table `Sound` and the global SetSoundVolume: how the sound
// set-up, level and mission scripts reach the game sound system. Each
// function checks its arguments (a mismatch is reported and the call goes
// on), reads them by position and calls the game sound system's operation
// of the same name, making the system first when it does not exist.
//
// Rules: main thread only. Functions return no values; the names the game
// keeps without a use are bound to LuaNoOp. The world
// ambience functions only record what they are given (nothing plays it).
#pragma once

struct lua_State;

// Installs the table `Sound` into the state.
void RegisterLuaSoundTable(lua_State* state);
// Installs the global SetSoundVolume (effects, music, speech).
void RegisterLuaSoundGlobals(lua_State* state);
