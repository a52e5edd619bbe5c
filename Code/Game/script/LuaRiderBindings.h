// The riders' script functions: SetBailControl, SetRiderGrav and
// SetToughness (player 0's rider: its tuning row's bail control, its ragdoll
// parts' gravity scale, its ragdoll's toughness), GlobalSettings.BailTime
// (seconds the respot action is held before a standing vehicle respots).
// The Anim table's default loaders are LuaAnimTable's.
//
// Rules: a value that is not a finite number is refused with a message; a
// missing player 0 or rider changes nothing, and so does a player 0 without
// a rider number for SetBailControl. GlobalSettings.BailTime reads the last
// argument (the top of the stack). The table GlobalSettings is made when
// the state has none yet, and the function is added to it.
// Main thread only.
#pragma once

struct lua_State;

void RegisterLuaRiderBindings(lua_State* state);
