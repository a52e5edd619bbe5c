// Camera-facing sprites in world space (particles, halos, impostors, world
// face-me objects) and the projection of points for sprites drawn in screen
// space. Every function draws with no lights, the world-space immediate
// shader (texture mode 0) and pixel-shader slot 14, through the current
// view-projection.
//
// Rules:
// - A sprite is drawn only when its view depth lies within the near and far
//   distances (a sprite exactly at the far distance is drawn).
// - A batch too large for the rings draws nothing.
// - An axis sprite whose axis runs along the eye direction has no width and
//   is skipped.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"
#include "render/sprite/SpriteBatch.h"

namespace Renderer {

void DrawFaceMeSprites(const cVector3* positions, const FaceMeSprite* sprites, uint32_t count);
void DrawFaceMe(const cVector3& position, const FaceMeSprite& sprite);
// One sprite turned by angle (radians) instead of its own; with
// kFaceMeSizeByDistance it is also moved towards the eye (onto the plane
// just beyond the near distance, or by its distance offset). Culling off.
void DrawFaceMeRotated(const cVector3& position, const FaceMeSprite& sprite, float angle);
// A sprite that turns only about the axis (its vertical).
void DrawFaceMeAxis(const cVector3& position, const FaceMeSprite& sprite, const cVector3& axis);
// For sprites drawn in screen space: out = the clip position (x/w, y/w,
// 2 z/w - 1) and outScale = focal length / window width / w while the point
// lies beyond the near distance and within 4096 pixels of the screen;
// otherwise out = (0, 0, -1) and outScale = 0.
void ProjectSprite(cVector3* out, const cVector3& position, float* outScale);

}  // namespace Renderer
