// The HUD's frame wing, its public face: the per-viewport Hud with its
// seventeen element slots, and the hooks through which the game reaches it.
//
// Rules: code outside this folder (and its tests) includes this header only.
#pragma once

#include "hud/frame/Hud.h"
#include "hud/frame/HudFrameHooks.h"
