// Fuzzes the BOG texture loader: any file is refused with a message or
// becomes a texture whose levels lie inside the device texture. The first
// byte picks the load flags and whether the bytes are also tried as all six
// faces of a cube map.
#include <cstddef>
#include <cstdint>

#include "Platform/GraphicsDevice.h"
#include "fuzz/support/RenderFuzzSetup.h"
#include "render/device/Device.h"

namespace {

volatile uint32_t gSink = 0;

// Reads the first and last byte of every level: out-of-range levels fault.
void Touch(const cTexture& texture) {
  Platform::Texture* t = texture.GetDeviceTexture() ? texture.GetDeviceTexture() : texture.GetDeviceCubeTexture();
  if (!t) return;
  uint32_t sum = 0;
  for (uint32_t face = 0; face < (t->IsCube() ? 6u : 1u); ++face)
    for (uint32_t level = 0; level < t->LevelCount(); ++level) {
      const Platform::Surface* s = t->Level(face, level);
      sum += s->Data()[0] + s->Data()[s->Size() - 1];
    }
  gSink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RenderFuzzSetup setup;
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const uint8_t* file = data + 1;
  const uint32_t bytes = uint32_t(size - 1);
  cTexture texture;
  if (texture.LoadBogFromMemory("x.bog", file, bytes, (control & 1 ? 0x4u : 0u) | (control & 2 ? 0x2000u : 0u)))
    Touch(texture);
  if (control & 0x80) {
    const uint8_t* faces[6] = {file, file, file, file, file, file};
    const uint32_t sizes[6] = {bytes, bytes, bytes, bytes, bytes, bytes};
    cTexture cube;
    if (cube.LoadBogCubeFromMemory("c", faces, sizes)) Touch(cube);
  }
  return 0;
}
