// The controls wing's public header: the player and its driver, the pads and
// controller ports, the player events and the session's player operations.
#pragma once

#include "game/controls/ComboEntry.h"
#include "game/controls/ControllerPortManager.h"
#include "game/controls/Driver.h"
#include "game/controls/PadManager.h"
#include "game/controls/Player.h"
#include "game/controls/PlayerEvents.h"
#include "game/controls/PlayerSession.h"
