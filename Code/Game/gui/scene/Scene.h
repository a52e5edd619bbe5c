// The GUI's 3D objects, the public face of gui's scene wing: the 3D display
// object and its model list, the floor model and the particle effect.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely. The
// wing sits on the display tree.
#pragma once

#include "gui/scene/cDOFloorModel.h"
#include "gui/scene/cDOParticleEffect.h"
#include "gui/scene/cDisplayModelList.h"
#include "gui/scene/cDisplayObject3D.h"
