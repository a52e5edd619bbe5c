// WaterVolume: an oriented box of water placed in the level, kept so that
// one test is cheap: does a sphere lie within the box's horizontal extent,
// and how high is it above the water's surface? The world's water code owns
// the volumes (one per "WaterBox" of the level) and calls these; nothing
// else in the renderer uses them.
//
// Rules:
// - Axis Y is the box's up direction; the axes are unit vectors.
// - The box's bottom is not tested: any sphere within the horizontal extent
//   counts, however deep. The height is the point's y above the surface
//   (exact for an upright box).
#pragma once

#include <cstdint>

#include "Kiln/cPlane.h"
#include "Kiln/cVector.h"

// A placed box as the water code hands it over (15 floats).
struct WaterBox {
  cVector3 mCentre;
  cVector3 mAxisX;
  cVector3 mAxisY;
  cVector3 mAxisZ;
  float mSizeX, mSizeY, mSizeZ;
};
static_assert(sizeof(WaterBox) == 15 * sizeof(float));

class WaterVolume {
 public:
  // TestSphere results.
  static constexpr int32_t kOutside = 0;
  static constexpr int32_t kAboveLevel = 1;
  static constexpr int32_t kAtOrBelowLevel = 2;

  WaterVolume() = default;

  void SetFromBox(const WaterBox& box);
  // sphere: x, y, z and radius. outHeight is written unless the result is
  // kOutside.
  int32_t TestSphere(const float sphere[4], float level, float* outHeight) const;

  cVector3 mSurfaceCentre{0.0f, 0.0f, 0.0f};
  cVector3 mAxisX{1.0f, 0.0f, 0.0f};
  cVector3 mAxisY{0.0f, 1.0f, 0.0f};
  cVector3 mAxisZ{0.0f, 0.0f, 1.0f};
  cPlane mSurface{{0.0f, 1.0f, 0.0f}, 0.0f};
  cPlane mSideX{{1.0f, 0.0f, 0.0f}, 0.0f};
  cPlane mSideZ{{0.0f, 0.0f, 1.0f}, 0.0f};
  float mHalfExtentX = 0.0f;
  float mHalfExtentZ = 0.0f;
  // The water code's own flags; 0 after construction.
  uint32_t mFlags = 0;
};
