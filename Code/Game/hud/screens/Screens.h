// The HUD's in-game screens wing, its public face: the pause menu, its trick
// list page, the objectives and briefing panel and the results table.
//
// Rules: code outside this folder (and its tests) includes this header only.
// Each screen is a page made with new and handed to the display manager,
// which deletes it.
#pragma once

#include "hud/screens/cHudBriefingPanel.h"
#include "hud/screens/cHudPauseMenu.h"
#include "hud/screens/cHudResultsTable.h"
#include "hud/screens/cHudTrickInput.h"

// Hands the screens' makers to the HUD's hooks (start-up, after
// InstallHudHooks); RemoveHudScreens takes them back.
void InstallHudScreens();
void RemoveHudScreens();

// InstallPauseMenuHooks gives the game its way to make and open the menu;
// RemovePauseMenuHooks puts the quiet default back.
void InstallPauseMenuHooks();
void RemovePauseMenuHooks();
