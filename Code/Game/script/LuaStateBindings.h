// The in-game state's script functions: the globals IsPaused and SetPaused,
// and the table State with StartMission and EndMission (its other names,
// whose mission flow is not built yet, say so once when called).
//
// Rules: each function checks its arguments first (a mismatch is reported
// and the call goes on). Without the in-game state the functions say so and
// do nothing; IsPaused then answers false. Main thread only.
#pragma once

struct lua_State;

void RegisterLuaStateBindings(lua_State* state);
