// The select wing's public face: the pages where the players choose their
// riders and vehicles, and the stats windows they show.
//
// Rules: code outside this folder (and its tests) includes this header
// only. Main thread only.
#pragma once

// Stats windows.
#include "frontend/select/cCharacterStatsWindow.h"
#include "frontend/select/cStatsWindow.h"
#include "frontend/select/cVehicleStatsWindow.h"

// Character select page.
#include "frontend/select/cCharacterSelectPage.h"

// The vehicle select page (state 13) and its 3D preview.
#include "frontend/select/cVehiclePreview3D.h"
#include "frontend/select/cVehicleSelectPage.h"
