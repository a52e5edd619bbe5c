// The race wing's public header: the race record and its trackers.
#pragma once

#include "game/race/RaceRecord.h"
