// Targa files: reading from memory, writing through the file-system manager.
#include "render/cTga.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "render/ImageFormats.h"

namespace {

// Low byte first, whatever the byte order of the machine: 0x40 followed by 0x01 gives 320.
uint32_t Load16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

enum : uint8_t { kTypeColourMapped = 1, kTypeTrueColour = 2, kTypeGrey = 3 };

}  // namespace

// A nonzero format marks its array as owned, so formats and pointers must change together.
// Clearing both makes a second call harmless.
void cTga::Free() {
  if (mImageFormat) delete[] mpPixels;
  if (mPaletteFormat) delete[] mpPalette;
  mpPixels = nullptr;
  mpPalette = nullptr;
  mImageFormat = mPaletteFormat = 0;
  mWidth = mHeight = mPaletteCount = 0;
}

// The old image is released before the new data is looked at, so a failed read leaves the object
// empty rather than unchanged. The file data must therefore not lie in this object's own arrays.
// With expand, an indexed image ends up as direct colour without a palette.
bool cTga::Read(const void* fileData, size_t size, bool expand) {
  Free();
  const uint8_t* file = static_cast<const uint8_t*>(fileData);
  if (!file || size < kHeaderBytes) return false;
  const uint32_t idLength = file[0], mapType = file[1], type = file[2];
  const uint32_t firstIndex = Load16(file + 3), mapLength = Load16(file + 5), entryBits = file[7];
  const uint32_t width = Load16(file + 12), height = Load16(file + 14), depth = file[16], descriptor = file[17];
  if (width == 0 || height == 0) return false;

  uint32_t imageFormat = 0, paletteFormat = 0, paletteCount = mapLength;
  switch (type) {
    case kTypeColourMapped:
      if (mapType != 1 || firstIndex != 0 || depth != 8) return false;
      if (entryBits == 24)
        paletteFormat = kImageFormatRGB888;
      else if (entryBits == 32)
        paletteFormat = kImageFormatARGB8888;
      else
        return false;
      imageFormat = kImageFormatIndex8;
      break;
    case kTypeTrueColour:
      if (depth == 32) {
        imageFormat = kImageFormatARGB8888;
      } else if (depth == 24) {
        // 24 bits with alpha bits promised is a file we cannot read right.
        if (descriptor & 15) return false;
        imageFormat = kImageFormatRGB888;
      } else if (depth == 16) {
        imageFormat = kImageFormatARGB1555;
      } else {
        DebugPrintf("Error BPP = %d\n", int32_t(depth));
        return false;
      }
      break;
    case kTypeGrey:
      // A grey file carries no colour map, so a ramp of 256 entries is built below and the rest of
      // the code can treat the image as indexed.
      if (mapType != 0 || firstIndex != 0 || depth != 8) return false;
      paletteCount = 256;
      paletteFormat = kImageFormatARGB8888;
      imageFormat = kImageFormatIndex8;
      break;
    default: return false;
  }

  // Identity text, then the colour map (when the file has one), then pixels.
  size_t offset = kHeaderBytes + idLength;
  // A map is counted even in a true-colour file, where it is only skipped. Entry sizes round up to
  // whole bytes, so 15 bits take 2.
  const size_t mapBytes = mapType == 1 ? size_t(entryBits + 7) / 8 * mapLength : 0;
  const size_t pixelBytes = size_t(depth / 8) * width * height;
  // Each subtraction is reached only after the test before it has shown that it cannot go below
  // zero. Adding the sizes up instead could overflow where size_t is narrow.
  if (offset > size || mapBytes > size - offset || pixelBytes > size - offset - mapBytes) return false;

  uint8_t* palette = nullptr;
  if (paletteFormat) {
    const size_t entryBytes = paletteFormat == kImageFormatARGB8888 ? 4 : 3;
    const size_t bytes = entryBytes * paletteCount;
    // The array is zero-filled and at least kMinPaletteBytes long, so entries beyond a short
    // colour map read as zero within that length.
    palette = new (std::nothrow) uint8_t[bytes > kMinPaletteBytes ? bytes : kMinPaletteBytes]();
    if (!palette) return false;
    if (type == kTypeGrey) {
      for (uint32_t i = 0; i < 256; ++i) {
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = uint8_t(i);
        palette[4 * i + 3] = 255;
      }
    } else {
      std::memcpy(palette, file + offset, mapBytes);
    }
  }
  offset += mapBytes;

  uint8_t* pixels = new (std::nothrow) uint8_t[pixelBytes];
  // No member has been set yet, so only the local palette needs releasing and the object stays
  // empty.
  if (!pixels) {
    delete[] palette;
    return false;
  }
  const size_t rowBytes = size_t(depth / 8) * width;
  // Rows are stored in reverse: with a height of 4, file row 0 lands in row 3 and file row 3 in
  // row 0.
  for (uint32_t row = 0; row < height; ++row)
    std::memcpy(pixels + size_t(height - 1 - row) * rowBytes, file + offset + row * rowBytes, rowBytes);
  // With no alpha bits declared, the top bit of each 16-bit pixel is forced on so that the pixel
  // is opaque. It sits in the second byte of each pair, hence the start at 1: 0x7C becomes 0xFC.
  if (depth == 16 && (descriptor & 15) == 0)
    for (size_t i = 1; i < pixelBytes; i += 2) pixels[i] |= 0x80;

  // From here the object owns both arrays, so later failures call Free instead of deleting locals.
  mWidth = width;
  mHeight = height;
  mImageFormat = imageFormat;
  mpPixels = pixels;
  mPaletteFormat = paletteFormat;
  mpPalette = palette;
  mPaletteCount = paletteCount;
  if (imageFormat != kImageFormatIndex8) return true;

  // An image that uses at most 17 neighbouring indices keeps only that run of
  // the palette, starting at index 0.
  uint8_t lowest = 255, highest = 0;
  for (size_t i = 0; i < pixelBytes; ++i) {
    lowest = pixels[i] < lowest ? pixels[i] : lowest;
    highest = pixels[i] > highest ? pixels[i] : highest;
  }
  const size_t entryBytes = paletteFormat == kImageFormatARGB8888 ? 4 : 3;
  // With indices 40 to 50 the count becomes 11, and pixel 45 becomes 5 while palette entry 45
  // moves to 5. Pixels and palette must shift by the same amount or the colours change. If the run
  // already starts at 0, only the count is cut.
  if (highest - lowest <= 16) {
    mPaletteCount = uint32_t(highest - lowest) + 1;
    if (lowest != 0) {
      for (size_t i = 0; i < pixelBytes; ++i) pixels[i] = uint8_t(pixels[i] - lowest);
      uint8_t* run = new (std::nothrow) uint8_t[kMinPaletteBytes]();
      // The pixels are already shifted and no longer fit the old palette, so the whole image is
      // dropped.
      if (!run) {
        Free();
        return false;
      }
      std::memcpy(run, mpPalette + lowest * entryBytes, mPaletteCount * entryBytes);
      delete[] mpPalette;
      mpPalette = run;
    }
  }
  if (!expand) return true;

  // Indexed pixels are one byte each, so pixelBytes is also the pixel count: 100 pixels with
  // 3-byte entries need 300 bytes.
  uint8_t* expanded = new (std::nothrow) uint8_t[pixelBytes * entryBytes];
  if (!expanded) {
    Free();
    return false;
  }
  for (size_t i = 0; i < pixelBytes; ++i)
    std::memcpy(expanded + i * entryBytes, mpPalette + pixels[i] * entryBytes, entryBytes);
  // The old arrays can go only now, as the loop above read both. Clearing the palette format along
  // with the pointer keeps Free from treating a palette as owned.
  delete[] mpPixels;
  delete[] mpPalette;
  mpPixels = expanded;
  mpPalette = nullptr;
  mImageFormat = entryBytes == 4 ? kImageFormatARGB8888 : kImageFormatRGB888;
  mPaletteFormat = 0;
  return true;
}

