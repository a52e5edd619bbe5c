// The objectives wing's public header: objectives, the objective list and
// the unlock manager.
#pragma once

#include "game/objectives/Objective.h"
#include "game/objectives/ObjectiveList.h"
#include "game/objectives/UnlockManager.h"
