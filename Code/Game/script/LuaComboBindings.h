// The combo script functions: AddZFPoints (player number, points) adds
// pickup points to the player of that session slot, AddBailMultiplier
// (player number) one more bail multiplier.
//
// Rules: arguments are checked first (a mismatch is reported and the call
// goes on); points are truncated toward zero and held in the 32-bit range;
// a slot outside 0 to 5 or an empty slot is refused with a message. Main
// thread only.
#pragma once

struct lua_State;

void RegisterLuaComboBindings(lua_State* state);