bool cTga::Write(const char* path, uint32_t format, uint32_t width, uint32_t height, const void* pixels,
                 const void* palette) {
  // The header holds each dimension in 16 bits. Checking before the file is opened means bad
  // arguments do not touch an existing file.
  if (!path || width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || !pixels) return false;
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files ? files->Open(path, kOpenWrite, 0) : nullptr;
  if (!stream) return false;
  const bool mapped = format == kImageFormatIndex8 || format == kImageFormatIndex4;
  // The palette passed in must hold this many 4-byte entries: 1024 bytes for Index8, 64 for
  // Index4. Both kinds are written with 8 bits a pixel, so Index4 pixels must come one to a byte.
  const uint32_t mapLength = format == kImageFormatIndex8 ? 256 : (format == kImageFormatIndex4 ? 16 : 0);
  uint32_t depth;
  switch (format) {
    case kImageFormatARGB1555: depth = 16; break;
    case kImageFormatARGB8888: depth = 32; break;
    case kImageFormatIndex8:
    case kImageFormatIndex4: depth = 8; break;
    // Formats a Targa cannot name are written with their own pixel size.
    case kImageFormatARGB4444:
    case kImageFormatRGB565: depth = 16; break;
    case kImageFormatRGB888: depth = 24; break;
    default: depth = 0; break;
  }
  if (format != kImageFormatARGB1555 && format != kImageFormatARGB8888 && !mapped)
    DebugPrintf("cTga::Write() confused over image format %ld!\n", long(format));
  uint8_t header[kHeaderBytes] = {};
  header[1] = mapped ? 1 : 0;
  header[2] = mapped ? kTypeColourMapped : kTypeTrueColour;
  // The length is split low byte first, so 256 is written as 0 and 1.
  header[5] = uint8_t(mapLength);
  header[6] = uint8_t(mapLength >> 8);
  header[7] = mapped ? 32 : 0;
  header[12] = uint8_t(width);
  header[13] = uint8_t(width >> 8);
  header[14] = uint8_t(height);
  header[15] = uint8_t(height >> 8);
  header[16] = uint8_t(depth);
  bool ok = stream->Write(header, kHeaderBytes) == int32_t(kHeaderBytes);
  if (ok && mapped) {
    const int32_t bytes = int32_t(mapLength * 4);
    ok = palette && stream->Write(palette, bytes) == bytes;
  }
  const size_t rowBytes = size_t(width) * depth / 8;
  // Rows go out last to first, the reverse of what Read undoes: a height of 3 writes rows 2, 1, 0.
  // The decrement happens inside the test, so the unsigned counter does not wrap before row 0 is
  // written.
  for (uint32_t row = height; ok && rowBytes && row-- > 0;)
    ok = stream->Write(static_cast<const uint8_t*>(pixels) + row * rowBytes, int32_t(rowBytes)) == int32_t(rowBytes);
  // Close stands first so that the stream is closed even after a failed write; a failing close
  // also makes the result false.
  return stream->Close() == 0 && ok;
}

