// The render library's immediate wing, its public face: immediate drawing
// through the dynamic-geometry rings: the set-up every immediate draw shares,
// screen quads, world shapes, and the occlusion queries of halos.
//
// Rules: code outside this folder (and its tests) includes this header only;
// the other headers here are the wing's inside and may change freely.
// ImmediateSetup.h is here for the renderer's other wings; code outside
// render draws through the quads, shapes and batches.
#pragma once

#include "render/immediate/DynamicGeometry.h"
#include "render/immediate/ImmediateSetup.h"
#include "render/immediate/OcclusionQueries.h"
#include "render/immediate/ScreenQuad.h"
#include "render/immediate/WorldShapes.h"
