// Internal to the graphics device: the texel kinds the sampler switches on
// and the inline fetch of one texel as 0xAARRGGBB. Shared by the rasteriser
// and `DecodeTexel` so that both read texels the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Platform/GraphicsTypes.h"

namespace Platform {

// The Lin and plain variants of a format share one kind because this device stores both in row
// order, so a fetch cannot tell them apart.
enum class TexelKind : uint8_t {
  None,
  Argb8888,
  Xrgb8888,
  Rgb565,
  Argb1555,
  Xrgb1555,
  Argb4444,
  L8,
  A8,
  AL8,
  P8,
  Dxt1,
  Dxt3,
  Dxt5,
  Yuy2,
  Depth32,  // 24-bit depth over 8-bit stencil: the depth's top byte as grey
  Depth16,
};

// A format without a case, kFormatUnknown included, becomes None, which FetchTexel reads as opaque
// white.
inline TexelKind TexelKindOf(Format format) {
  switch (format) {
    case kFormatA8R8G8B8:
    case kFormatLinA8R8G8B8: return TexelKind::Argb8888;
    case kFormatX8R8G8B8:
    case kFormatLinX8R8G8B8: return TexelKind::Xrgb8888;
    case kFormatR5G6B5:
    case kFormatLinR5G6B5: return TexelKind::Rgb565;
    case kFormatA1R5G5B5:
    case kFormatLinA1R5G5B5: return TexelKind::Argb1555;
    case kFormatX1R5G5B5:
    case kFormatLinX1R5G5B5: return TexelKind::Xrgb1555;
    case kFormatA4R4G4B4:
    case kFormatLinA4R4G4B4: return TexelKind::Argb4444;
    case kFormatL8:
    case kFormatLinL8: return TexelKind::L8;
    case kFormatA8:
    case kFormatLinA8: return TexelKind::A8;
    case kFormatAL8: return TexelKind::AL8;
    case kFormatP8: return TexelKind::P8;
    case kFormatDXT1: return TexelKind::Dxt1;
    case kFormatDXT3: return TexelKind::Dxt3;
    case kFormatDXT5: return TexelKind::Dxt5;
    case kFormatYUY2: return TexelKind::Yuy2;
    case kFormatD24S8:
    case kFormatF24S8:
    case kFormatLinD24S8:
    case kFormatLinF24S8: return TexelKind::Depth32;
    case kFormatD16:
    case kFormatF16:
    case kFormatLinD16:
    case kFormatLinF16: return TexelKind::Depth16;
    default: return TexelKind::None;
  }
}

inline uint32_t Load16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
// The memcpy allows unaligned addresses but keeps the host's byte order, so the channel positions
// rely on a little-endian host; Load16 assembles its bytes explicitly.
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Repeating the top bits in the low ones makes full scale reach 255: 31 gives 248 | 7 = 255, where
// a bare shift would stop at 248. The input must already be masked to its width.
inline uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }
inline uint32_t Widen4(uint32_t v) { return (v << 4) | v; }

inline uint32_t Rgb565ToArgb(uint32_t c) {
  return 0xFF000000u | Widen5((c >> 11) & 31) << 16 | Widen6((c >> 5) & 63) << 8 | Widen5(c & 31);
}
// The single alpha bit gives 0 or 255, nothing between; the Xrgb1555 fetch ORs in full alpha
// because that bit carries no meaning there.
inline uint32_t Argb1555ToArgb(uint32_t c) {
  return ((c & 0x8000) ? 0xFF000000u : 0u) | Widen5((c >> 10) & 31) << 16 | Widen5((c >> 5) & 31) << 8 | Widen5(c & 31);
}
inline uint32_t Argb4444ToArgb(uint32_t c) {
  return Widen4((c >> 12) & 15) << 24 | Widen4((c >> 8) & 15) << 16 | Widen4((c >> 4) & 15) << 8 | Widen4(c & 15);
}

