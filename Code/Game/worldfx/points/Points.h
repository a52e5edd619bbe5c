// The point-file wing of world rendering: the ".pts" container and the
// hooks through which the world objects (smashers, trash) load point files.
//
// Rules: code outside this folder (and its tests) includes this header only.
#pragma once

#include "worldfx/points/PointFile.h"

// Installs the point-file hooks of the level world: PointFileHooks::Load
// then reads real point files. Start-up calls it once; calling it again
// changes nothing.
void InstallPointFileHooks();
// Takes the hooks out again when they are installed (tests).
void RemovePointFileHooks();
