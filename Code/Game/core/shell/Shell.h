// The program's shell, the public face of core's shell wing: the command
// line, the top-level state machine, tweaks and settings, debug switches, the
// movie path and the string table with its names.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely. The
// shell is core's top wing: it may use every other wing.
#pragma once

#include "core/shell/CommandLine.h"
#include "core/shell/DebugSwitches.h"
#include "core/shell/GameStateMachine.h"
#include "core/shell/GlobalTweaks.h"
#include "core/shell/MoviePath.h"
#include "core/shell/StringNames.h"
#include "core/shell/StringTable.h"
#include "core/shell/TopLevelState.h"
