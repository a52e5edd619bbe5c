// The HUD's tricks wing, its public face: the trick display (element 12)
// with its rows, subtotal, bail readouts, x-rays, blood bag and skid meter,
// and the queries through which it reads the rider and the replay.
//
// Rules: code outside this folder (and its tests) includes this header only.
#pragma once

#include "hud/tricks/TrickDisplayQueries.h"
#include "hud/tricks/cHudTrickDisplay.h"
#include "hud/tricks/cHudTrickLine.h"
