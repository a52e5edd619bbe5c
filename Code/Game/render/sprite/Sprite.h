// The render library's sprite wing, its public face: sprite and strip batches
// and the camera-facing sprites drawn through the current view.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
#pragma once

#include "render/sprite/FaceMeSprites.h"
#include "render/sprite/SpriteBatch.h"
