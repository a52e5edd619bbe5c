// The Replay script table: Initialise, Uninitialise, Reset, Record, Play
// and Restart, each one call of the replay recorder, each answering with
// the echo of its call.
//
// Rules: Record, Play and Restart before Initialise are refused with a
// message naming the function; they change nothing and answer nil. Main
// thread only.
#pragma once

struct luaL_Reg;

extern const luaL_Reg kLuaReplayTable[];
