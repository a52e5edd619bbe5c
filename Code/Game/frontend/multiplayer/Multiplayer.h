// The multiplayer wing's public face: the world-map level choice of free
// ride (cCountrySelectPage) and the local multiplayer set-up pages (join,
// game select, level choice, preferences), and the installation of their
// page makers into the spine's table.
//
// Rules: code outside this folder (and its tests) includes this header
// only. Main thread only.
#pragma once

#include "frontend/multiplayer/cCountrySelectPage.h"
#include "frontend/multiplayer/cMultiplayerCountrySelectPage.h"
#include "frontend/multiplayer/cMultiplayerGameSelectPage.h"
#include "frontend/multiplayer/cMultiplayerJoinPage.h"
#include "frontend/multiplayer/cMultiplayerPrefPage.h"

// The page makers of states 17 (country select), 20 (join), 24 (game
// select), 25 (preferences) and 34 (multiplayer country select).
void InstallMultiplayerPages();
