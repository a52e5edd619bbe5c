// The GUI's one shared random generator (the jitter strategies draw from it),
// starting from the standard seed and multiplier; one per thread, so the
// loading screen's effects never move the game's sequence.
#pragma once

#include "Kiln/cRandom.h"

cRandom& GetGuiRandom();
