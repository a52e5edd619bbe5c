// The session wing's public header: the game session, the in-game state,
// the session's hooks, results and map entities.
#pragma once

#include "game/session/GameSession.h"
#include "game/session/GameSessionHooks.h"
#include "game/session/GameSessionResults.h"
#include "game/session/InGame.h"
#include "game/session/SessionMapEntities.h"
