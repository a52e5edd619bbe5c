// Pixel-format facts and conversions of the graphics device stand-in: sizes
// and layouts of levels, and the decoding of one texel of any texture format
// (block-compressed, palettised, YUY2 and the 8- and 16-bit formats) into a
// 0xAARRGGBB colour.
//
// Rules:
// - Channels narrower than 8 bits widen by repeating their top bits (5-bit
//   31 becomes 255), so white stays white.
// - Formats without alpha decode with alpha 255.
// - A palettised texel with no palette, or an index past the palette, reads
//   as its index in grey with alpha 255.
#pragma once

#include <cstdint>

#include "Platform/GraphicsTypes.h"

namespace Platform {

// Bytes per pixel of a format (compressed formats: 0; YUY2: 2).
uint32_t BytesPerPixel(Format format);
// Bytes of one 4x4 block of a compressed format, else 0.
uint32_t BlockBytes(Format format);
bool IsCompressedFormat(Format format);
bool IsLinearFormat(Format format);
bool IsDepthFormat(Format format);
bool IsPalettedFormat(Format format);
bool HasAlpha(Format format);
// A colour format the rasteriser can draw into.
bool IsRenderTargetFormat(Format format);
// A format textures may be created in.
bool IsTextureFormat(Format format);
// The linear twin of a format (A8R8G8B8 gives LinA8R8G8B8); formats without
// one, and linear formats, come back unchanged.
Format LinearFormat(Format format);
// Levels of a full mip chain from width x height down to 1 x 1 (each side
// halves until it is 1).
uint32_t MipChainLength(uint32_t width, uint32_t height);
// Pitch and byte size of one level of width x height texels; false when the
// format is unknown or a size is 0.
bool LevelLayout(Format format, uint32_t width, uint32_t height, uint32_t* pitch, uint32_t* size);

// The texel at (x, y) of a level held at `bits` with `pitch` bytes per row
// (per row of blocks for compressed formats). x and y must lie inside the
// level. yuvToRgb converts YUY2 to RGB; without it Y, U and V come back as
// R, G and B.
uint32_t DecodeTexel(Format format, const uint8_t* bits, uint32_t pitch, uint32_t x, uint32_t y,
                     const uint32_t* palette, uint32_t paletteCount, bool yuvToRgb);

// Studio-range YUV (BT.601) to 0xFFRRGGBB.
uint32_t YuvToArgb(int y, int u, int v);

}  // namespace Platform
