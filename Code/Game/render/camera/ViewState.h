// The current view, seen only by the render library's own files: the target
// and its surfaces, the clear rectangle and colour, the camera last made
// current with the values taken from it, the view-projection matrix and the
// frustum.
//
// Rules:
// - One instance (gView), reset by ResetView at start-up and shutdown; the
//   camera, matrix and frustum stay valid until the next SetCamera.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cMatrix44.h"
#include "Kiln/cVector.h"
#include "render/camera/RenderCamera.h"

class cTexture;
namespace Platform {
class Surface;
}

namespace Renderer {

struct ViewGlobals {
  cTexture* pTarget = nullptr;
  cTexture* pRequested = nullptr;
  Platform::Surface* pTargetSurface = nullptr;  // level 0 of an off-screen target
  uint32_t targetWidth = 0, targetHeight = 0;
  int32_t clearRect[4] = {0, 0, 0, 0};  // x1, y1, x2, y2
  uint32_t clearColour = 0;

  RenderCamera camera;
  float nearDistance = 0.5f, farDistance = 100.0f;
  cVector3 eye{0.0f, 0.0f, 0.0f};
  cMatrix33 rotation{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  uint32_t mirrored = 0;
  float viewportWidth = 0.0f, viewportHeight = 0.0f;
  float centreX = 0.0f, centreY = 0.0f;
  float pixelScaleX = 0.0f, pixelScaleY = 0.0f;
  cMatrix44 viewProjection = kMatrix44Identity;
  Frustum frustum;
  uint32_t aspectCorrection = 1;
  uint32_t fogOn = 0;
};

extern ViewGlobals gView;

void ResetView();

}  // namespace Renderer
