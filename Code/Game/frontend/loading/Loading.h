// The front end's loading wing, its public face: the loading-screen thread
// (cLoadingScreen, LoadingScreen::Get), the door transition with its loader
// object (cTransitionDoors), the level loading page with its tickers and
// tips (cLevelLoadingPage) and the vehicle change's loader page
// (cLoaderPage); and the installation of the game session's hooks.
//
// Rules: code outside this folder (and its tests) includes this header
// only. The wing stands below the spine: it knows no state.
#pragma once

#include "frontend/loading/cLevelLoadingPage.h"
#include "frontend/loading/cLoaderPage.h"
#include "frontend/loading/cLoadingScreen.h"
#include "frontend/loading/cTransitionDoors.h"

// Installs the game session's loading-screen hooks (the level loading page,
// the vehicle change's loader page and the stop). Start-up, once.
void InstallLoadingScreen();
// Ends the loading thread (the program's shutdown, before the device goes).
void ShutdownLoadingScreen();
