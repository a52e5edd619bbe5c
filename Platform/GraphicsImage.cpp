// Image-file textures, texel rectangle copies and the Targa writer of the
// graphics device stand-in.
#include "Platform/GraphicsImage.h"

#include <cstring>

#include "Platform/Files.h"
#include "Platform/GraphicsDevice.h"

namespace Platform {

namespace {

// Loads DDS image files into textures, copies rectangles of texels between memory blocks and saves
// pictures as Targa files. Loading runs in two steps: ReadImageFileInfo validates the header and
// counts the mip levels really present, and CreateTextureFromImageFile relies on that count when
// it copies level after level without further size checks. The Targa writers share one routine
// that fills a replacement file and commits it only when every write succeeded.
constexpr size_t kHeaderBytes = 128;  // magic and header
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kPixelAlpha = 0x1;
constexpr uint32_t kPixelFourCc = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kCaps2Cube = 0x200;

// Assembles the value byte by byte, so it works at any alignment and reads little-endian whatever
// the host's order.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t FourCc(const char* text) { return ReadU32(reinterpret_cast<const uint8_t*>(text)); }

// Takes the pixel-format block of the header: flags at byte 4, the four-character code at 8, the
// bit count at 12 and the channel masks from 16. Only exact mask layouts match; anything else is
// unknown and makes the file unreadable.
Format PixelFormat(const uint8_t* pf) {
  const uint32_t flags = ReadU32(pf + 4);
  if (flags & kPixelFourCc) {
    const uint32_t code = ReadU32(pf + 8);
    if (code == FourCc("DXT1")) return kFormatDXT1;
    // DXT2 and DXT4 differ from DXT3 and DXT5 only in having colour premultiplied by alpha; the
    // block layout is the same.
    if (code == FourCc("DXT2") || code == FourCc("DXT3")) return kFormatDXT3;
    if (code == FourCc("DXT4") || code == FourCc("DXT5")) return kFormatDXT5;
    return kFormatUnknown;
  }
  if (!(flags & kPixelRgb)) return kFormatUnknown;
  const uint32_t bits = ReadU32(pf + 12), r = ReadU32(pf + 16), g = ReadU32(pf + 20), b = ReadU32(pf + 24);
  // The alpha mask means something only when its flag is set, so otherwise it is taken as 0.
  const uint32_t a = (flags & kPixelAlpha) ? ReadU32(pf + 28) : 0;
  if (bits == 32 && r == 0x00FF0000 && g == 0x0000FF00 && b == 0x000000FF)
    return a == 0xFF000000u ? kFormatA8R8G8B8 : kFormatX8R8G8B8;
  if (bits == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F && a == 0) return kFormatR5G6B5;
  if (bits == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F) return a == 0x8000 ? kFormatA1R5G5B5 : kFormatX1R5G5B5;
  if (bits == 16 && r == 0x0F00 && g == 0x00F0 && b == 0x000F && a == 0xF000) return kFormatA4R4G4B4;
  return kFormatUnknown;
}

}  // namespace

bool ReadImageFileInfo(const void* data, size_t size, ImageFileInfo* out) {
  if (!data || !out || size < kHeaderBytes) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // 124 and 32 are the sizes the header and its pixel-format block state for themselves.
  if (std::memcmp(p, "DDS ", 4) != 0 || ReadU32(p + 4) != 124 || ReadU32(p + 76) != 32) return false;
  if (ReadU32(p + 112) & kCaps2Cube) return false;
  const uint32_t height = ReadU32(p + 12), width = ReadU32(p + 16);
  if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) return false;
  const Format format = PixelFormat(p + 76);
  if (format == kFormatUnknown) return false;
  uint32_t levels = (ReadU32(p + 8) & kFlagMipCount) ? ReadU32(p + 28) : 1;
  if (levels == 0) levels = 1;
  // The levels must exist in full in the bytes that follow.
  size_t available = size - kHeaderBytes;
  uint32_t w = width, h = height, present = 0;
  // Counts levels until the file's claim, the device's limit, the bytes or the 1 x 1 level ends
  // the chain. A 16 x 16 DXT1 file with 160 bytes after its header holds levels of 128 and 32
  // bytes, so it yields 2 whatever it claims.
  while (present < levels && present < kMaxMipLevels) {
    uint32_t levelBytes;
    // Cannot fail here, since the format is known and both sides stay at least 1, so levelBytes is
    // set.
    LevelLayout(format, w, h, nullptr, &levelBytes);
    if (levelBytes > available) break;
    available -= levelBytes;
    ++present;
    if (w == 1 && h == 1) break;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  if (present == 0) return false;
  // The output is written only after every check has passed, so a failed call leaves it untouched.
  out->width = width;
  out->height = height;
  out->levels = present;
  out->format = format;
  return true;
}

Result CreateTextureFromImageFile(GraphicsDevice* device, const void* data, size_t size, uint32_t levels,
                                  ImageFileInfo* info, Texture** out) {
  if (!out) return kResultInvalidCall;
  *out = nullptr;
  ImageFileInfo file;
  if (!device || !ReadImageFileInfo(data, size, &file)) return kResultInvalidData;
  // Zero asks for all levels, and a request beyond what the file holds is cut down to it.
  if (levels == 0 || levels > file.levels) levels = file.levels;
  Texture* texture = nullptr;
  const Result result = device->CreateTexture(file.width, file.height, levels, file.format, &texture);
  if (Failed(result)) return result;
  const uint8_t* source = static_cast<const uint8_t*>(data) + kHeaderBytes;
  for (uint32_t level = 0; level < texture->LevelCount(); ++level) {
    SurfaceDesc desc;
    LockedRect locked;
    texture->GetLevelDesc(level, &desc);
    texture->LockRect(level, &locked);
    // Levels lie back to back in the file, so source moves on by exactly the bytes copied. This
    // needs the surface's size to equal the file's tightly packed level size.
    std::memcpy(locked.bits, source, desc.size);
    texture->UnlockRect(level);
    source += desc.size;
  }
  // Reports the levels the texture has, which can be fewer than the file holds.
  file.levels = texture->LevelCount();
  if (info) *info = file;
  *out = texture;
  return kResultOk;
}

// Copies the rectangle row by row without reordering texels. The destination is tightly packed,
// width times bytesPerPixel per row, while the source has its own pitch. Only the destination's
// bounds are checked, so the caller must make sure the source covers the rectangle.
bool SwizzleRect(const void* source, uint32_t sourcePitch, const Rect* rect, void* dest, uint32_t width,
                 uint32_t height, const Point* point, uint32_t bytesPerPixel) {
  if (!source || !dest || bytesPerPixel == 0) return false;
  // Without a rectangle the whole width x height area is copied. Right and bottom are exclusive.
  const Rect r = rect ? *rect : Rect{0, 0, int32_t(width), int32_t(height)};
  const Point p = point ? *point : Point{0, 0};
  if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top || p.x < 0 || p.y < 0 ||
      uint32_t(p.x) + uint32_t(r.right - r.left) > width || uint32_t(p.y) + uint32_t(r.bottom - r.top) > height)
    return false;
  const size_t rowBytes = size_t(r.right - r.left) * bytesPerPixel;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const uint8_t* from =
        static_cast<const uint8_t*>(source) + size_t(y) * sourcePitch + size_t(r.left) * bytesPerPixel;
    // For a destination 8 wide with 4-byte texels and point (2, 1), the first row lands at 1 * 8 *
    // 4 + 2 * 4 = byte 40.
    uint8_t* to = static_cast<uint8_t*>(dest) + (size_t(p.y) + size_t(y - r.top)) * width * bytesPerPixel +
                  size_t(p.x) * bytesPerPixel;
    std::memcpy(to, from, rowBytes);
  }
  return true;
}

