// The render library's camera wing, its public face: the camera record with
// its frustum, and the current view's state that the shaders and draws read.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
// ViewState.h (the current view) is here for the renderer's other wings;
// code outside render keeps to the camera record.
#pragma once

#include "render/camera/RenderCamera.h"
#include "render/camera/ViewState.h"
