// The HUD's elements wing, its public face: cinema bars, countdown, screen
// fade, aftertouch arrows, stats table, bonus-game scores, the row-0 mission
// bars, the screen centre message and the warning sign with its skulls, and
// the player queries and texts they share.
//
// Rules: code outside this folder (and its tests) includes this header only.
// Each element is built completely in its constructor and owns its children;
// an element whose parts could not be made draws without them.
#pragma once

#include "hud/elements/CreditsText.h"
#include "hud/elements/HudPlayerQueries.h"
#include "hud/elements/HudText.h"
#include "hud/elements/cHudAftertouchIcon.h"
#include "hud/elements/cHudBonusGameScores.h"
#include "hud/elements/cHudCinemaBar.h"
#include "hud/elements/cHudCountdown.h"
#include "hud/elements/cHudCredits.h"
#include "hud/elements/cHudMissionBars.h"
#include "hud/elements/cHudScreenFade.h"
#include "hud/elements/cHudScrollList.h"
#include "hud/elements/cHudStatsTable.h"
#include "hud/elements/cHudWarningSign.h"
#include "hud/elements/cViewportMessage.h"
