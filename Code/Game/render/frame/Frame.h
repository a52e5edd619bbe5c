// The render library's frame wing, its public face: the frame API: start-up
// and shutdown of the graphics system, present, gamma, multisampling, the swap
// monitor, the screenshot, and the two pictures the shell draws by itself.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
#pragma once

#include "render/frame/GraphicsStartup.h"
#include "render/frame/Renderer.h"
#include "render/frame/StartupImages.h"
