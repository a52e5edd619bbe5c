// The front end's script functions: SetFrontendEvent, which requests the
// front end as the next top-level state (at the next turn of the main
// loop; the entry reason picks its first screen).
//
// Rules: no arguments are checked or read. Main thread only.
#pragma once

struct lua_State;

void RegisterLuaFrontEndBindings(lua_State* state);
