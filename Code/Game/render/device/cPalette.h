// cPalette: the device palette of a palettised (INDEX8) texture, embedded in
// every cTexture. Entries are 32-bit colours, bytes B, G, R, A. A 16-colour
// palette uses the first 16 entries of the device's smallest palette (32
// entries); a 256-colour palette uses all 256.
//
// Rules:
// - Kind none until Create; Release returns it to none. The destructor
//   releases the device palette.
// - Entry reads and writes outside the used entries are refused.
#pragma once

#include <cstdint>

namespace Platform {
class Palette;
}

class cPalette {
 public:
  static constexpr uint32_t kKindNone = 0x7fffffff;
  static constexpr uint32_t kKind16 = 0;
  static constexpr uint32_t kKind256 = 1;

  cPalette() = default;
  ~cPalette();
  cPalette(const cPalette&) = delete;
  cPalette& operator=(const cPalette&) = delete;

  // Kind 0 or 1; makes the device palette (needs the renderer's device).
  bool Create(uint32_t kind);
  bool Release();
  // False for an index outside the used entries.
  bool GetEntry(uint32_t* out, uint32_t index) const;
  bool SetEntries(const uint32_t* source, uint32_t first, uint32_t count);
  // Once: every used entry's B, G and R become its luminance.
  void MakeGrey();
  bool CopyFrom(const cPalette& other);
  // Entries from a palette held in an image format (RGB888 or ARGB8888; 256
  // or 16 of them by the kind). Flag 1 halves the colours; a source without
  // alpha keys magenta out to transparent black and makes the rest opaque.
  bool LoadFromImage(const void* source, uint32_t sourceFormat, uint32_t flags);

  uint32_t GetKind() const { return mKind; }
  uint32_t GetUsedEntries() const { return mKind == kKind256 ? 256 : (mKind == kKind16 ? 16 : 0); }
  bool IsGrey() const { return mbGrey != 0; }
  Platform::Palette* GetDevicePalette() const { return mpDevicePalette; }

 private:
  uint32_t mKind = kKindNone;
  Platform::Palette* mpDevicePalette = nullptr;
  uint32_t mbGrey = 0;
};
