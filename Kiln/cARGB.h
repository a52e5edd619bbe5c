// Colours: cARGB is four floats stored r, g, b, a (nominally 0 to 1, the name
// notwithstanding); PackedColour is the 32-bit word the renderer and vertex
// colours consume, a in bits 24-31, r 16-23, g 8-15, b 0-7.
//
// Rules: packing multiplies by 255, caps at 255 and truncates toward zero with
// no lower clamp, so a negative component wraps (−0.1 gives 0xE7); a NaN
// component packs as 0 instead of being converted undefined.
#pragma once

#include <cstdint>

struct cARGB {
  float r, g, b, a;

  cARGB() = default;
  constexpr cARGB(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

  // Each byte times the float nearest 1/255.
  void SetFromPacked(uint32_t word) {
    constexpr float kByteToUnit = 0.003921569f;
    r = static_cast<float>((word >> 16) & 255) * kByteToUnit;
    g = static_cast<float>((word >> 8) & 255) * kByteToUnit;
    b = static_cast<float>(word & 255) * kByteToUnit;
    a = static_cast<float>((word >> 24) & 255) * kByteToUnit;
  }
  friend constexpr bool operator==(const cARGB&, const cARGB&) = default;
};

struct PackedColour {
  uint32_t value;

  PackedColour() = default;
  constexpr explicit PackedColour(uint32_t word) : value(word) {}
  // Four floats in the argument order a, r, g, b.
  constexpr PackedColour(float a, float r, float g, float b)
      : value(Byte(a) << 24 | Byte(r) << 16 | Byte(g) << 8 | Byte(b)) {}
  constexpr operator uint32_t() const { return value; }

 private:
  static constexpr uint32_t Byte(float component) {
    float scaled = component * 255.0f;
    if (scaled > 255.0f) scaled = 255.0f;
    // NaN and values past the int range would be undefined to convert.
    if (!(scaled > -2147483648.0f)) return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFF;
  }
};

static_assert(sizeof(cARGB) == 16 && sizeof(PackedColour) == 4);
