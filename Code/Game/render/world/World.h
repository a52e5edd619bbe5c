// The render library's world wing, its public face: the level's world meshes
// with their projected layers, and the water volumes.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
#pragma once

#include "render/world/WaterVolume.h"
#include "render/world/WorldMesh.h"
