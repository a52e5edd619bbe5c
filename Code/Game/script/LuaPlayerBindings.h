// The players' script functions: AddRider (player number, rider name) gives
// the player of that session slot its rider; an empty slot does nothing.
//
// Rules: arguments are checked first (a mismatch is reported and the call
// goes on); a slot outside 0 to 5 or a missing name is refused with a
// message. Main thread only.
#pragma once

#include "script/ScriptFamilies.h"
