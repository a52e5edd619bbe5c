// The select wing's public face: the select pages and their previews, and
// the installation of their page makers into the spine's table.
//
// Rules: code outside this folder (and its tests) includes this header
// only. Main thread only.
#pragma once

// The vehicle select page (state 13) and its 3D preview.
#include "frontend/select/cVehiclePreview3D.h"
#include "frontend/select/cVehicleSelectPage.h"
