// Targa files: reading from memory, writing through the file-system manager.
#include "render/image/cTga.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "render/image/ImageFormats.h"

namespace {

// Turns the bytes of a Targa file into pixel and palette blocks, and writes such files back out.
// Read parses the header, lets ChooseFormats accept or refuse it, checks the block sizes, copies
// palette and pixels, then passes 8-bit images through TrimPalette and, on request, ExpandIndices.
// The members are filled only once both blocks are allocated, and the later steps call Free when
// memory runs out, so a failed Read leaves the object empty. Write works from its arguments alone.
uint32_t Load16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

enum : uint8_t { kTypeColourMapped = 1, kTypeTrueColour = 2, kTypeGrey = 3 };

// The header fields the reader uses.
struct TgaHeader {
  uint32_t idLength, mapType, type;
  uint32_t firstIndex, mapLength, entryBits;
  uint32_t width, height, depth, descriptor;
};

// Reads as far as byte 17, so the caller must have checked for kHeaderBytes first. The 16-bit
// fields are little-endian: bytes 0x80 0x02 at offset 12 give a width of 640.
TgaHeader ReadHeader(const uint8_t* file) {
  TgaHeader h;
  h.idLength = file[0];
  h.mapType = file[1];
  h.type = file[2];
  h.firstIndex = Load16(file + 3);
  h.mapLength = Load16(file + 5);
  h.entryBits = file[7];
  h.width = Load16(file + 12);
  h.height = Load16(file + 14);
  h.depth = file[16];
  h.descriptor = file[17];
  return h;
}

// The image and palette formats of a header this reader can read, and the
// palette's entry count; false for any other header.
bool ChooseFormats(const TgaHeader& h, uint32_t& imageFormat, uint32_t& paletteFormat, uint32_t& paletteCount) {
  imageFormat = paletteFormat = 0;
  paletteCount = h.mapLength;
  switch (h.type) {
    case kTypeColourMapped:
      // The map is copied from its first entry and pixels index it directly, so a map that starts
      // at another index is refused.
      if (h.mapType != 1 || h.firstIndex != 0 || h.depth != 8) return false;
      if (h.entryBits == 24)
        paletteFormat = kImageFormatRGB888;
      else if (h.entryBits == 32)
        paletteFormat = kImageFormatARGB8888;
      else
        return false;
      imageFormat = kImageFormatIndex8;
      return true;
    case kTypeTrueColour:
      if (h.depth == 32) {
        imageFormat = kImageFormatARGB8888;
      } else if (h.depth == 24) {
        // 24 bits with alpha bits promised is a file we cannot read right.
        if (h.descriptor & 15) return false;
        imageFormat = kImageFormatRGB888;
      } else if (h.depth == 16) {
        imageFormat = kImageFormatARGB1555;
      } else {
        DebugPrintf("Error BPP = %d\n", int32_t(h.depth));
        return false;
      }
      return true;
    case kTypeGrey:
      if (h.mapType != 0 || h.firstIndex != 0 || h.depth != 8) return false;
      // Grey files carry no map; Read builds 256 opaque grey entries, so that from here on a grey
      // image is handled as an indexed one.
      paletteCount = 256;
      paletteFormat = kImageFormatARGB8888;
      imageFormat = kImageFormatIndex8;
      return true;
    // Run-length packed files (types 9 to 11) end here too, so Read can take the pixel block as
    // plain rows.
    default: return false;
  }
}

size_t EntryBytes(uint32_t paletteFormat) { return paletteFormat == kImageFormatARGB8888 ? 4 : 3; }

}  // namespace

void cTga::Free() {
  // The formats double as ownership marks: a block is deleted only while its format is nonzero, so
  // pointer and format must be set and cleared together.
  if (mImageFormat) delete[] mpPixels;
  if (mPaletteFormat) delete[] mpPalette;
  mpPixels = nullptr;
  mpPalette = nullptr;
  mImageFormat = mPaletteFormat = 0;
  mWidth = mHeight = mPaletteCount = 0;
}

