// The menus wing's public face: the main menu page (cMissionSelectPage),
// the option pages, the profile pages and the developer menu, and the
// installation of their page makers into the spine's table.
//
// Rules: code outside this folder (and its tests) includes this header
// only. Main thread only.
#pragma once

#include "frontend/menus/MenuQuestions.h"
#include "frontend/menus/cControllerSelectPage.h"
#include "frontend/menus/cGameOptionSelectPage.h"
#include "frontend/menus/cMissionSelectPage.h"
#include "frontend/menus/cOptionSelectPage.h"

// The page makers of the menus: the main menu (state 10) and the pages
// below it.
void InstallMenuPages();
// The option pages' makers (states 29, 30, 31); part of InstallMenuPages.
void InstallOptionPages();