inline int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Fixed-point BT.601, studio range.
inline uint32_t YuvToArgbInline(int y, int u, int v) {
  // 298/256 stretches luma 16..235 over 0..255: y = 235 with neutral chroma gives (219 * 298 +
  // 128) >> 8 = 255.
  const int c = (y - 16) * 298;
  const int d = u - 128;
  const int e = v - 128;
  // Luma outside the studio range, or strong chroma, overshoots a byte: y = 255 with neutral
  // chroma gives 278. Without the clamp it would spill into the neighbouring channel.
  const int r = ClampByte((c + 409 * e + 128) >> 8);
  const int g = ClampByte((c - 100 * d - 208 * e + 128) >> 8);
  const int b = ClampByte((c + 516 * d + 128) >> 8);
  return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Colour c (0..3) of a block-compressed colour block; fourColour false allows
// the three-colour mode with transparent black.
inline uint32_t DxtColour(const uint8_t* block, uint32_t x, uint32_t y, bool allowThreeColour) {
  const uint32_t c0 = Load16(block), c1 = Load16(block + 2);
  // Two bits per texel, lowest first, one byte per row: x = 1, y = 2 reads bits 18 and 19.
  const uint32_t index = (Load32(block + 4) >> (2 * (y * 4 + x))) & 3;
  const uint32_t a = Rgb565ToArgb(c0), b = Rgb565ToArgb(c1);
  if (index == 0) return a;
  if (index == 1) return b;
  const uint32_t ar = (a >> 16) & 255, ag = (a >> 8) & 255, ab = a & 255;
  const uint32_t br = (b >> 16) & 255, bg = (b >> 8) & 255, bb = b & 255;
  // The order of the packed endpoints selects the mode, so they are compared before widening. Reds
  // of 255 and 0 give 170 for index 2 and 85 for index 3.
  if (c0 > c1 || !allowThreeColour) {
    if (index == 2) return 0xFF000000u | ((2 * ar + br) / 3) << 16 | ((2 * ag + bg) / 3) << 8 | ((2 * ab + bb) / 3);
    return 0xFF000000u | ((ar + 2 * br) / 3) << 16 | ((ag + 2 * bg) / 3) << 8 | ((ab + 2 * bb) / 3);
  }
  if (index == 2) return 0xFF000000u | ((ar + br) / 2) << 16 | ((ag + bg) / 2) << 8 | ((ab + bb) / 2);
  return 0;
}

// Returns alpha as 0..255, not yet shifted into place. The 48 index bits are gathered into 64
// because a 3-bit index can straddle a 32-bit boundary, as texel 10 does at bits 30..32.
inline uint32_t Dxt5Alpha(const uint8_t* block, uint32_t x, uint32_t y) {
  const uint32_t a0 = block[0], a1 = block[1];
  const uint32_t bit = 3 * (y * 4 + x);
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
  const uint32_t index = uint32_t(bits >> bit) & 7;
  if (index == 0) return a0;
  if (index == 1) return a1;
  // Six steps between the endpoints: 255 and 0 give 218 at index 2 and 36 at index 7. Equal
  // endpoints take the other branch, with four steps plus fixed 0 and 255.
  if (a0 > a1) return ((8 - index) * a0 + (index - 1) * a1) / 7;
  if (index == 6) return 0;
  if (index == 7) return 255;
  return ((6 - index) * a0 + (index - 1) * a1) / 5;
}

inline bool IsBlockKind(TexelKind kind) {
  return kind == TexelKind::Dxt1 || kind == TexelKind::Dxt3 || kind == TexelKind::Dxt5;
}

// Nothing here checks x, y or bits, so the caller must keep them inside the level. A null palette
// is allowed, and yuv matters only to Yuy2.
inline uint32_t FetchTexel(TexelKind kind, const uint8_t* bits, uint32_t pitch, uint32_t x, uint32_t y,
                           const uint32_t* palette, uint32_t paletteCount, bool yuv) {
  // For block kinds pitch spans four texel rows, so their cases add (y >> 2) * pitch themselves;
  // stepping by y here as well would overshoot.
  const uint8_t* row = IsBlockKind(kind) ? bits : bits + size_t(y) * pitch;
  switch (kind) {
    case TexelKind::Argb8888: return Load32(row + 4 * x);
    case TexelKind::Xrgb8888: return Load32(row + 4 * x) | 0xFF000000u;
    case TexelKind::Rgb565: return Rgb565ToArgb(Load16(row + 2 * x));
    case TexelKind::Argb1555: return Argb1555ToArgb(Load16(row + 2 * x));
    case TexelKind::Xrgb1555: return Argb1555ToArgb(Load16(row + 2 * x)) | 0xFF000000u;
    case TexelKind::Argb4444: return Argb4444ToArgb(Load16(row + 2 * x));
    case TexelKind::L8: return 0xFF000000u | uint32_t(row[x]) * 0x010101u;
    case TexelKind::A8: return uint32_t(row[x]) << 24 | 0x00FFFFFFu;
    case TexelKind::AL8: return uint32_t(row[x]) * 0x01010101u;
    case TexelKind::P8: {
      const uint32_t index = row[x];
      // Indices beyond the palette fall back to grey instead of reading past its end.
      if (palette && index < paletteCount) return palette[index];
      return 0xFF000000u | index * 0x010101u;
    }
    // Rows of compressed levels are rows of 4x4 blocks.
    case TexelKind::Dxt1: return DxtColour(row + size_t(y >> 2) * pitch + 8 * (x >> 2), x & 3, y & 3, true);
    case TexelKind::Dxt3: {
      const uint8_t* block = row + size_t(y >> 2) * pitch + 16 * (x >> 2);
      // The alpha half comes first, one 16-bit word per row: x = 6, y = 5 lands in the second
      // block of the second block row, word 1, shift 8.
      const uint32_t nibble = (Load16(block + 2 * (y & 3)) >> (4 * (x & 3))) & 15;
      return (DxtColour(block + 8, x & 3, y & 3, false) & 0x00FFFFFFu) | Widen4(nibble) << 24;
    }
    case TexelKind::Dxt5: {
      const uint8_t* block = row + size_t(y >> 2) * pitch + 16 * (x >> 2);
      // DxtColour returns alpha 255 in four-colour mode, so it is masked off before the block's
      // own alpha is merged.
      return (DxtColour(block + 8, x & 3, y & 3, false) & 0x00FFFFFFu) | Dxt5Alpha(block, x & 3, y & 3) << 24;
    }
    case TexelKind::Yuy2: {
      // Two neighbouring texels share four bytes, each with its own luma but common chroma: x = 5
      // uses the group at byte 8 and luma at byte 10.
      const uint8_t* pair = row + 4 * (x >> 1);
      const int luma = pair[(x & 1) ? 2 : 0];
      if (yuv) return YuvToArgbInline(luma, pair[1], pair[3]);
      return 0xFF000000u | uint32_t(luma) << 16 | uint32_t(pair[1]) << 8 | pair[3];
    }
    case TexelKind::Depth32: return 0xFF000000u | (Load32(row + 4 * x) >> 24) * 0x010101u;
    case TexelKind::Depth16: return 0xFF000000u | (Load16(row + 2 * x) >> 8) * 0x010101u;
    case TexelKind::None: break;
  }
  return 0xFFFFFFFFu;
}

}  // namespace Platform
