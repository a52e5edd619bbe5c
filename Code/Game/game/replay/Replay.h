// The replay wing's public header: the replay recorder.
#pragma once

#include "game/replay/ReplayRecorder.h"
