// The map wing's public face: the story and Vedar Odid world map
// (cGlobalAssaultPage), the mission briefing (cMissionBriefingPage), the
// level statistics (cLevelStatsPage, also shown by the pause menu), the
// toybox (cToyboxPage) and the bonus games (cBonusGamesPage), and the
// installation of their page makers into the spine's table.
//
// Rules: code outside this folder (and its tests) includes this header
// only. Main thread only.
#pragma once

#include "frontend/map/cBonusGamesPage.h"
#include "frontend/map/cGlobalAssaultPage.h"
#include "frontend/map/cLevelStatsPage.h"
#include "frontend/map/cMissionBriefingPage.h"
#include "frontend/map/cToyboxPage.h"

// The page makers of states 11 (briefing), 12 (toybox), 18 (bonus games),
// 32 (world map) and 33 (level statistics).
void InstallMapPages();
