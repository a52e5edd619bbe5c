// The render library's view wing, its public face: views: one camera drawn
// into one target, with the level's mirrors as nested reflected views.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
#pragma once

#include "render/view/RenderView.h"
