// The render library's device wing, its public face: the one graphics device
// and what lives on it: the accessors of the device, its size and target
// records, the renderer's module state, the render-state cache, textures and
// palettes, and the diagnostics.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
// RendererState.h (the module state) is here for the renderer's other wings;
// code outside render keeps to the accessors.
#pragma once

#include "render/device/DeviceAccess.h"
#include "render/device/RenderDiagnostics.h"
#include "render/device/RenderStates.h"
#include "render/device/RendererState.h"
#include "render/device/cPalette.h"
#include "render/device/cTexture.h"