namespace {

// Writes the picture into an open replacement and commits it; a failed write
// throws the new file away, so the picture that was there before stays.
bool WriteTargaInto(FileHandle file, const uint32_t* pixels, uint32_t width, uint32_t height) {
  if (!file) return false;
  uint8_t header[18] = {};
  header[2] = 2;  // uncompressed true colour
  header[12] = uint8_t(width);
  header[13] = uint8_t(width >> 8);
  header[14] = uint8_t(height);
  header[15] = uint8_t(height >> 8);
  header[16] = 32;
  header[17] = 8;  // eight alpha bits, rows bottom to top
  uint32_t written = 0;
  bool ok = WriteFile(file, header, sizeof header, &written) && written == sizeof header;
  uint8_t row[4 * 1024];
  // Starts at the last row because the header declares bottom-to-top order, while pixels holds the
  // top row first.
  for (uint32_t y = height; ok && y-- > 0;) {
    const uint32_t* line = pixels + size_t(y) * width;
    for (uint32_t x = 0; ok && x < width;) {
      // Rows go out in pieces that fit the buffer: a width of 2500 is written as 1024, 1024 and
      // 452 pixels.
      const uint32_t n = width - x < 1024 ? width - x : 1024;
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t c = line[x + i];
        // Targa stores blue, green, red, alpha, which is 0xAARRGGBB from its lowest byte up.
        row[4 * i] = uint8_t(c);
        row[4 * i + 1] = uint8_t(c >> 8);
        row[4 * i + 2] = uint8_t(c >> 16);
        row[4 * i + 3] = uint8_t(c >> 24);
      }
      ok = WriteFile(file, row, 4 * n, &written) && written == 4 * n;
      x += n;
    }
  }
  if (!ok) {
    CloseFile(file);  // discards the new file
    return false;
  }
  return CommitFile(file);
}

// The header has 16 bits for each side, so larger pictures cannot be described.
bool IsWritablePicture(const uint32_t* pixels, uint32_t width, uint32_t height) {
  return pixels && width != 0 && height != 0 && width <= 0xFFFF && height <= 0xFFFF;
}

}  // namespace

bool WriteTargaFile(const char* path, const uint32_t* pixels, uint32_t width, uint32_t height) {
  if (!path || !IsWritablePicture(pixels, width, height)) return false;
  // The picture is checked before the replacement is opened, so a bad argument touches no file.
  return WriteTargaInto(OpenReplacement(path, kAccessWrite, false), pixels, width, height);
}

bool WriteTargaHostFile(const char* hostPath, const uint32_t* pixels, uint32_t width, uint32_t height) {
  if (!hostPath || !IsWritablePicture(pixels, width, height)) return false;
  return WriteTargaInto(OpenHostReplacement(hostPath), pixels, width, height);
}

}  // namespace Platform
