// The world's switches the handling models read, both on until a script
// clears them.
#include "physics/vehicle/WorldSwitches.h"

int32_t EnableCrash = 1;
int32_t EnableDeactivation = 1;
