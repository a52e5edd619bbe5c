// The HUD's screens wing, its public face: the in-game pages over the
// viewports (the pause menu).
//
// Rules: code outside this folder (and its tests) includes this header only.
// InstallPauseMenuHooks gives the game its way to make and open the menu;
// RemovePauseMenuHooks puts the quiet default back.
#pragma once

#include "hud/screens/cHudPauseMenu.h"

void InstallPauseMenuHooks();
void RemovePauseMenuHooks();
