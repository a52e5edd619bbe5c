// The two pictures the game shell draws by itself: the loading image shown
// while the game systems start (from the program's "Loading" section, a
// colour-mapped Targa), and the disk-error screen (a one-bit picture kept in
// the program). The shell loads the section and loops; the drawing is here.
//
// Rules:
// - The section's bytes are checked: a section too short for its header,
//   palette or pixels, or of zero size, gives no texture.
// - Textures are 32-bit, linear (sampled in texels) and owned by the caller.
#pragma once

#include <cstdint>

class cTexture;

// Offsets of the loading section's fields.
constexpr uint32_t kLoadingWidthOffset = 12;
constexpr uint32_t kLoadingHeightOffset = 14;
constexpr uint32_t kLoadingPaletteOffset = 18;  // 256 entries of B, G, R
constexpr uint32_t kLoadingPixelOffset = 786;   // one index byte per pixel

// The disk-error picture: 512 rows of 64 bytes, bottom row first, most
// significant bit first; a set bit is black, a clear bit white.
constexpr uint32_t kDiskErrorSize = 512;
constexpr uint32_t kDiskErrorRowBytes = kDiskErrorSize / 8;
const uint8_t* GetDiskErrorPicture();

// "LoadingCog": index 0 is 0, any other index its palette colour in the low
// three bytes with a zero top byte; rows in stored order. Null on a corrupt
// section or a failed creation.
cTexture* CreateLoadingTexture(const void* section, uint32_t size);
// "CorruptDisk": 512 x 512, rows so that it shows upright when drawn with
// texture coordinates (0, 512) to (512, 0).
cTexture* CreateDiskErrorTexture();

// One frame of a startup picture: default states, the texture full screen in
// white at depth -1 with the given corner coordinates, the frame hook and the
// present.
void DrawStartupImage(cTexture* texture, float uA, float vA, float uB, float vB);
