// The world's script switches that the handling models read. They belong
// to the world step (cSimWorld.h declares them with its own settings and
// setters); they live here so that the handling models, below the world
// step, can read them.
#pragma once

#include <cstdint>

// While 0, vehicles do not crash (script function EnableCrash).
extern int32_t EnableCrash;
// While 0, the handling models never put their bodies to sleep.
extern int32_t EnableDeactivation;
