// The displayed picture of a front buffer and its place in a window (see
// DisplayPicture.h).
#include "Platform/DisplayPicture.h"

#include <cstring>

#include "Platform/GraphicsFormats.h"
#include "Platform/GraphicsResources.h"

namespace Platform {

bool MakeDisplayPicture(const Surface& front, const GammaRamp& gamma, uint32_t* pixels, uint32_t capacity) {
  const uint32_t width = front.Width(), height = front.Height();
  const uint8_t* bits = front.Data();
  if (pixels == nullptr || bits == nullptr || uint64_t(width) * height > capacity) return false;
  const Format format = front.GetFormat();
  // The 32-bit formats a front buffer normally has are read straight; any
  // other drawable format goes through the texel decoder.
  const bool direct = format == kFormatLinA8R8G8B8 || format == kFormatLinX8R8G8B8 || format == kFormatA8R8G8B8 ||
                      format == kFormatX8R8G8B8;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = bits + size_t(y) * front.Pitch();
    uint32_t* out = pixels + size_t(y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t c;
      if (direct) {
        std::memcpy(&c, row + size_t(x) * 4, 4);
      } else {
        c = DecodeTexel(format, bits, front.Pitch(), x, y, nullptr, 0, false);
      }
      out[x] = 0xFF000000u | uint32_t(gamma.red[(c >> 16) & 255]) << 16 | uint32_t(gamma.green[(c >> 8) & 255]) << 8 |
               gamma.blue[c & 255];
    }
  }
  return true;
}

PictureRect FitPicture(uint32_t areaWidth, uint32_t areaHeight, uint32_t pictureWidth, uint32_t pictureHeight) {
  PictureRect rect;
  if (areaWidth == 0 || areaHeight == 0 || pictureWidth == 0 || pictureHeight == 0) return rect;
  const uint64_t aw = areaWidth, ah = areaHeight, pw = pictureWidth, ph = pictureHeight;
  if (aw * ph <= ah * pw) {
    // As wide as the area; bars above and below.
    rect.width = areaWidth;
    rect.height = uint32_t((aw * ph * 2 + pw) / (pw * 2));
  } else {
    rect.height = areaHeight;
    rect.width = uint32_t((ah * pw * 2 + ph) / (ph * 2));
  }
  if (rect.width == 0) rect.width = 1;
  if (rect.height == 0) rect.height = 1;
  rect.x = int32_t((areaWidth - rect.width) / 2);
  rect.y = int32_t((areaHeight - rect.height) / 2);
  return rect;
}

}  // namespace Platform
