// The in-game state's family of script functions (ScriptFamilies.h): the
// globals IsPaused and SetPaused, and the table State (GetMissionState,
// StartMission, PauseForCutscene, ResumeAfterCutscene, EndMission).
//
// Rules: each function checks its arguments first (a mismatch is reported
// and the call goes on). Without the in-game state the functions say so and
// do nothing; IsPaused then answers false and State.GetMissionState 0.
// Main thread only.
#pragma once

#include "script/ScriptFamilies.h"
