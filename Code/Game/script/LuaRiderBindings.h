// The riders' script functions: SetBailControl, SetRiderGrav and
// SetToughness (player 0's rider: its tuning row's bail control, its ragdoll
// parts' gravity scale, its ragdoll's toughness), GlobalSettings.BailTime
// (seconds the respot action is held before a standing vehicle respots),
// and the twelve Anim.LoadDefault...Anims functions that load the shared
// bail and head clips and one vehicle kind's riding clips into their fixed
// clip ids and give the kind its trick clips.
//
// Rules: a value that is not a finite number is refused with a message; a
// missing player 0 or rider changes nothing (the tuning row of the bail
// control is still written when player 0 exists). The tables Anim and
// GlobalSettings are made when the state has none yet, and the functions
// are added to them. Main thread only.
#pragma once

struct lua_State;

void RegisterLuaRiderBindings(lua_State* state);
