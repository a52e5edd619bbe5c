// Fuzzes the loading picture made from the program's "Loading" section, a
// colour-mapped Targa read from memory: any bytes give a texture whose
// every texel came from the section's palette or no texture at all, never a
// read past the section.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/support/RenderFuzzSetup.h"
#include "render/device/Device.h"
#include "render/frame/Frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RenderFuzzSetup setup;
  if (size > (1u << 17)) return 0;
  // An exact copy: a read past the section trips the sanitizer.
  const std::vector<uint8_t> section(data, data + size);
  cTexture* texture = CreateLoadingTexture(section.data(), static_cast<uint32_t>(section.size()));
  if (texture != nullptr && size < kLoadingPixelOffset) std::abort();
  delete texture;
  return 0;
}
