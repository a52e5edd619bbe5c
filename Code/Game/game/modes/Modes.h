// The modes wing's public header: the game modes and their readout.
#pragma once

#include "game/modes/GameModeReadout.h"
#include "game/modes/GameModes.h"
