// Screen-space quads drawn through the dynamic-geometry rings with the
// screen-space immediate shader: plain and rotated sprites (GUI, text, the
// loading screen, movies, impostors, halos), the filter quad of the screen
// filter passes, and the stencil shadow quad.
//
// Rules:
// - Positions are clip space (-1 to 1, y up; widths and heights may be
//   negative); depth -1 to 1 is stored as (depth + 1) / 2.
// - Each function selects no lights, its shader and its pixel-shader slot,
//   and leaves the screen-space selector at 0 and the ring stepped on.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

// A sprite's texture rectangle and its pixel rectangle (origin x0, y0 and
// end x1, y1).
struct SpriteRect {
  float uA, vA, uB, vB;
  float x0, y0, x1, y1;
};

// One vertex of a screen-space strip: clip-space position, texture set 0's
// coordinates and an ARGB colour.
struct ScreenStripVertex {
  float x, y, z;
  float u, v;
  uint32_t colour;
};

namespace Renderer {

// Corners (x, y) (uA, vA), (x + width, y) (uB, vA), (x, y + height) (uA, vB),
// (x + width, y + height) (uB, vB); all three texture sets alike; slot 13.
void DrawScreenQuad(float x, float y, float width, float height, float uA, float vA, float uB, float vB,
                    uint32_t colour, float depth);
// The same quad with another pixel-shader slot (the screen filter's
// composite draws with slot 34).
void DrawScreenQuadWithSlot(uint32_t slot, float x, float y, float width, float height, float uA, float vA, float uB,
                            float vB, uint32_t colour, float depth);
// The pixel rectangle's corners about position, scaled, turned by angle
// (radians) and stretched horizontally by horizontalFactor; slot 13.
void DrawRotatedScreenQuad(const cVector3& position, const SpriteRect& rect, uint32_t colour, float angle, float scale,
                           float horizontalFactor);
// Like DrawScreenQuad with texture set 0, texture mode 5 and slot 17; the
// four tap offsets are loaded (0.0121) unless keepOffsets.
void DrawFilterQuad(float x, float y, float width, float height, float uA, float vA, float uB, float vB,
                    uint32_t colour, float depth, bool keepOffsets);
// A triangle strip of count vertices (3 or more, at most 64) with the
// slot's pixel shader; depth as for the quads.
void DrawScreenStrip(uint32_t slot, const ScreenStripVertex* vertices, uint32_t count);
// Darkens the pixels whose stencil value is above 0.
void DrawStencilShadowQuad();

}  // namespace Renderer
