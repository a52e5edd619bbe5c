// The HUD's layout wing, its public face: the shared stacking of the mission
// bars of every viewport (HudMessageSlot), the mission-bar rectangles and
// where a viewport sits on a split screen.
//
// Rules: code outside this folder (and its tests) includes this header only.
// The layout reads the session through the world render host (viewports)
// and the game set-up (player count, split direction).
#pragma once

#include "hud/layout/HudLayout.h"
#include "hud/layout/HudMessageSlot.h"
