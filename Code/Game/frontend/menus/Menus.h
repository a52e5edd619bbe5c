// The menus wing's public face: the main menu page (cMissionSelectPage)
// and the installation of its page maker into the spine's table.
//
// Rules: code outside this folder (and its tests) includes this header
// only. Main thread only.
#pragma once

#include "frontend/menus/cMissionSelectPage.h"

// The page maker of the main menu (state 10).
void InstallMenuPages();
