// The loading image, the disk-error picture and their one-frame draw.
#include "render/frame/StartupImages.h"

#include <cstring>
#include <new>

#include "Platform/GraphicsDevice.h"
#include "render/device/Device.h"
#include "render/frame/Renderer.h"
#include "render/image/Image.h"
#include "render/immediate/Immediate.h"

namespace {

uint32_t Load16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// A 32-bit linear texture of width x height whose rows fill() writes.
template <typename Fill>
cTexture* MakeTexture(const char* name, uint32_t width, uint32_t height, Fill fill) {
  cTexture* texture = new (std::nothrow) cTexture;
  if (!texture) return nullptr;
  Platform::LockedRect locked;
  if (!texture->CreateInVRAM(cTexture::kModeRenderTarget, width, height, kImageFormatARGB8888, true) ||
      Platform::Failed(texture->GetDeviceTexture()->LockRect(0, &locked))) {
    delete texture;
    return nullptr;
  }
  texture->SetName(name);
  for (uint32_t y = 0; y < height; ++y)
    fill(y, reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + size_t(y) * locked.pitch));
  texture->GetDeviceTexture()->UnlockRect(0);
  return texture;
}

// ---- The disk-error picture, drawn once into a table ----

// 5 x 7 letters, top row first, bit 4 the leftmost column.
struct Glyph {
  char letter;
  uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
};

const Glyph* FindGlyph(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.letter == c) return &g;
  return nullptr;
}

// Whether the picture is dark at (x, y), y counted from the top.
bool DiskErrorInk(int32_t x, int32_t y) {
  // A disc: a ring with a hole, crossed out.
  const int32_t cx = 256, cy = 190, dx = x - cx, dy = y - cy, r2 = dx * dx + dy * dy;
  if (r2 <= 110 * 110 && r2 >= 96 * 96) return true;
  if (r2 <= 22 * 22 && r2 >= 12 * 12) return true;
  if (r2 <= 110 * 110 && (dx - dy <= 9 && dy - dx <= 9)) return true;
  // "DISK ERROR" in letters eight pixels to a dot.
  const char* kText = "DISK ERROR";
  constexpr int32_t kScale = 8, kAdvance = 6 * kScale, kTop = 360;
  const int32_t left = (512 - (10 * kAdvance - kScale)) / 2;
  if (y < kTop || y >= kTop + 7 * kScale || x < left) return false;
  const int32_t slot = (x - left) / kAdvance, column = ((x - left) % kAdvance) / kScale;
  if (slot >= 10 || column >= 5) return false;
  const Glyph* glyph = FindGlyph(kText[slot]);
  return glyph && (glyph->rows[(y - kTop) / kScale] >> (4 - column)) & 1;
}

struct DiskErrorTable {
  uint8_t bits[kDiskErrorSize * kDiskErrorRowBytes] = {};
  DiskErrorTable() {
    for (uint32_t row = 0; row < kDiskErrorSize; ++row) {
      const int32_t y = int32_t(kDiskErrorSize - 1 - row);  // stored bottom row first
      for (uint32_t x = 0; x < kDiskErrorSize; ++x)
        if (DiskErrorInk(int32_t(x), y)) bits[row * kDiskErrorRowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
};

}  // namespace

const uint8_t* GetDiskErrorPicture() {
  static const DiskErrorTable table;
  return table.bits;
}

cTexture* CreateLoadingTexture(const void* section, uint32_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(section);
  if (!bytes || size < kLoadingPixelOffset) return nullptr;
  const uint32_t width = Load16(bytes + kLoadingWidthOffset), height = Load16(bytes + kLoadingHeightOffset);
  if (width == 0 || height == 0 || uint64_t(width) * height > size - kLoadingPixelOffset) return nullptr;
  const uint8_t* palette = bytes + kLoadingPaletteOffset;
  const uint8_t* pixels = bytes + kLoadingPixelOffset;
  // Each index's texel made once: the picture is larger than its palette.
  uint32_t texels[256];
  texels[0] = 0u;
  for (uint32_t i = 1; i < 256; ++i) {
    const uint8_t* entry = palette + 3 * i;
    texels[i] = uint32_t(entry[0]) | uint32_t(entry[1]) << 8 | uint32_t(entry[2]) << 16;
  }
  return MakeTexture("LoadingCog", width, height, [&](uint32_t y, uint32_t* row) {
    const uint8_t* in = pixels + size_t(y) * width;
    for (uint32_t x = 0; x < width; ++x) row[x] = texels[in[x]];
  });
}

cTexture* CreateDiskErrorTexture() {
  const uint8_t* picture = GetDiskErrorPicture();
  return MakeTexture("CorruptDisk", kDiskErrorSize, kDiskErrorSize, [picture](uint32_t y, uint32_t* row) {
    // Texel row 0 is drawn at the top: it takes the picture's top row, the
    // last one stored.
    const uint8_t* in = picture + size_t(kDiskErrorSize - 1 - y) * kDiskErrorRowBytes;
    for (uint32_t x = 0; x < kDiskErrorSize; ++x) row[x] = (in[x / 8] & (0x80 >> (x % 8))) ? 0x00000000u : 0xFFFFFFFFu;
  });
}

void DrawStartupImage(cTexture* texture, float uA, float vA, float uB, float vB) {
  Renderer::ResetRenderStates();
  Renderer::BeginMarker();
  Renderer::SetDefaultRenderStates();
  Renderer::SetTexture(0, texture);
  uint32_t white;
  PackColour(&white, 255, 255, 255, 255);
  Renderer::DrawScreenQuad(-1.0f, -1.0f, 2.0f, 2.0f, uA, vA, uB, vB, white, -1.0f);
  Renderer::EndMarker();
  Renderer::CallFrameHook();
  Renderer::Present();
}
