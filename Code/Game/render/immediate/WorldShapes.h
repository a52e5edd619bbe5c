// World-space immediate shapes: a quad, a triangle and a box (debug views,
// effects), drawn through the rings with no lights and the world-space
// immediate shader.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

class cTexture;

constexpr uint32_t kBoxTiled = 4;  // DrawBox: repeat the texture every tile size

namespace Renderer {

// Four corners in strip order with their texture pairs and colours; slot 14.
void DrawWorldQuad(const cVector3 positions[4], const cVector2 uv[4], const uint32_t colours[4]);
// One triangle through the current view-projection; slot 14.
void DrawTriangle(const cVector3& p0, const cVector3& p1, const cVector3& p2, const cVector2& uv0, const cVector2& uv1,
                  const cVector2& uv2, uint32_t colour0, uint32_t colour1, uint32_t colour2);
// A box of the half extents at the pose, face k (+x, -x, +y, -y, +z, -z) in
// colour k, blended, without depth writes or culling; the texture (or the
// white texture) on stage 0, tiled by tileSize with kBoxTiled. Slot 14.
void DrawBox(const cVector3& position, const cMatrix33& rotation, const cVector3& halfExtents,
             const uint32_t colours[6], uint32_t flags, cTexture* texture, float tileSize);
// The colour-only states of the debug views' triangles: the white texture,
// no blending, no culling; End returns to the default render states.
void BeginColourShapes();
void EndColourShapes();

}  // namespace Renderer
