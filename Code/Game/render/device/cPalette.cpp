// Device palettes of palettised textures.
#include "render/device/cPalette.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsDevice.h"
#include "render/device/DeviceAccess.h"
#include "render/device/RenderDiagnostics.h"
#include "render/device/RenderStates.h"
#include "render/image/Image.h"

// Owns one device palette and fills it with 32-bit colours. mKind records whether a palette exists
// and how many of its entries are in use, and the methods take their bounds from it. Create has to
// succeed before LoadFromImage can run, while CopyFrom calls Create itself. Both loaders end in
// SetEntries, which writes under the device lock. Release takes the palette out of the
// render-state cache before giving it up.
cPalette::~cPalette() { Release(); }

bool cPalette::Create(uint32_t kind) {
  if (kind != kKind16 && kind != kKind256) {
    ReportDXError(1, "Can't create palette!");
    return false;
  }
  // The old palette goes only once the kind is accepted: a bad kind changes nothing, but a failed
  // device call leaves kind none.
  Release();
  Platform::GraphicsDevice* device = Renderer::GetDevice();
  Platform::Palette* palette = nullptr;
  const Platform::Result result =
      device ? device->CreatePalette(kind == kKind256 ? Platform::kPalette256 : Platform::kPalette32, &palette)
             : Platform::kResultOutOfMemory;
  if (Platform::Failed(result)) {
    ReportDXError(Platform::kResultOutOfMemory, "Can't create palette!");
    return false;
  }
  mpDevicePalette = palette;
  mKind = kind;
  return true;
}

bool cPalette::Release() {
  if (mKind != kKindNone) {
    Renderer::ForgetPalette(this);
    if (mpDevicePalette) mpDevicePalette->Release();
  }
  mpDevicePalette = nullptr;
  mKind = kKindNone;
  return true;
}

bool cPalette::GetEntry(uint32_t* out, uint32_t index) const {
  if (!out || index >= GetUsedEntries()) return false;
  *out = mpDevicePalette->Entries()[index];
  return true;
}

bool cPalette::SetEntries(const uint32_t* source, uint32_t first, uint32_t count) {
  const uint32_t used = GetUsedEntries();
  // Testing first before the subtraction keeps used - first from wrapping. With 16 used entries,
  // first 12 and count 5 are refused, as only 4 remain.
  if (!source || first > used || count > used - first) return false;
  uint32_t* entries = nullptr;
  if (Platform::Failed(mpDevicePalette->Lock(&entries))) return false;
  std::memcpy(entries + first, source, size_t(count) * 4);
  mpDevicePalette->Unlock();
  return true;
}

void cPalette::MakeGrey() {
  if (mbGrey || mKind == kKindNone) return;
  uint32_t* entries = nullptr;
  if (Platform::Failed(mpDevicePalette->Lock(&entries))) return;
  for (uint32_t i = 0; i < GetUsedEntries(); ++i) {
    const uint32_t c = entries[i];
    const float r = float((c >> 16) & 255) / 255.0f, g = float((c >> 8) & 255) / 255.0f, b = float(c & 255) / 255.0f;
    // Pure red 0xFFFF0000 gives 0.299 * 255 = 76.2, cut to 76, so the entry becomes 0xFF4C4C4C.
    const uint32_t grey = uint32_t((0.114f * b + 0.587f * g + 0.299f * r) * 255.0f);
    entries[i] = (c & 0xFF000000u) | grey << 16 | grey << 8 | grey;
  }
  mpDevicePalette->Unlock();
  mbGrey = 1;
}

bool cPalette::CopyFrom(const cPalette& other) {
  // A palette of the same kind is reused. One of another kind is released, even if other is empty
  // and the copy then fails.
  if (mKind != kKindNone && mKind != other.mKind) Release();
  if (other.mKind == kKindNone) return false;
  if (mKind == kKindNone && !Create(other.mKind)) return false;
  return SetEntries(other.mpDevicePalette->Entries(), 0, GetUsedEntries());
}

bool cPalette::LoadFromImage(const void* source, uint32_t sourceFormat, uint32_t flags) {
  if (mKind == kKindNone) {
    DebugPrintf("Attempt to load into uninitialized palette!\n");
    return false;
  }
  if (!source) return false;
  const uint32_t count = GetUsedEntries();
  cImageARGB8888 image;
  // The one-row scratch image lets Blit convert the source format, and a failure here leaves the
  // device palette untouched.
  if (!image.Allocate(count, 1) || !image.Blit(0, 0, count, 1, source, sourceFormat)) return false;
  if (flags & 1) image.HalveColours();
  if (sourceFormat != kImageFormatARGB8888) image.ApplyColourKey(0xFFFF00FFu, true);
  return SetEntries(image.mpPixels, 0, count);
}
