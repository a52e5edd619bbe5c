// The AI wing's public header: the AI racer's brain and its services.
#pragma once

#include "game/ai/AIDriverBrain.h"
