// The GUI's one shared random generator (the jitter strategies draw from it),
// starting from the standard seed and multiplier. Main thread only.
#pragma once

#include "Kiln/cRandom.h"

cRandom& GetGuiRandom();
