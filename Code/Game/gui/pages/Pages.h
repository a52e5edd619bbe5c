// The front-end page base, the public face of gui's pages wing: the page
// every menu page (and the in-game pages built like them) derives from, and
// the door words its states share with it.
//
// Rules: code outside this folder (and its tests) includes this header only.
// The wing stands on the display, strategies, widgets and scene wings.
#pragma once

#include "gui/pages/FrontEndDoors.h"
#include "gui/pages/cFrontEndPage.h"
