// The menus wing's public face: the main menu page (cMissionSelectPage),
// the option pages, the profile pages and the developer menu, and the
// installation of their page makers into the spine's table.
//
// Rules: code outside this folder (and its tests) includes this header
// only. Main thread only.
#pragma once

#include "frontend/menus/MenuFrame.h"
#include "frontend/menus/MenuQuestions.h"
#include "frontend/menus/cCentreScreenPage.h"
#include "frontend/menus/cControllerSelectPage.h"
#include "frontend/menus/cDevelopersPage.h"
#include "frontend/menus/cGameOptionSelectPage.h"
#include "frontend/menus/cMissionSelectPage.h"
#include "frontend/menus/cOptionSelectPage.h"
#include "frontend/menus/cProfileSelectPage.h"
#include "frontend/menus/cVirtualKeyboardPage.h"

// The page makers of the menus: the main menu (state 10) and the pages
// below it.
void InstallMenuPages();
// The makers of the pages below the main menu (states 16, 23, 27 to 31);
// part of InstallMenuPages.
void InstallOptionPages();
