// Pixel-format facts and the public texel decoder of the graphics device.
#include "Platform/GraphicsFormats.h"

#include "Platform/GraphicsTexel.h"

namespace Platform {

// Answers questions about pixel formats through switch tables and works out the size of texture
// levels from them. The size tables give 0 for formats they do not cover, and LevelLayout uses
// that to tell compressed, packed and unknown formats apart. A new format therefore has to be
// entered in each table that applies to it, since the default branches stay silent. Decoding goes
// to the inline texel code, after a check for formats that have no texel kind.
uint32_t BytesPerPixel(Format format) {
  switch (format) {
    case kFormatL8:
    case kFormatAL8:
    case kFormatP8:
    case kFormatLinL8:
    case kFormatA8:
    case kFormatLinA8: return 1;
    case kFormatA1R5G5B5:
    case kFormatX1R5G5B5:
    case kFormatA4R4G4B4:
    case kFormatR5G6B5:
    case kFormatLinA1R5G5B5:
    case kFormatLinR5G6B5:
    case kFormatLinX1R5G5B5:
    case kFormatLinA4R4G4B4:
    case kFormatYUY2:
    case kFormatD16:
    case kFormatF16:
    case kFormatLinD16:
    case kFormatLinF16: return 2;
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8:
    case kFormatLinA8R8G8B8:
    case kFormatLinX8R8G8B8:
    case kFormatD24S8:
    case kFormatF24S8:
    case kFormatLinD24S8:
    case kFormatLinF24S8: return 4;
    default: return 0;
  }
}

// A non-zero result doubles as the test for compression, both in IsCompressedFormat and in
// LevelLayout.
uint32_t BlockBytes(Format format) {
  switch (format) {
    case kFormatDXT1: return 8;
    case kFormatDXT3:
    case kFormatDXT5: return 16;
    default: return 0;
  }
}

bool IsCompressedFormat(Format format) { return BlockBytes(format) != 0; }

bool IsLinearFormat(Format format) {
  switch (format) {
    case kFormatLinA1R5G5B5:
    case kFormatLinR5G6B5:
    case kFormatLinA8R8G8B8:
    case kFormatLinL8:
    case kFormatLinX1R5G5B5:
    case kFormatLinA4R4G4B4:
    case kFormatLinX8R8G8B8:
    case kFormatLinA8:
    // YUY2 has no twin in LinearFormat but counts as linear, so the draw path takes its texture
    // coordinates in texels.
    case kFormatYUY2:
    case kFormatLinD24S8:
    case kFormatLinF24S8:
    case kFormatLinD16:
    case kFormatLinF16: return true;
    default: return false;
  }
}

bool IsDepthFormat(Format format) {
  switch (format) {
    case kFormatD24S8:
    case kFormatF24S8:
    case kFormatD16:
    case kFormatF16:
    case kFormatLinD24S8:
    case kFormatLinF24S8:
    case kFormatLinD16:
    case kFormatLinF16: return true;
    default: return false;
  }
}

bool IsPalettedFormat(Format format) { return format == kFormatP8; }

bool HasAlpha(Format format) {
  switch (format) {
    case kFormatA8R8G8B8:
    case kFormatLinA8R8G8B8:
    case kFormatA1R5G5B5:
    case kFormatLinA1R5G5B5:
    case kFormatA4R4G4B4:
    case kFormatLinA4R4G4B4:
    case kFormatA8:
    case kFormatLinA8:
    case kFormatAL8:
    // The index itself carries no alpha; it comes from the palette entry.
    case kFormatP8:
    case kFormatDXT1:
    case kFormatDXT3:
    case kFormatDXT5: return true;
    default: return false;
  }
}

bool IsRenderTargetFormat(Format format) {
  switch (format) {
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8:
    case kFormatLinA8R8G8B8:
    case kFormatLinX8R8G8B8:
    case kFormatR5G6B5:
    case kFormatLinR5G6B5:
    case kFormatA1R5G5B5:
    case kFormatLinA1R5G5B5:
    case kFormatX1R5G5B5:
    case kFormatLinX1R5G5B5:
    case kFormatA4R4G4B4:
    case kFormatLinA4R4G4B4: return true;
    default: return false;
  }
}

// Asks the texel decoder's own mapping, so the formats accepted here are those DecodeTexel can
// read.
bool IsTextureFormat(Format format) { return TexelKindOf(format) != TexelKind::None; }

Format LinearFormat(Format format) {
  switch (format) {
    case kFormatA8R8G8B8: return kFormatLinA8R8G8B8;
    case kFormatX8R8G8B8: return kFormatLinX8R8G8B8;
    case kFormatR5G6B5: return kFormatLinR5G6B5;
    case kFormatA1R5G5B5: return kFormatLinA1R5G5B5;
    case kFormatX1R5G5B5: return kFormatLinX1R5G5B5;
    case kFormatA4R4G4B4: return kFormatLinA4R4G4B4;
    case kFormatL8: return kFormatLinL8;
    case kFormatA8: return kFormatLinA8;
    case kFormatD24S8: return kFormatLinD24S8;
    case kFormatF24S8: return kFormatLinF24S8;
    case kFormatD16: return kFormatLinD16;
    case kFormatF16: return kFormatLinF16;
    default: return format;
  }
}

// The longer side decides the count, as the shorter one waits at 1: 8 x 2 goes to 4 x 1, 2 x 1 and
// 1 x 1, which makes 4 levels.
uint32_t MipChainLength(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

// Either output pointer may be null, and neither is written when the result is false.
bool LevelLayout(Format format, uint32_t width, uint32_t height, uint32_t* pitch, uint32_t* size) {
  if (width == 0 || height == 0) return false;
  uint32_t p = 0, rows = height;
  if (const uint32_t block = BlockBytes(format)) {
    // Partial blocks are stored whole. A 5 x 5 DXT1 level takes 2 blocks across and 2 down, so the
    // pitch is 16 and the size 32; a 1 x 1 level still takes 8 bytes.
    p = ((width + 3) / 4) * block;
    rows = (height + 3) / 4;
  } else if (format == kFormatYUY2) {
    // Two texels share four bytes, so an odd width rounds up to a pair: 5 texels take 12 bytes,
    // where the per-pixel size would give 10. This test must come before the general one.
    p = ((width + 1) / 2) * 4;
  } else if (const uint32_t bpp = BytesPerPixel(format)) {
    p = width * bpp;
  } else {
    return false;
  }
  if (pitch) *pitch = p;
  if (size) *size = p * rows;
  return true;
}

uint32_t DecodeTexel(Format format, const uint8_t* bits, uint32_t pitch, uint32_t x, uint32_t y,
                     const uint32_t* palette, uint32_t paletteCount, bool yuvToRgb) {
  const TexelKind kind = TexelKindOf(format);
  // Missing texels or an undecodable format give 0, which is transparent black.
  if (kind == TexelKind::None || !bits) return 0;
  return FetchTexel(kind, bits, pitch, x, y, palette, paletteCount, yuvToRgb);
}

// Makes the inline conversion callable without including the texel header.
uint32_t YuvToArgb(int y, int u, int v) { return YuvToArgbInline(y, u, v); }

}  // namespace Platform
