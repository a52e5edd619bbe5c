// The profile manager's script functions: SaveData and LoadData (the current
// profile record and "GameData1.gpd" on the save drive) and
// ControllerVibration (the vibration option). None returns a value.
//
// Rules: ControllerVibration checks its argument first (a mismatch is
// reported and the call goes on). Without a profile manager the functions
// say so and do nothing. Main thread only.
#pragma once

#include "script/ScriptFamilies.h"
