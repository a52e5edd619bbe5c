// The AI families of script functions (ScriptFamilies.h): the catch-up
// settings the session holds (SetMinCatchupFactor, SetMaxCatchupFactor,
// SetDevilsMinCatchupFactor, SetDevilsMaxCatchupFactor, SetMaxDist2FinishDiff,
// SetAIDist2FinishAddon), the
// cross offset (ForceAICrossOffset, ForceAICrossOffset_AlwaysLeft,
// ForceAICrossOffset_AlwaysRight, AllowAI2ChoseCrossOffset), and of the
// map entities MapEntityActionLogging.
//
// Rules: arguments are checked first (a mismatch is reported and the call
// goes on). The cross offset is stored and read by nothing: how the AI
// should use it is open. MapEntityActionLogging reads its flag and does
// nothing with it. Main thread only.
#pragma once

#include "script/ScriptFamilies.h"
