// Fuzzes the Targa reader and the Targa texture loader: any file is refused
// or read into an image whose pixels and palette lie inside their blocks,
// and a texture load of it ends in a texture or a message. The first byte
// picks the requested format, mip levels and flags.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "fuzz/support/RenderFuzzSetup.h"
#include "render/device/Device.h"
#include "render/image/Image.h"

namespace {

constexpr uint32_t kFormats[8] = {kImageFormatAuto,   kImageFormatARGB4444, kImageFormatARGB1555, kImageFormatARGB8888,
                                  kImageFormatIndex8, kImageFormatAuto,     kImageFormatARGB8888, kImageFormatRGB565};

volatile uint32_t gSink = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RenderFuzzSetup setup;
  if (size < 1) return 0;
  const uint8_t control = data[0];
  ++data;
  --size;
  for (bool expand : {false, true}) {
    cTga tga;
    if (!tga.Read(data, size, expand)) continue;
    uint32_t sum = tga.mpPixels[0];
    const uint32_t bytes = tga.mImageFormat == kImageFormatARGB8888   ? 4
                           : tga.mImageFormat == kImageFormatRGB888   ? 3
                           : tga.mImageFormat == kImageFormatARGB1555 ? 2
                                                                      : 1;
    sum += tga.mpPixels[size_t(tga.mWidth) * tga.mHeight * bytes - 1];
    if (tga.mpPalette) sum += tga.mpPalette[cTga::kMinPaletteBytes - 1];
    gSink = sum;
  }
  cTexture texture;
  texture.LoadTgaFromMemory("x.tga", data, uint32_t(size), kFormats[control & 7], (control >> 3) & 3,
                            (control >> 5) & 7);
  return 0;
}
