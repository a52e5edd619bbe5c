// The screen filter's settings.
#include "worldfx/view/ScreenFilterSettings.h"

#include <cstring>

#include "Kiln/DebugOutput.h"

void ScreenFilterSettings::Reset() {
  std::memcpy(mTexture, kDefaultTexture, std::strlen(kDefaultTexture) + 1);
  mBlur = kDefaultBlur;
  mIntensity = kDefaultIntensity;
}

bool ScreenFilterSettings::SetTexture(const char* name) {
  if (name == nullptr) {
    DebugPrintf("SetXBoxFilterTexture: no name given\n");
    return false;
  }
  size_t length = std::strlen(name);
  if (length > kNameBytes - 1) {
    // Mended: a cut in the middle of a character would leave a malformed
    // name; step back over the continuation bytes of the last one.
    length = kNameBytes - 1;
    while (length > 0 && (static_cast<uint8_t>(name[length]) & 0xC0) == 0x80) --length;
    DebugPrintf("SetXBoxFilterTexture: the name is longer than %d bytes; cut to %d\n", kNameBytes - 1,
                static_cast<int>(length));
  }
  std::memcpy(mTexture, name, length);
  mTexture[length] = '\0';
  return true;
}

uint8_t FilterIntensityByte(float intensity) {
  // Mended: a value outside 0..1 (or NaN) would wrap or be undefined to
  // convert; scripts that keep to 0..1 see no difference.
  if (!(intensity > 0.0f)) intensity = 0.0f;
  if (intensity > 1.0f) intensity = 1.0f;
  return static_cast<uint8_t>(static_cast<int32_t>(intensity * 255.0f) & 0xFF);
}