// Builds a whole Targa file in memory, opaque white and of this image's size, without reading its
// pixels. The caller owns the array and releases it with delete[]. The size is set to 0 at the
// start, so it stays 0 on failure.
uint8_t* cTga::MakeBlank(uint32_t* outSize) const {
  if (outSize) *outSize = 0;
  // The product is taken in 64 bits and limited so that the 32-bit size below, header included,
  // cannot wrap.
  if (mWidth == 0 || mHeight == 0 || uint64_t(mWidth) * mHeight > (0xFFFFFFFFu - kHeaderBytes) / 4) return nullptr;
  const uint32_t size = mWidth * mHeight * 4 + kHeaderBytes;
  uint8_t* file = new (std::nothrow) uint8_t[size];
  if (!file) return nullptr;
  // Filling with 255 makes every colour and alpha byte full; the header is then zeroed so that
  // only the fields set below are nonzero.
  std::memset(file, 255, size);
  std::memset(file, 0, kHeaderBytes);
  file[2] = kTypeTrueColour;
  file[12] = uint8_t(mWidth);
  file[13] = uint8_t(mWidth >> 8);
  file[14] = uint8_t(mHeight);
  file[15] = uint8_t(mHeight >> 8);
  file[16] = 32;
  // Declares 8 alpha bits, matching the fourth byte of each 32-bit pixel.
  file[17] = 8;
  if (outSize) *outSize = size;
  return file;
}
