// The texture-animation wing of world rendering: the animations, their
// manager and the reading of anims.txt.
//
// Rules: code outside this folder (and its tests) includes this header only.
#pragma once

#include "worldfx/texanim/TexAnim.h"
#include "worldfx/texanim/TexAnimManager.h"
