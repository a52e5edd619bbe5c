// The session's answers to the map entities (MapEntityServices): its
// players, vehicles and riders, the in-game state, the session's events,
// the setup and profile, and a small race record that counts gates and
// laps until the races' own record exists.
//
// Rules:
// - GameSession::InstallHooks installs them, RemoveHooks takes them out;
//   RemoveMapEntityServices also frees every listener made for the map
//   entities.
// - Main thread only.
#pragma once

#include <cstdint>

class Player;

void InstallMapEntityServices();
void RemoveMapEntityServices();
// Player-event listeners asked for before the slot had a player join the
// new player's events.
void AttachPendingPlayerListeners(int32_t slot, Player* player);
