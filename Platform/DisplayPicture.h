// What a display shows of the graphics device's front buffer: the picture as
// the console's video output makes it (every pixel through the gamma ramp),
// and where a window of any size puts it so that its shape is kept.
//
// Rules:
// - Pure functions over memory the caller owns; they allocate nothing and
//   may run on any thread.
#pragma once

#include <cstdint>

#include "Platform/GraphicsTypes.h"

namespace Platform {

class Surface;

// The front buffer as 0xFFRRGGBB pixels, rows top to bottom, each channel
// looked up in its ramp (alpha is not shown). `pixels` holds `capacity`
// pixels; false, with nothing written, when width x height does not fit or
// the surface has no memory.
bool MakeDisplayPicture(const Surface& front, const GammaRamp& gamma, uint32_t* pixels, uint32_t capacity);

// The place of a picture of pictureWidth x pictureHeight in an area of
// areaWidth x areaHeight: as large as fits with its aspect ratio kept,
// centred, the bars on the other axis black. Sizes of 0 give an empty rect.
struct PictureRect {
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
};
PictureRect FitPicture(uint32_t areaWidth, uint32_t areaHeight, uint32_t pictureWidth, uint32_t pictureHeight);

}  // namespace Platform
