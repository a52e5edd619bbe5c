// Helpers around the graphics device that the console's graphics libraries
// supplied: a texture made from an image file held in memory, the texel
// rearrangement of texture uploads, and an uncompressed Targa writer for
// screenshots and tests.
//
// Rules:
// - The image-file reader takes block-compressed image files (magic "DDS ")
//   in DXT1, DXT3 or DXT5 and uncompressed 16- and 32-bit files; every size
//   and count is checked against the bytes that exist.
// - This device keeps textures in linear row order, so `SwizzleRect` is a
//   plain rectangle copy into a tightly packed level.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/GraphicsTypes.h"

namespace Platform {

class GraphicsDevice;
class Texture;

struct ImageFileInfo {
  uint32_t width = 0, height = 0, levels = 0;
  Format format = kFormatUnknown;
};

// Reads the header only; false for anything it would refuse.
bool ReadImageFileInfo(const void* data, size_t size, ImageFileInfo* out);

// A 2D texture of the file's size and format with min(levels, the file's
// levels) levels (levels 0: all of the file's). The file's own size is kept:
// nothing is resampled. kResultInvalidData for a file it cannot read.
Result CreateTextureFromImageFile(GraphicsDevice* device, const void* data, size_t size, uint32_t levels,
                                  ImageFileInfo* info, Texture** out);

// Copies the rectangle `rect` (null: width x height from 0, 0) of a source
// with sourcePitch bytes per row into a level of width x height texels at
// `point` (null: 0, 0). False when the rectangle does not fit the level.
bool SwizzleRect(const void* source, uint32_t sourcePitch, const Rect* rect, void* dest, uint32_t width,
                 uint32_t height, const Point* point, uint32_t bytesPerPixel);

// Writes 0xAARRGGBB pixels (rows top to bottom) as an uncompressed 32-bit
// Targa file at a console path (Files.h), replacing any file there whole: a
// failed write leaves the old one. False when the file cannot be written or
// a size is 0.
bool WriteTargaFile(const char* path, const uint32_t* pixels, uint32_t width, uint32_t height);
// The same into a host file the user named on the host program's command
// line (OpenHostReplacement), for the window capture.
bool WriteTargaHostFile(const char* hostPath, const uint32_t* pixels, uint32_t width, uint32_t height);

}  // namespace Platform