bool cTga::Read(const void* fileData, size_t size, bool expand) {
  Free();
  const uint8_t* file = static_cast<const uint8_t*>(fileData);
  if (!file || size < kHeaderBytes) return false;
  const TgaHeader h = ReadHeader(file);
  if (h.width == 0 || h.height == 0) return false;
  uint32_t imageFormat, paletteFormat, paletteCount;
  if (!ChooseFormats(h, imageFormat, paletteFormat, paletteCount)) return false;

  // Identity text, then the colour map (when the file has one), then pixels.
  size_t offset = kHeaderBytes + h.idLength;
  // Rounded up to whole bytes: 24-bit entries take 3, so 256 of them take 768. A true-colour file
  // may carry a map as well; its bytes are counted here so that they can be skipped.
  const size_t mapBytes = h.mapType == 1 ? size_t(h.entryBits + 7) / 8 * h.mapLength : 0;
  const size_t pixelBytes = size_t(h.depth / 8) * h.width * h.height;
  // Each subtraction runs only after the test before it has shown that it cannot wrap below zero,
  // so the order of the three tests matters.
  if (offset > size || mapBytes > size - offset || pixelBytes > size - offset - mapBytes) return false;

  uint8_t* palette = nullptr;
  if (paletteFormat) {
    const size_t bytes = EntryBytes(paletteFormat) * paletteCount;
    palette = new (std::nothrow) uint8_t[bytes > kMinPaletteBytes ? bytes : kMinPaletteBytes]();
    if (!palette) return false;
    if (h.type == kTypeGrey) {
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
  if (!pixels) {
    delete[] palette;
    return false;
  }
  const size_t rowBytes = size_t(h.depth / 8) * h.width;
  // Flips the rows: with a height of 4, file row 0 lands in row 3 and file row 3 in row 0.
  for (uint32_t row = 0; row < h.height; ++row)
    std::memcpy(pixels + size_t(h.height - 1 - row) * rowBytes, file + offset + row * rowBytes, rowBytes);
  // The odd bytes are the high halves of the 16-bit pixels, and 0x80 there is the alpha bit. A
  // file that claims no alpha bits could otherwise come out transparent.
  if (h.depth == 16 && (h.descriptor & 15) == 0)
    for (size_t i = 1; i < pixelBytes; i += 2) pixels[i] |= 0x80;

  mWidth = h.width;
  mHeight = h.height;
  mImageFormat = imageFormat;
  mpPixels = pixels;
  mPaletteFormat = paletteFormat;
  mpPalette = palette;
  mPaletteCount = paletteCount;
  if (imageFormat != kImageFormatIndex8) return true;
  if (!TrimPalette(pixelBytes)) return false;
  return !expand || ExpandIndices(pixelBytes);
}

bool cTga::TrimPalette(size_t pixelBytes) {
  // An image that uses at most 17 neighbouring indices keeps only that run of
  // the palette, starting at index 0.
  uint8_t* pixels = mpPixels;
  uint8_t lowest = 255, highest = 0;
  for (size_t i = 0; i < pixelBytes; ++i) {
    lowest = pixels[i] < lowest ? pixels[i] : lowest;
    highest = pixels[i] > highest ? pixels[i] : highest;
  }
  // A difference of 16 still means 17 entries, such as 0 to 16.
  if (highest - lowest > 16) return true;
  const size_t entryBytes = EntryBytes(mPaletteFormat);
  mPaletteCount = uint32_t(highest - lowest) + 1;
  if (lowest == 0) return true;
  // Indices 40 to 50 become 0 to 10 here, and palette entries 40 to 50 move to the front of the
  // new block below, so each pixel keeps its colour.
  for (size_t i = 0; i < pixelBytes; ++i) pixels[i] = uint8_t(pixels[i] - lowest);
  uint8_t* run = new (std::nothrow) uint8_t[kMinPaletteBytes]();
  if (!run) {
    Free();
    return false;
  }
  std::memcpy(run, mpPalette + lowest * entryBytes, mPaletteCount * entryBytes);
  delete[] mpPalette;
  mpPalette = run;
  return true;
}

bool cTga::ExpandIndices(size_t pixelBytes) {
  const size_t entryBytes = EntryBytes(mPaletteFormat);
  uint8_t* expanded = new (std::nothrow) uint8_t[pixelBytes * entryBytes];
  if (!expanded) {
    Free();
    return false;
  }
  for (size_t i = 0; i < pixelBytes; ++i)
    std::memcpy(expanded + i * entryBytes, mpPalette + mpPixels[i] * entryBytes, entryBytes);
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
  if (!path || width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || !pixels) return false;
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files ? files->Open(path, kOpenWrite, 0) : nullptr;
  if (!stream) return false;
  const bool mapped = format == kImageFormatIndex8 || format == kImageFormatIndex4;
  // Index4 images are written with a 16-entry map but a whole byte per pixel, so the caller's rows
  // must hold one index per byte.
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
  header[5] = uint8_t(mapLength);
  header[6] = uint8_t(mapLength >> 8);
  header[7] = mapped ? 32 : 0;
  header[12] = uint8_t(width);
  header[13] = uint8_t(width >> 8);
  header[14] = uint8_t(height);
  header[15] = uint8_t(height >> 8);
  header[16] = uint8_t(depth);
  // One alpha bit for ARGB1555: with none claimed, the reader (and any image
  // viewer) would take every pixel for opaque. The other formats keep the
  // descriptor 0 the game writes.
  header[17] = format == kImageFormatARGB1555 ? 1 : 0;
  bool ok = stream->Write(header, kHeaderBytes) == int32_t(kHeaderBytes);
  if (ok && mapped) {
    const int32_t bytes = int32_t(mapLength * 4);
    ok = palette && stream->Write(palette, bytes) == bytes;
  }
  const size_t rowBytes = size_t(width) * depth / 8;
  // Starts at the last row, the mirror of Read, so the file holds the bottom row first. With a
  // depth of 0 rowBytes is 0 and no row is written.
  for (uint32_t row = height; ok && rowBytes && row-- > 0;)
    ok = stream->Write(static_cast<const uint8_t*>(pixels) + row * rowBytes, int32_t(rowBytes)) == int32_t(rowBytes);
  // Close comes first in the test so that the stream is closed even after a failed write.
  return stream->Close() == 0 && ok;
}

uint8_t* cTga::MakeBlank(uint32_t* outSize) const {
  if (outSize) *outSize = 0;
  // The limit keeps width * height * 4 + 18 within 32 bits; the product is formed in 64 bits so
  // that it cannot wrap before the comparison.
  if (mWidth == 0 || mHeight == 0 || uint64_t(mWidth) * mHeight > (0xFFFFFFFFu - kHeaderBytes) / 4) return nullptr;
  const uint32_t size = mWidth * mHeight * 4 + kHeaderBytes;
  uint8_t* file = new (std::nothrow) uint8_t[size];
  if (!file) return nullptr;
  std::memset(file, 255, size);
  std::memset(file, 0, kHeaderBytes);
  file[2] = kTypeTrueColour;
  file[12] = uint8_t(mWidth);
  file[13] = uint8_t(mWidth >> 8);
  file[14] = uint8_t(mHeight);
  file[15] = uint8_t(mHeight >> 8);
  file[16] = 32;
  file[17] = 8;
  if (outSize) *outSize = size;
  return file;
}
