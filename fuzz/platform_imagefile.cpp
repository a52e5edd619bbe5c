// Fuzzes the image-file texture reader: any bytes are refused or become a
// texture whose every texel can be decoded.
#include <cstddef>
#include <cstdint>

#include "Platform/GraphicsDevice.h"
#include "Platform/GraphicsImage.h"
#include "Platform/System.h"

namespace {

// The static initialiser runs on the first call only, so one 16 by 16 device serves every later
// input. Debug echo goes off before the device is created.
Platform::GraphicsDevice* Device() {
  static Platform::GraphicsDevice* device = [] {
    Platform::SetDebugEcho(false);
    Platform::PresentParameters p;
    p.backBufferWidth = p.backBufferHeight = 16;
    Platform::GraphicsDevice* d = nullptr;
    Platform::CreateGraphicsDevice(0, 0, p, &d);
    return d;
  }();
  return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Platform::Texture* texture = nullptr;
  Platform::ImageFileInfo info;
  if (Platform::Failed(Platform::CreateTextureFromImageFile(Device(), data, size, 0, &info, &texture))) return 0;
  uint32_t sum = 0;
  for (uint32_t level = 0; level < texture->LevelCount(); ++level) {
    const Platform::Surface* s = texture->Level(0, level);
    // The bounds and pitch come from this level's own surface, so smaller levels are walked at
    // their own size.
    for (uint32_t y = 0; y < s->Height(); ++y)
      for (uint32_t x = 0; x < s->Width(); ++x)
        sum += Platform::DecodeTexel(s->GetFormat(), s->Data(), s->Pitch(), x, y, nullptr, 0, true);
  }
  // The device outlives this call, so an unreleased texture would pile up from one input to the
  // next.
  texture->Release();
  return sum == 0x12345678u ? 0 : 0;
}
