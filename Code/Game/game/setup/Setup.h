// The setup wing's public header: what every other wing of the game library
// and the libraries above it may know without the session: the game setup
// and the game's code words, the session events, the HUD and loading
// screen hooks, the player events' listener, the profile statistics'
// listener, the session queries, and the queries the players and the
// profiles make of the wings above them.
#pragma once

#include "game/setup/GameCodes.h"
#include "game/setup/GameSetup.h"
#include "game/setup/HudHooks.h"
#include "game/setup/LoadingScreenHooks.h"
#include "game/setup/PlayerEventListener.h"
#include "game/setup/PlayerQueries.h"
#include "game/setup/ProfileStatsListener.h"
#include "game/setup/SessionEvents.h"
#include "game/setup/SessionPlayerOps.h"
#include "game/setup/SessionQueries.h"
#include "game/setup/UnlockQueries.h"
