// Screen quads: one textured, coloured quad in clip space drawn at once.
// This draws straight through the device with a pre-transformed vertex
// program of its own; the dynamic-geometry rings and the immediate vertex
// shader take it over once they exist, with the same arguments.
//
// Rules:
// - x, y, width and height are clip space (-1 to 1, y up; width and height
//   may be negative); depth -1 to 1 is stored as (depth + 1) / 2.
// - All three texture-coordinate sets get the same coordinates.
// - No pixel shader is selected: the texture stages combine.
#pragma once

#include <cstdint>

namespace Renderer {

void DrawScreenQuad(float x, float y, float width, float height, float uA, float vA, float uB, float vB,
                    uint32_t colour, float depth);

}  // namespace Renderer
